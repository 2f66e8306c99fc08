// The object heap of the prototyper and the constructor, destructor and
// re-constructor chains that creation and disposal run.
#include "build/EnvFlags.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

const VString VPrototyper::MsgNoClass(
    u"Can not create a new object. The required objects class '%0' does not exist or the class is invalid.");
const VString VPrototyper::MsgInitFailed(
    u"Can not initialize a new object. The constructor of the class '%0' is failed.");
const VString VPrototyper::MsgRootCreated(
    u"Trying to create a new object of class '%0', which descends from the 'Core::Root' class. 'Core::Root' objects "
    u"have a special function to represent the entire application (so-called 'root objects'). They are instantiated "
    u"automatically at the initialization time of the application. Doing this at the runtime of the application is "
    u"not intended. Possibly, when adding the class '%0' to your project you have mixed up the templates for the "
    u"ordinary 'Component' with the for the 'Application' component'?");
const VString VPrototyper::MsgRootEmbedded(
    u"Trying to embed an object '%0' of class '%1', which descends from the 'Core::Root' class. 'Core::Root' objects "
    u"have a special function to represent the entire application (so-called 'root objects'). They are instantiated "
    u"automatically at the initialization time of the application. Possibly, when adding the class '%1' to your "
    u"project you have mixed up the templates for the ordinary 'Component' with the for the 'Application' "
    u"component'?");
const VString VPrototyper::MsgEmbedRecursion(
    u"Can not create a new object of the class '%0' and insert it into the object of class '%1'. The class '%0' is "
    u"derived from '%1', so this would cause an endless recursion dependency.");
const VString VPrototyper::MsgAutoObjectRecursion(
    u"Endless recursion detected in the initialization of the auto object '%0'. As long as an auto object is "
    u"performing its initialization, no recursive accesses to this object are possible.");
const VString VPrototyper::MsgAutoObjectFailed(
    u"Can not create a new auto object. The initialization of the object '%0' is failed.");
const VString VPrototyper::MsgMissingMemberClass(
    u"The class '%1' of the embedded object '%0' does not exist or is invalid. The object is left out of the new "
    u"instance.");

namespace {
const VString kRootClass(u"Core::Root");
const VString kNull(u"null");

int ToInt(const VString& text) { return static_cast<int>(text.ToUInt(0)); }

VString Attribute(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, VString()).Trim(); }

int IsValueMember(const VEntity* entity) {
  const int id = entity->GetEntityID();
  return id == IdVARI || id == IdPROP || id == IdARRA;
}
}  // namespace

// Enters running code for its lifetime.
class VPrototyper::VRunning {
public:
  explicit VRunning(VPrototyper* prototyper) : prototyper_(prototyper) { prototyper_->Prolog(0); }
  ~VRunning() { prototyper_->Epilog(0); }
  VRunning(const VRunning&) = delete;
  VRunning& operator=(const VRunning&) = delete;

private:
  VPrototyper* prototyper_;
};

// --- Objects ------------------------------------------------------------------------

VObject* VPrototyper::GetObject(const VPath& path) { return dynamic_cast<VObject*>(GetTag(path)); }

VPath VPrototyper::GetObjectPath(const VObject* object) {
  const VPath path = object->GetPath();
  return VPath(path.Middle(7, path.Length() - 7));
}

VObject* VPrototyper::InstantObject(VEntity* cls, const VString& name) {
  auto* object = new VObject(name);
  object->Add(new VAttribute(AttrClass, kNull), nullptr);
  object->Add(new VAttribute(AttrInstanceSize, VString::Int(GetInstanceSize(cls->GetPath()))), nullptr);
  for (VTag* child = cls->GetFirst(); child; child = child->GetNext()) {
    auto* member = dynamic_cast<VEntity*>(child);
    if (!member) continue;
    if (IsValueMember(member)) {
      object->Add(member->CloneTree(), nullptr);
      continue;
    }
    if (member->GetEntityID() != IdOBJE) continue;
    const VPath memberClass = Attribute(member, AttrClass);
    if (memberClass == kRootClass || IsDerivedFrom(memberClass, kRootClass))
      LogWarning(MsgRootEmbedded.Format(member->GetName(), memberClass), VPathLocator::New(member->GetPath()));
    VEntity* type = GetEntity(memberClass);
    if (!type || (type->GetEntityID() != IdCLAS && type->GetEntityID() != IdVCLA)) {
      // The loader refuses such classes before they run; should one slip
      // through, the instance is made without the member.
      LogError(MsgMissingMemberClass.Format(member->GetName(), memberClass), VPathLocator::New(member->GetPath()));
      continue;
    }
    object->Add(InstantObject(type, member->GetName()), nullptr);
  }
  return object;
}

