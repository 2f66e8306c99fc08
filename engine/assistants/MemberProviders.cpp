/*
 * Collects the objects, properties, slots and unit members that can be named from a class being
 * edited. The reference and slot providers share WalkMembers, which lets a class view enumerate
 * members and passes a VRefWalk through the callback's first pointer to the matching Add...Entry
 * function. The object, global and unit providers go through the model directly and add rows by
 * member kind. Members of framework units that count as internal are left out along the way.
 * Classes are resolved through the shell's storage and profile, and without a storage no rows are
 * added.
 */
#include "assistants/MemberProviders.h"

#include <vector>

#include "assistants/AssistantLookups.h"
#include "assistants/ModelWalks.h"
#include "assistants/VProviderList.h"
#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VShell.h"

namespace {

const VString kObject(u"object");
const VString kAny(u"any");
const VString kReference(u"^");

// Auto objects of these classes, or derived from them, hold no properties
// worth referring to.
const std::vector<VPath>& RefToExclusions() {
  static const std::vector<VPath> paths = {u"Core::Timer",         u"Core::TaskQueue",     u"Effects::Effect",
                                           u"Effects::Fader",      u"Effects::Transition", u"WidgetSet::WidgetConfig"};
  return paths;
}

// Graphics::AttrSet is the one class listed here and not above, so auto objects of that class
// still contribute plain property references.
const std::vector<VPath>& RefToObjectExclusions() {
  static const std::vector<VPath> paths = {u"Core::Timer",         u"Core::TaskQueue",   u"Effects::Effect",
                                           u"Effects::Fader",      u"Effects::Transition", u"Graphics::AttrSet",
                                           u"WidgetSet::WidgetConfig"};
  return paths;
}

// With the prefix "Button" a member "Size" gives "Button.Size", without one just "Size".
VString MemberPath(const VEntity* member, const VString* prefix) {
  return prefix ? *prefix + u"." + member->GetName() : member->GetName();
}

// The entity that a member's "Class" attribute names.
VEntity* ClassEntityOf(VStorage* storage, const VEntity* member) {
  return GetEntityAtPath(storage, AttributeNoBlanks(member, AttrClass));
}

// The embedded objects of a view that are no internal framework members.
template <typename F>
void ForEachEmbeddedObject(VClass* view, F&& visit) {
  // The search continues from the object returned last, so a visitor must leave that object in
  // place.
  for (VEntity* object = VEntity::FindNext(view, IdOBJE, nullptr); object;
       object = VEntity::FindNext(view, IdOBJE, object))
    if (!(object->GetMemberFlags() & VClass::mdInternal)) visit(object);
}

// Every unit's members in model order, the internal framework ones passed
// over; only the kind when one is given.
template <typename F>
void ForEachUnitMember(VStorage* storage, int id, F&& visit) {
  VTag* root = storage->GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    // Asked once per unit, as the answer depends on the unit's name alone; the description is then
    // looked at for each member.
    bool framework = IsFrameworkUnit(unit);
    for (VEntity* member = VEntity::FindNext(unit, id, nullptr); member; member = VEntity::FindNext(unit, id, member))
      if (!IsInternalMember(framework, member)) visit(unit, member);
  }
}

// The class (or any class for "object") fits the type in the view's profile.
bool Fits(VClass* view, VEntity* cls, const VString& type) {
  // "object" is answered before the class is looked at, so an embedded object whose class cannot
  // be found still fits it. Callers that need an existing class have to test for it themselves.
  return type == kObject || view->IsDerivedFrom(cls, VPath(type));
}

void AddResourceRow(VProviderList& list, VStorage* storage, VEntity* resource, VUnitEntity* unit,
                    const VString& name) {
  VString resourceClass = VAttribute::Attribute(resource, AttrResourceClass, VString::Empty);
  VString description, preview;
  // An empty description afterwards means that there is nothing to show for the resource, and it
  // gets no row.
  GetResourceEntryTexts(storage, resource, unit, resourceClass, &description, &preview);
  if (description.Length() > 0)
    list.Add(name, name, GetEntityIdText(resource), resourceClass, description, preview);
}

