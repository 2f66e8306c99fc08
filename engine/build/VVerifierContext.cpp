/*
 * Answers the verifier's questions about the entity tree from a cursor of path, tag and token.
 * SetScope sets the three together, and DescendScope and FindSuper move the cursor through it;
 * Find climbs the chain of super classes until a member turns up. The type, dimension, parameter
 * and value queries then read the tag under the cursor, so a look-up has to come first. Queries
 * that take a path of their own go to the environment and leave the cursor alone.
 */
#include "build/VVerifierContext.h"

#include "build/EnvFlags.h"
#include "build/VEnvironment.h"
#include "build/VVariantsTag.h"
#include "foundation/VStringList.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "operators/VConvert.h"

namespace {


VEntity* AsEntity(VTag* tag) { return dynamic_cast<VEntity*>(tag); }

// The entity's ARGU children, in order.
template <class Take>
VStringVector Arguments(VTag* tag, Take take) {
  // The vector gets its size up front, so one pass counts and a second one fills. A tag that is
  // null or no entity gives an empty vector.
  VEntity* entity = AsEntity(tag);
  if (!entity) return VStringVector();
  int count = 0;
  for (VEntity* a = VEntity::FindNext(entity, IdARGU, nullptr); a; a = VEntity::FindNext(entity, IdARGU, a)) ++count;
  VStringVector result(count);
  int i = 0;
  for (VEntity* a = VEntity::FindNext(entity, IdARGU, nullptr); a; a = VEntity::FindNext(entity, IdARGU, a))
    result.Set(i++, take(a));
  return result;
}

}  // namespace

VToken VVerifierContext::TokenOf(const VTag* tag) {
  auto* entity = dynamic_cast<const VEntity*>(tag);
  if (!entity) return tokNone;
  switch (entity->GetEntityID()) {
    case IdUNIT: return tokUnit;
    case IdENUM: return tokEnum;
    case IdSET: return tokSet;
    case IdENUI: {
      // Items of enums and of sets share one entity kind, so the owner decides; an item under any
      // other owner has no token.
      auto* owner = dynamic_cast<const VEntity*>(entity->GetOwner());
      if (owner && owner->GetEntityID() == IdENUM) return tokEnumItem;
      if (owner && owner->GetEntityID() == IdSET) return tokSetItem;
      return tokNone;
    }
    case IdCLAS: return tokClass;
    case IdRESO: return tokResource;
    case IdCONS: return tokConstant;
    case IdOBJE: return tokObject;
    case IdARRA: return tokArray;
    case IdVARI: return tokVariable;
    case IdPROP: return tokProperty;
    case IdSLOT: return tokSlot;
    case IdMETH: return tokMethod;
    case IdONGE: return tokOnGet;
    case IdONSE: return tokOnSet;
    case IdLANG: return tokLanguage;
    case IdSTYL: return tokStyle;
    case IdVCLA: return tokClassVariant;
    case IdAUOB: return tokAutoObject;
    default: return tokNone;
  }
}

VToken VVerifierContext::SetScope(const VPath& path) {
  // The path is kept even if nothing is found there; tag_ is then null and the token tokNone.
  scope_ = path;
  tag_ = environment_->FindTag(path);
  token_ = TokenOf(tag_);
  return token_;
}

VToken VVerifierContext::DescendScope() {
  VPath path = scope_;
  path.Descend();
  return SetScope(path);
}

VToken VVerifierContext::FindSuper() {
  VString super;
  if (AsEntity(tag_)) {
    if (token_ == tokClass) super = VAttribute::Attribute(tag_, AttrSuperClass, VString()).Trim();
    else if (token_ == tokClassVariant) super = VAttribute::Attribute(tag_, AttrVariantOf, VString()).Trim();
  }
  return SetScope(VPath(super));
}

VToken VVerifierContext::Find(const VString& name) {
  // Bounded, so that a cyclic chain of a broken tree ends.
  for (int hops = 0; tag_ && hops < 4096; ++hops) {
    // A unit is searched through the environment by full path, so unit U and name Base ask for
    // U::Base; other tags search themselves.
    VTag* found = dynamic_cast<VUnitEntity*>(tag_) ? environment_->FindTag(VPath(scope_ + u"::" + name))
                                                    : tag_->Find(name);
    const VToken token = TokenOf(found);
    // A hit without a token, such as an attribute, does not end the search, which goes on in the
    // super class.
    if (found && token != tokNone) {
      // scope_ has followed the climb, so the new path names the class where the member was found
      // and not the one where the search began.
      scope_ = VPath(name).AbsoluteTo(scope_);
      tag_ = found;
      token_ = token;
      return token_;
    }
    // FindSuper moves the cursor itself, and the next round searches there. Anything but a class
    // or class variant ends the climb, and its token is returned after the reset.
    const VToken super = FindSuper();
    if (super != tokClass && super != tokClassVariant) {
      Reset();
      return super;
    }
  }
  Reset();
  return tokNone;
}

