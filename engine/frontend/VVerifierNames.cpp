// Names, members, calls, arrays and the other name-like expressions of the verifier.

#include <cstdint>

#include "frontend/VVerifier.h"
#include "frontend/VVerifierText.h"
#include "operators/VConvert.h"
#include "operators/VOperator.h"

using namespace VVerifierText;

namespace {

// By access mode: assignment or compound, increment, decrement.
const VString& ByAccess(int access, const VString& assign, const VString& increment, const VString& decrement) {
  // Depends on the numbering of VAccess, with increment as 2 and decrement as 3. Any other mode
  // gets the assignment text.
  return access == 2 ? increment : access == 3 ? decrement : assign;
}

// The value the prototyper assumes for a native expression of each type.
const char16_t* NativeValue(const VString& type) {
  // The table also serves as the list of types allowed for native code. The entry for void has an
  // empty text but isn't null, so void is accepted, while a type without a row yields null and is
  // rejected by NativeExpression.
  static const char16_t* const kTypes[][2] = {{u"void", u""},           {u"int8", u"0"},      {u"int16", u"0"},
                                              {u"int32", u"0"},         {u"uint8", u"0"},     {u"uint16", u"0"},
                                              {u"uint32", u"0"},        {u"int64", u"0"},     {u"uint64", u"0"},
                                              {u"bool", u"false"},      {u"float", u"0.0"},   {u"char", u"'\\0'"},
                                              {u"string", u"\"\""},     {u"point", u"<0,0>"}, {u"rect", u"<0,0,0,0>"},
                                              {u"color", u"#00000000"}, {u"handle", u"null"}};
  for (const auto& row : kTypes)
    if (type == VString(row[0])) return row[1];
  return nullptr;
}

}  // namespace

// --- Class relations ---------------------------------------------------------------------

int VVerifier::IsDerivedFrom(const VPath& classPath, const VPath& basePath) {
  // A class counts as derived from itself. For other paths the search moves the scope of context_,
  // so callers must read what they need from context_ before they call this, directly or through
  // AutoCast.
  if (classPath == basePath) return 1;
  context_->SetScope(classPath);
  while (context_->FindSuper() == tokClass)
    if (context_->GetScope() == basePath) break;
  // The loop ends either at the wanted base or when no further superclass is found; this test
  // tells the two apart.
  return context_->GetToken() == tokClass && context_->GetScope() == basePath;
}

VStringVector VVerifier::GetClassHierarchy(const VPath& classPath) {
  // Collects the path from the class up to its root, with the class itself first. The vector is
  // rebuilt one entry longer for each superclass.
  VStringVector upward{static_cast<const VString&>(classPath)};
  context_->SetScope(classPath);
  while (context_->FindSuper() == tokClass) {
    VStringVector longer(upward.GetSize() + 1);
    longer.Copy(upward, upward.GetSize(), 0, 0);
    longer.Set(upward.GetSize(), context_->GetScope());
    upward = longer;
  }
  // Turns the order round so that the root comes first: C, B, A becomes A, B, C.
  // GetCommonBaseClass needs this order to compare two hierarchies from the top.
  VStringVector result(upward.GetSize());
  for (int i = 0; i < upward.GetSize(); ++i) result.Set(i, upward.Get(upward.GetSize() - 1 - i));
  return result;
}

VPath VVerifier::GetCommonBaseClass(const VPath& a, const VPath& b) {
  VStringVector ha = GetClassHierarchy(a), hb = GetClassHierarchy(b);
  VPath common;
  // Moves down while both lists agree and remembers the last match. For A, B, C and A, B, D the
  // result is B; with different roots the path stays empty.
  for (int i = 0; i < ha.GetSize() && i < hb.GetSize() && ha.Get(i) == hb.Get(i); ++i) common = VPath(ha.Get(i));
  return common;
}

int VVerifier::IsObjectRefType(const VString& type) {
  // Covers the generic object, slots, references, whose names start with a caret, and user
  // classes. Variables, properties and arrays of these types get the Unsafe check, while one of
  // type int32 doesn't.
  return type == TypeObject || type == VString(u"slot") || type[0] == u'^' || context_->IsClass(VPath(type));
}

// Searches the class and then its ancestors. On success context_ is left at the member found, and
// callers read its type, parameters and scope from there, so no other lookup may come in between.
VToken VVerifier::FindMethod(const VString& name, const VPath& classPath) {
  VToken kind = context_->SetScope(classPath);
  while (kind == tokClass || kind == tokClassVariant) {
    VPath current = context_->GetScope();
    VToken found = context_->Find(name);
    if (found == tokMethod || found == tokOnGet || found == tokOnSet || found == tokSlot) return found;
    // The failed lookup may have moved the scope, so it is put back to the current class before
    // climbing on. A member of the same name but another kind doesn't stop the search.
    context_->SetScope(current);
    kind = context_->FindSuper();
  }
  return tokNone;
}

void VVerifier::CheckAccessor(const VPath& owner, const VString& property, const VString& prefix,
                              const VExpression* node) {
  // Matters only while a destructor is being verified. The accessor's name is built from prefix
  // and property, so OnSet and Bounds ask about OnSetBounds.
  if (!inDestructor_ || context_->IsDestructorComplient(owner, prefix + property)) return;
  LogError((prefix == VString(u"OnSet") ? MsgUnsafeOnSet : MsgUnsafeOnGet).Format(property), node);
}

// --- Identifiers ---------------------------------------------------------------------------

