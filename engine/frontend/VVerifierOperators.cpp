// The expression dispatch, operators, types and constant folding of the verifier.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/VVerifier.h"
#include "frontend/VVerifierText.h"
#include "operators/VConvert.h"
#include "operators/VOperator.h"

using namespace VVerifierText;

namespace {

bool IsOneOf(const VString& s, std::initializer_list<const char16_t*> list) {
  for (const char16_t* t : list)
    if (s == VString(t)) return true;
  return false;
}

// Small integer types such as int8 and uint16 give false here, so ConditionalExp tests the
// promoted names, where those have already become int32 or uint32.
bool IsWide(const VString& t) { return IsOneOf(t, {u"int32", u"uint32", u"int64", u"uint64"}); }

// Largest magnitude a JavaScript number holds exactly.
constexpr int64_t kMaxSafe = (int64_t(1) << 53) - 1;

}  // namespace

// --- Dispatch ------------------------------------------------------------------------

void VVerifier::Expression(VExpression*& link, VAccess access, int flag) {
  // The link is passed by reference because a handler may put another node in its place. Callers
  // must therefore read the link again after the call instead of keeping the old node pointer.
  VExpression* node = link;
  if (!node) return;
  // A filled Cast marks a node that has already been checked, so a second visit returns here,
  // before the depth count is touched. The listed kinds go to their handlers even with a Cast; a
  // literal, for example, has its type before Value sees it.
  if (node->Cast.Length() > 0 && node->Token != tokLanguage && node->Token != tokValue && node->Token != tokStyles &&
      node->Token != tokStyleSet && node->Token != tokNativeExpression)
    return;
  // Handlers call Expression for their operands, which raises the count further. It falls back to
  // zero when the outermost expression ends, and that is when the whole tree is ready for
  // DetectSideEffects.
  ++expressionDepth_;
  switch (node->Token) {
    case tokUnit: Unit(link); break;
    case tokClass: Class(link); break;
    case tokArray: Array(link, access); break;
    case tokVariable: Variable(link, access, flag); break;
    case tokPure: Pure(link); break;
    case tokMethod: Method(link); break;
    case tokIndexOperator: IndexOperator(link, access, 0); break;
    case tokThis: This(link); break;
    case tokSuper: Super(link); break;
    case tokLanguage: Language(link, access); break;
    case tokValue: Value(link); break;
    case tokNew: New(link); break;
    case tokUnaryOperator: UnaryOperator(link); break;
    // The logic operators share one handler, which may later turn their token into
    // tokBinaryOperator when the result is not bool.
    case tokBinaryOperator:
    case tokLogicOrOperator:
    case tokLogicAndOperator: BinaryOperator(link); break;
    case tokAssignment: Assignment(link); break;
    case tokInstantCast: InstantCast(link); break;
    case tokReference: Reference(link); break;
    case tokIndirection: Indirection(link); break;
    case tokInstantType: InstantType(link); break;
    case tokTypeReference: TypeReference(link); break;
    case tokStyles: Styles(link, access); break;
    case tokStyleSet: StyleSet(link); break;
    case tokParent: break;
    case tokClassOf: ClassOf(link); break;
    case tokNativeExpression: NativeExpression(link); break;
    case tokConditionalExp: ConditionalExp(link); break;
    case tokPreOperator: PreOperator(link); break;
    case tokPostOperator: PostOperator(link); break;
    case tokCompoundAssignment: CompAssignment(link); break;
    default: throw VAssertion(u"VVerifier::Expression()");
  }
  // The link is read after the handler has run, so the scan starts at the node that now stands
  // there, for instance a folded constant or the chosen branch of a ternary.
  if (--expressionDepth_ == 0) DetectSideEffects(link, link);
}

// With nested at zero the list takes a level of the depth count itself. Its elements then do not
// start scans of their own, and one scan from the head covers the list, so a variable changed in
// one element and used in another is seen. With nested set the count is left to the elements and
// to the expression around them.
void VVerifier::ExpressionList(VExpression*& link, int nested) {
  if (!nested) ++expressionDepth_;
  // p holds the address of the link, not the node. The step to Next happens after the element was
  // checked, so it continues from the node that replaced it, if there is one.
  for (VExpression** p = &link; *p; p = &(*p)->Next) {
    Expression(*p, accRead, 0);
    if ((*p)->Token == tokClass) TypeToValue(*p);
  }
  if (!nested && --expressionDepth_ == 0) DetectSideEffects(link, link);
}

// A type expression carries the type it names as its Cast, which also marks it as checked.
void VVerifier::InstantType(VExpression*& link) { link->Cast = link->Name; }

// Turns a class name used as an operand into a constant: the class path moves from Cast to Value
// and the type becomes "class". Nodes other than tokClass are left as they are, so callers can
// apply it to each operand after Expression.
void VVerifier::TypeToValue(VExpression*& link) {
  VExpression* node = link;
  if (!node || node->Token != tokClass) return;
  node->Token = tokValue;
  node->Value = node->Cast;
  node->Cast = u"class";
  // The cursor must be taken over before the scope goes, so that messages still point to the start
  // of the qualified name.
  if (node->Scope) {
    node->Cursor = node->Scope->Cursor;
    Remove(node->Scope);
  }
}

// --- Types ---------------------------------------------------------------------------