VString VVerifierContext::GetVariantName() {
  VEntity* entity = AsEntity(tag_);
  if (!entity || !(entity->GetEnvFlags() & EnvFlags::kVariantMember)) return VString();
  scope_.Descend();
  VPath path = scope_;
  // Follows the super classes from the owner up to the first class; a path without an entity ends
  // the walk too and is returned as it stands.
  for (int hops = 0; hops < 4096; ++hops) {
    VEntity* owner = environment_->GetEntity(path);
    if (!owner || owner->GetEntityID() == IdCLAS) break;
    path = environment_->GetSuperClassOf(path);
  }
  return path;
}

VString VVerifierContext::GetType() {
  const VString* name = nullptr;
  // The token picks the attribute that holds the type: for a method the return type, for an object
  // the class. Kinds without a type give an empty string.
  switch (token_) {
    case tokResource: name = &AttrResourceClass; break;
    case tokConstant: name = &AttrConstantType; break;
    case tokObject:
    case tokAutoObject: name = &AttrClass; break;
    case tokArray:
    case tokVariable:
    case tokProperty: name = &AttrType; break;
    case tokSlot:
    case tokMethod:
    case tokOnGet:
    case tokOnSet: name = &AttrReturnType; break;
    default: return VString();
  }
  return AsEntity(tag_) ? VAttribute::Attribute(tag_, *name, VString()) : VString();
}

int VVerifierContext::NoOfDimensions() {
  if (token_ != tokArray || !AsEntity(tag_)) return 0;
  return VStringVector(VAttribute::Attribute(tag_, AttrDimension, VString()), -1).GetSize();
}

VIndexVector VVerifierContext::GetDimensions() {
  if (token_ != tokArray || !AsEntity(tag_)) return VVerifier::VContext::GetDimensions();
  return ToInt32Vector(VStringVector(VAttribute::Attribute(tag_, AttrDimension, VString()), -1));
}

VStringVector VVerifierContext::GetParameterNames() {
  return Arguments(tag_, [](VEntity* argument) { return argument->GetName(); });
}

VStringVector VVerifierContext::GetParameterTypes() {
  return Arguments(tag_, [](VEntity* argument) { return VAttribute::Attribute(argument, AttrType, VString()); });
}

int VVerifierContext::IsNative() {
  return AsEntity(tag_) && VAttribute::Attribute(tag_, AttrNative, VString()) == u"true";
}

int VVerifierContext::IsPrototyper() { return environment_->IsPrototyper(); }

VStringVector VVerifierContext::GetConstValues() {
  // Without an entity the result has one entry; an entity without values gives a vector of size 0.
  if (!AsEntity(tag_)) return VStringVector(1);
  int count = 0;
  for (VValue* v = VValue::FindNext(tag_, nullptr); v; v = VValue::FindNext(tag_, v)) ++count;
  VStringVector values(count);
  int i = 0;
  for (VValue* v = VValue::FindNext(tag_, nullptr); v; v = VValue::FindNext(tag_, v)) values.Set(i++, v->GetValue());
  return values;
}

int VVerifierContext::IsMultiVariant() { return AsEntity(tag_) && VVariantsTag::Of(tag_); }

void VVerifierContext::Reset() {
  token_ = tokNone;
  tag_ = nullptr;
  scope_ = VPath();
}

VString VVerifierContext::GetEnumValue(const VPath& enumeration, const VString& item) {
  // Enumeration U::Color and item Red ask for U::Color.Red.Default.
  VValue* value = environment_->FindValue(VPath(enumeration + u"." + item + u"." + AttrDefault));
  return value ? value->GetValue().Trim() : VString();
}

VString VVerifierContext::GetSetValue(const VPath& set, const VString& items) {
  VEntity* entity = environment_->GetEntity(set);
  if (!entity || entity->GetEntityID() != IdSET) return VString();
  VStringList names(1);
  ToList(items, &names);
  // The items' values are joined by OR: values 1 and 4 give 5. One item that is unknown, or whose
  // value does not convert, empties the whole result.
  uint32_t bits = 0;
  for (int i = 0; i < names.GetCount(); ++i) {
    auto* item = dynamic_cast<VEntity*>(entity->Find(names.GetString(i)));
    auto* value = item ? dynamic_cast<VValue*>(item->Find(AttrDefault)) : nullptr;
    if (!value) return VString();
    try {
      bits |= ToUInt32(value->GetValue());
    } catch (const VException&) {
      return VString();
    }
  }
  return VString::Int(bits);
}

int VVerifierContext::IsClass(const VPath& path) {
  VEntity* entity = environment_->GetEntity(path);
  return entity && entity->GetEntityID() == IdCLAS;
}

int VVerifierContext::IsDestructorComplient(const VPath& classPath, const VString& member) {
  return environment_->IsDestructorComplient(classPath, member, classPath);
}

VString VVerifierContext::GetZero(const VString& type) { return environment_->GetZero(type); }

VString VVerifierContext::GetPlatform() { return environment_->GetPlatform(); }
