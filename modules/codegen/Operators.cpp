#include <vector>

#include "CTypes.h"
#include "Expressions.h"
#include "VTemplates.h"

namespace {

XTranslation& T() { return Translation(); }

bool IsDecomposed(const VExpression* operand) {
  const VToken kind = operand->Token;
  return kind == tokProperty || kind == tokIndirection || kind == tokInstantProperty || kind == tokIndexOperator;
}

VString Expand(const char16_t* text, const VString& a, const VString& b, const VString& c = VString(),
               const VString& d = VString()) {
  return VTemplates::Expand(text, VStringVector(a, b, c, d));
}

// "(XInt32)( x + 1 )": the new value of an increment, by the first
// character of "++" or "--".
VString Stepped(VExpression* node, const VString& read, const VString& oldValue) {
  const VString ctype = CTypeOf(T().Builder, node->Cast);
  const VString sign = node->Name.Left(1);
  if (oldValue.Length()) return Expand(u"(%n0)((%l3 = %r1) %n2 1 )", ctype, read, sign, oldValue);
  return Expand(u"(%n0)(%l1 %n2 1 )", ctype, read, sign);
}

VString Increment(VExpression* node, int discarded, bool post) {
  AddMetric(4);
  VExpression* operand = node->Arguments;
  if (!operand) return VString();
  if (!IsDecomposed(operand)) {
    const VString text = TranslateExpression(operand);
    return post ? text + node->Name : node->Name + text;
  }
  XLValue lvalue;
  DecomposeLValue(operand, lvalue);
  VString result = lvalue.Result;
  VString oldValue;
  if (post && !discarded) {
    oldValue = NewTemporary(node->Cast);
    lvalue.ExtraCost += lvalue.ReadCost;
    lvalue.ReadCost = RoundedTypeSize(node->Cast);
    result = oldValue;
  }
  const VString write = VTemplates::Expand(lvalue.Write, VStringVector(Stepped(node, lvalue.Read, oldValue)));
  AddMetric(lvalue.ReadCost + lvalue.WriteCost + lvalue.ExtraCost);
  const VString& before = lvalue.PreAssignments;
  if (!discarded) {
    AddMetric(lvalue.ReadCost);
    return before.Length() ? Expand(u"(%l0, %n1, %r2)", before, write, result) : Expand(u"(%l0, %r1)", write, result);
  }
  return before.Length() ? Expand(u"(%l0, %r1)", before, write) : write;
}

}  // namespace

VString ParenthesizeOperand(const VString& text) { return VTemplates::Parenthesise(text); }

VString TranslateUnaryOperator(VExpression* node) {
  const VTemplates& table = VTemplates::Table();
  const VString& text = table.GetText(node->Name);
  if (text.Length() == 0) return VString();
  const VString operand = TranslateExpression(node->Arguments);
  AddMetric(table.GetWeight(node->Name) * 4);
  return VTemplates::Expand(text, VStringVector(operand));
}

namespace {

bool IsChained(const VExpression* node) {
  return node &&
         (node->Token == tokBinaryOperator || node->Token == tokLogicOrOperator || node->Token == tokLogicAndOperator);
}

// One operator applied to the text of its left operand. Objects of two
// classes compared: the operand of the shorter C type name casts the other one.
VString ApplyBinaryOperator(VExpression* node, VString x) {
  const VTemplates& table = VTemplates::Table();
  VExpression* left = node->Arguments;
  VExpression* right = left ? left->Next : nullptr;
  VString y = TranslateExpression(right);
  if ((node->Name == u"==(object,object)" || node->Name == u"!=(object,object)") && left && right && T().Builder &&
      T().Builder->IsClass(left->Cast) && left->Cast != right->Cast) {
    const VString c0 = CTypeOf(T().Builder, left->Cast);
    const VString c1 = CTypeOf(T().Builder, right->Cast);
    if (c0.Length() < c1.Length())
      y = VString(u"(%0)%1").Format(c0, y);
    else
      x = VString(u"(%0)%1").Format(c1, x);
  }
  AddMetric(table.GetWeight(node->Name) * 4);
  return VTemplates::Expand(table.GetText(node->Name), VStringVector(x, y));
}

}  // namespace

// A chain of operators leans left, one level per operand: it is translated
// from the innermost operator outwards, each text the next one's left
// operand, so that the translation does not recurse once per operand.
VString TranslateBinaryOperator(VExpression* node) {
  std::vector<VExpression*> chain{node};
  for (VExpression* inner = node->Arguments; IsChained(inner); inner = inner->Arguments) chain.push_back(inner);
  VString text = TranslateExpression(chain.back()->Arguments);
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) text = ApplyBinaryOperator(*step, text);
  return text;
}

VString TranslatePreOperator(VExpression* node, int discarded) { return Increment(node, discarded, false); }

VString TranslatePostOperator(VExpression* node, int discarded) { return Increment(node, discarded, true); }

// The 64-bit cast writes the 32-bit one too: the run-time sets have 32 bits.
VString TranslateSetToIntCast(VExpression* node) {
  return u"(XInt32)" + VTemplates::Parenthesise(TranslateExpression(node->Arguments));
}

VString TranslateSetToUIntCast(VExpression* node) { return TranslateExpression(node->Arguments); }

VString TranslateRefDownCast(VExpression* node) { return TranslateExpression(node->Arguments); }

VString TranslateUnusedArgument(VExpression* node) {
  const VString line = VString(u"KV_UNUSED_ARG( %0 )").Format(node->Name);
  if (T().UnusedArgumentBreak) return line;
  T().UnusedArgumentBreak = 1;
  return u"/* Dummy expressions to avoid the 'C' warning 'unused argument'. */\n" + line;
}
