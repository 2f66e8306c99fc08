// Automatic casts and typecasts of the verifier.

#include <cstdint>

#include "frontend/VVerifier.h"
#include "frontend/VVerifierText.h"
#include "operators/VConvert.h"
#include "operators/VOperator.h"

using namespace VVerifierText;

namespace {

// One row links a source and a target type name to the token of the cast node that joins them.
// AutoCast and InstantCast both search these rows, so a new row changes implicit and explicit
// casts alike. A row with an intermediate type covers only the first leg; a later AutoCast goes on
// from there to the real target.
struct VCastRow {
  const char16_t* from;
  const char16_t* to;
  VToken token;
  const char16_t* intermediate;  // null for integer to enumeration or set
  // Read by AutoCast alone: a nonzero value makes an implicit conversion log the data loss
  // warning, while an explicit typecast through the same row stays quiet.
  int warns;
};

// Integers appear here only with 32 or 64 bits, so callers promote narrower types before the
// lookup. Rows that start from an enumeration or set carry an intermediate type and rows that end
// in one carry null; InstantCast relies on this when it reads the intermediate without a null
// check.
const VCastRow kCastRows[] = {
    {u"enum", u"int32", tokEnumToInt32Cast, u"int32", 0}, {u"enum", u"uint32", tokEnumToUInt32Cast, u"uint32", 0},
    {u"set", u"int32", tokSetToInt32Cast, u"int32", 0},   {u"set", u"uint32", tokSetToUInt32Cast, u"uint32", 0},
    {u"int32", u"enum", tokInt32ToEnumCast, nullptr, 0},  {u"uint32", u"enum", tokUInt32ToEnumCast, nullptr, 0},
    {u"int32", u"set", tokInt32ToSetCast, nullptr, 0},    {u"uint32", u"set", tokUInt32ToSetCast, nullptr, 0},
    {u"int64", u"enum", tokInt64ToEnumCast, nullptr, 1},  {u"uint64", u"enum", tokUInt64ToEnumCast, nullptr, 1},
    {u"int64", u"set", tokInt64ToSetCast, nullptr, 1},    {u"uint64", u"set", tokUInt64ToSetCast, nullptr, 1},
    {u"enum", u"int64", tokEnumToInt64Cast, u"int64", 0}, {u"enum", u"uint64", tokEnumToUInt64Cast, u"uint64", 0},
    {u"set", u"int64", tokSetToInt64Cast, u"int64", 0},   {u"set", u"uint64", tokSetToUInt64Cast, u"uint64", 0},
};

// Compares the names as exact text and returns a pointer into the static table, which the caller
// must not free. Null means that no row fits, and callers then go on to their other rules.
const VCastRow* FindCastRow(const VString& from, const VString& to) {
  for (const VCastRow& row : kCastRows)
    if (from == VString(row.from) && to == VString(row.to)) return &row;
  return nullptr;
}

// The value of an enumeration item or set in the intermediate type.
VString InIntermediate(const VString& value, const VString& intermediate) {
  // The text is read as unsigned first and then reinterpreted, so 4294967295 becomes -1 as int32.
  // The int64 case below widens the unsigned value instead and keeps 4294967295 positive. Unsigned
  // intermediates need no change of text.
  if (intermediate == VString(u"int32")) return FromInt32(static_cast<int32_t>(ToUInt32(value)));
  if (intermediate == VString(u"int64")) return FromInt64(static_cast<int64_t>(ToUInt32(value)));
  return value;
}

// Ranges are tested from narrow to wide, so the first match is the smallest type: 100 gives int8,
// 200 gives int16 and 40000 gives int32.
const char16_t* SmallestSigned(int64_t v) {
  return v >= -128 && v <= 127              ? u"int8"
         : v >= -32768 && v <= 32767        ? u"int16"
         : v >= INT32_MIN && v <= INT32_MAX ? u"int32"
                                            : u"int64";
}

// Null stands for a value that no unsigned type up to 32 bits can hold, that is a negative one or
// one above 4294967295. Callers must test for it before building a signature. For example, 200
// gives uint8 and 70000 gives uint32.
const char16_t* SmallestUnsigned(int64_t v) {
  if (v < 0 || v > 4294967295LL) return nullptr;
  return v <= 255 ? u"uint8" : v <= 65535 ? u"uint16" : u"uint32";
}

}  // namespace

// Puts a new cast node where the old node hung and makes the old node its argument. Because link
// is a reference to the parent's pointer, the tree is updated in place, and callers must read link
// again to reach the cast.
VExpression* VVerifier::Wrap(VExpression*& link, VToken token, const VString& type) {
  VExpression* node = link;
  auto* cast = new VExpression(token, node->Cursor);
  cast->Next = node->Next;
  // The cast has taken over the sibling chain. If the old node kept its Next, the remaining
  // arguments of a call would also become arguments of this cast.
  node->Next = nullptr;
  cast->Arguments = node;
  cast->Cast = type;
  link = cast;
  return cast;
}

