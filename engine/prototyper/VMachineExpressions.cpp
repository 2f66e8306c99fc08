/*
 * Evaluates the expression nodes of a syntax tree by walking them recursively. Expression is the
 * entry: it runs Evaluate under Guarded, and Evaluate picks a handler by token, handing the kinds
 * made as text to EvaluateText. Handlers obtain their operands through Expression, ExpressionList
 * or Operand, then ask context_ for members, classes and named constants, frame_ for the current
 * object and locals, or the node's Operator for built-in operations. Lookups that rarely change
 * are kept on the node or its call binding and are reused only while their epoch or receiver still
 * matches. A failure at run time is reported by Trap with one of the messages below.
 */
#include <cstdint>
#include <vector>

#include "operators/VConvert.h"
#include "operators/VOperator.h"
#include "prototyper/VMachine.h"

// The callers fill %0 and %1 by position through Format, so a reworded message must keep each
// number for the same argument. In the array messages %0 is the member's name and %1 its index
// list; in the cast messages %0 is the value and %1 the enumeration or set.
const VString VMachine::MsgNullScope = u"'%0' in scope of a 'null' object.";
const VString VMachine::MsgUninitializedVariable = u"Access to a non initialized variable '%0'.";
const VString VMachine::MsgUninitializedProperty = u"Access to a non initialized property '%0'.";
const VString VMachine::MsgUninitializedArrayMember = u"Access to a non initialized array member '%0[ %1 ]'.";
const VString VMachine::MsgUninitializedLocalVariable = u"Access to a non initialized local variable '%0'.";
const VString VMachine::MsgUninitializedLocalArrayMember =
    u"Access to a non initialized local array member '%0[ %1 ]'.";
const VString VMachine::MsgNullIndirection = u"Indirection of a 'null' property reference.";
const VString VMachine::MsgNoAutoObject = u"The auto object is not available.";
const VString VMachine::MsgNewNullClass =
    u"The 'new' operator could not create an object because the 'class' expression right to the operator "
    u"returns 'null' (no class).";
const VString VMachine::MsgIntToEnum =
    u"Can not convert the number '%0' to an operand of the enumeration '%1'. There is no item within the 'enum' "
    u"definition, which would correspond to the given number.";
const VString VMachine::MsgIntToSet =
    u"Can not convert the number '%0' to an operand of the set '%1'. There are no items within the 'set' "
    u"definition, which would correspond to the given number.";
const VString VMachine::MsgEnumToInt = u"Can not convert the literal '%0' of the enumeration '%1' to a number.";
const VString VMachine::MsgSetToInt = u"Can not convert the literal '%0' of the set '%1' to a number.";
const VString VMachine::MsgEnumToBool =
    u"Can not convert the literal '%0' of the enumeration '%1' to a 'bool' expression.";

namespace {
// A null object, class or reference travels through the machine as this plain text, so handlers
// test for null by comparing texts. An empty text is something else: it means that nothing was
// found or that no value is set.
const VString kNull = u"null";
const VString kTrue = u"true";
const VString kFalse = u"false";
const VString kString = u"string";
const VString kOnGet = u"OnGet";
}  // namespace

// A missing node yields an empty value rather than an error.
VLiteralValue VMachine::Expression(VExpression* node, int statementLevel) {
  if (!node) return VLiteralValue();
  return Guarded(node, [&] { return Evaluate(node, statementLevel); });
}

