// Loading the variants of classes, constants, resources and auto objects
// that apply to the profile, and the condition that decides it.
#include "build/EnvFlags.h"
#include "build/VEnvironment.h"
#include "build/VVariantsTag.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"

// Builds the variants that apply to the current profile and hangs them on the entity they vary.
// LoadVariants is the common path for the four kinds: it takes the variants listed for a path,
// asks EvalVariant for their conditions, has the loader of the kind build each one and enters it
// into a table. The loaders call back into LoadVariants with the new variant, so variants of
// variants are built the same way. A failure discards the variants entered so far and is passed
// on.
constinit const VString VEnvironment::MsgNotClassVariant{
    u"The class '%0' can not be overridden by the variant '%1', because '%1' is not a class variant."};
constinit const VString VEnvironment::MsgNotConstVariant{
    u"The constant '%0' can not be overridden by the variant '%1', because '%1' is not a constant variant."};
constinit const VString VEnvironment::MsgNotResourceVariant{
    u"The resource '%0' can not be overridden by the variant '%1', because '%1' is not a resource variant."};
constinit const VString VEnvironment::MsgNotAutoObjectVariant{
    u"The auto object '%0' can not be overridden by the variant '%1', because '%1' is not an auto object variant."};

namespace {

const VString kTrue(u"true");
const VString kDefault(u"default");


// The values index kKinds, so both have to keep the same order.
enum { kClass, kConst, kResource, kAutoObject };

// For each kind, the entity id a stored variant must have, the message when it has another, and
// the word handed to AddVariant.
const struct {
  int id;
  const VString* message;
  VString word;
} kKinds[] = {
    {IdVCLA, &VEnvironment::MsgNotClassVariant, u"class"},
    {IdVCON, &VEnvironment::MsgNotConstVariant, u"constant"},
    {IdVRES, &VEnvironment::MsgNotResourceVariant, u"resource"},
    {IdVAUO, &VEnvironment::MsgNotAutoObjectVariant, u"auto object"},
};


}  // namespace

// Returns the words under which a variant applies; an empty result means that it does not. With
// the profile Demo and a style Blue, the attribute 'Demo,Blue,Other' gives 'true' and 'Blue',
// provided Other names no style.
VStringVector VEnvironment::EvalVariant(VEntity* variant) {
  auto* attribute = variant ? dynamic_cast<VAttribute*>(variant->Find(AttrVariant)) : nullptr;
  VString text = attribute ? attribute->GetValue() : VString();
  if (text.Find(u'$') >= 0) text = Preprocess(text, attribute->GetPath());
  // Only the ends are cut: a blank after a comma belongs to the next word,
  // which then names no style.
  const VStringVector entries(text.SimpleTrim(), -1);
  VStringList words(0);
  for (int i = 0; i < entries.GetSize(); ++i) {
    const VString& entry = entries.Get(i);
    VString word;
    // The name of the current profile is folded into 'true', so an attribute that lists both
    // yields the word once.
    if (entry == profile_) {
      word = kTrue;
    } else if (entry == kTrue || entry == kDefault) {
      word = entry;
    } else {
      auto* style = entry.Length() ? dynamic_cast<VEntity*>(GetTag(VPath(entry))) : nullptr;
      // A word that names no style, such as another profile, is dropped without an error.
      if (!style || style->GetEntityID() != IdSTYL) continue;
      word = entry;
    }
    if (words.IndexOf(word) < 0) words.Add(word);
  }
  VStringVector result(words.GetCount());
  for (int i = 0; i < words.GetCount(); ++i) result.Set(i, words.GetString(i));
  return result;
}

int VEnvironment::LoadClassVariants(VEntity* copy, const VPath& path) { return LoadVariants(copy, path, kClass); }
int VEnvironment::LoadConstVariants(VEntity* copy, const VPath& path) { return LoadVariants(copy, path, kConst); }
int VEnvironment::LoadResourceVariants(VEntity* copy, const VPath& path) {
  return LoadVariants(copy, path, kResource);
}
int VEnvironment::LoadAutoObjectVariants(VEntity* copy, const VPath& path) {
  return LoadVariants(copy, path, kAutoObject);
}