void VVerifier::Variable(VExpression*& link, VAccess access, int asScope) {
  // Resolves a plain name in a fixed order: local symbol, member of the current class, language.
  // With a scope, the type of the scope decides between class member, instant property, array size
  // and enumeration item.
  VExpression* node = link;
  VString sc;
  if (node->Scope) {
    // The scope is verified for reading even if the whole expression is assigned to, since only
    // its last part is written. The final argument allows a bare array name here, which is what
    // makes size work on arrays.
    Expression(node->Scope, accRead, 1);
    sc = Promote(node->Scope->Cast, 1, 0);
  }
  VExpression* scope = node->Scope;
  if (!scope) {
    // A local symbol hides a class member of the same name. A local array without an index is
    // legal only as a scope.
    if (VSymbol* symbol = symbols_.Find(node->Name)) {
      if (symbol->GetToken() == tokLocalArray) {
        if (!asScope) LogError(MsgMissingAfterNameLocalArray.Format(node->Name), node);
        node->Token = tokLocalArray;
        node->Cast = TypeArray;
        symbol->Use();
        return;
      }
      node->Token = symbol->GetToken();
      node->Cast = symbol->GetType();
      // Only a plain assignment marks the symbol as initialized; an increment or decrement reads
      // the old value first and doesn't count.
      if (access == accAssign) symbol->Initialize();
      symbol->Use();
      return;
    }
    context_->SetScope(classPath_);
    if (!ClassMember(link, access, asScope, classPath_)) {
      // Last resort: the name is looked up from the empty path and must be a language. The node
      // then becomes a constant whose Value holds the name, so Name is cleared.
      context_->SetScope(VPath());
      if (context_->Find(node->Name) != tokLanguage) LogError(MsgUnknownIdentifier.Format(node->Name), node);
      node->Token = tokValue;
      node->Cast = u"language";
      node->Value = node->Name;
      node->Name = VString();
    }
    return;
  }
  if (sc == TypeObject && scope->Cast != TypeObject) {
    if (IsTypeExpression(scope))
      LogError(MsgUnexpectedTypeExpressionLeftIdentifierInstead.Format(scope->Cast, node->Name), node);
    context_->SetScope(VPath(scope->Cast));
    if (!ClassMember(link, access, asScope, VPath(scope->Cast)))
      LogError(MsgUnknownIdentifierScopeClass.Format(scope->Cast, node->Name), node);
    return;
  }
  // The generic object type has no known members, so nothing could be looked up in it.
  if (scope->Cast == TypeObject) LogError(MsgVariablesScopeGenericObjectTypeUse, node);
  if (TypeIndex(scope->Cast) >= 0 || sc == TypeSet)
    InstantProperty(link, access);
  else if ((scope->Token == tokArray || scope->Token == tokLocalArray) && node->Name == VString(u"size"))
    ArraySize(link, access);
  else if (scope->Token == tokEnum)
    EnumItem(link, access);
  else
    LogError(MsgIllegalUsageIdentifierScopeType.Format(scope->Cast, node->Name), node);
}

// The caller must have set the scope of context_ to the owner. A result of 0 means that the name
// is no usable member and that nothing was logged, which lets Variable pick its own message or try
// a language.
int VVerifier::ClassMember(VExpression*& link, VAccess access, int asScope, const VPath& owner) {
  VExpression* node = link;
  VToken kind = context_->Find(node->Name);
  if (kind == tokArray) {
    if (!asScope) LogError(MsgMissingAfterNameArray.Format(node->Name), node);
    node->Token = tokArray;
    node->Cast = TypeArray;
    return 1;
  }
  if (kind != tokObject && kind != tokVariable && kind != tokProperty && kind != tokSlot) return 0;
  Member(link, access, kind, owner);
  return 1;
}

// Expects context_ to stand at the member just found by ClassMember, since variant name and type
// are read from it. Slots have no declared type to read and get the fixed type slot.
void VVerifier::Member(VExpression*& link, VAccess access, VToken token, const VPath& owner) {
  VExpression* node = link;
  node->Token = token;
  node->VariantName = context_->GetVariantName();
  if (token == tokSlot) {
    node->Cast = u"slot";
    Lower();
    if (inDestructor_ && !context_->IsDestructorComplient(owner, node->Name))
      LogError(MsgUnsafeUsageSlotMethodWithinDone.Format(node->Name), node);
    return;
  }
  node->Cast = context_->GetType();
  if (token == tokVariable && IsObjectRefType(node->Cast))
    Unsafe(MsgUnsafeUsageVariableWithinDoneDestructor.Format(node->Name, node->Cast), node);
  if (token == tokProperty) {
    if (IsObjectRefType(node->Cast))
      Unsafe(MsgUnsafeUsagePropertyWithinDoneDestructor.Format(node->Name, node->Cast), node);
    Lower();
    // A read checks only OnGet and a plain assignment only OnSet. An increment or decrement passes
    // both tests, because it reads the property and writes it back.
    if (access != accRead) CheckAccessor(owner, node->Name, u"OnSet", node);
    if (access != accAssign) CheckAccessor(owner, node->Name, u"OnGet", node);
  }
}