// Looks up the number behind a constant whose Value still holds an item name or set text. The type
// path comes from node->Cast, so callers must fetch the value before they overwrite Cast.
VString VVerifier::EnumSetValue(const VExpression* node, int isSet) {
  VString value = isSet ? context_->GetSetValue(VPath(node->Cast), node->Value)
                        : context_->GetEnumValue(VPath(node->Cast), node->Value);
  return value.Length() > 0 ? value : VString(u"0");
}

// Picks a conversion by the size of the literal's value and not by its declared type. For 200 and
// the target int8 the candidates are int8(uint8) and int8(int16). The unsigned one is tried first;
// literalType is written only when an operator is returned.
VOperator* VVerifier::FindLiteralCast(const VString& type, const VExpression* node, int preferSafe,
                                      VString* literalType) {
  int64_t v = ToInt64(node->Value);
  VString s = SmallestSigned(v);
  const char16_t* u = SmallestUnsigned(v);
  VOperator* sCast = operators_->Find(type + VString(u"(") + s + VString(u")"));
  VOperator* uCast = u ? operators_->Find(type + VString(u"(") + VString(u) + VString(u")")) : nullptr;
  // With preferSafe set, a candidate without side effects wins over a lossy one, even if the lossy
  // one is unsigned. Only when neither is free of side effects does the plain order below decide.
  if (preferSafe) {
    if (uCast && uCast->HasSideEffect() == VOperator::seOk) return *literalType = u, uCast;
    if (sCast && sCast->HasSideEffect() == VOperator::seOk) return *literalType = s, sCast;
  }
  if (uCast) return *literalType = u, uCast;
  if (sCast) return *literalType = s, sCast;
  return nullptr;
}

// Converts the expression at link to the wanted type or logs an error. Object, reference,
// enumeration and set rules come first, because they depend on the exact type path; the remaining
// pairs are looked up as operators. The node at link may be replaced, so a caller must not hold on
// to the old pointer.
void VVerifier::AutoCast(VExpression*& link, const VString& type, const VString& where, int silent) {
  VExpression* node = link;
  if (!node) return;
  if (IsTypeExpression(node))
    LogError(MsgUnexpectedTypeExpressionInsteadTypeValue.Format(node->Cast, where), node->Head());
  VString C = node->Cast;
  if (C == type) return;
  // C and type keep the full path of a class or enumeration, while F and G are the general kinds
  // used to choose a branch. Relation checks and messages need the former, operator signatures the
  // latter.
  VString F = Promote(C, 0, 0), G = Promote(type, 0, 0);
  if (F == TypeObject && G == TypeObject) {
    // Any class converts to the generic object without a check. A class target needs a source
    // derived from it, and a generic object never converts to a class here; that takes an explicit
    // typecast.
    if (type != TypeObject) {
      if (C == TypeObject) LogError(MsgCastGenericObjectTypeClassAutomatic.Format(type, where), node);
      if (!IsDerivedFrom(VPath(C), VPath(type)))
        LogError(MsgCastClassClassClassDerivedFrom.Format(C, type, where), node);
    }
    Wrap(link, tokObjectDownCast, type);
    return;
  }
  if (F == TypeRef && G == TypeRef) {
    if (type == TypeAnyRef) {
      Wrap(link, tokRefDownCast, type);
      return;
    }
    if (C == TypeAnyRef) LogError(MsgCastGenericReference.Format(type, where), node);
    LogError(MsgCastReferenceTypeAnotherReferenceTypeReference.Format(C, type, where), node);
  }
  if (F == TypeEnum || F == TypeSet || G == TypeEnum || G == TypeSet) {
    if (F == TypeEnum && G == TypeBool) {
      if (node->Token == tokValue) {
        // EnumSetValue reads the enumeration path from Cast, so this line must run before Cast
        // becomes bool. The result is true for any item whose number is not zero.
        node->Value = FromBool(ToUInt32(EnumSetValue(node, 0)) != 0);
        node->Cast = TypeBool;
      } else {
        Wrap(link, tokEnumToBoolCast, TypeBool);
      }
      return;
    }
    VString PF = Promote(F, 1, 1), PG = Promote(G, 1, 1);
    if (const VCastRow* row = FindCastRow(PF, PG)) {
      // An enumeration or set converts in two legs: first to the row's intermediate integer, then
      // by a nested AutoCast to the target. If the target is the intermediate type itself, the
      // nested call finds equal types and returns at once.
      if (row->intermediate) {
        VString intermediate = row->intermediate;
        if (node->Token == tokValue) {
          node->Value = InIntermediate(EnumSetValue(node, F == TypeSet), intermediate);
          node->Cast = intermediate;
        } else {
          Wrap(link, row->token, intermediate);
        }
        AutoCast(link, G, (F == TypeSet ? WhereSetConversion : WhereEnumConversion).Format(G), 0);
      } else {
        // The opposite direction takes one step, and the node gets the full type rather than the
        // general kind, so the particular enumeration or set is not lost.
        Wrap(link, row->token, type);
        if (row->warns) LogWarning(MsgConversionFromTypeLoseDataAvoid.Format(F, type, where), node->Head());
      }
      return;
    }
  }
  // Reached only if the table had no row. Equal types have already returned, so these are two
  // different enumerations.
  if (F == TypeEnum && G == TypeEnum)
    LogError(MsgCastEnumerationTypeAnotherEnumerationTypeEnumeration.Format(C, type, where), node);
  if (F == TypeSet && G == TypeSet) LogError(MsgCastSetTypeAnotherSetTypeSet.Format(C, type, where), node);
  VOperator* cast;
  VString from = C;
  int index = TypeIndex(C);
  // Integer constants are matched by value, and from then names the type that was chosen, so a
  // later warning may mention a smaller type than the declared one.
  if (node->Token == tokValue && index >= 0 && index <= 6)
    cast = FindLiteralCast(G, node, 1, &from);
  else
    cast = operators_->Find(G + VString(u"(") + F + VString(u")"));
  if (!cast) LogError(MsgCastFromTypeTypeBothTypes.Format(C, type, where), node);
  // The old value, the constant flag and the cursor are saved now, because ApplyOperator may put a
  // different node at link and the old one can't be relied on afterwards.
  VString before = node->Value;
  int wasConstant = node->Token == tokValue;
  VExpression* head = node->Head();
  VStringCursor headCursor = head->Cursor;
  VExpression* wrapper = Wrap(link, tokInstantCast, type);
  wrapper->Name = cast->GetName();
  wrapper->Operator = cast;
  ApplyOperator(link, cast);
  // Set again through link, since folding may have replaced the wrapper that carried the type.
  link->Cast = type;
  if (silent) return;
  int effect = cast->HasSideEffect();
  // A literal whose text survives the conversion has lost nothing, so no warning is given even
  // when the operator in general truncates or drops the sign.
  bool unchanged = wasConstant && link->Token == tokValue && link->Value == before;
  if (unchanged || (effect != VOperator::seTruncates && effect != VOperator::seLostsSign)) return;
  const VString& message =
      effect == VOperator::seTruncates ? MsgConversionFromTypeLoseDataAvoid : MsgConversionFromTypeLoseSignAvoid;
  // A temporary node that only lends the saved position to the warning.
  VExpression at(tokNone, headCursor);
  LogWarning(message.Format(from, type, where), &at);
}

