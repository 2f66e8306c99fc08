#pragma once

#include "Translator.h"

// Translators of expression nodes, each returning the node's C text. Those
// with a value text write the assignment of that value when it is not empty.

// Storage read or written directly.
VString StoreForm(const VString& storage, const VString& value, const VString& type);
VString IndexBrackets(const VStringVector& indices);
VString TranslateParameter(VExpression* node, const VString& value);
VString TranslateLocalVariable(VExpression* node, const VString& value);
VString TranslateLocalArray(VExpression* node, const VString& value);
VString TranslateArrayMember(VExpression* node, const VString& value);
VString TranslateObject(VExpression* node);
VString TranslateParent(VExpression* node);
VString TranslateAutoObject(VExpression* node);
VString TranslateConstant(VExpression* node);
void DecomposeParameter(VExpression* node, XLValue& lvalue);
void DecomposeLocalVariable(VExpression* node, XLValue& lvalue);
void DecomposeLocalArray(VExpression* node, XLValue& lvalue);
void DecomposeArrayMember(VExpression* node, XLValue& lvalue);

// Members of objects.
// The field that reaches the member from the class: the name, or
// "Super2.Name" for a member declared two classes up; empty when no class of
// the chain declares it.
VString MemberName(VEntity* cls, const VString& name);
// The C function of the implementation of a method as seen from the class;
// fromSuper starts the search at the super class.
VString MethodCName(VEntity* cls, const VString& method, int fromSuper);
VString TranslateVariable(VExpression* node, const VString& value);
VString TranslateProperty(VExpression* node, const VString& value, int discarded);
VString TranslateReference(VExpression* node);
VString TranslateSlot(VExpression* node);
VString TranslateResource(VExpression* node);
VString TranslateStyles(VExpression* node, const VString& value);
VString TranslateThis(VExpression* node);
VString TranslateSuperCall(VExpression* node);
void DecomposeVariable(VExpression* node, XLValue& lvalue);
void DecomposeProperty(VExpression* node, XLValue& lvalue);
void DecomposeStyles(VExpression* node, XLValue& lvalue);
// The call of an accessor or method of an object; the direct flag calls the
// implementation, else the wrapper that dispatches through the method table.
VString AccessorCall(VExpression* object, const VString& name, const VString& value, int direct);
VString TranslateMethodCall(VExpression* node);

// A property behind a reference.
VString TranslateIndirection(VExpression* node, const VString& value, int discarded);
void DecomposeIndirection(VExpression* node, XLValue& lvalue);

// Characters of strings and the built-in members of values.
VString TranslateStringChar(VExpression* node, const VString& value, int discarded);
void DecomposeStringChar(VExpression* node, XLValue& lvalue);
VString TranslateInstantProperty(VExpression* node, const VString& value, int discarded);
void DecomposeInstantProperty(VExpression* node, XLValue& lvalue);
VString TranslateInstantMethod(VExpression* node);
VString TranslateInstantConstructor(VExpression* node);
VString TranslateInstantCast(VExpression* node);
VString TranslateIntrinsic(VExpression* node);
VString TranslateLanguage(VExpression* node, const VString& value);
void DecomposeLanguage(VExpression* node, XLValue& lvalue);

// Assignments.
VString TranslateAssignment(VExpression* node, int discarded);
VString TranslateCompoundAssignment(VExpression* node, int discarded);

// Operators and casts.
VString ParenthesizeOperand(const VString& text);
VString TranslateUnaryOperator(VExpression* node);
VString TranslateBinaryOperator(VExpression* node);
VString TranslatePreOperator(VExpression* node, int discarded);
VString TranslatePostOperator(VExpression* node, int discarded);
VString TranslateSetToIntCast(VExpression* node);
VString TranslateSetToUIntCast(VExpression* node);
VString TranslateRefDownCast(VExpression* node);
VString TranslateUnusedArgument(VExpression* node);

// Native C with the markers of its operands replaced.
VString TranslateNativeExpression(VExpression* node);

// Casts, the conditional and the creation of objects.
VString TranslateConditional(VExpression* node);
VString TranslateClassCast(VExpression* node);
VString TranslateClassOf(VExpression* node);
VString TranslateObjectCast(VExpression* node);
VString TranslateObjectDownCast(VExpression* node);
// Between enumerations, sets, integers and bool, by the node's token.
VString TranslateEnumCast(VExpression* node);
VString TranslateNew(VExpression* node);

// Constant operands.
VString TranslateValue(VExpression* node);

// The function that writes the index-check helper into a file once.
class VCheckIndexTerm final : public VEmitter::VTermIfc {
public:
  static const VString Key;
  static const VString Text;

  void DoneTerm(VEmitter* emitter) override;
  int FlushTerm(VEmitter* emitter) override;
  // Records the term in the emitter unless it holds one already.
  static void Require(VEmitter* emitter);
};