VString VVerifier::Promote(const VString& type, int promote, int keepUnsigned) {
  // Integers below 32 bits widen to int32. With keepUnsigned, uint8 and uint16 become uint32
  // instead, which callers ask for when the other operand is unsigned: uint8 with uint32 then
  // looks up (uint32,uint32) rather than a mixed pair. uint32 and the 64-bit types pass through
  // unchanged.
  if (promote) {
    if (keepUnsigned && IsOneOf(type, {u"uint8", u"uint16"})) return TypeUInt32;
    if (IsOneOf(type, {u"int8", u"int16", u"int32", u"uint8", u"uint16"})) return TypeInt32;
  }
  if (TypeIndex(type) >= 0) return type;
  if (type[0] == u'^') return TypeRef;
  // Enumerations, sets and classes collapse to one generic name each, because operators are looked
  // up under those names. The concrete type is lost here, so callers compare the original Casts
  // and put the concrete type back into the result. A name that is none of the three is returned
  // unchanged.
  switch (context_->SetScope(VPath(type))) {
    case tokEnum: return TypeEnum;
    case tokSet: return TypeSet;
    case tokClass: return TypeObject;
    default: return type;
  }
}

// Searches from the most exact signature to the most general and returns null if none exists. For
// f with an int8 and a string it tries f(int32,string), then f(int32,#1), f(#2) and finally f().
// The number after # counts the trailing arguments whose types are left open. Without arguments it
// tries f(#0) and then f().
VOperator* VVerifier::FindOperator(const VString& name, const VExpression* first) {
  VString arguments;
  for (const VExpression* a = first; a; a = a->Next) {
    if (a != first) arguments += VString(u",");
    arguments += Promote(a->Cast, 1, 0);
  }
  for (int k = 0;; ++k) {
    VString signature = name + VString(u"(") + arguments;
    if (k > 0) {
      if (arguments.Length() > 0) signature += VString(u",");
      signature += VString(u"#") + VString::Int(k);
    } else if (arguments.Length() == 0) {
      signature += VString(u"#0");
    }
    signature += VString(u")");
    if (VOperator* op = operators_->Find(signature)) return op;
    if (arguments.Length() == 0) break;
    // Dropping the last type from the text moves one more argument into the # count of the next
    // round.
    int comma = arguments.FindLast(u',');
    arguments = comma >= 0 ? arguments.Left(comma) : VString();
  }
  return operators_->Find(name + VString(u"()"));
}

// Gives an integer constant the smallest type that holds its value; the value itself stays. The
// flags follow the type on the other side. Without flags, 200 becomes uint8, with signedOnly
// int16, and with unsignedOnly uint8, while 100 becomes int8, int8 and uint8. Nodes that are not
// constants, and constants of other types, are left alone.
void VVerifier::LiteralCheck(VExpression* node, int signedOnly, int unsignedOnly) {
  if (!node || node->Token != tokValue) return;
  int index = TypeIndex(node->Cast);
  if (index < 0 || index > 7) return;
  const char16_t* type;
  if (index <= 3) {
    int64_t v = ToInt64(node->Value);
    if (signedOnly) {
      type = v >= -128 && v <= 127              ? u"int8"
             : v >= -32768 && v <= 32767        ? u"int16"
             : v >= INT32_MIN && v <= INT32_MAX ? u"int32"
                                                : u"int64";
    } else if (unsignedOnly) {
      // A negative value has no unsigned type, so it falls back to the smallest signed one: -5
      // becomes int8 even next to an unsigned operand.
      if (v >= 0)
        type = v <= 255 ? u"uint8" : v <= 65535 ? u"uint16" : v <= 4294967295LL ? u"uint32" : u"uint64";
      else
        type = v >= -128 ? u"int8" : v >= -32768 ? u"int16" : v >= INT32_MIN ? u"int32" : u"int64";
    } else {
      // The order matters: at each size the signed range is tried before the unsigned one, so 100
      // is int8 and not uint8, and 40000 is uint16 and not int32.
      type = v >= -128 && v <= 127              ? u"int8"
             : v >= 0 && v <= 255               ? u"uint8"
             : v >= -32768 && v <= 32767        ? u"int16"
             : v >= 0 && v <= 65535             ? u"uint16"
             : v >= INT32_MIN && v <= INT32_MAX ? u"int32"
             : v >= 0 && v <= 4294967295LL      ? u"uint32"
                                                : u"int64";
    }
  } else {
    // Unsigned types are read through uint64_t because values above the int64 range would not
    // survive ToInt64.
    uint64_t v = ToUInt64(node->Value);
    // A value may have no signed type of its own width. 3000000000 stays uint32 if it came as a
    // type other than uint64, but becomes int64 if it came as uint64. Values beyond the int64
    // range remain uint64.
    if (signedOnly) {
      if (v <= 127u)
        type = u"int8";
      else if (v <= 32767u)
        type = u"int16";
      else if (v <= 2147483647u)
        type = u"int32";
      else if (node->Cast != TypeUInt64)
        type = u"uint32";
      else
        type = v <= 9223372036854775807u ? u"int64" : u"uint64";
    } else if (unsignedOnly) {
      type = v <= 255u ? u"uint8" : v <= 65535u ? u"uint16" : v <= 4294967295u ? u"uint32" : u"uint64";
    } else {
      type = v <= 127u                   ? u"int8"
             : v <= 255u                 ? u"uint8"
             : v <= 32767u               ? u"int16"
             : v <= 65535u               ? u"uint16"
             : v <= 2147483647u          ? u"int32"
             : v <= 4294967295u          ? u"uint32"
             : v <= 9223372036854775807u ? u"int64"
                                         : u"uint64";
    }
  }
  node->Cast = type;
}