void VVerifier::InstantProperty(VExpression*& link, VAccess access) {
  VExpression* node = link;
  VExpression* scope = node->Scope;
  if (IsTypeExpression(scope))
    LogError(MsgUnexpectedTypeExpressionLeftInstantProperty.Format(scope->Cast, node->Name), node);
  // Every set type shares the operators filed under the general set name, while built-in types use
  // their own. Property x of a rect is looked up as rect.x for reading and as rect.x= for
  // assignment.
  VString t = TypeIndex(scope->Cast) >= 0 ? scope->Cast : TypeSet;
  VString getter = t + VString(u".") + node->Name;
  VString signature = access == accAssign ? getter + VString(u"=") : getter;
  VOperator* op = operators_->Find(signature);
  if (!op) {
    // If the getter exists and only the setter is missing, the property is known but read-only,
    // which deserves its own message.
    if (access != accRead && operators_->Find(getter)) LogError(MsgInstantPropertyReadOnly.Format(node->Name), node);
    LogError(MsgUnknownInstantPropertyScopeType.Format(t, node->Name), node);
  }
  if (access != accRead) {
    // Checks the whole chain to the left, so r.center.x can't be assigned. The scopes were
    // verified for reading, so their Name already holds a getter signature such as rect.center,
    // without an equals sign.
    for (VExpression* s = scope; s && s->Token == tokInstantProperty; s = s->Scope) {
      if (s->Name != VString(u"rect.center") && s->Name != VString(u"rect.orect")) continue;
      // Drops the five characters of the prefix, leaving center or orect for the message.
      VString word = s->Name.Right(s->Name.Length() - 5);
      LogError(ByAccess(access, MsgAssignmentInstantPropertyScopeReadOnly,
                        MsgUsingIncrementOperatorIncInstantPropertyScopeRead,
                        MsgUsingDecrementOperatorDecInstantPropertyScopeRead)
                   .Format(node->Name, word),
               node);
    }
    if (IsConstScope(scope))
      LogError(ByAccess(access, MsgAssignmentInstantPropertyScopeConstantExpression,
                        MsgUsingIncrementOperatorIncInstantPropertyScopeConstant,
                        MsgUsingDecrementOperatorDecInstantPropertyScopeConstant)
                   .Format(node->Name),
               node);
  }
  node->Token = tokInstantProperty;
  node->Name = signature;
  node->Cast = op->GetType();
  node->Operator = op;
  // Holds the operator for the other direction: the getter beside a setter, or the setter beside a
  // getter. It may be null for a read, but an increment or decrement needs both to fetch the value
  // and store it again.
  node->SecondOperator = operators_->Find(access == accAssign ? getter : getter + VString(u"="));
  if (access >= accIncrement && (!node->Operator || !node->SecondOperator))
    LogError(ByAccess(access, MsgAssignmentReadOnlyInstantPropertyInstant,
                      MsgUsingIncrementOperatorIncReadOnlyInstantPropertyInstant,
                      MsgUsingDecrementOperatorDecReadOnlyInstantPropertyInstant)
                 .Format(signature),
             node);
  ApplyOperator(link, op);
  // Folding may have turned the node into something else; then there is no property access left to
  // check.
  if (access == accRead || link->Token != tokInstantProperty) return;
  // Writing to a part of a property, as in Bounds.origin.x, also writes the property itself. The
  // scope was verified for reading, so Member checked only its OnGet; this walk finds the property
  // behind the chain so that its OnSet is checked too.
  VExpression* holder = link->Scope;
  while (holder && (holder->Token == tokInstantProperty || holder->Token == tokIndexOperator)) holder = holder->Scope;
  if (holder && holder->Token == tokProperty) {
    Lower();
    CheckAccessor(holder->Scope ? VPath(holder->Scope->Cast) : classPath_, holder->Name, u"OnSet", holder);
  }
}

// Replaces the access with an int32 constant, since the dimensions are fixed by the declaration.
// Local arrays take them from the symbol, others from the definition found in the owner class.
void VVerifier::ArraySize(VExpression*& link, VAccess access) {
  VExpression* node = link;
  VExpression* array = node->Scope;
  if (access != accRead)
    LogError(ByAccess(access, MsgAssignmentReadOnlyInstantPropertyScope,
                      MsgUsingIncrementOperatorIncReadOnlyInstantPropertyScope,
                      MsgUsingDecrementOperatorDecReadOnlyInstantPropertyScope)
                 .Format(array->Name, node->Name),
             node);
  VIndexVector dimensions;
  if (array->Token == tokLocalArray) {
    if (VSymbol* symbol = symbols_.Find(array->Name)) dimensions = symbol->GetDimensions();
  } else {
    context_->SetScope(array->Scope ? VPath(array->Scope->Cast) : classPath_);
    context_->Find(array->Name);
    dimensions = context_->GetDimensions();
  }
  // The size is the number of all items, not of one dimension: an array declared with 3 and 4
  // gives 12.
  int64_t size = 1;
  for (int i = 0; i < dimensions.GetSize(); ++i) size *= dimensions.Get(i);
  node->Token = tokValue;
  node->Value = VString::Int(static_cast<long long>(size));
  node->Cast = TypeInt32;
  node->Name = VString();
  // Must come last, because the array's name and scope were read from this node.
  Remove(node->Scope);
}

void VVerifier::EnumItem(VExpression*& link, VAccess access) {
  VExpression* node = link;
  VString enumeration = node->Scope->Cast;
  context_->SetScope(VPath(enumeration));
  if (context_->Find(node->Name) != tokEnumItem)
    LogError(MsgUnknownIdentifierScopeEnumerationType.Format(enumeration, node->Name), node);
  if (access != accRead)
    LogError(ByAccess(access, MsgAssignmentEnumerationEnumerationsConstantAndThey,
                      MsgUsingIncrementOperatorIncEnumerationEnumerations,
                      MsgUsingDecrementOperatorDecEnumerationEnumerations)
                 .Format(enumeration, node->Name),
             node);
  // The constant keeps the item's name as its value, not its number. EnumSetValue translates it
  // later, when a cast asks for the number.
  node->Token = tokValue;
  node->Value = node->Name;
  node->Name = VString();
  node->Cast = enumeration;
  Remove(node->Scope);
}