void AddAutoObjectRow(VProviderList& list, VEntity* object, const VString& name) {
  list.Add(name, name, GetEntityIdText(object), AttributeNoBlanks(object, AttrClass));
}

// The value is passed twice, in the places where a resource row has its description and its
// preview.
void AddConstantRow(VProviderList& list, VEntity* constant, const VString& name) {
  VString value = GetAttributeValue(constant, AttrDefault, VString::Empty);
  list.Add(name, name, GetEntityIdText(constant), AttributeNoBlanks(constant, AttrConstantType), value, value);
}

// The arguments of the reference walk's callbacks.
struct VRefWalk {
  VAssistantEntries* list;
  VString type;
  // The separate derivation view of WalkMembers, not the one that is enumerating while the
  // callbacks run.
  VClass* view;
  VStorage* storage;
  // Null while the edited class itself is walked. Later it points to a string local to one visit,
  // so it may be read only during the EnumMembers call of that visit.
  const VString* prefix;
};

// Has the signature that EnumMembers asks for; p1 is the VRefWalk on the stack of WalkMembers and
// the remaining pointers are passed as null.
int RefToCallback(VEntity* member, void* p1, void*, void*, void*, void*) {
  auto* walk = static_cast<VRefWalk*>(p1);
  return AddRefToEntry(member, walk->list, walk->type, walk->prefix);
}

int RefToObjectCallback(VEntity* member, void* p1, void*, void*, void*, void*) {
  auto* walk = static_cast<VRefWalk*>(p1);
  return AddRefToObjectEntry(member, walk->list, walk->type, walk->view, walk->storage, walk->prefix);
}

int SlotCallback(VEntity* member, void* p1, void*, void*, void*, void*) {
  auto* walk = static_cast<VRefWalk*>(p1);
  return AddSlotEntry(member, walk->list, walk->prefix, walk->storage);
}

// The class at the path, its embedded objects' classes and the auto objects'
// classes, each member handed to the callback under its prefix.
VAssistantEntries* WalkMembers(const VString& type, const VPath& path, VShell* shell, VAssistantEntries* given,
                               VClass::VCallback callback, const std::vector<VPath>* exclusions) {
  VProviderList list(given);
  VStorage* storage = ShellStorage(shell);
  if (!storage) return list.Release();
  // May be null or no class at all, in which case MakeClassView builds a view without members; the
  // auto objects further down are walked regardless.
  VEntity* edited = GetEntityAtPath(storage, path);
  std::unique_ptr<VClass> view = MakeClassView(storage, edited, ShellProfile(shell));
  // Derivation asked from inside a walk needs a view of its own: the walking
  // view stops at every class already on its walk.
  std::unique_ptr<VClass> derivation = MakeClassView(storage, nullptr, ShellProfile(shell));
  VRefWalk walk{list.Get(), type, derivation.get(), storage, nullptr};
  // Runs first and without a prefix, so the edited class's own members come in under their bare
  // names ahead of the prefixed ones.
  view->EnumMembers(edited, callback, &walk, nullptr, nullptr, nullptr, nullptr);
  ForEachEmbeddedObject(view.get(), [&](VEntity* object) {
    VString prefix = object->GetName();
    walk.prefix = &prefix;
    view->EnumMembers(ClassEntityOf(storage, object), callback, &walk, nullptr, nullptr, nullptr, nullptr);
  });
  ForEachUnitMember(storage, IdAUOB, [&](VUnitEntity*, VEntity* object) {
    VEntity* cls = ClassEntityOf(storage, object);
    // The return leaves only the visit of this auto object, and the walk goes on with the next.
    // The walking view can answer here because no enumeration is under way at this point. Slots
    // come without exclusions, so for them all auto objects are searched.
    if (exclusions)
      for (const VPath& excluded : *exclusions)
        if (view->IsDerivedFrom(cls, excluded)) return;
    VString prefix = object->GetPath(0);
    walk.prefix = &prefix;
    view->EnumMembers(cls, callback, &walk, nullptr, nullptr, nullptr, nullptr);
  });
  return list.Release();
}