// Both names must be integer types, since the table positions come straight from TypeIndex: the
// low two bits give the size and 4 or more means unsigned. Two types of equal sign yield the
// larger one.
VString VVerifier::GetCommonIntegerType(const VString& a, const VString& b) {
  static const char16_t* const kBySize[2][4] = {{u"int8", u"int16", u"int32", u"int64"},
                                                {u"uint8", u"uint16", u"uint32", u"uint64"}};
  int ia = TypeIndex(a), ib = TypeIndex(b);
  int sa = ia & 3, sb = ib & 3, ua = ia >= 4, ub = ib >= 4;
  if (ua == ub) return kBySize[ua][sa > sb ? sa : sb];
  // Without this case the rule for equal sizes below would give int64 for int32 with uint32.
  if ((a == TypeInt32 && b == TypeUInt32) || (a == TypeUInt32 && b == TypeInt32)) return TypeUInt32;
  int size, isUnsigned;
  if (sa != sb) {
    size = sa > sb ? sa : sb;
    isUnsigned = sa > sb ? ua : ub;
    // The larger type is signed and holds the smaller unsigned range completely, so int64 with
    // uint8 gives int64. If the larger one is unsigned, the result moves up a class: int8 with
    // uint16 gives int32.
    if (!isUnsigned) return kBySize[0][size];
  } else {
    size = sa;
  }
  // The unsigned side wins or both sizes match: one class larger, signed.
  if (size + 1 > 3) return TypeUInt64;
  // Equal sizes arrive here too: int8 with uint8 gives int16. A pair that already reaches 64 bits
  // has no larger class and was given uint64 above.
  return kBySize[0][size + 1];
}

// --- Folding -------------------------------------------------------------------------

namespace {

// A longer string is left to run time: the tree, the generated code and every
// translation would carry it, and a typed count could ask for gigabytes.
constexpr int kLongestFoldedString = 1 << 20;
// The same for all string values one body folds together, counted in the
// units of their literals: many long results, or a long chain of
// concatenations that copies its growing value once per operand, would add
// up to gigabytes and minutes.
constexpr int64_t kFoldedStringBudget = 1 << 22;

}  // namespace

void VVerifier::ApplyOperator(VExpression*& link, VOperator* op) {
  // Operators report generic types, so the concrete one is noted first from the cast target, the
  // scope or the first argument, in this order. It has to be read before folding, which removes
  // the scope and the arguments.
  VExpression* node = link;
  VString reference;
  if (node->Token == tokInstantCast)
    reference = node->Cast;
  else if (node->Scope)
    reference = node->Scope->Cast;
  else if (node->Arguments)
    reference = node->Arguments->Cast;
  // Folding needs a constant in the scope, if there is one, and in each argument. A single operand
  // known at run time leaves the node as an operator.
  bool fold = !node->Scope || node->Scope->Token == tokValue;
  for (VExpression* a = node->Arguments; a && fold; a = a->Next) fold = a->Token == tokValue;
  VString result;
  if (fold && op) {
    int count = (node->Scope ? 1 : 0) + (node->Arguments ? node->Arguments->Count() : 0);
    VStringVector values(count);
    int i = 0;
    // The scope is the first operand of a method-like operator, so its value goes ahead of the
    // arguments.
    if (node->Scope) values.Set(i++, node->Scope->Value);
    for (VExpression* a = node->Arguments; a; a = a->Next) values.Set(i++, a->Value);
    VString failure;
    int failed = 0;
    try {
      // The limit has to stay alive during the call. It is what remains of the body's budget, held
      // between 0 and the longest single string: after 4000000 units, 194304 are left, and that
      // becomes the limit.
      VOperator::VStringLimit limit(
          static_cast<int>(std::clamp<int64_t>(kFoldedStringBudget - foldedUnits_, 0, kLongestFoldedString)));
      result = op->Call(values);
    } catch (const VOperator::VTooLong&) {
      // A result that is too long is no error. It cancels the fold, and the operator stays in the
      // tree to be evaluated at run time. The other two failures are reported as errors of the
      // constant expression.
      failed = 3;
    } catch (const VOperator::VError& e) {
      failure = e;
      failed = 1;
    } catch (...) {
      failed = 2;
    }
    if (failed == 1) LogError(failure, node);
    if (failed == 2) LogError(MsgUnexpectedExceptionDuringEvaluationConstantExpression, node);
    fold = failed != 3;
  }
  if (fold && op) {
    // The start of the expression must be found while the operands still hang on the node, because
    // Head looks for it in the tree and they are deleted further down.
    node->Cursor = node->Head()->Cursor;
    node->Token = tokValue;
    node->Name = VString();
    node->Value = result;
    node->Cast = op->GetType();
    // Each folded string is charged, intermediate results included. A chain that grows a string by
    // one operand at a time therefore uses up the budget with the sum of its lengths, not the
    // final length.
    if (node->Cast == VString(u"string")) foldedUnits_ += result.Length();
    delete node->Arguments;
    node->Arguments = nullptr;
    Remove(node->Type);
    Remove(node->Scope);
    // The result is narrowed like a written literal: if an int32 addition of 100 and 100 folds to
    // 200, the constant becomes uint8.
    LiteralCheck(node, 0, 0);
  }
  // Applies to folded and unfolded nodes alike. An operator on sets that reports the generic set
  // type ends up with the set type of its operand.
  if (node->Cast == TypeEnum || node->Cast == TypeSet || node->Cast == TypeObject || node->Cast == TypeRef)
    node->Cast = reference;
}

