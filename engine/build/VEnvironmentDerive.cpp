// Derivation of member definitions into a loaded class, macros, discarding
// cached translations and the instance size.
#include <memory>

#include "build/VEnvironment.h"
#include "foundation/VIndexVector.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "operators/VConvert.h"

// Brings member definitions into a loaded class. ResolveMember finds out whether the class or an
// ancestor already has the name; properties, arrays and objects then work on the entity found or
// on a fresh clone, through DeriveMember, while methods and slots get a new entity from
// DeriveMethod1. ResolveMember may change the flags of the definition, so its callers hold a
// VFlagsKeeper. The remaining code defines macros, drops cached translations and computes instance
// sizes, where GetInstanceSize and CalcInstanceSize call each other for embedded objects and keep
// the result on the class.
constinit const VString VEnvironment::MsgChangedKind{
    u"The %1 '%0' overrides an inherited %2 '%0'. It is not allowed to change the type of an inherited class member "
    u"from '%1' to '%2'. Possibly the origin definition of the member in the super class has been renamed. To solve "
    u"this problem remove this inherited member or restore the origin name of the member in the super class."};
constinit const VString VEnvironment::MsgRedefinition{
    u"Non-critical conflict in the inheritance of the class member '%0' due to the redefinition of this member. The "
    u"affected member is already defined in one of the super classes - therefore the redefinition of this member has "
    u"no effect. Korvane considers only the original definition and the overridden member attributes are always "
    u"ignored. To solve this problem remove or rename the original or the overridden member definition."};
constinit const VString VEnvironment::MsgNoOrigin{
    u"The class member '%0' is signed as inherited, but no origin definition of this member could be found in the "
    u"super class. Without this origin definition Korvane does not know what to do with the member - the inherited "
    u"attributes are missed. Possibly the origin definition of this member has been removed in one of the super "
    u"classes. To solve this problem remove this inherited member or restore the origin member definition in the "
    u"super class."};
constinit const VString VEnvironment::MsgIndexMismatch{
    u"Invalid item index '%1' in the initialization of the array '%0'. The index doesn't correspond to the size "
    u"declaration '%2' of this array. To solve this problem double click on this message and select 'Restore "
    u"default value' in the 'EDIT' menu or correct the attribute 'Dimension' of the array."};
constinit const VString VEnvironment::MsgIndexOutOfRange{
    u"The item index '%1' in the initialization of the array '%0' lies out of array size '%2'. To solve this problem "
    u"double click on this message and select 'Restore default value' in the 'EDIT' menu or correct the attribute "
    u"'Dimension' of the array."};
constinit const VString VEnvironment::MsgInvalidPreset{
    u"Invalid property name '%1' in the initialization of the object '%0'. The objects class '%2' does not define a "
    u"property called '%1'. To solve this problem double click on this message and select 'Restore default value' in "
    u"the 'EDIT' menu."};

namespace {

const VString kVoid(u"void");
const VString kFalse(u"false");
const VString kHandle(u"handle");
const VString kObject(u"object");
const VString kArg(u"aArg");
const VString kDefaultItem(u"Default[");

// The 0 ends the list, as FindNext is given no length.
constexpr int kCode[] = {IdMETH, IdONGE, IdONSE, IdSLOT, 0};

// Gives the definition its flags word back, also when an exception passes:
// a redefinition is treated as inherited only for one derivation.
class VFlagsKeeper {
public:
  // Must be created before ResolveMember runs, because the flags are saved here; the entity has to
  // outlive the keeper.
  explicit VFlagsKeeper(VEntity* entity) : entity_(entity), flags_(entity->GetMemberFlags()) {}
  ~VFlagsKeeper() { entity_->SetMemberFlags(flags_); }
  // A copy would write the saved flags back a second time, possibly over a later change.
  VFlagsKeeper(const VFlagsKeeper&) = delete;
  VFlagsKeeper& operator=(const VFlagsKeeper&) = delete;

private:
  VEntity* entity_;
  uint32_t flags_;
};

// Any set bit counts as inherited, not only VEntity::Inherited.
int IsInherited(const VEntity* entity) { return entity->GetMemberFlags() != 0; }

VEntity* AddEntity(VTag* owner, const VString& name, int id, uint32_t flags = 0) {
  auto* entity = new VEntity(name, id, flags);
  owner->Add(entity, nullptr);
  return entity;
}

// The integers of a comma list, blanks ignored; throws VConvertError.
VIndexVector Integers(const VString& text) { return ToInt32Vector(VStringVector(text.Trim(), -1)); }

VString Joined(const VIndexVector& values) { return FromInt32Vector(values).CommaList(0); }

}  // namespace