// Of the handlers only PreOperator and CompAssignment receive statementLevel; operands are
// evaluated with 0. A new kind belongs here if its handler returns a decoded value and in
// EvaluateText if it returns text.
VLiteralValue VMachine::Evaluate(VExpression* node, int statementLevel) {
  // The kinds that keep values decoded, the most met, dispatch here; the
  // others, made as text, in a function of their own, so that this one
  // stays small.
  switch (node->Token) {
    case tokProperty: return Property(node);
    case tokMethod: return Method(node);
    case tokParameter: return Parameter(node);
    case tokLocalVariable: return LocalVariable(node);
    case tokInstantProperty: return InstantProperty(node);
    case tokIndexOperator: return IndexOperator(node);
    case tokValue: return Value(node);
    case tokUnaryOperator:
    case tokInstantCast: return UnaryOperator(node);
    case tokBinaryOperator:
    case tokLogicOrOperator:
    case tokLogicAndOperator: return OperatorChain(node);
    case tokConditionalExp: return ConditionalExp(node);
    case tokAssignment: return Assignment(node);
    case tokPreOperator: return PreOperator(node, statementLevel);
    case tokPostOperator: return PostOperator(node);
    case tokCompoundAssignment: return CompAssignment(node, statementLevel);
    default: return EvaluateText(node);
  }
}

// The handlers below return a VString, which becomes a VLiteralValue on return. A token known to
// neither switch ends in the default and gives an empty value, without a trap.
VLiteralValue VMachine::EvaluateText(VExpression* node) {
  switch (node->Token) {
    case tokResource: return Resource(node);
    case tokConstant: return Constant(node);
    case tokObject:
    case tokSlot: return Slot(node);
    case tokArray: return Array(node);
    case tokVariable: return Variable(node);
    case tokPure: return Pure(node);
    case tokIntrinsic: return Intrinsic(node);
    case tokLocalArray: return LocalArray(node);
    case tokInstantConstructor: return InstantConstructor(node);
    case tokInstantMethod: return InstantMethod(node);
    case tokThis: return This(node);
    case tokSuper: return Super(node);
    case tokLanguage: return Language(node);
    case tokNew: return New(node);
    case tokObjectCast: return ObjectCast(node);
    case tokObjectDownCast:
    case tokRefDownCast: return RefDownCast(node);
    case tokReference: return Reference(node);
    case tokIndirection: return Indirection(node);
    case tokStyles: return Styles(node);
    case tokParent: return Parent(node);
    case tokClassCast: return ClassCast(node);
    case tokClassOf: return ClassOf(node);
    case tokAutoObject: return AutoObject(node);
    case tokInt32ToEnumCast:
    case tokUInt32ToEnumCast:
    case tokInt64ToEnumCast:
    case tokUInt64ToEnumCast: return IntToEnumCast(node);
    case tokInt32ToSetCast:
    case tokUInt32ToSetCast:
    case tokInt64ToSetCast:
    case tokUInt64ToSetCast: return IntToSetCast(node);
    case tokEnumToInt32Cast:
    case tokEnumToUInt32Cast:
    case tokEnumToInt64Cast:
    case tokEnumToUInt64Cast: return EnumToIntCast(node);
    case tokSetToInt32Cast:
    case tokSetToUInt32Cast:
    case tokSetToInt64Cast:
    case tokSetToUInt64Cast: return SetToIntCast(node);
    case tokEnumToBoolCast: return EnumToBoolCast(node);
    default: return VLiteralValue();
  }
}

// Evaluates the list from left to right along Next, which fixes the order of side effects. The
// vector is sized beforehand from Count, and a null list gives an empty vector.
VStringVector VMachine::ExpressionList(VExpression* first) {
  VStringVector values(first ? first->Count() : 0);
  int i = 0;
  for (VExpression* e = first; e; e = e->Next) values.Set(i++, Expression(e, 0).TakeText());
  return values;
}

// The object a member is applied to: the value of the scope expression, or the frame's object
// where none is written. The name serves only the message of the trap for a null receiver.
VPath VMachine::Scope(VExpression* node, const VString& name) {
  if (!node->Scope) return frame_->Object;
  VString receiver = Expression(node->Scope, 0).TakeText();
  if (receiver == kNull) Trap(MsgNullScope.Format(name), node->Cursor);
  return VPath(receiver);
}

// The class where the search for a method begins. A member reached through a variant scope starts
// in the variant class in effect for the receiver, any other in the receiver's own class.
VPath VMachine::StartClass(const VPath& receiver, const VString& scopeClass) {
  return scopeClass.Length() > 0 ? context_->GetVariantClassOf(receiver, scopeClass)
                                 : context_->GetClassOf(receiver);
}