void VVerifier::Value(VExpression*& link) {
  VExpression* node = link;
  // Passing the literal through float drops digits that the type cannot hold, so later folding
  // works with the float value.
  if (node->Cast == TypeFloat) node->Value = FromFloat(ToFloat(node->Value));
  if (!javaScript_) return;
  bool large = false;
  if (node->Cast == TypeInt64) {
    int64_t v = 0;
    // A text that cannot be converted leaves v at 0 and so causes no warning here. From
    // 9007199254740992 upwards, and likewise below the negative bound, the warning is given.
    try {
      v = ToInt64(node->Value);
    } catch (const VConvertError&) {
    }
    large = v > kMaxSafe || v < -kMaxSafe;
  } else if (node->Cast == TypeUInt64) {
    uint64_t v = 0;
    try {
      v = ToUInt64(node->Value);
    } catch (const VConvertError&) {
    }
    large = v > static_cast<uint64_t>(kMaxSafe);
  }
  if (large) LogWarning(MsgVeryLargeValueWhileCompilingCode.Format(node->Value, node->Cast, platform_), node);
}

// --- Unary and binary operators ---------------------------------------------------------

void VVerifier::UnaryOperator(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Arguments, accRead, 0);
  TypeToValue(node->Arguments);
  VExpression* operand = node->Arguments;
  if (IsTypeExpression(operand))
    LogError(MsgUnexpectedTypeExpressionRightUnaryOperator.Format(operand->Cast, node->Name), operand->Head());
  // A constant operand is narrowed and then looked up without widening. Thus -5 searches for
  // -(int8), while -3000000000 searches for -(uint32) and draws the warning for unsigned operands.
  LiteralCheck(operand, 0, 0);
  VString t = Promote(operand->Cast, 0, 0);
  // The cast works on the link and may put a new node there, which is why operand is read again
  // afterwards.
  if (node->Name == VString(u"!") && t != TypeBool && TryAutoCastToBool(node->Arguments)) t = TypeBool;
  operand = node->Arguments;
  VString signature = node->Name + VString(u"(") + t + VString(u")");
  VOperator* op = operators_->Find(signature);
  if (!op) LogError(MsgBadOperandRightUnaryOperatorGiven.Format(operand->Cast, node->Name), node);
  // Kept as a copy because ApplyOperator may delete the operand, while the warning at the end
  // still needs its type.
  VString operandCast = operand->Cast;
  // From here on the name is the full signature instead of the bare operator. The later tests
  // against texts such as ~(int64) depend on it.
  node->Name = signature;
  node->Cast = op->GetType();
  node->Operator = op;
  if (signature == VString(u"-(uint32)")) LogWarning(MsgUnaryMinusOperatorAppliedUnsignedOperandUint32, node);
  if (signature == VString(u"-(uint64)")) LogWarning(MsgUnaryMinusOperatorAppliedUnsignedOperandUint64, node);
  ApplyOperator(link, op);
  node = link;
  // A folded ~ is a constant by now and needs no warning, since no bitwise operator is left to run
  // in JavaScript.
  if (javaScript_ && node->Token == tokUnaryOperator &&
      (node->Name == VString(u"~(uint64)") || node->Name == VString(u"~(int64)")))
    LogWarning(MsgUsingUnaryBitwiseOperatorTildeOperand.Format(operandCast, platform_), node);
}