// The class itself is searched first and then its ancestors, so the nearest definition wins. Nodes
// of the same name that are no VEntity, such as attributes, are passed over.
VEntity* VEnvironment::FindMember(VEntity* cls, const VString& name) {
  // Bounded, so that a broken chain cannot hold the loader forever.
  for (int hops = 0; cls && hops < 4096; ++hops) {
    if (auto* member = dynamic_cast<VEntity*>(cls->Find(name))) return member;
    cls = FindSuper(cls);
  }
  return nullptr;
}

// The link depends on the kind: a class names its super class, a variant names what it varies. An
// empty path, an unknown one or one that leads to another kind of entity ends the chain with null.
VEntity* VEnvironment::FindSuper(VEntity* entity) {
  if (!entity) return nullptr;
  const VString* name = entity->GetEntityID() == IdCLAS   ? &AttrSuperClass
                        : entity->GetEntityID() == IdVCLA ? &AttrVariantOf
                                                          : nullptr;
  if (!name) return nullptr;
  const VString path = VAttribute::Attribute(entity, *name, VString::Empty).Trim();
  VEntity* super = path.Length() ? GetEntity(VPath(path)) : nullptr;
  return super && (super->GetEntityID() == IdCLAS || super->GetEntityID() == IdVCLA) ? super : nullptr;
}

// A class is its own origin; a variant of a variant is followed through AttrVariantOf until an
// IdCLAS entity turns up. Null means that the chain broke or exceeded the bound.
VEntity* VEnvironment::FindOrigin(VEntity* entity) {
  for (int hops = 0; entity && hops < 4096; ++hops) {
    if (entity->GetEntityID() == IdCLAS) return entity;
    if (entity->GetEntityID() != IdVCLA) return nullptr;
    entity = GetEntity(VPath(VAttribute::Attribute(entity, AttrVariantOf, VString::Empty).Trim()));
  }
  return nullptr;
}

void VEnvironment::MergeValues(VEntity* target, VEntity* source) {
  for (VValue* value = VValue::FindNext(source, nullptr); value; value = VValue::FindNext(source, value)) {
    // A non-zero number marks a value that its own source did not supply. Taking it over would
    // overwrite a real value in the target with a leftover one.
    if (value->GetNumber()) continue;
    if (auto* existing = dynamic_cast<VValue*>(target->Find(value->GetName()))) {
      existing->SetValue(value->GetValue());
      existing->SetNumber(0);
    } else {
      target->Add(new VValue(value->GetName(), value->GetValue(), 0), nullptr);
    }
  }
}

// Returns the existing member or null for a new one. The kind is compared first, since a property
// cannot continue a method of the same name. The caller must hold a VFlagsKeeper, as the
// definition may leave here with changed flags.
VEntity* VEnvironment::ResolveMember(VEntity* cls, VEntity* definition, int implicitOrigin) {
  const VString& name = definition->GetName();
  VEntity* found = FindMember(cls, name);
  if (found && found->GetEntityID() != definition->GetEntityID())
    Error(MsgChangedKind.Format(name, GetEntityIdText(definition), GetEntityIdText(found)), definition);
  if (found && !IsInherited(definition)) {
    Warning(MsgRedefinition.Format(name), definition);
    // From here on the redefinition runs through the same branches as a true override, so that the
    // original definition stays in force.
    definition->SetMemberFlags(VEntity::Inherited);
  }
  // Life cycle methods may be marked as inherited without any ancestor that defines them, but only
  // for callers that pass implicitOrigin, as DeriveMethod1 does.
  const int implicit = implicitOrigin && IsLifeCycleName(name);
  if (!found && IsInherited(definition) && !implicit) Error(MsgNoOrigin.Format(name), definition);
  return found;
}