// Answers from the binding when it was made for this receiver in the current epoch, and otherwise
// asks the context. The binding is only read here; Property and Method pass it on to InvokeValue.
VPath VMachine::StartClass(const VPath& receiver, const VString& scopeClass, const VCallBinding* binding) {
  // An object's class and variant scopes change only where the epoch is renewed.
  if (binding->Epoch != 0 && binding->Receiver == receiver && binding->Epoch == context_->GetCacheEpoch())
    return binding->Scope;
  return StartClass(receiver, scopeClass);
}

// Gives the start class for a reference's object and may change that object: a path that names a
// variant scope is replaced by its main scope, as the method runs on the object itself. The caller
// must therefore use the object only after this call.
VPath VMachine::ReferenceClass(VPath& object) {
  // The variant name has to be read first, since the path no longer carries it once the main scope
  // has taken its place.
  VString variant = context_->GetVariantNameOf(object);
  if (variant.Length() == 0) return context_->GetClassOf(object);
  object = context_->GetMainScopeOf(object);
  return context_->GetVariantClassOf(object, variant);
}

// Finds the symbol by name once per frame epoch and keeps it on the node. The pointer comes from
// the frame's own symbol table, so under another epoch the same node has to search again.
VSymbol* VMachine::Local(VExpression* node) {
  if (node->BoundEpoch == frame_->Epoch) return node->BoundSymbol;
  VSymbol* symbol = frame_->Symbols.Find(node->Name);
  // The verifier only lets declared names through; a miss is our own fault.
  if (!symbol) throw VAssertion();
  node->BoundSymbol = symbol;
  node->BoundEpoch = frame_->Epoch;
  return symbol;
}

// The form for operands that are already texts; it goes straight to the operator and does not look
// for a native function.
VString VMachine::Call(VExpression* node, const VStringVector& arguments) {
  if (!node->Operator) throw VAssertion();
  return node->Operator->Call(arguments);
}

// Binds on the first call, then uses the native function if the operator has one. Where it has
// none, the operator is called with texts. BindNative has by then ensured that node->Operator is
// set.
VLiteralValue VMachine::BindAndCall(VExpression* node, const VLiteralValue* operands, int count) {
  if (!node->NativeBound) BindNative(node);
  if (node->Native) return node->Native(operands);
  return Call(node->Operator, operands, count);
}

void VMachine::BindNative(VExpression* node) {
  if (!node->Operator) throw VAssertion();
  node->Native = node->Operator->GetNative();
  // Holds 1 plus the kernel's number, so that 0 can mean not yet bound. A kernel numbered 0 is
  // stored as 1, and a reader must subtract 1 to get the number back.
  node->NativeBound = static_cast<uint8_t>(1 + static_cast<int>(Int32KernelOf(node->Native)));
}

// A native function takes the operands decoded and is not told their count, so it must know its
// own arity. The other operators get each operand turned into text.
VLiteralValue VMachine::Call(VOperator* op, const VLiteralValue* operands, int count) {
  if (VOperator::VNative native = op->GetNative()) return native(operands);
  VStringVector arguments(count);
  for (int i = 0; i < count; ++i) arguments.Set(i, operands[i].Text());
  return op->Call(arguments);
}

// --- Members through the context -------------------------------------------------------

VString VMachine::Variable(VExpression* node) {
  // An empty text from the context means that the member holds no value yet, which is trapped here
  // instead of being passed on to the expression.
  VString value = context_->GetValue(Scope(node, node->Name), node->VariantName, node->Name);
  if (value.Length() == 0) Trap(MsgUninitializedVariable.Format(node->Name), node->Cursor);
  return value;
}

VString VMachine::Pure(VExpression* node) {
  VString value = context_->GetValue(Scope(node, node->Name), node->VariantName, node->Name);
  if (value.Length() == 0) Trap(MsgUninitializedProperty.Format(node->Name), node->Cursor);
  return value;
}