void VVerifier::BinaryOperator(VExpression*& link) {
  VExpression* node = link;
  // A chain of operators leans left, one level per operand: its inner
  // operators are checked from the innermost outwards first, so that the
  // walk grows with the nesting of the text, not with the chain's length.
  std::vector<VExpression**> chain;
  for (VExpression** inner = &node->Arguments; IsUncheckedOperator(*inner); inner = &(*inner)->Arguments)
    chain.push_back(inner);
  // For a+b+c+d the chain holds a+b+c and then a+b, so the reverse walk begins with a+b. When
  // a+b+c is checked, its left operand already has a Cast and the recursion ends at once. Folding
  // deletes operands together with the links inside them; the order ensures that those deeper
  // links have already been used.
  for (auto inner = chain.rbegin(); inner != chain.rend(); ++inner) Expression(**inner, accRead, 0);
  Expression(node->Arguments, accRead, 0);
  TypeToValue(node->Arguments);
  Expression(node->Arguments->Next, accRead, 0);
  TypeToValue(node->Arguments->Next);
  VExpression* left = node->Arguments;
  VExpression* right = left->Next;
  const VString& name = node->Name;
  if (IsTypeExpression(left))
    LogError(MsgUnexpectedTypeExpressionLeftOperatorInstead.Format(left->Cast, name), left->Head());
  if (IsTypeExpression(right))
    LogError(MsgUnexpectedTypeExpressionRightOperatorInstead.Format(right->Cast, name), right->Head());
  // The count of a shift says nothing about the type of the shifted value, so neither side is
  // narrowed towards the other.
  bool shift = name == VString(u"<<") || name == VString(u">>");
  if (!shift) {
    // A lone constant narrows towards the other operand's type.
    int leftIndex = TypeIndex(left->Cast), rightIndex = TypeIndex(right->Cast);
    // For a uint32 variable and the constant 5, the constant becomes uint8 here. Promote then
    // keeps it unsigned as uint32, and the lookup finds a pair without mixed signs. If both sides
    // are constants or neither is, nothing is narrowed.
    if (IsConstExpression(left) && !IsConstExpression(right))
      LiteralCheck(left, rightIndex >= 0 && rightIndex <= 3, rightIndex >= 4 && rightIndex <= 7);
    else if (IsConstExpression(right) && !IsConstExpression(left))
      LiteralCheck(right, leftIndex >= 0 && leftIndex <= 3, leftIndex >= 4 && leftIndex <= 7);
  }
  VString lt = Promote(left->Cast, 1, right->Cast == TypeUInt32 || right->Cast == TypeUInt64);
  VString rt = Promote(right->Cast, 1, left->Cast == TypeUInt32 || left->Cast == TypeUInt64);
  if (name == VString(u"==") || name == VString(u"!=")) {
    VString where = WhereOperator.Format(name);
    for (const VString* kind : {&TypeEnum, &TypeSet}) {
      int ri = TypeIndex(rt), li = TypeIndex(lt);
      // Comparing an enumeration or set with an integer converts it to the integer's promoted
      // type, so the integer comparison is used. This holds for == and != alone; other operators
      // are looked up with the generic name.
      if (lt == *kind && ri >= 0 && ri <= 7) {
        AutoCast(node->Arguments, rt, where, 0);
        lt = rt;
        li = TypeIndex(lt);
      }
      if (rt == *kind && li >= 0 && li <= 7) {
        AutoCast(node->Arguments->Next, lt, where, 0);
        rt = lt;
      }
    }
    // AutoCast may have put conversion nodes into the links, so both pointers are fetched anew.
    left = node->Arguments;
    right = left->Next;
  }
  VString leftCast = left->Cast, rightCast = right->Cast;
  VString signature = name + VString(u"(") + lt + VString(u",") + rt + VString(u")");
  VOperator* op = operators_->Find(signature);
  // A direct match has priority. Only when there is none are the operands of || and && converted
  // to bool, and both conversions must succeed before the bool operator is looked up.
  if (!op && (name == VString(u"||") || name == VString(u"&&"))) {
    if (rt != TypeBool && TryAutoCastToBool(node->Arguments->Next)) rt = TypeBool;
    if (lt != TypeBool && TryAutoCastToBool(node->Arguments)) lt = TypeBool;
    if (lt == TypeBool && rt == TypeBool) {
      signature = name + VString(u"(bool,bool)");
      op = operators_->Find(signature);
    }
  }
  if (!op) LogError(MsgBadOperands.Format(leftCast, rightCast, name), node);
  left = node->Arguments;
  right = left->Next;
  // The signature matched on generic names, which fit two unrelated classes as well. The concrete
  // types are compared here: one class must derive from the other, unless a side is the plain
  // object type. References, enumerations and sets must agree exactly, with ^any as the exception
  // for references.
  if (lt == TypeObject && rt == TypeObject && left->Cast != TypeObject && right->Cast != TypeObject &&
      !IsDerivedFrom(VPath(left->Cast), VPath(right->Cast)) && !IsDerivedFrom(VPath(right->Cast), VPath(left->Cast)))
    LogError(MsgTwoObjects.Format(left->Cast, right->Cast, name), node);
  if (lt == TypeRef && rt == TypeRef && left->Cast != right->Cast && left->Cast != VString(u"^any") &&
      right->Cast != VString(u"^any"))
    LogError(MsgTwoReferences.Format(left->Cast, right->Cast, name), node);
  if (lt == TypeEnum && rt == TypeEnum && left->Cast != right->Cast)
    LogError(MsgTwoEnumerations.Format(left->Cast, right->Cast, name), node);
  if (lt == TypeSet && rt == TypeSet && left->Cast != right->Cast)
    LogError(MsgTwoSets.Format(left->Cast, right->Cast, name), node);
  if (op->HasSideEffect() == VOperator::seMixesSigns)
    LogWarning(MsgMixingSignedAndUnsignedOperandsAndExpressionOperator.Format(left->Cast, right->Cast, name), node);
  // Folding deletes both operands, so their types are copied for the JavaScript warnings.
  VString operandCasts[2] = {left->Cast, right->Cast};
  node->Name = signature;
  node->Cast = op->GetType();
  node->Operator = op;
  // A || or && that yields something other than bool gives up its logic token and continues as an
  // ordinary binary operator.
  if (node->Cast != TypeBool) node->Token = tokBinaryOperator;
  ApplyOperator(link, op);
  node = link;
  if (javaScript_ && node->Token != tokValue) JavaScriptBinaryWarnings(node, operandCasts[0], operandCasts[1]);
}

void VVerifier::JavaScriptBinaryWarnings(const VExpression* node, const VString& left, const VString& right) {
  // The name is already the signature, and the search for int64 also matches uint64. The opening
  // parenthesis in the prefixes below keeps &( apart from &&( and |( apart from ||(.
  if (node->Name.Find(u"int64") < 0) return;
  const VString* message = nullptr;
  if (node->Name.StartsWith(u"&("))
    message = &MsgUsingBinaryBitwiseANDOperatorAnd;
  else if (node->Name.StartsWith(u"|("))
    message = &MsgUsingBinaryBitwiseOROperatorOr;
  else if (node->Name.StartsWith(u"^("))
    message = &MsgUsingBinaryBitwiseXOROperatorCaret;
  else if (node->Name.StartsWith(u"<<("))
    message = &MsgUsingBinaryShiftLeftOperatorShiftLeft;
  else if (node->Name.StartsWith(u">>("))
    message = &MsgUsingBinaryShiftRightOperatorShiftRight;
  if (message) LogWarning(message->Format(left, right, platform_), node);
}