// A member that already exists is returned as it is and nothing is added to the class; only a new
// one is cloned. Callers therefore look at the flags of the result to see which attributes they
// still have to fill in.
VEntity* VEnvironment::DeriveMember(VEntity* cls, VEntity* definition) {
  VFlagsKeeper keep(definition);
  if (VEntity* found = ResolveMember(cls, definition, 0)) return found;
  VEntity* member = CloneEntity(definition);
  cls->Add(member, nullptr);
  return member;
}

// Works in builder mode only and returns null otherwise. A description in the definition replaces
// that of the member; without one the member keeps what it has, which may be nothing.
VAttribute* VEnvironment::DeriveDescription(VEntity* member, VEntity* definition) {
  if (!builderMode_) return nullptr;
  auto* description = dynamic_cast<VAttribute*>(member->Find(AttrDescription));
  if (auto* given = dynamic_cast<VAttribute*>(definition->Find(AttrDescription))) {
    if (!description) description = AddAttribute(member, AttrDescription, VString::Empty);
    description->SetValue(given->GetValue().SimpleTrim());
  }
  return description;
}

VEntity* VEnvironment::DeriveProperty(VEntity* cls, VEntity* definition) {
  VFlagsKeeper keep(definition);
  VEntity* member = DeriveMember(cls, definition);
  if (IsInherited(member)) {
    DeriveDescription(member, definition);
    return member;
  }
  VAttribute* type = CopyType(member, definition, AttrType);
  // The type has to be copied first, because the zero literal is chosen from its evaluated text.
  // The definition's own default is not read here.
  member->Add(new VValue(AttrDefault, GetZero(type->GetValue()), 0), nullptr);
  CopyDescription(member, definition);
  CopyGenerator(member, definition);
  return member;
}

// Works in two steps: a new array gets its type, dimension and one zero value per item, then the
// initial values in the definition are checked against the dimension. The second step also runs
// for an inherited array, whose dimension comes from the existing member. The initial values are
// checked only, not copied.
VEntity* VEnvironment::DeriveArray(VEntity* cls, VEntity* definition) {
  VFlagsKeeper keep(definition);
  VEntity* member = DeriveMember(cls, definition);
  if (IsInherited(member)) {
    DeriveDescription(member, definition);
  } else {
    VAttribute* type = CopyType(member, definition, AttrType);
    VAttribute* dimension = CopyDimension(member, definition);
    const VString zero = GetZero(type->GetValue());
    const VIndexVector limits = Integers(dimension->GetValue());
    VIndexVector index(limits.GetSize());
    // Counts through the index combinations like an odometer. Dimension 2,3 yields six values,
    // from Default[0,0] to Default[1,2].
    do {
      member->Add(new VValue(VString(u"Default[%0]").Format(Joined(index)), zero, 0), nullptr);
    } while (index.IncTo(limits));
    CopyDescription(member, definition);
    CopyGenerator(member, definition);
  }
  VIndexVector limits;
  try {
    limits = Integers(VAttribute::Attribute(member, AttrDimension, VString::Empty));
  } catch (const VException&) {
    // With no readable dimension the limits are empty, so an item with any index at all is
    // reported as a mismatch below.
    limits = VIndexVector();
  }
  const VString declared = Joined(limits);
  for (VValue* value = VValue::FindNext(definition, nullptr); value; value = VValue::FindNext(definition, value)) {
    const VString& name = value->GetName();
    // Cuts the indices out of the name: Default[1,2] has 12 characters, the prefix takes 8 and the
    // closing bracket 1, which leaves the 3 characters "1,2".
    const VString inner = name.Middle(kDefaultItem.Length(), name.Length() - kDefaultItem.Length() - 1);
    VIndexVector index;
    try {
      index = Integers(inner);
    } catch (const VException&) {
      Error(MsgIndexMismatch.Format(member->GetName(), inner.Trim(), declared), value);
    }
    if (index.GetSize() != limits.GetSize())
      Error(MsgIndexMismatch.Format(member->GetName(), Joined(index), declared), value);
    // The sizes must be known to agree before this loop, as one counter runs through both vectors.
    // Indices start at 0, so for dimension 2,3 the item 1,2 is the last valid one and 2,0 is
    // refused.
    for (int i = 0; i < index.GetSize(); ++i)
      if (index.Get(i) < 0 || index.Get(i) >= limits.Get(i))
        Error(MsgIndexOutOfRange.Format(member->GetName(), Joined(index), declared), value);
  }
  return member;
}