VString VMachine::Array(VExpression* node) {
  // The receiver is evaluated before the indices, so a null receiver traps before any index
  // expression can have an effect.
  VPath receiver = Scope(node, node->Name);
  VStringVector indices = ExpressionList(node->Arguments);
  VString value = context_->GetValue(receiver, node->VariantName, node->Name, indices);
  if (value.Length() == 0)
    Trap(MsgUninitializedArrayMember.Format(node->Name, indices.CommaList(0)), node->Cursor);
  return value;
}

// Reading a property is a call without arguments of its accessor method, named by the prefix and
// the property: Caption is read through OnGetCaption.
VLiteralValue VMachine::Property(VExpression* node) {
  VPath receiver = Scope(node, node->Name);
  VCallBinding* binding = BindingOf(node);
  // The accessor's name depends on the node alone, so it is built once and stays valid for every
  // receiver and epoch.
  if (binding->Accessor.Length() == 0) binding->Accessor = kOnGet + node->Name;
  return InvokeValue(receiver, binding->Accessor, StartClass(receiver, node->VariantName, binding), VStringVector(),
                     0, 0, binding);
}

VLiteralValue VMachine::Method(VExpression* node) {
  VPath receiver = Scope(node, node->Name);
  // The arguments stay decoded on their way into the callee's parameters;
  // the few of most calls stay on the stack.
  constexpr int kRoom = 4;
  VLiteralValue room[kRoom];
  std::vector<VLiteralValue> large;
  int count = node->Arguments ? node->Arguments->Count() : 0;
  VLiteralValue* values = room;
  // Four arguments still fit on the stack; a fifth moves all of them into the vector. Both stores
  // are locals of this function because the call below is given only a pointer and a count.
  if (count > kRoom) {
    large.resize(static_cast<size_t>(count));
    values = large.data();
  }
  int i = 0;
  for (VExpression* e = node->Arguments; e; e = e->Next) values[i++] = Operand(e);
  VCallBinding* binding = BindingOf(node);
  // The start class is determined after the arguments have run. An argument may itself change a
  // variant scope and so renew the epoch, and a class fetched earlier could then be outdated.
  return InvokeValue(receiver, node->Name, StartClass(receiver, node->VariantName, binding),
                     VCallArguments(values, count), 0, 0, binding);
}

// Calls the method of the same name again for the same object, but starts from the class of the
// running method, not from the object's class, and passes 1 where the other calls pass 0.
VString VMachine::Super(VExpression* node) {
  VStringVector arguments = ExpressionList(node->Arguments);
  return Invoke(frame_->Object, frame_->MethodName, frame_->Class, arguments, 1, 0);
}

VString VMachine::This(VExpression*) { return frame_->Object; }

VString VMachine::Parent(VExpression*) {
  // The main scope is taken first so that the parent is that of the object and not of one of its
  // variant scopes. If nothing is left after Descend, the object has no parent and the result is
  // null.
  VPath parent = context_->GetMainScopeOf(frame_->Object);
  parent.Descend();
  return parent.Length() > 0 ? VString(parent) : kNull;
}

// Yields the path of a slot or embedded object: the receiver, or its variant scope in effect, with
// the member's name added. Nothing is looked up to see whether the member exists.
VString VMachine::Slot(VExpression* node) {
  VPath receiver = Scope(node, node->Name);
  if (node->VariantName.Length() > 0) receiver = context_->GetVariantScopeOf(receiver, node->VariantName);
  // The path is text work alone: the one built last for the same receiver serves again.
  VCallBinding* binding = BindingOf(node);
  // The receiver compared here has already been mapped to its variant scope, so a changed variant
  // gives another path and rebuilds the text.
  if (binding->Accessor.Length() > 0 && binding->Receiver == receiver) return binding->Accessor;
  // Must precede Ascend, which alters receiver in place; stored later, the key would be the
  // finished path and would not match the next bare receiver.
  binding->Receiver = receiver;
  receiver.Ascend(node->Name);
  binding->Accessor = receiver;
  return receiver;
}

