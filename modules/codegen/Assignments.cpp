/*
 * Turns assignment nodes into target code text. A plain assignment translates its right side first
 * and hands that text to the translation of the target. A compound one uses an in-place template
 * where it can, and otherwise splits the target into read and write parts and joins them around
 * the operation. Both take the target as first argument and the value as the next, and give empty
 * text without a target.
 */
#include "Expressions.h"
#include "VTemplates.h"

VString TranslateAssignment(VExpression* node, int discarded) {
  VExpression* target = node->Arguments;
  if (!target) return VString();
  const VString value = TranslateExpression(target->Next, 0, 1);
  return TranslateExpression(target, 0, 0, value, discarded);
}

VString TranslateCompoundAssignment(VExpression* node, int discarded) {
  VExpression* target = node->Arguments;
  if (!target) return VString();
  const VTemplates& table = VTemplates::Table();
  VString operation = node->Name;
  VString conversion;
  const int colon = node->Name.Find(u':');
  // A name such as Add:Trim splits at position 3 into the operation Add and the conversion Trim,
  // which is applied to the result before it is stored.
  if (colon > 0) {
    operation = node->Name.Left(colon);
    conversion = node->Name.Right(node->Name.Length() - colon - 1);
  }
  const VString operationText = table.GetText(operation);
  const VString conversionText = conversion.Length() ? table.GetText(conversion) : VString();

  const VToken kind = target->Token;
  const bool simple = kind == tokParameter || kind == tokLocalVariable || kind == tokLocalArray ||
                      kind == tokVariable || kind == tokArray || kind == tokPure;
  // An in-place template stores the result itself, leaving no point at which a conversion could be
  // applied.
  if (simple && conversionText.Length() == 0) {
    const VString& inPlace = table.GetText(u"=" + operation);
    if (inPlace.Length()) {
      AddMetric(table.GetWeight(u"=" + operation) * 4);
      const VString value = TranslateExpression(target->Next);
      const VString storage = TranslateExpression(target);
      return VTemplates::Expand(inPlace, VStringVector(storage, value));
    }
  }

  XLValue lvalue;
  DecomposeLValue(target, lvalue);
  const VString value = TranslateExpression(target->Next, 0, 1);
  VString result = VTemplates::Expand(operationText, VStringVector(lvalue.Read, value));
  if (conversionText.Length()) result = VTemplates::Expand(conversionText, VStringVector(result));
  VString temporary;
  // If the value is used further, the write stores through an assignment to a temporary, which the
  // sequence then yields as its last operand without reading the target again.
  if (!discarded) {
    temporary = NewTemporary(target->Cast);
    result = VString(u"%0 = %1").Format(temporary, VTemplates::Parenthesise(result));
    AddMetric(RoundedTypeSize(target->Cast));
  }
  AddMetric(lvalue.ExtraCost + lvalue.WriteCost + lvalue.ReadCost);
  const VString write = VTemplates::Expand(lvalue.Write, VStringVector(result));
  const VString& before = lvalue.PreAssignments;
  if (before.Length() && temporary.Length())
    return VTemplates::Expand(u"( %n0, %n1, %r2)", VStringVector(before, write, temporary));
  if (before.Length()) return VTemplates::Expand(u"( %n0, %r1)", VStringVector(before, write));
  if (temporary.Length()) return VTemplates::Expand(u"( %n0, %r1)", VStringVector(write, temporary));
  return write;
}
