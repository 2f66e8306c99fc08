// Class variants in running objects, and classes and class variants that the
// prototyper loads on demand.
#include "build/EnvFlags.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

const VString VPrototyper::MsgVariantRecursion(
    u"Endless recursion in class inheritance detected. The class variant '%0' can not be derived from itself "
    u"recursively.");
const VString VPrototyper::MsgVariantNoBase(u"Missing class name, the class variant '%0' is derived from.");
const VString VPrototyper::MsgVariantInvalidBase(
    u"Invalid super class name '%1' in the definition of the class variant '%0'.");

namespace {
// Null counts as no class, so the result of a lookup can be passed in unchecked.
int IsClassOrVariant(const VEntity* entity) {
  return entity && (entity->GetEntityID() == IdCLAS || entity->GetEntityID() == IdVCLA);
}
}  // namespace

// Gives the object a scope named by cls, while the size, the class attribute and the members all
// come from the variant class. If the object or the variant class is not found, the result is null
// and nothing has been added yet.
VVariantScope* VPrototyper::InstantVariant(const VPath& object, const VPath& variant, const VPath& cls) {
  VObject* owner = GetObject(object);
  VEntity* variantClass = GetEntity(variant);
  if (!owner || !variantClass) return nullptr;
  auto* scope = new VVariantScope(cls, VString());
  scope->Add(new VAttribute(AttrInstanceSize, VString::Int(GetInstanceSize(variant))), nullptr);
  scope->Add(new VAttribute(AttrClass, variant), nullptr);
  owner->Add(scope, nullptr);
  for (VEntity* member = VEntity::FindNext(variantClass, 0, nullptr); member;
       member = VEntity::FindNext(variantClass, 0, member)) {
    if (!(member->GetEnvFlags() & EnvFlags::kVariantMember)) continue;
    const int id = member->GetEntityID();
    if (id == IdVARI || id == IdPROP || id == IdARRA) {
      // A clone keeps values set in this object from reaching the class or other objects.
      scope->Add(member->CloneTree(), nullptr);
      continue;
    }
    if (id != IdOBJE) continue;
    // An embedded object is built from its class, not cloned. One whose class attribute leads to
    // no class or class variant is left out without an error.
    VEntity* type = GetEntity(VPath(VAttribute::Attribute(member, AttrClass, VString()).Trim()));
    if (IsClassOrVariant(type)) scope->Add(InstantObject(type, member->GetName()), nullptr);
  }
  return scope;
}

VEntity* VPrototyper::LoadClass(const VPath& cls, int variants) {
  // Whatever already holds the path decides: a tag that is no class gives null, and the storage is
  // not asked.
  if (VTag* held = GetTag(cls)) {
    auto* entity = dynamic_cast<VEntity*>(held);
    return IsClassOrVariant(entity) ? entity : nullptr;
  }
  auto* stored = dynamic_cast<VEntity*>(GetStorage() ? GetStorage()->FindTag(cls) : nullptr);
  if (!IsClassOrVariant(stored)) return nullptr;
  VTag* unit = FindTag(cls.GetMainScope());
  if (!unit) return nullptr;
  VEntity* result = nullptr;
  try {
    if (stored->GetEntityID() == IdCLAS)
      result = LoadClass(stored, unit, variants);
    else
      result = LoadClassVariant(stored, unit);
  } catch (...) {
    // A failure goes no further than this, so callers, including a variant loading its base, see
    // only null.
    result = nullptr;
  }
  pendingClasses_.RemoveAll();
  return result;
}

// Loads the base first, so a chain of variants is resolved from its root class onwards. With A
// derived from B and B from A, loading A puts A and then B on the stack, and the base of B leads
// back here while A is still on it.
VEntity* VPrototyper::LoadClassVariant(VEntity* variant, VTag* unit) {
  const VString path = variant->GetPath();
  // The environment's stack of constants being loaded also holds the class
  // variants loaded here: a variant met again while it loads derives from itself.
  if (loadingConstants_.IndexOf(path) >= 0) Error(MsgVariantRecursion.Format(path), variant, AttrVariantOf);
  loadingConstants_.Add(path);
  VEntity* cls = nullptr;
  try {
    const VString baseName = EvalAttribute(variant, AttrVariantOf, 1, 1);
    if (!baseName.Length()) Error(MsgVariantNoBase.Format(path), variant, AttrVariantOf);
    VEntity* base = LoadClass(VPath(baseName), 0);
    if (!base) Error(MsgVariantInvalidBase.Format(path, baseName), variant, AttrVariantOf);
    cls = LoadClassVariant(base, VPath(baseName), variant, VPath(path), 0);
    // Only the finished class enters the unit. Until then LoadClass can not find it as loaded, so
    // the stack has to detect a cycle.
    unit->Add(cls, nullptr);
  } catch (...) {
    // The path must leave the stack on failure too, or the next attempt to load this variant would
    // be taken for recursion.
    loadingConstants_.Remove(loadingConstants_.IndexOf(path));
    throw;
  }
  loadingConstants_.Remove(loadingConstants_.IndexOf(path));
  SyntheseConstructor(cls, variant);
  EnvFlags::Add(cls, EnvFlags::kInitPending);
  // Comes when the class is in its unit and off the stack: a dependency that asks LoadClass for
  // this variant gets the class, not the recursion error.
  LoadDependencies(VPath(path));
  return cls;
}