// --- Units, classes and keywords ------------------------------------------------------

void VVerifier::Unit(VExpression*& link) {
  // On success context_ is left at the unit, although callers set the scope again before they look
  // up a name in it.
  VExpression* node = link;
  if (context_->SetScope(VPath(node->Name)) != tokUnit)
    LogError(MsgUnknownUnitProjectDoesContainUnit.Format(node->Name), node);
}

void VVerifier::Class(VExpression*& link) {
  VExpression* node = link;
  // The unit part always needs its own check; the parser gives it a type.
  if (node->Scope && node->Scope->Token == tokUnit)
    Unit(node->Scope);
  else
    Expression(node->Scope, accRead, 0);
  // Without a unit the path is empty, so the name is looked up from the root.
  VString unit = node->Scope ? node->Scope->Name : VString();
  context_->SetScope(VPath(unit));
  VToken kind = context_->Find(node->Name);
  switch (kind) {
    case tokEnum:
    case tokSet:
    case tokClass:
      node->Token = kind;
      // The type is the full path found by context_, not the name as written, so that later
      // comparisons of types work on complete paths.
      node->Cast = context_->GetScope();
      return;
    case tokResource:
      node->Token = tokResource;
      node->Cast = context_->GetType();
      Unsafe(MsgUnsafeAccessResourceWithinDoneDestructor, node->Head());
      return;
    case tokAutoObject:
      node->Token = tokAutoObject;
      node->Cast = context_->GetType();
      Unsafe(MsgUnsafeAccessAutoobjectWithinDoneDestructor, node->Head());
      return;
    case tokConstant: {
      node->Token = tokConstant;
      node->Cast = context_->GetType();
      // Values and variant state are read while context_ still stands at the constant.
      VStringVector values = context_->GetConstValues();
      int multi = context_->IsMultiVariant();
      static const char16_t* const kInlined[] = {u"int32", u"uint32", u"int64",    u"uint64", u"bool",
                                                 u"float", u"char",   u"language", u"styles", nullptr};
      // A constant is replaced by its value only if it has exactly one value, isn't multi variant
      // and has one of the listed types. Others, such as strings, stay references to the
      // definition. The list ends with null for IsToken.
      if (Promote(node->Cast, 1, 0).IsToken(kInlined) >= 0 && values.GetSize() == 1 && !multi) {
        node->Token = tokValue;
        node->Name = VString();
        node->Value = values.Get(0);
        Remove(node->Scope);
        LiteralCheck(node, 0, 0);
      }
      return;
    }
    default: LogError(MsgUnknownDefinition.Format(unit, node->Name), node->Scope ? node->Scope : node);
  }
}

// Inside a class variant, the type is that of the class it varies, found by climbing past all
// variant levels.
void VVerifier::This(VExpression*& link) {
  VToken kind = context_->SetScope(classPath_);
  while (kind == tokClassVariant) kind = context_->FindSuper();
  link->Cast = context_->GetScope();
}

// The call names no method; it is derived from the member being verified, and the search starts at
// the superclass, so a method can't find itself. The arguments are verified before the search,
// because verifying them could move context_ away from the method found.
void VVerifier::Super(VExpression*& link) {
  VExpression* node = link;
  ExpressionList(node->Arguments, 0);
  int count = node->Arguments ? node->Arguments->Count() : 0;
  VString m = memberPath_.RelativeTo(classPath_);
  if (m == VString(u"Init")) LogError(MsgIllegalSuperCallBodyInitConstructor, node);
  if (m == VString(u"ReInit")) LogError(MsgIllegalSuperCallBodyReInitRe, node);
  if (m == VString(u"Done")) LogError(MsgIllegalSuperCallBodyDoneDestructor, node);
  context_->SetScope(classPath_);
  VToken kind = context_->FindSuper();
  if (kind != tokClass && kind != tokClassVariant)
    LogError(MsgSuperCallPossibleCurrentClassAncestors.Format(classPath_), node);
  // Relies on tokNone being zero. After a hit, context_ stands at the ancestor's member, from
  // which the lines below read type, variant and parameters.
  if (!FindMethod(m, context_->GetScope())) LogError(MsgSuperCallPossibleAncestorsClassDon.Format(classPath_, m), node);
  node->Cast = context_->GetType();
  node->Name = m;
  node->VariantName = context_->GetVariantName();
  VStringVector names = context_->GetParameterNames();
  VStringVector types = context_->GetParameterTypes();
  // The count must match before AutoCast runs, since it fetches parameter types and names by
  // argument position.
  if (names.GetSize() != count)
    LogError(MsgWrongNumberArgumentsSuperCallSuper.Format(VString::Int(count), VString::Int(names.GetSize())), node);
  AutoCast(node->Arguments, types, names, VString(), WhereSuperCall);
  Lower();
}

// Looks up the property in the current class only. Unlike Member, it neither checks OnGet or OnSet
// nor calls Lower.
void VVerifier::Pure(VExpression*& link) {
  VExpression* node = link;
  context_->SetScope(classPath_);
  VToken kind = context_->Find(node->Name);
  if (kind == tokNone) LogError(MsgUnknownIdentifierAfterPureKeywordPure.Format(node->Name), node);
  if (kind != tokProperty) LogError(MsgIdentifierAfterPureKeywordPropertyName.Format(node->Name), node);
  node->Cast = context_->GetType();
  node->VariantName = context_->GetVariantName();
  if (IsObjectRefType(node->Cast))
    Unsafe(MsgUnsafeUsagePropertyWithinDoneDestructor.Format(node->Name, node->Cast), node);
}