VEntity* VEnvironment::DeriveObject(VEntity* cls, VEntity* definition) {
  VFlagsKeeper keep(definition);
  VEntity* member = DeriveMember(cls, definition);
  const int inherited = IsInherited(member);
  // An inherited object keeps the class that the existing member names; the definition has a say
  // only when the member is new.
  const VString path = inherited ? VAttribute::Attribute(member, AttrClass, VString::Empty)
                                 : CopyClass(member, definition)->GetValue();
  VTag* objectClass = GetTag(VPath(path));
  for (VEntity* preset = VEntity::FindNext(definition, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(definition, IdOBJP, preset)) {
    // If the class cannot be found, property stays null and the first preset is reported. A name
    // that exists in the class but is no IdPROP fails as well.
    auto* property = objectClass ? dynamic_cast<VEntity*>(objectClass->Find(preset->GetName())) : nullptr;
    if (!property || property->GetEntityID() != IdPROP)
      Error(MsgInvalidPreset.Format(member->GetName(), preset->GetName(), path), preset);
  }
  if (inherited) {
    DeriveDescription(member, definition);
  } else {
    CopyDescription(member, definition);
    CopyGenerator(member, definition);
  }
  return member;
}

// Common part of methods and slots. Code and the native mark come from the definition, while an
// override takes return type and arguments from its origin. For a new method the signature is left
// to DeriveMethod and DeriveSlot.
VEntity* VEnvironment::DeriveMethod1(VEntity* cls, VEntity* definition) {
  VFlagsKeeper keep(definition);
  VEntity* origin = ResolveMember(cls, definition, 1);
  // An override needs an entity of its own, because its code differs from that of the origin. The
  // flag 1 makes IsInherited true for it in the callers.
  VEntity* member = AddEntity(cls, definition->GetName(), definition->GetEntityID(), origin ? 1 : 0);
  if (origin) {
    CopyDescription(member, origin);
  } else if (IsInherited(definition)) {
    // The implicit methods have a fixed signature of their own.
    AddAttribute(member, AttrReturnType, kVoid);
    AddAttribute(member, AttrGenerator, kFalse);
    if (builderMode_) AddAttribute(member, AttrDescription, VString::Empty);
    if (definition->GetName() == AttrUserConstructor) AddAttribute(AddEntity(member, kArg, IdARGU), AttrType, kHandle);
  }
  CopyBool(member, definition, AttrNative);
  // Both flags matter: an implicit life cycle method has no origin, so its member carries 0
  // although the definition is marked as inherited.
  if (IsInherited(member) || IsInherited(definition))
    DeriveDescription(member, definition);
  else
    CopyDescription(member, definition);
  CopyLogic(member, definition);
  if (origin) {
    // An override keeps the inherited signature.
    if (VTag* type = origin->Find(AttrReturnType)) member->Add(type->Clone(), nullptr);
    for (VEntity* argument = VEntity::FindNext(origin, IdARGU, nullptr); argument;
         argument = VEntity::FindNext(origin, IdARGU, argument))
      member->Add(argument->CloneTree(), nullptr);
  }
  // Only a method that is new in this class reads the attribute from its definition; the implicit
  // ones were given false above.
  if (!IsInherited(member) && !IsInherited(definition)) CopyGenerator(member, definition);
  return member;
}

VEntity* VEnvironment::DeriveMethod(VEntity* cls, VEntity* definition) {
  VEntity* member = DeriveMethod1(cls, definition);
  // By now the keeper in DeriveMethod1 has restored the definition's flags. A redefinition is
  // still caught by the flag of the member, an implicit method by that of the definition; both
  // already have their signature.
  if (IsInherited(member) || IsInherited(definition)) return member;
  CopyReturnType(member, definition);
  for (VEntity* argument = VEntity::FindNext(definition, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(definition, IdARGU, argument))
    CopyType(AddEntity(member, argument->GetName(), IdARGU), argument, AttrType);
  return member;
}

// The signature of a slot is fixed: void with a single object argument. Whatever return type or
// arguments the definition holds are not consulted.
VEntity* VEnvironment::DeriveSlot(VEntity* cls, VEntity* definition) {
  VEntity* member = DeriveMethod1(cls, definition);
  if (IsInherited(member)) return member;
  AddAttribute(member, AttrReturnType, kVoid);
  AddAttribute(AddEntity(member, AttrSlotArgument, IdARGU), AttrType, kObject);
  return member;
}

// --- Macros and discarding ---------------------------------------------------------------

void VEnvironment::DefineMacro(const VString& name, const VString& value) {
  // An existing macro is changed in place; otherwise a new one goes into the profile. Without a
  // profile the call has no effect and gives no notice.
  if (VValue* macro = FindMacro(name)) {
    macro->SetValue(value);
    return;
  }
  VTag* profile = GetTag(VPath(profile_));
  if (!profile) return;
  VEntity* macro = AddEntity(profile, name, IdMACR);
  macro->Add(new VValue(AttrDefault, value, 0), nullptr);
}

// Returns 1 as soon as the path leads to a tag, even if no translation was cached, since deleting
// a null pointer does nothing.
int VEnvironment::DiscardMethod(const VPath& path) {
  VTag* member = GetTag(path);
  if (!member) return 0;
  delete member->Find(AttrPreprocessed);
  delete member->Find(AttrVerified);
  NewClassEpoch();
  return 1;
}

int VEnvironment::DiscardMethods(const VPath& path) {
  VEntity* cls = GetEntity(path);
  if (!cls || (cls->GetEntityID() != IdCLAS && cls->GetEntityID() != IdVCLA)) return 0;
  // Only children of the member are deleted, never the member itself, so the walk can go on from
  // it.
  for (VEntity* member = VEntity::FindNext(cls, kCode, nullptr); member; member = VEntity::FindNext(cls, kCode, member)) {
    delete member->Find(AttrPreprocessed);
    delete member->Find(AttrVerified);
  }
  // One new epoch covers the whole class, after the last translation is gone.
  NewClassEpoch();
  return 1;
}

// --- Instance size -------------------------------------------------------------------------

namespace {

// Size classes: 0 = 1 byte, 1 = 2, 2 = 4, 3 = 8, 4 = 12, 5 = 16, 6 = 24.
const struct {
  VString kind;
  int size32;
  int size64;
} kSizeClasses[] = {
    {u"int8", 0, 0},     {u"uint8", 0, 0},    {u"bool", 0, 0},     {u"int16", 1, 1},  {u"uint16", 1, 1},
    {u"char", 1, 1},     {u"int32", 2, 2},    {u"uint32", 2, 2},   {u"float", 2, 2},  {u"color", 2, 2},
    {u"language", 2, 2}, {u"styles", 2, 2},   {u"enum", 2, 2},     {u"set", 2, 2},    {u"string", 2, 3},
    {u"class", 2, 3},    {u"classid", 2, 3},  {u"handle", 2, 3},   {u"point", 3, 3},  {u"int64", 3, 3},
    {u"uint64", 3, 3},   {u"slot", 3, 5},     {u"rect", 5, 5},     {u"ref", 4, 6},
};

}  // namespace

// Counts the fields that the class adds itself, sorted by size class, and turns the counts into
// bytes at the end. Inherited members are skipped because GetInstanceSize already has them in the
// size of the super class. Kinds that are not in the table add nothing.
int32_t VEnvironment::CalcInstanceSize(VEntity* cls) {
  int64_t c[7] = {0, 0, 0, 0, 0, 0, 0};
  int64_t objects = 0;
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member)) {
    if (IsInherited(member)) continue;
    const int id = member->GetEntityID();
    if (id == IdOBJE) {
      // An embedded object counts with its full instance size, including the base amount; a class
      // that cannot be found counts as 0.
      objects += GetInstanceSize(VPath(VAttribute::Attribute(member, AttrClass, VString::Empty).Trim()));
      continue;
    }
    if (id != IdVARI && id != IdPROP && id != IdARRA) continue;
    const VString& kind = KindOfType(VAttribute::Attribute(member, AttrType, VString::Empty));
    // A single field counts once, an array once per item: dimension 2,3 of int16 adds 6 to the
    // 2-byte class.
    int64_t n = 1;
    if (id == IdARRA) {
      try {
        const VIndexVector dimensions = Integers(VAttribute::Attribute(member, AttrDimension, VString::Empty));
        for (int i = 0; i < dimensions.GetSize(); ++i) n *= dimensions.Get(i);
      } catch (const VException&) {
        n = 0;
      }
    }
    for (const auto& entry : kSizeClasses)
      if (entry.kind == kind) c[is64Bit_ ? entry.size64 : entry.size32] += n;
  }
  // Rounds the 2-byte fields up to an even count and the 1-byte fields up to a multiple of 4, so
  // that each group fills whole 4-byte units. Three int16 count as 4 and one bool counts as 4.
  c[1] += c[1] & 1;
  c[0] = (c[0] + 3) / 4 * 4;
  // Pads the small fields to a multiple of 8 bytes. One bool, three int16 and two int32 make 1 + 2
  // + 2 = 5 units, so a sixth is added and the total is 24 bytes. The 12-byte class needs no part
  // in this, as no kind uses it in 64 bit.
  if (is64Bit_ && ((c[1] / 2 + c[0] / 4 + c[2]) & 1)) c[2] += 1;
  return static_cast<int32_t>(objects + c[0] + 2 * c[1] + 4 * c[2] + 8 * c[3] + 12 * c[4] + 16 * c[5] + 24 * c[6]);
}