// The row is shown as "Button.Size" and inserted as "^Button.Size". The duplicate check uses the
// name without the "^", so the first property found under a name keeps its row.
void AddPropertyRow(VAssistantEntries* list, const VEntity* property, const VString* prefix) {
  VString name = MemberPath(property, prefix);
  if (list->IndexOf(name) >= 0) return;
  list->Add(std::make_unique<VAssistantEntry>(name, kReference + name, GetEntityIdText(property), VString::Empty,
                                              VString::Empty, VString::Empty, VString::Empty));
}

// Members of a unit by their bare names; classes, enumerations and sets also
// as references when the rows are global.
void AddUnitMember(VProviderList& list, VStorage* storage, VUnitEntity* unit, VEntity* member, bool global) {
  // The scope path makes a global row unambiguous across units; within a single unit the bare name
  // is enough.
  VString name = global ? VString(member->GetPath(0)) : member->GetName();
  switch (member->GetEntityID()) {
    case IdAUOB:
      // An auto object is left out when its class cannot be found, as is a resource below.
      if (ClassEntityOf(storage, member)) AddAutoObjectRow(list, member, name);
      break;
    case IdCLAS:
    case IdENUM:
    case IdSET: {
      VString path = member->GetPath(0);
      list.Add(name, name, GetEntityIdText(member), path);
      // The second row differs in the "^" alone; both carry the same scope path as their class.
      if (global) list.Add(kReference + name, kReference + name, GetEntityIdText(member), path);
      break;
    }
    case IdCONS: AddConstantRow(list, member, name); break;
    case IdRESO:
      if (GetEntityAtPath(storage, VAttribute::Attribute(member, AttrResourceClass, VString::Empty)))
        AddResourceRow(list, storage, member, unit, name);
      break;
    default: break;
  }
}

}  // namespace

// Rows come in three groups: the embedded objects of the edited class by bare name, then for each
// fitting unit member the objects embedded in its class, and the member itself. The kinds are
// sorted out in the visitor, hence the 0 passed for the kind.
V_ASSISTANT_PROVIDER(AssistantObjectProvider) {
  const VString wanted = type.Trim();
  VProviderList entries(list);
  VStorage* storage = ShellStorage(shell);
  if (!storage) return entries.Release();
  const VString profile = ShellProfile(shell);
  std::unique_ptr<VClass> view = MakeClassView(storage, GetEntityAtPath(storage, path), profile);
  ForEachEmbeddedObject(view.get(), [&](VEntity* object) {
    if (Fits(view.get(), ClassEntityOf(storage, object), wanted))
      entries.Add(object->GetName(), object->GetName(), GetEntityIdText(object), AttributeNoBlanks(object, AttrClass));
  });
  ForEachUnitMember(storage, 0, [&](VUnitEntity* unit, VEntity* member) {
    VString target;
    if (member->GetEntityID() == IdAUOB)
      target = AttributeNoBlanks(member, AttrClass);
    else if (member->GetEntityID() == IdRESO && wanted != kObject)
      target = VAttribute::Attribute(member, AttrResourceClass, VString::Empty);
    VEntity* cls = target.Length() > 0 ? GetEntityAtPath(storage, target) : nullptr;
    if (cls && cls->GetEntityID() == IdCLAS) {
      // The class of the member gets a view of its own, since both its embedded objects and the
      // derivation test are asked of it. This happens before the member itself is tested: an
      // object inside may fit even when the class around it does not.
      std::unique_ptr<VClass> memberView = MakeClassView(storage, cls, profile);
      const VString prefix = member->GetPath(0);
      ForEachEmbeddedObject(memberView.get(), [&](VEntity* object) {
        if (!Fits(memberView.get(), ClassEntityOf(storage, object), wanted)) return;
        VString name = prefix + u"." + object->GetName();
        entries.Add(name, name, GetEntityIdText(object), AttributeNoBlanks(object, AttrClass));
      });
    }
    if (!cls || !Fits(view.get(), cls, wanted)) return;
    if (member->GetEntityID() == IdAUOB)
      AddAutoObjectRow(entries, member, member->GetPath(0));
    else if (member->GetEntityID() == IdRESO)
      AddResourceRow(entries, storage, member, unit, member->GetPath(0));
  });
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantRefToProvider) {
  // Drops the leading "^", so "^int32" is compared as "int32". The type must begin with that
  // character, or its first letter is lost.
  return WalkMembers(type.Trim().Remove(0, 1), path, shell, list, RefToCallback, &RefToExclusions());
}