void VVerifier::New(VExpression*& link) {
  VExpression* node = link;
  // The parser may hold the class as Arguments or as Scope.
  VExpression*& operand = node->Arguments ? node->Arguments : node->Scope;
  Expression(operand, accRead, 0);
  TypeToValue(operand);
  if (!operand || operand->Cast != VString(u"class"))
    LogError(MsgExpectedClassNameRightNewOperator, operand ? operand->Head() : node);
  // With a constant operand the class is known and becomes the type of the new object. A class
  // computed at run time leaves only the generic object type.
  node->Cast = operand->Token == tokValue ? operand->Value : TypeObject;
  Unsafe(MsgUnsafeUsageNewOperatorWithinDone, node);
}

void VVerifier::ClassOf(VExpression*& link) {
  VExpression* node = link;
  VExpression*& operand = node->Arguments ? node->Arguments : node->Scope;
  Expression(operand, accRead, 0);
  TypeToValue(operand);
  // Lets AutoCast do the check: any class instance converts to the generic object, and other types
  // are reported with this operator's wording.
  AutoCast(operand, TypeObject, WhereClassofOperator, 0);
  node->Cast = u"class";
}

// --- Calls ------------------------------------------------------------------------------

void VVerifier::Method(VExpression*& link) {
  VExpression* node = link;
  VString sc;
  if (node->Scope) {
    Expression(node->Scope, accRead, 1);
    sc = Promote(node->Scope->Cast, 1, 0);
  }
  // Arguments are verified before FindMethod is called, because their own lookups could move
  // context_, which ClassMethod expects to find at the method.
  ExpressionList(node->Arguments, 0);
  int count = node->Arguments ? node->Arguments->Count() : 0;
  VExpression* scope = node->Scope;
  if (!scope && TypeIndex(node->Name) >= 0) {
    OperatorCall(link, node->Name, tokInstantConstructor, 1, count);
  } else if (!scope && FindMethod(node->Name, classPath_) == tokMethod) {
    ClassMethod(link, classPath_, count);
  } else if (scope && sc == TypeObject && scope->Cast != TypeObject) {
    if (IsTypeExpression(scope))
      LogError(MsgUnexpectedTypeExpressionLeftMethodCall.Format(scope->Cast, node->Name), node);
    if (FindMethod(node->Name, VPath(scope->Cast)) != tokMethod)
      LogError(MsgUnknownMethodCalledScopeClass.Format(scope->Cast, node->Name), node);
    ClassMethod(link, VPath(scope->Cast), count);
  } else if (!scope && (node->Name == VString(u"math_max") || node->Name == VString(u"math_min"))) {
    VariadicFunction(link, count);
  } else if (scope) {
    if (scope->Cast == TypeObject) LogError(MsgMethodCallsPossibleScopeGenericObject, node);
    if (TypeIndex(scope->Cast) < 0 && sc != TypeSet)
      LogError(MsgIllegalUsageMethodCallScopeType.Format(scope->Cast, node->Name), node);
    if (IsTypeExpression(scope))
      LogError(MsgUnexpectedTypeExpressionLeftInstantMethod.Format(scope->Cast, node->Name), node);
    // The promoted scope type forms the prefix, so methods of all user-defined sets are found
    // under the general set name.
    OperatorCall(link, sc + VString(u".") + node->Name, tokInstantMethod, 1, count);
  } else {
    OperatorCall(link, node->Name, tokIntrinsic, 0, count);
  }
}

// Needs context_ at the method, as FindMethod leaves it. Everything required is copied first,
// since converting the arguments can call IsDerivedFrom, which moves the scope.
void VVerifier::ClassMethod(VExpression*& link, const VPath& owner, int count) {
  VExpression* node = link;
  if (node->Name == VString(u"Init")) LogError(MsgIllegalCallInitConstructorConstructorsWill, node);
  if (node->Name == VString(u"ReInit")) LogError(MsgIllegalCallReInitReConstructorRe, node);
  if (node->Name == VString(u"Done")) LogError(MsgIllegalCallDoneDestructorDestructorsWill, node);
  node->Cast = context_->GetType();
  node->VariantName = context_->GetVariantName();
  VStringVector names = context_->GetParameterNames();
  VStringVector types = context_->GetParameterTypes();
  VString path = context_->GetScope();
  if (names.GetSize() != count)
    LogError(MsgWrongNumberArgumentsCallMethodMethod.Format(path, VString::Int(count), VString::Int(names.GetSize())),
             node);
  AutoCast(node->Arguments, types, names, VString(), WhereCallMethod.Format(path));
  Lower();
  if (inDestructor_ && !context_->IsDestructorComplient(owner, node->Name))
    LogError(MsgUnsafeInvocationMethodFromDoneDestructor.Format(node->Name), node);
}

