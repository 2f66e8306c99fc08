// Questions about types, classes and members of the loaded tree.
#include "build/VEnvironment.h"
#include "build/VVariantsTag.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"

// Answers questions about the loaded tree: what kind of entity a path names, what a class derives
// from, where a member is declared and which values, languages and variants an entity carries.
// GetSuperClassOf reads a single link of the inheritance chain, and IsDerivedFrom and GetTypeOf
// call it repeatedly to climb. Reading a link is not free of effects, because Foremost reorders
// the attributes of the entity it reads. GetAppClass and GetAppTitle log a bad profile setting and
// then return an empty value.
constinit const VString VEnvironment::MsgInvalidAppTitle{
    u"Invalid expression in the 'ApplicationTitle' attribute of the current profile. %0"};
constinit const VString VEnvironment::MsgNoAppClassLoaded{
    u"Could not load the class '%0' specified in the 'ApplicationClass' attribute of the current profile."};

namespace {

const VString kVariantsTag(u"_variants");

// Non-zero member flags mark a copy taken over from a super class; ReloadObject sets them to 1 on
// the clone it adds.
int IsInherited(const VEntity* entity) { return entity->GetMemberFlags() != 0; }

// The attribute moved to the front of its owner, where the next look-up
// finds it first.
VString Foremost(VEntity* entity, const VString& name) {
  auto* attribute = dynamic_cast<VAttribute*>(entity->Find(name));
  // A missing attribute gives an empty string, which GetSuperClassOf turns into the empty path
  // that ends a walk.
  if (!attribute) return VString();
  entity->ReorderFirst(attribute, VTag::VUnheard());
  return attribute->GetValue().Trim();
}

}  // namespace

int VEnvironment::IsClass(const VString& type) {
  // The word 'object' counts as a class without any look-up, so it needs no entity in the tree.
  if (type == u"object") return 1;
  VEntity* entity = type.Length() ? GetEntity(VPath(type)) : nullptr;
  return entity && entity->GetEntityID() == IdCLAS;
}

int VEnvironment::IsEnum(const VString& type) {
  VEntity* entity = type.Length() ? GetEntity(VPath(type)) : nullptr;
  return entity && entity->GetEntityID() == IdENUM;
}

int VEnvironment::IsSet(const VString& type) {
  VEntity* entity = type.Length() ? GetEntity(VPath(type)) : nullptr;
  return entity && entity->GetEntityID() == IdSET;
}

// The result is exactly 0 or 1, which SyntheseConstructor relies on when it compares it with the
// number of its pass.
int VEnvironment::IsObjectRefType(const VString& type) {
  const VString& kind = KindOfType(type);
  return kind == u"class" || kind == u"ref" || kind == u"slot";
}

// LoadVariants adds this table only after at least one variant was taken, so its mere presence is
// the answer.
int VEnvironment::IsMultiVariant(VEntity* entity) { return entity && entity->Find(kVariantsTag) != nullptr; }

// A class variant leads to the class it varies, so a climb that starts at a variant goes on
// through that class to its super class. Any other kind of entity, or none, gives the empty path.
VPath VEnvironment::GetSuperClassOf(const VPath& path) {
  VEntity* entity = GetEntity(path);
  if (!entity) return VPath();
  if (entity->GetEntityID() == IdCLAS) return VPath(Foremost(entity, AttrSuperClass));
  if (entity->GetEntityID() == IdVCLA) return VPath(Foremost(entity, AttrVariantOf));
  return VPath();
}

VPath VEnvironment::GetClassOf(const VPath& path) {
  VEntity* entity = GetEntity(path);
  return entity && entity->GetEntityID() == IdOBJE ? VPath(Foremost(entity, AttrClass)) : VPath();
}

// The start itself counts: with C derived from B and B from A, the walk from C compares C, B and A
// in turn, and IsDerivedFrom(C, C) is 1. An empty path gives 0.
int VEnvironment::IsDerivedFrom(const VPath& path, const VPath& base) {
  // Bounded, so that a cyclic chain of a broken tree ends.
  VPath walk = path;
  for (int hops = 0; walk.Length() && hops < 4096; ++hops) {
    if (walk == base) return 1;
    walk = GetSuperClassOf(walk);
  }
  return 0;
}

// Inherited copies are skipped, so this finds the member where it is declared. If D holds an
// inherited copy of a member of B, FindFirst on D returns the one in B, while FindLast returns the
// copy in D.
VEntity* VEnvironment::FindFirst(VEntity* entity, const VString& name) {
  for (int hops = 0; entity && hops < 4096; ++hops, entity = FindSuper(entity)) {
    auto* child = dynamic_cast<VEntity*>(entity->Find(name));
    if (child && !IsInherited(child)) return child;
  }
  return nullptr;
}

VEntity* VEnvironment::FindLast(VEntity* entity, const VString& name) {
  for (int hops = 0; entity && hops < 4096; ++hops, entity = FindSuper(entity))
    if (auto* child = dynamic_cast<VEntity*>(entity->Find(name))) return child;
  return nullptr;
}

VString VEnvironment::GetTypeOf(const VPath& cls, const VString& member) {
  VPath path = cls;
  for (int hops = 0; path.Length() && hops < 4096; ++hops) {
    VEntity* entity = GetEntity(path);
    if (!entity) return VString();
    auto* found = dynamic_cast<VEntity*>(entity->Find(member));
    // The type is read at the declaring class; an inherited copy sends the walk further up.
    if (found && !IsInherited(found)) {
      switch (found->GetEntityID()) {
        case IdARRA:
        case IdMETH:
        case IdPROP:
        case IdVARI: return VAttribute::Attribute(found, AttrType, VString());
        case IdOBJE: return VAttribute::Attribute(found, AttrClass, VString());
        // An own member of another kind ends the search with an empty type, even if a super class
        // has a typed member of that name.
        default: return VString();
      }
    }
    path = GetSuperClassOf(path);
  }
  return VString();
}