// --- Assignments -----------------------------------------------------------------------

int VVerifier::IsAssignable(const VExpression* node, int withLanguage) {
  switch (node->Token) {
    case tokParameter:
    case tokLocalVariable:
    case tokLocalArray:
    case tokVariable:
    case tokArray:
    case tokProperty:
    case tokInstantProperty:
    case tokIndexOperator:
    case tokIndirection:
    case tokPure: return 1;
    // Both kinds of assignment accept these as targets, whereas IncDec passes 0 and rejects them.
    case tokLanguage:
    case tokStyles: return withLanguage;
    default: return 0;
  }
}

// The right side is checked before the left one, which is visited with accAssign because it is
// written, not read. The right side is then converted to the type of the left, and that type is
// also the type of the whole assignment.
void VVerifier::Assignment(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Arguments->Next, accRead, 0);
  TypeToValue(node->Arguments->Next);
  if (node->Arguments->Token == tokInstantCast)
    LogError(MsgUnexpectedTypeCastAppliedOperandLeftAssignment, node->Arguments);
  Expression(node->Arguments, accAssign, 0);
  if (!IsAssignable(node->Arguments, 1)) LogError(MsgInvalidAssignmentOperandLeftAssignmentOperator, node);
  AutoCast(node->Arguments->Next, node->Arguments->Cast, WhereAssignment, 0);
  node->Cast = node->Arguments->Cast;
}

// Checks x op= y as the binary operator op on both sides, followed by a conversion back to the
// type of x where the types differ. Unlike BinaryOperator it never folds, because the left side
// has to remain a target.
void VVerifier::CompAssignment(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Arguments->Next, accRead, 0);
  TypeToValue(node->Arguments->Next);
  if (node->Arguments->Token == tokInstantCast)
    LogError(MsgUnexpectedTypeCastAppliedOperandLeftCompound.Format(node->Name), node->Arguments);
  Expression(node->Arguments, accCompound, 0);
  VExpression* left = node->Arguments;
  VExpression* right = left->Next;
  if (!IsAssignable(left, 1)) LogError(MsgInvalidAssignmentOperandLeftCompoundAssignment.Format(node->Name), node);
  // Cuts off the final equals sign, so += looks up + and <<= looks up <<.
  VString op = node->Name.Left(node->Name.Length() - 1);
  if (op != VString(u"<<") && op != VString(u">>")) {
    int li = TypeIndex(left->Cast);
    LiteralCheck(right, li >= 0 && li <= 3, li >= 4 && li <= 7);
  }
  // On two bool operands & and | stand for the logic operators, so the lookup uses && or ||.
  if ((op == VString(u"&") || op == VString(u"|")) && left->Cast == TypeBool && right->Cast == TypeBool)
    op = op == VString(u"&") ? VString(u"&&") : VString(u"||");
  VString lt = Promote(left->Cast, 1, right->Cast == TypeUInt32 || right->Cast == TypeUInt64);
  VString rt = Promote(right->Cast, 1, left->Cast == TypeUInt32 || left->Cast == TypeUInt64);
  VString signature = op + VString(u"(") + lt + VString(u",") + rt + VString(u")");
  VOperator* operation = operators_->Find(signature);
  if (!operation) LogError(MsgCompoundBadOperands.Format(left->Cast, right->Cast, node->Name, op), node);
  if (lt == TypeEnum && rt == TypeEnum && left->Cast != right->Cast)
    LogError(MsgCompoundTwoEnumerations.Format(left->Cast, right->Cast, node->Name), node);
  if (lt == TypeSet && rt == TypeSet && left->Cast != right->Cast)
    LogError(MsgCompoundTwoSets.Format(left->Cast, right->Cast, node->Name), node);
  if (operation->HasSideEffect() == VOperator::seMixesSigns)
    LogWarning(MsgMixingSignedAndUnsignedOperandsAndExpressionCompound.Format(left->Cast, right->Cast, node->Name),
               node);
  VString result = operation->GetType();
  // For a uint8 variable += 1 the operands are promoted to int32. If the operator yields int32,
  // the conversion uint8(int32) is needed as well, and the name becomes
  // +(int32,int32):uint8(int32). Enumerations and sets are left out because their operators report
  // the generic type.
  if (result != left->Cast && lt != TypeEnum && lt != TypeSet) {
    VString castSignature = left->Cast + VString(u"(") + result + VString(u")");
    VOperator* cast = operators_->Find(castSignature);
    if (!cast)
      LogError(MsgCastFromTypeTypeCompoundAssignment.Format(result, left->Cast, node->Name, op, right->Cast), node);
    signature += VString(u":") + castSignature;
    node->SecondOperator = cast;
  }
  node->Name = signature;
  node->Cast = result == TypeSet || result == TypeEnum ? left->Cast : result;
  node->Operator = operation;
  if (javaScript_) JavaScriptBinaryWarnings(node, left->Cast, right->Cast);
}

void VVerifier::PreOperator(VExpression*& link) { IncDec(link, 1); }

void VVerifier::PostOperator(VExpression*& link) { IncDec(link, 0); }

