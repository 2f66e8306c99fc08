/*
 * Turns reads and writes through a property reference into C calls of the KvOnGet and KvOnSet
 * accessors. TranslateIndirection returns one finished expression, a read when no value text is
 * given and a write otherwise. DecomposeIndirection fills an XLValue with separate read and write
 * texts instead, plus any assignment that has to run first. Both choose the accessor by the node's
 * Cast type; classes share one object accessor pair and need casts around it.
 */
#include "CTypes.h"
#include "Expressions.h"
#include "TreeRewriting.h"
#include "VTemplates.h"

namespace {

// Without a builder or a type name the answer is false, and the caller falls back to the accessor
// named after the C type.
bool IsClassType(const VString& type) {
  VBuilder* builder = Translation().Builder;
  VEntity* entity = builder && type.Length() ? builder->GetEntity(VPath(type)) : nullptr;
  return entity && entity->GetEntityID() == IdCLAS;
}

// "Int32" for XInt32: the run-time accessor of a property behind a reference.
VString AccessorSuffix(const VString& ctype) { return ctype.Right(ctype.Length() - 1); }

}  // namespace

VString TranslateIndirection(VExpression* node, const VString& value, int discarded) {
  const VString reference = TranslateExpression(node->Scope);
  const VString& type = node->Cast;
  const VString ctype = CTypeOf(Translation().Builder, type);
  const bool object = IsClassType(type);
  if (value.Length() == 0) {
    AddMetric(8);
    if (object) return VString(u"((%0)KvOnGetObject(%1))").Format(ctype, SpaceBoth(reference));
    return VString(u"KvOnGet%0(%1)").Format(AccessorSuffix(ctype), SpaceBoth(reference));
  }
  VString stored = value;
  VString before;
  VString result;
  if (!discarded) {
    // The result is wanted, so the value text follows the setter call in a comma expression. A
    // complex value goes through a temporary so that it is evaluated once: f() with temporary t
    // gives (t = f(), KvOnSetInt32(r, t), t).
    if (IsComplexScope(node->Next, 0)) {
      const VString temporary = NewTemporary(type);
      before = VString(u"%0 = %1").Format(temporary, value);
      result = stored = temporary;
      AddMetric(RoundedTypeSize(type));
    } else {
      result = value;
    }
    AddMetric(RoundedTypeSize(type));
  }
  AddMetric(8);
  const VString target = SpaceLeft(reference);
  if (object) {
    // A cast binds tighter than most operators, so the value is parenthesised for the casts to
    // cover all of it.
    const VString paren = SpaceRight(VTemplates::Parenthesise(stored));
    const VString cast = SpaceRight(VTemplates::Parenthesise(result));
    if (before.Length())
      return VString(u"(%4, KvOnSetObject(%0, (XObject)%1), (%2)%3)")
          .Format(target, paren, ctype, cast, SpaceLeft(before));
    if (result.Length())
      return VString(u"( KvOnSetObject(%0, (XObject)%1), (%2)%3)").Format(target, paren, ctype, cast);
    return VString(u"KvOnSetObject(%0, (XObject)%1)").Format(target, SpaceRight(VTemplates::Parenthesise(value)));
  }
  const VString suffix = AccessorSuffix(ctype);
  if (before.Length())
    return VString(u"(%4, KvOnSet%0(%1, %2), %3)")
        .Format(suffix, target, SpaceRight(stored), SpaceRight(result), SpaceLeft(before));
  if (result.Length())
    return VString(u"( KvOnSet%0(%1, %2), %3)").Format(suffix, target, SpaceRight(stored), SpaceRight(result));
  return VString(u"KvOnSet%0(%1, %2)").Format(suffix, target, SpaceRight(value));
}

void DecomposeIndirection(VExpression* node, XLValue& lvalue) {
  VExpression* scope = node->Scope;
  VString reference = TranslateExpression(scope);
  // The read and the write text both contain the reference, so anything but a plain local or
  // parameter is evaluated once into a temporary beforehand.
  if (scope && scope->Token != tokLocalVariable && scope->Token != tokParameter) {
    const VString temporary = NewTemporary(scope->Cast);
    const VString assignment = VString(u"%0 = %1").Format(temporary, reference);
    lvalue.PreAssignments += (lvalue.PreAssignments.Length() ? u", " : u"") + assignment;
    reference = temporary;
    lvalue.ExtraCost += 12;
  }
  const VString ctype = CTypeOf(Translation().Builder, node->Cast);
  if (IsClassType(node->Cast)) {
    // Unlike Read, Write is a pattern: the doubled percent sign keeps a placeholder for the value,
    // which is not known yet.
    lvalue.Write = VString(u"KvOnSetObject(%0, (XObject)%%N0)").Format(TemplateText(SpaceLeft(reference)));
    lvalue.Read = VString(u"((%0)KvOnGetObject(%1))").Format(ctype, SpaceBoth(reference));
  } else {
    lvalue.Write = VString(u"KvOnSet%0(%1, %%r0)").Format(AccessorSuffix(ctype), TemplateText(SpaceLeft(reference)));
    lvalue.Read = VString(u"KvOnGet%0(%1)").Format(AccessorSuffix(ctype), SpaceBoth(reference));
  }
  lvalue.ReadCost += 8;
  lvalue.WriteCost += 8;
}