// A reference is the path of the property, made without reading its value: the receiver is
// evaluated, the property is not. Indirection later takes this path apart again. Without a
// property the reference is null.
VString VMachine::Reference(VExpression* node) {
  VExpression* property = node->Scope;
  if (!property) return kNull;
  VPath receiver = Scope(property, property->Name);
  if (property->VariantName.Length() > 0)
    receiver = context_->GetVariantScopeOf(receiver, property->VariantName);
  receiver.Ascend(property->Name);
  return receiver;
}

VString VMachine::Indirection(VExpression* node) {
  VPath reference = Expression(node->Scope, 0).TakeText();
  if (reference == kNull) Trap(MsgNullIndirection, node->Cursor);
  // Splits the path that Reference built: the last element names the property, the rest is the
  // object. A path ending in Count leads to a call of OnGetCount.
  VPath object = reference.GetMainScope();
  // Kept as a statement of its own because it may replace object by its main scope, and C++ leaves
  // the order in which call arguments are evaluated open.
  VPath start = ReferenceClass(object);
  return Invoke(object, kOnGet + reference.GetLastScope(), start, VStringVector(), 0, 0);
}

namespace {
VPath UnitMember(const VExpression* node) {
  // The scope contributes only its name and is not evaluated, so a member Name under a scope Unit
  // becomes Unit::Name.
  return VPath(node->Scope ? node->Scope->Name + VPath::DoubleColon + node->Name : node->Name);
}
}  // namespace

VString VMachine::Constant(VExpression* node) {
  VString value = context_->GetConstant(UnitMember(node));
  // String constants are reported to the context each time they are evaluated, as Value does for
  // string literals.
  if (node->Cast == kString) context_->CollectConstString(value);
  return value;
}


VLiteralValue VMachine::Value(VExpression* node) {
  // Bound is 0 until the literal has been decoded, then 1, or 2 for a string. The literal is
  // decoded only once, yet a string is still reported to the context on every evaluation, which is
  // why the two cases stay apart.
  if (!node->Bound) {
    node->Decoded = VLiteralValue::Decode(node->Value, node->Cast);
    node->Bound = node->Cast == kString ? 2 : 1;
  }
  if (node->Bound == 2) context_->CollectConstString(node->Value);
  return node->Decoded;
}

VString VMachine::Resource(VExpression* node) {
  // With a scope written before the name, the expression begins at the scope, so that position is
  // the one handed on.
  VStringCursor position = node->Scope ? node->Scope->Cursor : node->Cursor;
  VPath resource = context_->GetResource(UnitMember(node), node->Cast, frame_->GetLocationPath(), position);
  // A resource that the context cannot supply becomes null and the program goes on, whereas
  // AutoObject traps in the same case.
  return resource.Length() > 0 ? VString(resource) : kNull;
}

VString VMachine::AutoObject(VExpression* node) {
  VStringCursor position = node->Scope ? node->Scope->Cursor : node->Cursor;
  VPath object = context_->GetAutoObject(UnitMember(node), node->Cast, frame_->GetLocationPath(), position);
  if (object.Length() == 0) Trap(MsgNoAutoObject, frame_->Position);
  return object;
}

namespace {
// The class operand of new and classof.
VExpression* ClassOperand(VExpression* node) { return node->Arguments ? node->Arguments : node->Scope; }
}  // namespace

VString VMachine::New(VExpression* node) {
  VExpression* operand = ClassOperand(node);
  VString cls = Expression(operand, 0).TakeText();
  // A null class is only logged, and the result is null, so the evaluation continues. The position
  // is that of the operand's Head.
  if (cls == kNull) {
    Log(MsgNewNullClass, operand->Head()->Cursor);
    return kNull;
  }
  return context_->NewObject(cls, frame_->GetLocationPath(), node->Cursor);
}

