/*
 * Turns a literal value node into C text according to its C type, adding the code size of the
 * result to the metric.
 */
#include "CTypes.h"
#include "Expressions.h"

VString TranslateValue(VExpression* node) {
  XTranslation& t = Translation();
  const VString& type = node->Cast;
  const VString& value = node->Value;
  const VString ctype = CTypeOf(t.Builder, type);
  // Called only in the branches that need a stored constant, so other values register no define.
  auto define = [&]() {
    return t.Emitter ? t.Emitter->AddDefine(VStringVector(type, value, t.Unit)) : VString();
  };
  if (ctype == u"XInt64" || ctype == u"XUInt64") {
    AddMetric(8);
    return LiteralText(t.Builder, type, value);
  }
  if (ctype == u"XString") {
    // The empty string is represented by a null XString and needs no resource; StoreForm relies on
    // this "0".
    if (value == u"\"\"") {
      AddMetric(4);
      return u"0";
    }
    AddMetric(12);
    return VString(u"KvLoadString( &_Const%0 )").Format(define());
  }
  if (ctype == u"XRect" || ctype == u"XPoint" || ctype == u"XColor") {
    AddMetric(RoundedTypeSize(type));
    return u"_Const" + define();
  }
  if (ctype == u"XClass") {
    AddMetric(4);
    return value == u"null" ? VString(u"0") : VString(u"KV_CLASS( %0 )").Format(CNameOfPath(value));
  }
  const VString literal = LiteralText(t.Builder, type, value);
  if (literal.Length()) {
    AddMetric(4);
    return literal;
  }
  // An empty result tells the caller that the value has no translation.
  if (value != u"null") return VString();
  AddMetric(4);
  if (VEnvironment::IsReference(type)) return u"KvNullRef";
  if (VEnvironment::IsSlot(type)) return u"KvNullSlot";
  return u"0";
}