void VVerifier::AutoCast(VExpression*& link, const VStringVector& types, const VStringVector& names,
                         const VString& setType, const VString& where) {
  int i = 0;
  // Walks by the address of each link, so a wrapped argument is replaced in the list. Wrap hands
  // Next to the wrapper, which keeps the step to the next argument valid. Types are fetched by
  // position, so the callers compare the argument count first.
  for (VExpression** p = &link; *p; p = &(*p)->Next, ++i) {
    VString type = types.Get(i);
    if (type == TypeSet) type = setType;
    AutoCast(*p, type, WhereArgument.Format(names.Get(i), where), 0);
  }
}

// Tries the conversion without logging an error: 0 means the expression doesn't convert and the
// tree is unchanged, 1 that it is bool now. A null link counts as success.
int VVerifier::TryAutoCastToBool(VExpression*& link) {
  VExpression* node = link;
  if (!node) return 1;
  if (IsTypeExpression(node)) return 0;
  if (node->Cast == TypeBool) return 1;
  VString F = Promote(node->Cast, 0, 0);
  if (F == TypeEnum) {
    if (node->Token == tokValue) {
      node->Value = FromBool(ToUInt32(EnumSetValue(node, 0)) != 0);
      node->Cast = TypeBool;
    } else {
      Wrap(link, tokEnumToBoolCast, TypeBool);
    }
    return 1;
  }
  VOperator* cast;
  VString from;
  int index = TypeIndex(node->Cast);
  // Here preferSafe is 0, so the unsigned candidate is taken whenever it exists, whatever its side
  // effects, and no warning follows.
  if (node->Token == tokValue && index >= 0 && index <= 6)
    cast = FindLiteralCast(TypeBool, node, 0, &from);
  else
    cast = operators_->Find(VString(u"bool(") + F + VString(u")"));
  if (!cast) return 0;
  VExpression* wrapper = Wrap(link, tokInstantCast, TypeBool);
  wrapper->Name = cast->GetName();
  wrapper->Operator = cast;
  ApplyOperator(link, cast);
  link->Cast = TypeBool;
  return 1;
}