V_ASSISTANT_PROVIDER(AssistantRefToObjectProvider) {
  return WalkMembers(type.Trim().Remove(0, 1), path, shell, list, RefToObjectCallback, &RefToObjectExclusions());
}

V_ASSISTANT_PROVIDER(AssistantSlotProvider) {
  (void)type;
  // The type is empty because a slot is accepted whatever type is asked for.
  return WalkMembers(VString::Empty, path, shell, list, SlotCallback, nullptr);
}

int AddRefToEntry(VEntity* member, VAssistantEntries* list, const VString& type, const VString* prefix) {
  if (member->GetEntityID() != IdPROP) return 0;
  // A comparison of texts: the property's type has its blanks removed, so the type passed in must
  // have none either.
  if (type == kAny || AttributeNoBlanks(member, AttrType) == type) AddPropertyRow(list, member, prefix);
  return 0;
}

int AddRefToObjectEntry(VEntity* member, VAssistantEntries* list, const VString& type, VClass* view,
                        VStorage* storage, const VString* prefix) {
  if (member->GetEntityID() != IdPROP) return 0;
  VString propertyType = AttributeNoBlanks(member, AttrType);
  VEntity* typeEntity = GetEntityAtPath(storage, propertyType);
  bool isClass = typeEntity && typeEntity->GetEntityID() == IdCLAS;
  // Three ways to match: "object" takes any property whose type is a class, equal texts match even
  // if the type names no class, and the rest is left to derivation. This runs inside an
  // enumeration, so the view must not be the one that is walking.
  if ((isClass && type == kObject) || propertyType == type || view->IsDerivedFrom(typeEntity, VPath(type)))
    AddPropertyRow(list, member, prefix);
  return 0;
}

int AddSlotEntry(VEntity* member, VAssistantEntries* list, const VString* prefix, VStorage* storage) {
  (void)storage;
  if (member->GetEntityID() != IdSLOT) return 0;
  // The unit that holds the slot's class.
  const VTag* unit = member->GetOwner() ? member->GetOwner()->GetOwner() : nullptr;
  // Checked here because class members do not pass through ForEachUnitMember. A slot without an
  // owner gives a null unit and is not treated as internal.
  if (IsInternalMember(IsFrameworkUnit(unit), member)) return 0;
  VString name = MemberPath(member, prefix);
  if (list->IndexOf(name) < 0)
    list->Add(std::make_unique<VAssistantEntry>(name, name, GetEntityIdText(member), VString::Empty, VString::Empty,
                                                VString::Empty, VString::Empty));
  return 0;
}

V_ASSISTANT_PROVIDER(AssistantGlobalMembersProvider) {
  (void)type, (void)path;
  VProviderList entries(list);
  VStorage* storage = ShellStorage(shell);
  if (!storage) return entries.Release();
  ForEachUnitMember(storage, 0,
                    [&](VUnitEntity* unit, VEntity* member) { AddUnitMember(entries, storage, unit, member, true); });
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantUnitMembersProvider) {
  (void)path;
  VStorage* storage = ShellStorage(shell);
  // The cast gives null both for a path that leads nowhere and for one that leads to something
  // other than a unit.
  auto* unit = storage ? dynamic_cast<VUnitEntity*>(storage->FindTag(VPath(type.Trim()))) : nullptr;
  if (!unit) return nullptr;
  bool framework = IsFrameworkUnit(unit);
  VProviderList entries(list);
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
    if (!IsInternalMember(framework, member)) AddUnitMember(entries, storage, unit, member, false);
  return entries.Release();
}
