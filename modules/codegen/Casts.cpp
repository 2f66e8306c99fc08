/*
 * Turns conditional, cast, class-of and object-creation nodes of an expression tree into C source
 * text. Operands are rendered through TranslateExpression, so nested nodes are finished before the
 * text around them is assembled and returned. Translators that name a class also import its path
 * into the emitter of the current translation, which keeps the includes in step with the text.
 * Several of them add to the code metric on the way.
 */
#include "CTypes.h"
#include "Expressions.h"
#include "VTemplates.h"

namespace {

VExpression* Operand(VExpression* node, int index) {
  // Arguments form a linked list; a list shorter than index yields null.
  VExpression* operand = node->Arguments;
  for (; operand && index > 0; --index) operand = operand->Next;
  return operand;
}

VString Parenthesised(VExpression* node) { return ParenthesizeOperand(TranslateExpression(node->Arguments)); }

void Import(const VString& path) {
  // Without an emitter the text is still produced, just without an import.
  if (VEmitter* emitter = Translation().Emitter) ImportPath(emitter, path);
}

}  // namespace

VString TranslateConditional(VExpression* node) {
  AddMetric(12);
  return VString(u"(%0? %1 : %2)")
      .Format(SpaceLeft(ParenthesizeOperand(TranslateExpression(Operand(node, 0)))),
              TranslateExpression(Operand(node, 1)), SpaceRight(TranslateExpression(Operand(node, 2))));
}

VString TranslateClassCast(VExpression* node) {
  const VString operand = TranslateExpression(node->Arguments);
  AddMetric(8);
  Import(node->Value);
  return VTemplates::Expand(u"KvCastClass(%l0, %r1)", VStringVector(operand, CNameOfPath(node->Value)));
}

VString TranslateClassOf(VExpression* node) {
  AddMetric(4);
  return VString(u"KvClassOf(%0)").Format(SpaceBoth(TranslateExpression(node->Arguments)));
}

VString TranslateObjectCast(VExpression* node) {
  const VString operand = TranslateExpression(node->Arguments);
  Import(node->Cast);
  AddMetric(12);
  return VTemplates::Expand(u"KvCastObject(%l0, %r1)", VStringVector(operand, CNameOfPath(node->Cast)));
}

VString TranslateObjectDownCast(VExpression* node) {
  const VString operand = TranslateExpression(node->Arguments);
  Import(node->Cast);
  // An assignment inside must not bind the cast to its target alone.
  const VStringVector operands(CTypeOf(Translation().Builder, node->Cast), operand);
  // The test looks at the text alone, so an operand with == or <= takes the first form as well.
  return VTemplates::Expand(operand.Find(u'=') >= 0 ? u"((%n0)%R1)" : u"((%n0)%r1)", operands);
}

VString TranslateEnumCast(VExpression* node) {
  switch (static_cast<int>(node->Token)) {
    // Double negation reduces the value to 0 or 1, so 3 becomes 1.
    case tokEnumToBoolCast: return u"!!" + Parenthesised(node);
    case tokEnumToInt32Cast:
    case tokEnumToInt64Cast: return TranslateExpression(node->Arguments);
    case tokEnumToUInt32Cast:
    case tokEnumToUInt64Cast: return u"(XUInt32)" + Parenthesised(node);
    case tokInt32ToEnumCast:
    case tokUInt32ToEnumCast:
    case tokInt64ToEnumCast:
    case tokUInt64ToEnumCast: return u"(XEnum)" + Parenthesised(node);
    case tokInt32ToSetCast:
    case tokUInt32ToSetCast:
    case tokInt64ToSetCast:
    case tokUInt64ToSetCast: return u"(XSet)" + Parenthesised(node);
    default: return VString();
  }
}

VString TranslateNew(VExpression* node) {
  AddMetric(8);
  // "object" means the class is known only at run time and comes from the operand; otherwise Cast
  // holds its path.
  if (node->Cast != u"object") {
    AddMetric(4);
    Import(node->Cast);
    return VString(u"KvNewObject( %0, 0 )").Format(CNameOfPath(node->Cast));
  }
  return VString(u"KvNewObjectIndirect(%0, 0 )").Format(SpaceLeft(TranslateExpression(node->Arguments)));
}