VObject* VPrototyper::AddTopObject(VEntity* cls, const VString& name, const VPath& location,
                                   const VStringCursor& position) {
  VObject* object = InstantObject(cls, name);
  const uint32_t number = ++objectCounter_;
  object->SetNumber(number);
  if (!name.Length()) {
    // Numbers are never reused, so a disposed object's path names nothing.
    object->SetName(VString(u"@") + VString::Hex(number, 8));
    RegisterObject(number, object);
  }
  heap_->Add(object, nullptr);
  memoryGrowth_ += ToInt(Attribute(object, AttrInstanceSize));
  if (location.Length()) object->SetLocator(new VCursorLocator(location, position));
  return object;
}

void VPrototyper::UndoObject(VObject* object, const VPath& path) {
  if (object->GetNumber()) UnregisterObject(object->GetNumber());
  delete object;
  context_->ClearCache();
  NullObject(heap_, path);
  posted_->DeleteObject(path);
  idle_->DeleteObject(path);
}

VPath VPrototyper::NewObject(const VPath& cls, const VPath& location, const VStringCursor& position, int primary) {
  VEntity* entity = FindEntity(cls);
  if (!entity || (entity->GetEntityID() != IdCLAS && entity->GetEntityID() != IdVCLA)) {
    LogError(MsgNoClass.Format(cls), nullptr);
    return VPath();
  }
  if (location.Length() && (cls == kRootClass || IsDerivedFrom(cls, kRootClass)))
    LogWarning(MsgRootCreated.Format(cls), VCursorLocator::New(location, position));
  VObject* object = AddTopObject(entity, VString(), location, position);
  const VPath path = GetObjectPath(object);
  const int setsRoot = !rootObject_.Length() && cls == kRootClass;
  if (setsRoot) rootObject_ = path;
  if (primary) {
    primaryObject_ = path;
    primaryClass_ = cls;
  }
  int done = 0;
  try {
    done = InvokeConstructor(path, cls, VStringVector(kNull), nullptr);
  } catch (...) {
    if (VObject* left = GetObject(path)) UndoObject(left, path);
    if (setsRoot) rootObject_ = VPath();
    if (primary) primaryObject_ = VPath();
    throw;
  }
  if (done) return path;
  if (VObject* left = GetObject(path)) UndoObject(left, path);
  if (setsRoot) rootObject_ = VPath();
  if (primary) primaryObject_ = VPath();
  // The user's stop is no failure of the constructor: nothing was made.
  if (machine_->WasStoppedByUser()) return VPath();
  LogError(MsgInitFailed.Format(cls), nullptr);
  return VPath(kNull);
}

VPath VPrototyper::NewObject(const VPath& owner, const VPath& cls, const VString& member) {
  auto* ownerObject = dynamic_cast<VObject*>(GetEntity(owner));
  if (!ownerObject) return VPath();
  VEntity* entity = FindEntity(cls);
  if (!entity || entity->GetEntityID() != IdCLAS) {
    LogError(MsgNoClass.Format(cls), nullptr);
    return VPath();
  }
  const VPath ownerClass = GetClassOf(owner);
  if (cls == ownerClass || IsDerivedFrom(cls, ownerClass)) {
    LogError(MsgEmbedRecursion.Format(cls, ownerClass), nullptr);
    return VPath();
  }
  if (cls == kRootClass || IsDerivedFrom(cls, kRootClass))
    LogWarning(MsgRootEmbedded.Format(member, cls), VPathLocator::New(VPath(ownerClass + u"." + member)));
  VObject* object = InstantObject(entity, member);
  ownerObject->Add(object, nullptr);
  const VPath path = GetObjectPath(object);
  int done = 0;
  try {
    done = InvokeConstructor(path, cls, VStringVector(kNull), nullptr);
  } catch (...) {
    if (VObject* left = GetObject(path)) UndoObject(left, path);
    throw;
  }
  if (done) return path;
  if (VObject* left = GetObject(path)) UndoObject(left, path);
  if (machine_->WasStoppedByUser()) return VPath();
  LogError(MsgInitFailed.Format(cls), nullptr);
  return VPath(kNull);
}