// Shared by constructors, instant methods and intrinsics. The kind selects the token and the
// messages; fold tells whether the call is handed to ApplyOperator, which intrinsics are not.
void VVerifier::OperatorCall(VExpression*& link, const VString& name, VToken kind, int fold, int count) {
  VExpression* node = link;
  VOperator* op = FindOperator(name, node->Arguments);
  if (!op) {
    if (kind == tokInstantConstructor) LogError(MsgInstantConstructor.Format(node->Name), node);
    if (kind == tokInstantMethod)
      LogError(MsgUnknownInstantMethodCalledScopeType.Format(Promote(node->Scope->Cast, 1, 0), node->Name), node);
    LogError(MsgCallUnknownMethod.Format(node->Name), node);
  }
  node->Token = kind;
  node->Cast = op->GetType();
  // The names count the parameters: a list of types may read "void" alone.
  const VStringVector& names = op->GetParameterNames();
  const VStringVector& types = op->GetParameterTypes();
  if (names.GetSize() != count) {
    VString n = VString::Int(count), e = VString::Int(names.GetSize());
    if (kind == tokInstantConstructor)
      LogError(MsgWrongNumberArgumentsCallInstantConstructor.Format(node->Name, n, e), node);
    if (kind == tokInstantMethod) LogError(MsgWrongNumberArgumentsCallInstantMethod.Format(node->Name, n, e), node);
    LogError(MsgWrongNumberArgumentsCallExpectsArguments.Format(node->Name, n, e, op->GetCategory()), node);
  }
  VString where = kind == tokInstantConstructor ? WhereCallInstantConstructor.Format(node->Name)
                  : kind == tokInstantMethod    ? WhereCallInstantMethod.Format(node->Name)
                                                : WhereCall.Format(node->Name, op->GetCategory());
  // A parameter declared as the general set type takes the set type of the scope, so the argument
  // must fit the very set the method is called on.
  AutoCast(node->Arguments, types, names, kind == tokInstantMethod ? node->Scope->Cast : VString(), where);
  // Replaced only now, because the messages above use the name as written in the source.
  node->Name = op->GetName();
  node->Operator = op;
  if (!fold) return;
  ApplyOperator(link, op);
  // Goes through link, since folding may have put another node in place of the constructor.
  if (kind == tokInstantConstructor) link->Cast = op->GetType();
}

// Accepts any number of arguments from one up. The first argument alone decides the type: with an
// int32 first, the signature is math_max(int32) and all the others are converted to int32, even if
// one of them is a float.
void VVerifier::VariadicFunction(VExpression*& link, int count) {
  VExpression* node = link;
  if (count == 0) LogError(MsgMissingArgumentsInvocationFunction.Format(node->Name), node);
  VString t = Promote(node->Arguments->Cast, 1, 0);
  VString signature = node->Name + VString(u"(") + t + VString(u")");
  VOperator* op = operators_->Find(signature);
  if (!op)
    LogError(MsgFunctionWrongArgumentTypeFunctionExpects.Format(node->Name, node->Arguments->Cast), node->Arguments);
  int i = 1;
  // Starts with the first argument too, because its own type may differ from the promoted one.
  for (VExpression** p = &node->Arguments; *p; p = &(*p)->Next, ++i)
    AutoCast(*p, t, WhereArgumentAValueInvocationFunction.Format(VString::Int(i), node->Name), 0);
  node->Token = tokIntrinsic;
  node->Name = signature;
  node->Operator = op;
  node->Cast = t;
}

// --- References, languages, styles and native code -------------------------------------------

void VVerifier::Reference(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Scope, accRead, 0);
  TypeToValue(node->Scope);
  VExpression* property = node->Scope;
  // Only a property can be referenced. Its type gets a caret in front, so an int32 property gives
  // ^int32; properties that hold references themselves are refused below.
  if (!property || property->Token != tokProperty) LogError(MsgExpectedPropertyNameRightReferenceOperator, node);
  if (Promote(property->Cast, 1, 0) == VString(u"ref"))
    LogError(MsgIllegalUsageReferenceOperatorCaretProperty.Format(property->Cast, property->Name), node);
  node->Cast = VString(u"^") + property->Cast;
  Unsafe(MsgUnsafeUsageCaretPropertyReferenceOperator, node);
}

void VVerifier::Indirection(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Scope, accRead, 0);
  TypeToValue(node->Scope);
  VExpression* scope = node->Scope;
  if (IsTypeExpression(scope)) LogError(MsgUnexpectedTypeExpressionLeftIndirectionOperator.Format(scope->Cast), node);
  if (scope->Cast[0] != u'^') LogError(MsgIndirectionNotReference, node);
  if (scope->Cast == VString(u"^any")) LogError(MsgIndirectionGenericReference, node);
  // Removes the leading caret, so ^int32 becomes int32. The generic reference was refused above,
  // as it doesn't say what type lies behind it.
  node->Cast = scope->Cast.Right(scope->Cast.Length() - 1);
}

void VVerifier::TypeReference(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Type, accRead, 0);
  if (!IsTypeExpression(node->Type)) LogError(MsgExpectedTypeNameRightReferenceOperator, node);
  node->Cast = VString(u"^") + node->Type->Cast;
}

void VVerifier::Language(VExpression*& link, VAccess access) {
  if (access == accAssign) Unsafe(MsgUnsafeAssignmentLanguageVariableWithinDone, link);
}

void VVerifier::Styles(VExpression*& link, VAccess access) {
  // Only a plain assignment is checked; the other access modes pass without a message.
  if (access == accAssign) Unsafe(MsgUnsafeAssignmentStylesVariableWithinDone, link);
}