// The class of null is null; the context is asked only for a real object.
VString VMachine::ClassOf(VExpression* node) {
  VString value = Expression(ClassOperand(node), 0).TakeText();
  return value == kNull ? value : VString(context_->GetClassOf(value));
}

VString VMachine::Language(VExpression*) { return context_->GetLanguage(); }

VString VMachine::Styles(VExpression*) {
  return VString(u"[%0]").Format(context_->GetStyles().CommaList(1));
}

// --- Locals -------------------------------------------------------------------------------

VLiteralValue VMachine::Parameter(VExpression* node) { return Local(node)->GetDecoded(); }

// Traps on an empty value, a test that Parameter does not make.
VLiteralValue VMachine::LocalVariable(VExpression* node) {
  const VLiteralValue& value = Local(node)->GetDecoded();
  if (value.IsEmpty()) UninitializedLocal(node);
  return value;
}

void VMachine::UninitializedLocal(VExpression* node) {
  Trap(MsgUninitializedLocalVariable.Format(node->Name), node->Cursor);
}

VString VMachine::LocalArray(VExpression* node) {
  VSymbol* symbol = Local(node);
  VStringVector indices = ExpressionList(node->Arguments);
  // The indices are evaluated as texts and converted to int32 for the symbol; the texts are kept
  // because the trap message lists them.
  VString value = symbol->GetValue(ToInt32Vector(indices));
  if (value.Length() == 0)
    Trap(MsgUninitializedLocalArrayMember.Format(node->Name, indices.CommaList(0)), node->Cursor);
  return value;
}

// --- Built-in operations ----------------------------------------------------------------

VLiteralValue VMachine::UnaryOperator(VExpression* node) {
  VLiteralValue operand = Operand(node->Arguments);
  return Call(node, &operand, 1);
}

namespace {

// The tokens whose nodes form a left-leaning chain. They have to be the ones that Evaluate sends
// to OperatorChain, since LeftChain applies such nodes without going through Evaluate.
bool IsOperator(const VExpression* node) {
  return node &&
         (node->Token == tokBinaryOperator || node->Token == tokLogicOrOperator || node->Token == tokLogicAndOperator);
}

}  // namespace

VLiteralValue VMachine::OperatorChain(VExpression* node) {
  // The left value and the right operand of each step stay in one pair, the
  // step's result taking the left place.
  VLiteralValue operands[2];
  // Only the left operand is worked off in a loop; an operator on the right goes through the
  // ordinary recursion with a pair of its own.
  if (IsOperator(node->Arguments))
    LeftChain(node->Arguments, operands);
  else
    Operand(node->Arguments, operands[0]);
  // The outermost node needs no Guarded here, because the Expression call that led to it has
  // already provided one.
  ApplyOperator(node, operands);
  return std::move(operands[0]);
}

void VMachine::LeftChain(VExpression* node, VLiteralValue* operands) {
  // A chain of operators leans left, one level per operand: it is worked from
  // the innermost operator outwards, each result the next one's left value,
  // so that the machine's stack does not grow with the chain. An inner step
  // answers for its own node, as its own Expression would have. Short chains,
  // the most, keep their nodes on the stack.
  int count = 1;
  // Counts the operators, starting with 1 for node itself. For a + b - c + d, OperatorChain keeps
  // the last plus and passes the minus: the count is 2, with chain[0] the minus and chain[1] the
  // first plus.
  for (VExpression* inner = node->Arguments; IsOperator(inner); inner = inner->Arguments) ++count;
  VExpression* room[16];
  std::vector<VExpression*> large;
  VExpression** chain = room;
  if (count > 16) {
    large.resize(static_cast<size_t>(count));
    chain = large.data();
  }
  VExpression* inner = node;
  for (int i = 0; i < count; ++i, inner = inner->Arguments) chain[i] = inner;
  // The innermost operator's left side is the first operand, a in the example. The loop then forms
  // a + b at index 1 and subtracts c at index 0, and OperatorChain finally adds d.
  Operand(chain[count - 1]->Arguments, operands[0]);
  for (int i = count - 1; i >= 0; --i) Guarded(chain[i], [&] { ApplyOperator(chain[i], operands); });
}