VPath VPrototyper::LoadAutoObject(const VPath& autoObject, const VPath& cls, const VPath& location,
                                  const VStringCursor& position) {
  const VPath resolved = ResolveVariant(autoObject);
  const int colons = resolved.Find(VString(u"::"));
  const VPath path(VString(u"@") + (colons < 0 ? VString(resolved) : resolved.Remove(colons, 2)));
  if (VObject* existing = GetObject(path)) {
    if (existing->GetEnvFlags() & VObject::InProgress) {
      LogError(MsgAutoObjectRecursion.Format(autoObject), nullptr);
      return VPath();
    }
    return path;
  }
  VEntity* entity = FindEntity(cls);
  if (!entity || (entity->GetEntityID() != IdCLAS && entity->GetEntityID() != IdVCLA)) {
    LogError(MsgNoClass.Format(cls), nullptr);
    return VPath();
  }
  VObject* object = AddTopObject(entity, path, location, position);
  object->SetEnvFlags(object->GetEnvFlags() | VObject::InProgress);
  // An undone auto object is only deleted: what its own code created stays.
  auto undo = [&] {
    if (VObject* left = GetObject(path)) delete left;
    context_->ClearCache();
  };
  int done = 0;
  try {
    done = InvokeConstructor(path, cls, VStringVector(kNull), nullptr) && InvokeAutoObjectInit(path, resolved);
  } catch (...) {
    undo();
    throw;
  }
  if (!done) {
    undo();
    if (machine_->WasStoppedByUser()) return VPath();
    LogError(MsgAutoObjectFailed.Format(autoObject), nullptr);
    return VPath(kNull);
  }
  object->SetEnvFlags(object->GetEnvFlags() & ~VObject::InProgress);
  return path;
}

int VPrototyper::DeleteObject(const VPath& path) {
  context_->EnableCache(0);
  int disposed = 0;
  try {
    disposed = DisposeObject(path);
  } catch (...) {
    context_->ClearCache();
    context_->EnableCache(1);
    throw;
  }
  if (disposed) context_->ClearCache();
  context_->EnableCache(1);
  if (!disposed) return 0;
  NullObject(heap_, path);
  posted_->DeleteObject(path);
  idle_->DeleteObject(path);
  return 1;
}

int VPrototyper::DisposeObject(const VPath& path) {
  if (path == primaryObject_) primaryObject_ = VPath();
  if (path == rootObject_) rootObject_ = VPath();
  if (!GetObject(path)) return 0;
  InvokeDestructor(path, GetClassOf(path), nullptr);
  // The destructor's code may have taken the object away itself.
  VObject* object = GetObject(path);
  if (!object) return 1;
  if (object->GetNumber()) UnregisterObject(object->GetNumber());
  delete object;
  return 1;
}

void VPrototyper::NullObject(VTag* tag, const VPath& path) {
  const VString inside = path + u".";
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
    if (dynamic_cast<VObject*>(child) || dynamic_cast<VVariantScope*>(child)) {
      NullObject(child, path);
      continue;
    }
    auto* member = dynamic_cast<VEntity*>(child);
    if (!member || !IsValueMember(member)) continue;
    for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
      if (value->GetValue() == path || value->GetValue().StartsWith(inside)) value->SetValue(kNull);
  }
}

// --- Chains -------------------------------------------------------------------------

void VPrototyper::SetLevel(const VPath& object, VVariantScope* scope, const VString& cls) {
  context_->RenewEpoch();
  if (scope) {
    scope->SetCurrentClass(cls);
    return;
  }
  if (auto* attribute = dynamic_cast<VAttribute*>(GetTag(VPath(object + u"." + AttrClass))))
    attribute->SetValue(cls);
}

int VPrototyper::InvokeLevel(const VPath& object, const VPath& cls, const VString& method,
                             const VStringVector& arguments, int plain) {
  if (!GetTag(VPath(cls + u"." + method))) return 1;
  return machine_->Invoke(object, method, cls, arguments, 0, plain).Length() ? 1 : 0;
}

int VPrototyper::InvokeConstructor(const VPath& object, const VPath& cls, const VStringVector& arguments,
                                   VVariantScope* scope) {
  if (!cls.Length()) return 1;
  VEntity* entity = GetEntity(cls);
  if (!entity) return 0;
  if (scope && entity->GetEntityID() == IdCLAS) return 1;
  if (!InvokeConstructor(object, GetSuperClassOf(cls), arguments, scope)) return 0;

  const VString prefix = object + u"." + (scope ? scope->GetName() + u"." : VString());
  int growth = 0;
  for (VEntity* member = VEntity::FindNext(entity, IdOBJE, nullptr); member;
       member = VEntity::FindNext(entity, IdOBJE, member)) {
    if (member->GetMemberFlags()) continue;
    const VPath path(prefix + member->GetName());
    if (!GetObject(path)) continue;
    const VPath memory(path + u"." + AttrInstanceSize);
    auto* noted = dynamic_cast<VAttribute*>(GetTag(memory));
    const VString before = noted ? noted->GetValue() : VString();
    if (!InvokeConstructor(path, Attribute(member, AttrClass), VStringVector(kNull), nullptr)) return 0;
    auto* after = dynamic_cast<VAttribute*>(GetTag(memory));
    if (after && after->GetValue() != before) growth += ToInt(after->GetValue()) - ToInt(before);
  }
  SetLevel(object, scope, cls);
  {
    VRunning running(this);
    if ((entity->GetEnvFlags() & EnvFlags::kInitPending) && !InitClass(entity)) return 0;
    if (!InvokeLevel(object, cls, AttrClassConstructor, VStringVector(), 0)) return 0;
    if (!InvokeLevel(object, cls, AttrUserConstructor, arguments, 0)) return 0;
  }
  if (entity->GetEnvFlags() & EnvFlags::kVariantsApply) {
    const VPath variant = ResolveVariant(cls);
    if (variant != cls) {
      VVariantScope* own = InstantVariant(object, variant, cls);
      if (!own || !InvokeConstructor(object, variant, arguments, own)) return 0;
      growth += ToInt(Attribute(own, AttrInstanceSize));
    }
  }
  if (growth)
    if (auto* memory = dynamic_cast<VAttribute*>(GetTag(VPath(object + u"." + AttrInstanceSize))))
      memory->SetValue(VString::Int(ToInt(memory->GetValue()) + growth));
  return 1;
}