// Handles a typecast written in the source. It may go from a base class down to a derived one,
// which AutoCast refuses, and it mostly turns the existing node into the needed cast instead of
// wrapping the operand.
void VVerifier::InstantCast(VExpression*& link) {
  VExpression* node = link;
  Expression(node->Arguments, accRead, 0);
  TypeToValue(node->Arguments);
  Expression(node->Type, accRead, 0);
  VExpression* e = node->Arguments;
  if (IsTypeExpression(e)) LogError(MsgUnexpectedTypeExpressionOperandTypecastOperator.Format(e->Cast), e->Head());
  if (!IsTypeExpression(node->Type))
    LogError(MsgExpectedTypeExpressionTypecastOperator, node->Type ? node->Type->Head() : node);
  VString C = e->Cast, T = node->Type->Cast;
  if (C == T) {
    Replace(link, node->Arguments);
    return;
  }
  // The target type was copied to T above, so its node can go; e still points to the operand,
  // which stays in place.
  Remove(node->Type);
  VString F = Promote(C, 0, 0), G = Promote(T, 0, 0);
  if (F == VString(u"class") && G == TypeObject) {
    if (T == TypeObject) {
      Replace(link, node->Arguments);
    } else {
      // The result is still of type class; the target class itself is recorded in Value.
      node->Token = tokClassCast;
      node->Cast = u"class";
      node->Value = T;
    }
    return;
  }
  if (F == TypeObject && G == TypeObject) {
    // A cast towards a base class or the generic object is certain from the declared types alone.
    // The next test accepts the opposite direction, and two unrelated classes are an error.
    if (T == TypeObject || IsDerivedFrom(VPath(C), VPath(T)))
      node->Token = tokObjectDownCast;
    else if (C == TypeObject || IsDerivedFrom(VPath(T), VPath(C)))
      node->Token = tokObjectCast;
    else
      LogError(MsgCastClassClassTypecastOperatorClasses.Format(C, T), node);
    node->Cast = T;
    return;
  }
  if (F == TypeEnum || F == TypeSet) {
    VString PG = G == TypeBool && F == TypeEnum ? TypeBool : Promote(T, 1, 1);
    if (F == TypeEnum && PG == TypeBool) {
      if (e->Token == tokValue) {
        e->Value = FromBool(ToUInt32(EnumSetValue(e, 0)) != 0);
        e->Cast = TypeBool;
        Replace(link, node->Arguments);
      } else {
        node->Token = tokEnumToBoolCast;
        node->Cast = TypeBool;
      }
      return;
    }
    if (const VCastRow* row = FindCastRow(F, PG)) {
      VString intermediate = row->intermediate;
      if (e->Token == tokValue) {
        e->Value = InIntermediate(EnumSetValue(e, F == TypeSet), intermediate);
        e->Cast = intermediate;
        Replace(link, node->Arguments);
      } else {
        // The typecast node itself becomes the first leg, and AutoCast wraps it for the second.
        // The last argument is 1, so an explicit cast gives no truncation or sign warning there.
        node->Token = row->token;
        node->Cast = intermediate;
        AutoCast(link, G, (F == TypeSet ? WhereSetTypecastOperator : WhereEnumTypecastOperator).Format(G), 1);
      }
      return;
    }
  }
  if (G == TypeEnum || G == TypeSet) {
    if (const VCastRow* row = FindCastRow(Promote(F, 1, 1), G)) {
      node->Token = row->token;
      node->Cast = T;
      return;
    }
  }
  if (F == TypeRef && G == TypeRef) {
    if (T == TypeAnyRef) {
      node->Token = tokRefDownCast;
      node->Cast = T;
      return;
    }
    if (C == TypeAnyRef) LogError(MsgTypecastGenericReference.Format(T), node);
    LogError(MsgCastReferenceTypeAnotherReferenceTypeTypecast.Format(C, T), node);
  }
  if (F == TypeEnum && G == TypeEnum) LogError(MsgCastEnumerationTypeAnotherEnumerationTypeTypecast.Format(C, T), node);
  if (F == TypeSet && G == TypeSet) LogError(MsgCastSetTypeAnotherSetTypeTypecast.Format(C, T), node);
  // The signature uses the operand's type even for a literal, unlike AutoCast, which goes by the
  // value. A cast from float to int8 looks for int8(float).
  VString signature = G + VString(u"(") + F + VString(u")");
  VOperator* cast = operators_->Find(signature);
  if (!cast) LogError(MsgCastFromTypeTypeTypecastOperator.Format(C, T), node);
  node->Name = signature;
  node->Operator = cast;
  node->Cast = T;
  ApplyOperator(link, cast);
  link->Cast = T;
}