// Takes the left value in operands[0] and leaves the result there. The right operand is evaluated
// here and not by the caller, as the logic operators may have to skip it.
void VMachine::ApplyOperator(VExpression* node, VLiteralValue* operands) {
  VExpression* right = node->Arguments ? node->Arguments->Next : nullptr;
  if (node->Token == tokLogicOrOperator) {
    // A true left side settles the result, so the right side and its side effects are skipped;
    // otherwise the right side's value is the result as it stands.
    operands[0] = operands[0].IsTrue() ? VLiteralValue(VLiteralValue::vkBool, 1, kTrue) : Expression(right, 0);
    return;
  }
  if (node->Token == tokLogicAndOperator) {
    const VLiteralValue& left = operands[0];
    // A decoded bool is judged by its bits, any other kind by its text. Only false skips the right
    // side; every other value lets it run.
    bool isFalse = left.GetKind() == VLiteralValue::vkBool ? left.GetBits() == 0 : left.IsText(kFalse);
    operands[0] = isFalse ? VLiteralValue(VLiteralValue::vkBool, 0, kFalse) : Expression(right, 0);
    return;
  }
  // The right operand is evaluated after the left one and into the second place, so that the left
  // value is still there when the operator is called.
  Operand(right, operands[1]);
  CallInPlace(node, operands, 2);
}

VString VMachine::InstantConstructor(VExpression* node) { return Call(node, ExpressionList(node->Arguments)); }

// The value left of the dot is the operator's single operand; the property itself is the node's
// Operator.
VLiteralValue VMachine::InstantProperty(VExpression* node) {
  VLiteralValue operand = Expression(node->Scope, 0);
  return Call(node, &operand, 1);
}

VString VMachine::InstantMethod(VExpression* node) {
  VStringVector operands = ExpressionList(node->Arguments);
  // The operator expects the value the method is applied to in front: it goes to index 0 and the
  // arguments follow from index 1, so two arguments make a vector of three.
  VStringVector arguments(operands.GetSize() + 1);
  arguments.Set(0, Expression(node->Scope, 0).TakeText());
  arguments.Copy(operands, operands.GetSize(), 0, 1);
  return Call(node, arguments);
}

VLiteralValue VMachine::IndexOperator(VExpression* node) {
  // The braces guarantee evaluation from left to right: first the indexed value, then the index.
  VLiteralValue operands[2] = {Expression(node->Scope, 0), Expression(node->Arguments, 0)};
  return Call(node, operands, 2);
}

VString VMachine::Intrinsic(VExpression* node) {
  // Stays outside the try block, so that an exception raised while evaluating an argument is not
  // reported at the position of this node.
  VStringVector arguments = ExpressionList(node->Arguments);
  try {
    // Traps and resets pass through unchanged, and their handlers must stay ahead of the one for
    // VException, which could otherwise catch them. Any other VException from the operator becomes
    // a trap at this node.
    return Call(node, arguments);
  } catch (const VTrap&) {
    throw;
  } catch (const VReset&) {
    throw;
  } catch (const VException& e) {
    Trap(e, node->Cursor);
  }
}

// --- Logic and selection ----------------------------------------------------------------

VLiteralValue VMachine::ConditionalExp(VExpression* node) {
  // The arguments are a list of three: the condition and its two results. Only the chosen result
  // is evaluated, so the other has no side effects.
  VExpression* second = node->Arguments->Next;
  return Expression(Expression(node->Arguments, 0).IsTrue() ? second : second->Next, 0);
}

// --- Casts between objects and classes --------------------------------------------------

VString VMachine::DerivedOrNull(const VPath& start, const VString& target, const VString& value) {
  // Walks from the start class up through its superclasses until the path is empty. The start
  // class counts too: with B derived from A, a start of B matches both A and B, while a start of A
  // does not match B and gives null.
  for (VPath cls = start; cls.Length() > 0; cls = context_->GetSuperClassOf(cls))
    if (cls == target) return value;
  return kNull;
}