VStringVector VEnvironment::GetLanguagesOf(VEntity* entity, int all) {
  VStringList names(0);
  auto collect = [&](VTag* owner) {
    // With 'all' at 0 only values numbered 0 count. LoadConstValues numbers the values already
    // present 1 and those supplied by the variant 0, so this tells a variant's own languages from
    // the ones it took over.
    for (VValue* value = VValue::FindNext(owner, nullptr); value; value = VValue::FindNext(owner, value))
      if ((all || value->GetNumber() == 0) && names.IndexOf(value->GetName()) < 0) names.Add(value->GetName());
  };
  if (!entity) return VStringVector();
  // Where the entity has resource items, the languages are gathered from them, each name once; the
  // entity's own values are read only when it has no items.
  if (VEntity::FindNext(entity, IdRESI, nullptr)) {
    for (VEntity* item = VEntity::FindNext(entity, IdRESI, nullptr); item; item = VEntity::FindNext(entity, IdRESI, item))
      collect(item);
  } else {
    collect(entity);
  }
  VStringVector result(names.GetCount());
  for (int i = 0; i < names.GetCount(); ++i) result.Set(i, names.GetString(i));
  return result;
}

VValue* VEnvironment::GetValueOf(VEntity* entity, const VString& item, const VString& language) {
  auto* found = entity ? dynamic_cast<VEntity*>(entity->Find(item)) : nullptr;
  if (!found || found->GetEntityID() != IdRESI) return nullptr;
  // The value of the wanted language wins; without it the default value of the item is returned,
  // which may be null.
  if (auto* value = dynamic_cast<VValue*>(found->Find(language))) return value;
  return dynamic_cast<VValue*>(found->Find(AttrDefault));
}

VStringVector VEnvironment::GetVariantsOf(VEntity* entity) {
  auto* table = entity ? dynamic_cast<VVariantsTag*>(entity->Find(kVariantsTag)) : nullptr;
  return table ? table->GetVariants() : VStringVector();
}

VString VEnvironment::EvalValue(VValue* value) { return value ? value->GetValue().SimpleTrim() : VString(); }

VPath VEnvironment::GetAppClass() const {
  auto* self = const_cast<VEnvironment*>(this);
  const VString name = ProfileSetting(AttrApplicationClass, 0);
  // An unset name returns an empty path without a log entry; only a name that finds no entity is
  // reported.
  if (name.Length() && !self->FindEntity(VPath(name))) {
    VTag* profile = self->GetTag(VPath(profile_));
    VTag* attribute = profile ? profile->Find(AttrApplicationClass) : nullptr;
    self->LogError(MsgNoAppClassLoaded.Format(name),
                   attribute ? VCursorLocator::New(attribute->GetPath(), VStringCursor()) : nullptr);
    return VPath();
  }
  return VPath(name);
}

VString VEnvironment::GetAppTitle() const {
  auto* self = const_cast<VEnvironment*>(this);
  // Read as written: the blanks inside the literal belong to the title.
  VTag* loaded = self->GetTag(VPath(profile_));
  auto* written = loaded ? dynamic_cast<VAttribute*>(loaded->Find(AttrApplicationTitle)) : nullptr;
  VString title = written ? written->GetValue() : VString();
  // A non-empty title implies that 'written' is not null, so its path can be read here.
  if (title.Find(u'$') >= 0) title = self->Preprocess(title, written->GetPath());
  title = title.SimpleTrim();
  // An unset title becomes a literal of two quotes, which keeps the empty string free as the sign
  // of an invalid expression.
  if (title.Length() == 0) return VString(u"\"\"");
  // Checked as a string literal; the literal itself is the answer.
  char16_t scratch[1024];
  try {
    ToString(title, scratch, 1024);
  } catch (const VException& e) {
    VTag* profile = self->GetTag(VPath(profile_));
    VTag* attribute = profile ? profile->Find(AttrApplicationTitle) : nullptr;
    self->LogError(MsgInvalidAppTitle.Format(e),
                   attribute ? VCursorLocator::New(attribute->GetPath(), VStringCursor()) : nullptr);
    return VString();
  }
  return title;
}

// Tells only that a name is set; GetAppClass can still return an empty path when that name finds
// no entity.
int VEnvironment::HasAppClass() const { return ProfileSetting(AttrApplicationClass, 0).Length(); }

VFile VEnvironment::GetFile(const VFile& name, VTag* tag) {
  const VString& text = name.GetPath();
  // Only a relative name that does not begin with '$' is tried beside the unit holding the tag.
  // The length is tested before the first character is read.
  if (tag && storage_ && text.Length() && text[0] != u'$' && !name.IsFullPath()) {
    while (tag && !dynamic_cast<VUnitEntity*>(tag)) tag = tag->GetOwner();
    if (tag) {
      const VFile unitFile = storage_->GetUnitFile(tag->GetPath());
      if (unitFile.GetPath().Length()) {
        const VFile beside = name.AbsoluteTo(VFile(unitFile.GetDirectory()));
        if (beside.Exists() && !beside.IsDirectory()) return beside;
      }
    }
  }
  // Reached also when the file beside the unit does not exist or is a directory.
  return VEnvironmentIfc::GetFile(name, nullptr);
}