int VPrototyper::InvokeDestructor(const VPath& object, const VPath& cls, VVariantScope* scope) {
  if (!cls.Length() || cls == kNull) return 1;
  VEntity* entity = GetEntity(cls);
  if (!entity) return 1;
  if (scope && entity->GetEntityID() == IdCLAS) return 1;
  if (entity->GetEnvFlags() & EnvFlags::kVariantsApply)
    if (VVariantScope* own = GetVariantScope(object, cls))
      if (!InvokeDestructor(object, VPath(own->GetCurrentClass()), own)) return 0;
  SetLevel(object, scope, cls);
  {
    VRunning running(this);
    InvokeLevel(object, cls, AttrUserDestructor, VStringVector(), 1);
  }
  const VPath super = GetSuperClassOf(cls);
  if (VEntity::FindNext(entity, IdOBJE, nullptr)) {
    SetLevel(object, scope, super.Length() ? VString(super) : kNull);
    const VString prefix = object + u"." + (scope ? scope->GetName() + u"." : VString());
    for (VEntity* member = VEntity::FindNext(entity, IdOBJE, nullptr); member;
         member = VEntity::FindNext(entity, IdOBJE, member)) {
      if (member->GetMemberFlags()) continue;
      const VPath path(prefix + member->GetName());
      if (GetObject(path)) InvokeDestructor(path, Attribute(member, AttrClass), nullptr);
    }
  }
  return InvokeDestructor(object, super, scope);
}

int VPrototyper::InvokeReConstructor(const VPath& object, const VPath& cls, VVariantScope* scope) {
  if (!cls.Length()) return 1;
  VEntity* entity = GetEntity(cls);
  if (!entity) return 0;
  if (scope && entity->GetEntityID() == IdCLAS) return 1;
  if (!InvokeReConstructor(object, GetSuperClassOf(cls), scope)) return 0;
  const VString prefix = object + u"." + (scope ? scope->GetName() + u"." : VString());
  for (VEntity* member = VEntity::FindNext(entity, IdOBJE, nullptr); member;
       member = VEntity::FindNext(entity, IdOBJE, member)) {
    if (member->GetMemberFlags()) continue;
    const VPath path(prefix + member->GetName());
    if (GetObject(path) && !InvokeReConstructor(path, Attribute(member, AttrClass), nullptr)) return 0;
  }
  {
    VRunning running(this);
    if (!InvokeLevel(object, cls, AttrClassReConstructor, VStringVector(), 1)) return 0;
    if (!InvokeLevel(object, cls, AttrUserReConstructor, VStringVector(), 1)) return 0;
  }
  if (entity->GetEnvFlags() & EnvFlags::kVariantsApply)
    if (VVariantScope* own = GetVariantScope(object, cls))
      return InvokeReConstructor(object, VPath(own->GetCurrentClass()), own);
  return 1;
}

int VPrototyper::InvokeAutoObjectInit(const VPath& object, const VPath& autoObject) {
  if (!autoObject.Length()) return 1;
  VEntity* entity = FindEntity(autoObject);
  if (!entity) return 0;
  if (!InvokeAutoObjectInit(object, VPath(Attribute(entity, AttrVariantOf)))) return 0;
  VRunning running(this);
  if ((entity->GetEnvFlags() & EnvFlags::kAutoInitPending) && !InitAutoObject(entity)) return 0;
  const VPath init(autoObject + u"." + AttrClassConstructor);
  if (!GetTag(init)) return 1;
  return machine_->Invoke(object, init, VPath(), VStringVector(), 0, 0).Length() ? 1 : 0;
}