// Serves the prefix and postfix forms, which differ here only in their messages. The operand is
// visited with its own access kind, since it is both read and written.
void VVerifier::IncDec(VExpression*& link, int prefix) {
  VExpression* node = link;
  bool increment = node->Name == VString(u"++");
  Expression(node->Arguments, increment ? accIncrement : accDecrement, 0);
  VExpression* operand = node->Arguments;
  // The parser leaves "++" before a sign without an operand.
  if (!operand || !IsAssignable(operand, 0)) {
    const VString& m =
        prefix ? (increment ? MsgOperandRightIncIncrementOperatorModified : MsgOperandRightDecDecrementOperatorModified)
               : (increment ? MsgOperandLeftIncIncrementOperatorModified : MsgOperandLeftDecDecrementOperatorModified);
    LogError(m, node);
  }
  node->Cast = operand->Cast;
  // These operators are registered without parentheses, as in ++int32. The node keeps its short
  // name, and DetectSideEffects later tells ++ from -- by it.
  VOperator* op = operators_->Find(node->Name + operand->Cast);
  if (!op) {
    const VString& m = prefix ? (increment ? MsgOperandRightIncIncrementOperatorIncremented
                                           : MsgOperandRightDecDecrementOperatorDecremented)
                              : (increment ? MsgOperandLeftIncIncrementOperatorIncremented
                                           : MsgOperandLeftDecDecrementOperatorDecremented);
    LogError(m.Format(operand->Cast), node);
  }
  node->Operator = op;
  if (javaScript_ && (node->Cast == TypeInt64 || node->Cast == TypeUInt64))
    LogWarning((increment ? MsgUsingIncrementOperatorIncOperandSelected : MsgUsingDecrementOperatorDecOperandSelected)
                   .Format(node->Cast, platform_),
               node);
}

// --- Conditional operator --------------------------------------------------------------

void VVerifier::ConditionalExp(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Arguments, accRead, 0);
  TypeToValue(node->Arguments);
  if (IsTypeExpression(node->Arguments))
    LogError(MsgUnexpectedTypeExpressionConditionTernaryOperator.Format(node->Arguments->Cast),
             node->Arguments->Head());
  AssignInCondition(node->Arguments, 0);
  AutoCast(node->Arguments, TypeBool, WhereConditionTernaryOperator, 0);
  // a names the link itself, so replacements made through it remain visible. b is bound after the
  // first operand is finished, because b lies inside that operand's node and would refer to the
  // wrong one if the node were still exchanged.
  VExpression*& a = node->Arguments->Next;
  Expression(a, accRead, 0);
  TypeToValue(a);
  if (IsTypeExpression(a)) LogError(MsgUnexpectedTypeExpressionFirstOperandTernary.Format(a->Cast), a->Head());
  VExpression*& b = a->Next;
  Expression(b, accRead, 0);
  TypeToValue(b);
  if (IsTypeExpression(b)) LogError(MsgUnexpectedTypeExpressionSecondOperandTernary.Format(b->Cast), b->Head());
  // Both branches have been checked by now, so an error in the branch not taken is still reported.
  // The chosen branch replaces the whole operator and keeps its own type; no common type is
  // sought.
  if (IsConstExpression(node->Arguments)) {
    VExpression*& taken = ToBool(node->Arguments->Value) ? node->Arguments->Next : node->Arguments->Next->Next;
    Replace(link, taken);
    return;
  }
  VString A = a->Cast, B = b->Cast;
  VString pa = Promote(A, 1, 1), pb = Promote(B, 1, 1);
  VString result;
  auto enumOrSet = [](const VString& t) { return t == TypeEnum || t == TypeSet; };
  auto is32 = [](const VString& t) { return t == TypeInt32 || t == TypeUInt32; };
  auto is64 = [](const VString& t) { return t == TypeInt64 || t == TypeUInt64; };
  // The first rule that fits decides. Integer pairs pass their unpromoted types on, so int8 with
  // uint8 gives int16. Where an enumeration or set meets an integer, the first operand leads: the
  // enumeration followed by int8 gives the enumeration, while the reverse order gives int32.
  if (A == B)
    result = A;
  else if (pa == TypeBool || pb == TypeBool)
    result = TypeBool;
  else if ((pa == TypeFloat && IsWide(pb)) || (pb == TypeFloat && IsWide(pa)))
    result = TypeFloat;
  else if (IsWide(pa) && IsWide(pb))
    result = GetCommonIntegerType(A, B);
  else if (enumOrSet(pa) && is32(pb))
    result = A;
  else if (is32(pa) && enumOrSet(pb))
    result = A == TypeUInt32 ? TypeUInt32 : TypeInt32;
  else if (enumOrSet(pa) && is64(pb))
    result = A;
  else if (is64(pa) && enumOrSet(pb))
    result = A == TypeUInt64 ? TypeUInt64 : TypeInt64;
  else if (pa == TypeRef && pb == TypeRef)
    result = u"^any";
  else if (pa == TypeObject && pb == TypeObject) {
    result = GetCommonBaseClass(VPath(A), VPath(B));
    // Classes without a common base still have the general object type in common.
    if (result.Length() == 0) result = TypeObject;
  } else {
    VString ga = Promote(A, 0, 0), gb = Promote(B, 0, 0);
    // Conversions are named target(source), so toA is set when A converts to the type of B, and
    // toB when B converts to the type of A. If one direction exists, its target is the result; if
    // both do, A is chosen. With neither, result stays empty and the error follows.
    bool toA = operators_->Find(gb + VString(u"(") + ga + VString(u")")) != nullptr;
    bool toB = operators_->Find(ga + VString(u"(") + gb + VString(u")")) != nullptr;
    if (toA)
      result = toB ? A : B;
    else if (toB)
      result = A;
  }
  if (result.Length() == 0) LogError(MsgConvertExpressionSecondOperandTernaryOperator.Format(A, B), b);
  // The second operand must be cast first. b is the Next link inside the first operand's node, and
  // casting the first operand may put a new node around or in place of that one.
  AutoCast(b, result, WhereSecondOperandTernaryOperator, 0);
  AutoCast(node->Arguments->Next, result, WhereFirstOperandTernaryOperator, 0);
  node->Cast = result;
}