void VVerifier::StyleSet(VExpression*& link) {
  VExpression* node = link;
  // After the conversion the token is tokValue, so a second visit leaves the node alone.
  if (node->Token != tokStyleSet) return;
  VString names;
  for (VExpression* a = node->Arguments; a; a = a->Next) {
    // Each name starts again from the empty path, because the previous lookup may have moved the
    // scope. The names A and B end up as the text [A,B], and an empty list as [].
    context_->SetScope(VPath());
    if (context_->Find(a->Name) != tokStyle) LogError(MsgUnknownIdentifier.Format(a->Name), a);
    if (a != node->Arguments) names += VString(u",");
    names += a->Name;
  }
  node->Token = tokValue;
  node->Value = VString(u"[") + names + VString(u"]");
  delete node->Arguments;
  node->Arguments = nullptr;
}

void VVerifier::NativeExpression(VExpression*& link) {
  VExpression* node = link;
  if (node->Cast.Length() == 0) node->Cast = u"void";
  const char16_t* assumed = NativeValue(node->Cast);
  if (!assumed) LogError(MsgTypeAllowedNativeCodeExpressionOnly.Format(node->Cast), node);
  ExpressionList(node->Arguments, 0);
  // Without a prototyper the native code stays in the tree. With one, it can't be run, so the node
  // becomes a constant with the assumed value and its arguments are dropped.
  if (!prototyper_) return;
  if (node->Cast == VString(u"void"))
    LogWarning(MsgNativeExpressionIgnored.Format(node->Value), node);
  else
    LogWarning(MsgNativeExpressionAssumesValue.Format(node->Value, assumed), node);
  // The warnings above quote the native text from Value, so it may be overwritten only after them.
  node->Token = tokValue;
  node->Value = assumed;
  Remove(node->Arguments);
}

// --- Arrays and the index operator ---------------------------------------------------

VExpression* VVerifier::FindIndexOutOfRange(VExpression* first, const VIndexVector& dimensions) {
  VExpression* index = first;
  for (int i = 0; i < dimensions.GetSize() && index; ++i, index = index->Next) {
    if (index->Token != tokValue) continue;
    int type = TypeIndex(index->Cast);
    if (type < 0 || type > 7) continue;
    // Type indexes 0 to 3 are compared as signed numbers, so that negative values are caught; 4 to
    // 7 are compared as unsigned.
    if (type <= 3) {
      int64_t v = ToInt64(index->Value);
      if (v < 0 || v >= dimensions.Get(i)) return index;
    } else if (ToUInt64(index->Value) >= static_cast<uint64_t>(dimensions.Get(i))) {
      return index;
    }
  }
  return nullptr;
}

// One syntax covers four cases: a set literal with a unit, a local array, an array member of a
// class, and indexing into a value. They are tried in this order, and whatever is no array ends up
// in IndexOperator.
void VVerifier::Array(VExpression*& link, VAccess access) {
  VExpression* node = link;
  if (node->Scope && node->Scope->Token == tokUnit)
    Unit(node->Scope);
  else
    Expression(node->Scope, accRead, 0);
  VExpression* scope = node->Scope;
  if (scope && scope->Token == tokUnit) {
    VString unit = scope->Name;
    context_->SetScope(VPath(unit));
    VToken kind = context_->Find(node->Name);
    if (kind == tokNone) LogError(MsgUnknownSetScopeUnit.Format(unit, node->Name), node);
    if (kind != tokSet) LogError(MsgUserDefinedSet.Format(unit, node->Name), node);
    VString items;
    for (VExpression* a = node->Arguments; a; a = a->Next) {
      // In a set literal the brackets hold item names, which arrive as plain variables without a
      // scope. They are looked up in the set and never verified as expressions, so this branch
      // must return before the index handling below.
      if (a->Token != tokVariable || a->Scope) LogError(MsgUnexpectedExpressionSetLiteralItemName, a);
      if (context_->Find(a->Name) != tokSetItem) LogError(MsgUnknownSetItem.Format(a->Name), a);
      // Brings the scope back from the item to the set, both for the next lookup and for GetScope
      // after the loop, which supplies the type of the literal.
      context_->DescendScope();
      if (a != node->Arguments) items += VString(u",");
      items += a->Name;
    }
    VString set = context_->GetScope();
    if (access != accRead)
      LogError(ByAccess(access, MsgAssignmentSetSetsConstantAndThey, MsgUsingIncrementOperatorIncSetSets,
                        MsgUsingDecrementOperatorDecSetSets)
                   .Format(set),
               node);
    node->Token = tokValue;
    // The text lists the item names, such as [A,B], or is [] for an empty set; EnumSetValue turns
    // it into a number when a cast needs one.
    node->Value = VString(u"[") + items + VString(u"]");
    node->Name = VString();
    node->Cast = set;
    Remove(node->Scope);
    delete node->Arguments;
    node->Arguments = nullptr;
    return;
  }
  VString sc = scope ? Promote(scope->Cast, 1, 0) : VString();
  ExpressionList(node->Arguments, 0);
  int count = node->Arguments ? node->Arguments->Count() : 0;
  int i = 1;
  // All remaining cases take int32 indexes, so they are converted here once. The walk uses the
  // address of each link, because both calls may replace the node.
  for (VExpression** p = &node->Arguments; *p; p = &(*p)->Next, ++i) {
    TypeToValue(*p);
    AutoCast(*p, TypeInt32, WhereIndexArray.Format(node->Name, VString::Int(i)), 0);
  }
  if (!scope) {
    // A local symbol hides a class array of the same name. If it isn't an array, control falls
    // through to the index operator without a look at the class.
    if (VSymbol* symbol = symbols_.Find(node->Name)) {
      if (symbol->GetToken() == tokLocalArray) {
        node->Token = tokLocalArray;
        node->Cast = symbol->GetType();
        const VIndexVector& dimensions = symbol->GetDimensions();
        if (count != dimensions.GetSize())
          LogError(MsgWrongNumberArgumentsAccessLocalArray.Format(node->Name, VString::Int(count),
                                                                  VString::Int(dimensions.GetSize())),
                   node);
        if (VExpression* bad = FindIndexOutOfRange(node->Arguments, dimensions))
          LogError(MsgTryingAccessItemLocalArrayOut.Format(node->Name), bad);
        // Assigning a single item marks the whole array as initialized.
        if (access == accAssign) symbol->Initialize();
        symbol->Use();
        return;
      }
    } else {
      context_->SetScope(classPath_);
      if (context_->Find(node->Name) == tokArray) {
        MemberArray(link, access, classPath_, count);
        return;
      }
    }
  } else if (sc == TypeObject && scope->Cast != TypeObject) {
    if (IsTypeExpression(scope))
      LogError(MsgUnexpectedTypeExpressionLeftArrayInstead.Format(scope->Cast, node->Name), node);
    context_->SetScope(VPath(scope->Cast));
    if (context_->Find(node->Name) == tokArray) {
      MemberArray(link, access, VPath(scope->Cast), count);
      return;
    }
  }
  // name[i] indexes the value of name.
  auto* variable = new VExpression(tokVariable, node->Cursor);
  variable->Name = node->Name;
  // The new node takes over the scope before it becomes the scope itself; in the other order the
  // original scope would be lost.
  variable->Scope = node->Scope;
  node->Scope = variable;
  node->Token = tokIndexOperator;
  // Moves the position past the name to the bracket: for abc at column 5 it becomes column 8. An
  // unknown position stays at -1. This must precede the clearing of Name, whose length it uses.
  node->Cursor = VStringCursor(node->Cursor.GetLine(), node->Cursor.GetColumn() + node->Name.Length(),
                               node->Cursor.GetPosition() < 0 ? -1 : node->Cursor.GetPosition() + node->Name.Length());
  node->Name = VString();
  IndexOperator(link, access, 1);
}