// Starts from the size of the super class, or from the bare base amount if there is none, and adds
// the class's own fields. In 32 bit a class with two int32 takes 16 + 8 = 24, and a subclass that
// adds one bool takes 24 + 4 = 28.
int VEnvironment::GetInstanceSize(const VPath& path) {
  VEntity* cls = FindEntity(path);
  if (!cls || (cls->GetEntityID() != IdCLAS && cls->GetEntityID() != IdVCLA)) return 0;
  // The first result stays on the class and is returned from then on, so fields added afterwards
  // do not count until this attribute is removed.
  if (auto* cached = dynamic_cast<VAttribute*>(cls->Find(AttrInstanceSize))) return ToInt32(cached->GetValue());
  int size = is64Bit_ ? 32 : 16;
  VEntity* super = FindSuper(cls);
  // A variant directly below its origin class does not include the size of that class and starts
  // from the base amount. A variant of another variant does build on the size of the one it names.
  if (super && (cls->GetEntityID() == IdCLAS || super != FindOrigin(cls))) size = GetInstanceSize(super->GetPath());
  size += CalcInstanceSize(cls);
  if (cls->GetEntityID() == IdCLAS && (cls->GetEnvFlags() & 0x10000)) size += is64Bit_ ? 8 : 4;
  AddAttribute(cls, AttrInstanceSize, VString::Int(size));
  return size;
}