int VEnvironment::LoadVariants(VEntity* copy, const VPath& path, int kind) {
  int index = variants_.IndexOf(path);
  if (index < 0) return 0;
  const auto& traits = kKinds[kind];
  VStringVector table(VVariantsTag::Slots);
  int count = 0;
  try {
    // Starts at the entry that IndexOf found and stops at the first other key, so the entries of
    // one path have to stand next to each other.
    for (; index < variants_.GetCount() && variants_.GetKey(index) == path; ++index) {
      const VPath variantPath(variants_.GetValue(index));
      auto* stored = dynamic_cast<VEntity*>(storage_ ? storage_->FindTag(variantPath) : nullptr);
      if (!stored) continue;
      // The kind is checked before the condition, so a wrong one is reported even for a variant
      // that would not apply.
      if (stored->GetEntityID() != traits.id) Error(traits.message->Format(path, variantPath), stored, AttrVariantOf);
      const VStringVector conditions = EvalVariant(stored);
      if (conditions.GetSize() == 0) continue;
      VEntity* variant = nullptr;
      switch (kind) {
        case kClass: variant = LoadClassVariant(copy, path, stored, variantPath, 1); break;
        case kConst: variant = LoadConstVariant(copy, path, stored, variantPath); break;
        case kResource: variant = LoadResourceVariant(copy, path, stored, variantPath); break;
        default: variant = LoadAutoObjectVariant(copy, path, stored, variantPath); break;
      }
      int entered = 0;
      try {
        entered = AddVariant(table, path, traits.word, variant, variantPath, conditions);
      } catch (...) {
        // A variant that could not be entered has no other owner yet, so it is deleted here.
        delete variant;
        throw;
      }
      // A variant whose unit did not load has no place in the tree.
      if (!entered || !variant->GetOwner()) {
        delete variant;
        throw VTrap();
      }
      // Done only once the variant is in the tree, because both steps work by path:
      // SyntheseConstructor resolves member types through the variant's path. The other kinds
      // finish this work inside LoadVariantCopy.
      if (kind == kClass) {
        try {
          SyntheseConstructor(variant, stored);
          LoadClassVariants(variant, variantPath);
        } catch (...) {
          delete variant;
          throw;
        }
      }
      ++count;
    }
  } catch (...) {
    DiscardVariants(table);
    throw;
  }
  // Added after the loop, so that the copies cloned from this entity do not carry its table.
  // Without a taken variant there is no table, and IsMultiVariant stays 0.
  if (count > 0) copy->Add(new VVariantsTag(table), nullptr);
  return count;
}

VEntity* VEnvironment::LoadClassVariant(VEntity* copy, const VPath&, VEntity* variant, const VPath&, int members) {
  // A class variant is set up as a class inheriting from the varied one, not as a clone of its
  // subtree.
  VEntity* cls = InheriteClass(copy, variant->GetName(), 1);
  // Deletes the half-built class if one of the next steps throws; Disarm hands it over to the
  // caller.
  VAutoDestructor guard(cls);
  CopyDescription(cls, variant);
  CopyMultiLingual(cls, variant);
  LoadClassMembers(cls, variant, members);
  guard.Disarm();
  EnvFlags::Add(cls, EnvFlags::kInitPending);
  return cls;
}

VEntity* VEnvironment::LoadConstVariant(VEntity* copy, const VPath& path, VEntity* variant,
                                        const VPath& variantPath) {
  return LoadVariantCopy(copy, path, variant, variantPath, kConst);
}

VEntity* VEnvironment::LoadResourceVariant(VEntity* copy, const VPath& path, VEntity* variant,
                                           const VPath& variantPath) {
  return LoadVariantCopy(copy, path, variant, variantPath, kResource);
}

VEntity* VEnvironment::LoadAutoObjectVariant(VEntity* copy, const VPath& path, VEntity* variant,
                                             const VPath& variantPath) {
  return LoadVariantCopy(copy, path, variant, variantPath, kAutoObject);
}

// Constants, resources and auto objects vary a copy of the member's whole
// subtree, renamed to the variant.
VEntity* VEnvironment::LoadVariantCopy(VEntity* copy, const VPath& path, VEntity* variant, const VPath& variantPath,
                                       int kind) {
  auto* clone = static_cast<VEntity*>(copy->CloneTree());
  VAutoDestructor guard(clone);
  // The clone brought these along from the entity it varies. They go before the variant's own are
  // added, or the old ones would remain beside them.
  for (const VString* name : {&AttrDescription, &AttrGenerator, &AttrVariantOf}) delete clone->Find(*name);
  CopyDescription(clone, variant);
  AddAttribute(clone, AttrVariantOf, path);
  clone->SetName(variant->GetName());
  // From here on the clone counts as a variant of its kind, no longer as a plain member.
  clone->SetEntityID(kKinds[kind].id);
  switch (kind) {
    case kConst:
      // The variant's values go in before its own variants are loaded, since those clone this copy
      // and start from what it holds.
      LoadConstValues(clone, variant);
      LoadConstVariants(clone, variantPath);
      break;
    case kResource:
      LoadResourceItems(clone, variant);
      LoadResourceVariants(clone, variantPath);
      break;
    default:
      // Nested variants are cloned before this one gets its init text and its flag, so each
      // receives only the text made from its own presets.
      LoadAutoObjectVariants(clone, variantPath);
      SyntheseAutoObjectInit(clone, variant);
      EnvFlags::Add(clone, EnvFlags::kAutoInitPending);
      break;
  }
  guard.Disarm();
  return clone;
}