// Called right after the array was found, because type, variant and dimensions are read from where
// context_ stands.
void VVerifier::MemberArray(VExpression*& link, VAccess, const VPath&, int count) {
  VExpression* node = link;
  node->Token = tokArray;
  node->Cast = context_->GetType();
  node->VariantName = context_->GetVariantName();
  int dimensionCount = context_->NoOfDimensions();
  VIndexVector dimensions = context_->GetDimensions();
  if (count != dimensionCount)
    LogError(
        MsgWrongNumberArgumentsAccessArrayArray.Format(node->Name, VString::Int(count), VString::Int(dimensionCount)),
        node);
  if (VExpression* bad = FindIndexOutOfRange(node->Arguments, dimensions))
    LogError(MsgTryingAccessItemArrayOutDeclared.Format(node->Name), bad);
  if (IsObjectRefType(node->Cast))
    Unsafe(MsgUnsafeAccessArrayWithinDoneDestructor.Format(node->Name, node->Cast), node);
}

// Verifies the access to one item of a value such as a string. A nonzero indicesChecked means that
// Array has already verified the index; the scope is verified here in either case.
void VVerifier::IndexOperator(VExpression*& link, VAccess access, int indicesChecked) {
  VExpression* node = link;
  Expression(node->Scope, accRead, 0);
  TypeToValue(node->Scope);
  VExpression* scope = node->Scope;
  VString t = Promote(scope->Cast, 1, 0);
  if (!indicesChecked) {
    Expression(node->Arguments, accRead, 0);
    TypeToValue(node->Arguments);
  }
  if (IsTypeExpression(scope)) LogError(MsgUnexpectedTypeExpressionLeftIndexOperator.Format(scope->Cast), node);
  if (IsTypeExpression(node->Arguments))
    LogError(MsgUnexpectedTypeExpressionArgumentIndexOperator.Format(node->Arguments->Cast), node->Arguments->Head());
  AutoCast(node->Arguments, TypeInt32, WhereExpressionIndexOperatorIndex, 0);
  // For a string the signature is [](string,int32), with an equals sign appended for assignment.
  VString getter = VString(u"[](") + t + VString(u",int32)");
  VString signature = access == accAssign ? getter + VString(u"=") : getter;
  VOperator* op = operators_->Find(signature);
  if (!op) LogError(MsgIllegalUsageIndexOperatorIndexScope.Format(scope->Cast), node);
  if (access != accRead && IsConstScope(scope))
    LogError(ByAccess(access, MsgAssignmentIndexOperatorIndexScopeConstant, MsgUsingIncrementOperatorIncIndexOperator,
                      MsgUsingDecrementOperatorDecIndexOperator),
             node);
  // Changing an item is allowed only in a local variable; members, properties and computed values
  // are refused.
  if (access != accRead && scope->Token != tokLocalVariable)
    LogError(ByAccess(access, MsgIllegalUsageIndexOperatorIndexModify, MsgUsingIncrementOperatorIncModifyString,
                      MsgUsingDecrementOperatorDecModifyString)
                 .Format(scope->Name),
             node);
  node->Name = signature;
  node->Cast = op->GetType();
  node->Operator = op;
  // As in InstantProperty, this holds the opposite direction: an assignment has the setter as its
  // operator and the getter here, and the other modes the reverse.
  node->SecondOperator = operators_->Find(access == accAssign ? getter : getter + VString(u"="));
  ApplyOperator(link, op);
}