// A cast to a class that the object does not have gives null and no trap, so the program can test
// the result.
VString VMachine::ObjectCast(VExpression* node) {
  VString value = Expression(node->Arguments, 0).TakeText();
  if (value == kNull) return value;
  return DerivedOrNull(context_->GetClassOf(value), node->Cast, value);
}

VString VMachine::ClassCast(VExpression* node) {
  VString value = Expression(node->Arguments, 0).TakeText();
  if (value == kNull) return value;
  // The operand is itself a class, so the walk starts at it directly, and the target stands in
  // node->Value, not in node->Cast as for objects.
  return DerivedOrNull(value, node->Value, value);
}

// Passes the operand through without a check at run time; both kinds of down cast end here.
VString VMachine::RefDownCast(VExpression* node) { return Expression(node->Arguments, 0).TakeText(); }

// --- Casts between numbers, enumerations, sets and bool -------------------------------------

VString VMachine::IntToItemCast(VExpression* node, int isSet) {
  VString value = Expression(node->Arguments, 0).TakeText();
  VString number;
  try {
    // Converting there and back gives the number in the uniform text form used for the lookup. A
    // VConvertError sends the value to the signed conversion below.
    number = FromUInt64(ToUInt64(value));
  } catch (const VConvertError&) {
    // A negative number names the item of its 32-bit pattern: -1 is 4294967295.
    number = FromUInt32(static_cast<uint32_t>(ToInt64(value)));
  }
  VString literal = isSet ? context_->GetSetLiteral(node->Cast, number) : context_->GetEnumLiteral(node->Cast, number);
  // The message cites the number as the program supplied it, for example -1, and not the pattern
  // 4294967295 that was looked up.
  if (literal.Length() == 0)
    Trap((isSet ? MsgIntToSet : MsgIntToEnum).Format(value, node->Cast), node->Arguments->Head()->Cursor);
  return literal;
}

VString VMachine::IntToEnumCast(VExpression* node) { return IntToItemCast(node, 0); }

VString VMachine::IntToSetCast(VExpression* node) { return IntToItemCast(node, 1); }

VString VMachine::ItemToIntCast(VExpression* node, int isSet) {
  VExpression* operand = node->Arguments;
  VString literal = Expression(operand, 0).TakeText();
  // The operand's Cast names the enumeration or set, while the node's own Cast is the number type
  // wanted.
  VString number =
      isSet ? context_->GetSetValue(operand->Cast, literal) : context_->GetEnumValue(operand->Cast, literal);
  if (number.Length() == 0)
    Trap((isSet ? MsgSetToInt : MsgEnumToInt).Format(literal, operand->Cast), operand->Head()->Cursor);
  // The item's number is read as unsigned 32 bits first, which decides the sign: 4294967295
  // becomes -1 as int32, matching the way IntToItemCast finds that item from -1, but stays
  // 4294967295 as int64. For other target types the number's text is returned unchanged.
  if (node->Cast == VString(u"int32")) return FromInt32(static_cast<int32_t>(ToUInt32(number)));
  if (node->Cast == VString(u"int64")) return FromInt64(static_cast<int64_t>(ToUInt32(number)));
  return number;
}

VString VMachine::EnumToIntCast(VExpression* node) { return ItemToIntCast(node, 0); }

VString VMachine::SetToIntCast(VExpression* node) { return ItemToIntCast(node, 1); }

VString VMachine::EnumToBoolCast(VExpression* node) {
  VExpression* operand = node->Arguments;
  VString literal = Expression(operand, 0).TakeText();
  VString number = context_->GetEnumValue(operand->Cast, literal);
  if (number.Length() == 0) Trap(MsgEnumToBool.Format(literal, operand->Cast), operand->Head()->Cursor);
  // The item's number decides, not its name: an item numbered 0 is false and any other is true.
  return ToUInt32(number) != 0 ? kTrue : kFalse;
}