// --- Side effects and tree queries ---------------------------------------------------

void VVerifier::DetectSideEffects(VExpression* start, VExpression* root) {
  // Depth first, a node before its Scope, its Arguments and then its Next,
  // with a stack of its own: a long operator chain is as deep as it is long.
  std::vector<VExpression*> pending{start};
  // Each question walks the whole expression; past a few, one index answers
  // the rest, so an expression of many assignments is not quadratic.
  constexpr int plainQuestions = 8;
  int questions = 0;
  std::unique_ptr<VEqualIndex> index;
  auto findEqual = [&](VExpression* operand, VExpression* skip) {
    // The first eight questions search the tree directly, and the ninth builds the index. It can
    // be reused because this loop does not alter the tree.
    if (++questions <= plainQuestions) return operand->FindEqual(root, skip);
    if (!index) index = std::make_unique<VEqualIndex>(root);
    return index->Find(operand, skip);
  };
  while (!pending.empty()) {
    VExpression* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    // The stack returns the last entry first, so the parts are pushed in the reverse of the order
    // in which they are visited. Null links are pushed too and dropped when popped.
    pending.push_back(node->Next);
    pending.push_back(node->Arguments);
    pending.push_back(node->Scope);
    VExpression* operand = node->Arguments;
    if (operand) {
      const VString* message = nullptr;
      VExpression* found = nullptr;
      // An assignment hands its right side to the search as the part to skip. The increment and
      // decrement operators have a single operand and pass null.
      if ((node->Token == tokAssignment || node->Token == tokCompoundAssignment) && operand->Next) {
        found = findEqual(operand, operand->Next);
        message = &MsgOperandLeftAssignmentOperatorMoreThan;
      } else if (node->Token == tokPreOperator || node->Token == tokPostOperator) {
        found = findEqual(operand, nullptr);
        bool inc = node->Name.StartsWith(u"++");
        message = node->Token == tokPreOperator
                      ? (inc ? &MsgOperandRightIncrementOperatorIncMore : &MsgOperandRightDecrementOperatorDecMore)
                      : (inc ? &MsgOperandLeftIncrementOperatorIncMore : &MsgOperandLeftDecrementOperatorDecMore);
      }
      if (found) LogWarning(message->Format(found->Name), operand);
    }
  }
}

// An empty Cast tells that Expression has not handled the operator yet. BinaryOperator stops
// collecting its chain at the first node that fails this test.
int VVerifier::IsUncheckedOperator(const VExpression* node) {
  return node && node->Cast.Length() == 0 &&
         (node->Token == tokBinaryOperator || node->Token == tokLogicOrOperator || node->Token == tokLogicAndOperator);
}

int VVerifier::IsConstExpression(const VExpression* node) { return node && node->Token == tokValue; }

int VVerifier::IsConstExpressions(const VExpression* node) {
  // An empty list does not count as constant, so callers get 1 only if there is at least one
  // value.
  if (!node) return 0;
  for (; node; node = node->Next)
    if (node->Token != tokValue) return 0;
  return 1;
}

int VVerifier::IsConstScope(const VExpression* node) {
  // Follows the scopes from the node outwards; a single constant or value along the way is enough.
  for (; node; node = node->Scope)
    if (node->Token == tokConstant || node->Token == tokValue) return 1;
  return 0;
}

int VVerifier::IsThisScope(const VExpression* node) {
  for (; node; node = node->Scope)
    if (node->Token != tokThis && node->Token != tokObject) return 0;
  // A missing scope also counts as this, since the loop then finds nothing that contradicts it.
  return 1;
}

// Callers in this file run TypeToValue first, which turns class names into constants. What is left
// for their error messages are mainly enumerations, sets and the explicit type forms.
int VVerifier::IsTypeExpression(const VExpression* node) {
  if (!node) return 0;
  switch (node->Token) {
    case tokEnum:
    case tokSet:
    case tokClass:
    case tokInstantType:
    case tokTypeReference: return 1;
    default: return 0;
  }
}

// Returns the first modifying node, looking at a node itself, then its scope, its arguments and
// finally its siblings. Siblings are handled by the loop, so recursion deepens with nesting and
// not with the length of a list. The siblings of the node passed in are searched as well.
VExpression* VVerifier::FindModifyExp(VExpression* node) {
  for (; node; node = node->Next) {
    switch (node->Token) {
      case tokAssignment:
      case tokCompoundAssignment:
      case tokPreOperator:
      case tokPostOperator: return node;
      default: break;
    }
    if (VExpression* found = FindModifyExp(node->Scope)) return found;
    if (VExpression* found = FindModifyExp(node->Arguments)) return found;
  }
  return nullptr;
}
