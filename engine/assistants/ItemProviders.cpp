/*
 * Completes enumeration and set items, resource classes, variant conditions and the paths a
 * variant can refer to. Each provider wraps the caller's list in a VProviderList, adds rows and
 * returns what Release gives. Project rows come from the storage behind the shell; without one,
 * only rows that don't need it can appear. Auto objects, constants and resources are gathered
 * through one shared walk over the units' views, while classes are read from the units themselves.
 */
#include "assistants/ItemProviders.h"

#include "assistants/AssistantLookups.h"
#include "assistants/ModelWalks.h"
#include "assistants/ProjectProviders.h"
#include "assistants/VProviderList.h"
#include "build/VUnit.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

namespace {

// A leading mark on a type, which has to come off before the type can serve as a path.
constexpr char16_t kConstValue = u'\u00A7';

VString ItemType(const VString& type) { return type[0] == kConstValue ? type.Remove(0, 1) : type; }

// The items of the enumeration or set; the code is the full path or the name.
VAssistantEntries* AddItems(VShell* shell, VProviderList& list, const VString& type, int id, bool fullPath) {
  VStorage* storage = ShellStorage(shell);
  VEntity* owner = storage ? GetEntityAtPath(storage, type) : nullptr;
  // The kind must match as well as the path: a set's path given to the enumeration provider yields
  // no items. Both kinds keep their items as IdENUI entities, so one loop serves the two.
  if (owner && owner->GetEntityID() == id) {
    for (VEntity* item = VEntity::FindNext(owner, IdENUI, nullptr); item; item = VEntity::FindNext(owner, IdENUI, item))
      list.Add(item->GetName(), fullPath ? VString(item->GetPath(0)) : item->GetName(), GetEntityIdText(item));
  }
  return list.Release();
}

// The members of both kinds in each unit's resolved view, named after the unit.
template <typename F>
void ForEachViewMember(VStorage* storage, const int* ids, F&& visit) {
  VTag* root = storage->GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    // A fresh view for each unit, gone at the end of the pass, so visit must copy what it wants
    // from a member and not keep the pointer.
    VUnit view(storage, unit);
    for (VEntity* member = VEntity::FindNext(&view, ids, nullptr); member;
         member = VEntity::FindNext(&view, ids, member))
      visit(unit, member);
  }
}

}  // namespace

V_ASSISTANT_PROVIDER(AssistantEnumItemProvider) {
  (void)path;
  VProviderList entries(list);
  // The full path is inserted, as an item stands here without its enumeration around it.
  return AddItems(shell, entries, ItemType(type), IdENUM, true);
}

V_ASSISTANT_PROVIDER(AssistantSetItemProvider) {
  (void)path;
  const VString setType = ItemType(type);
  // The set's type with an opening bracket, and the closing one, go to the wrapper; the items
  // between them therefore need only their bare names, which the false below selects.
  VProviderList entries(list, VString(u"%0[").Format(setType), u"]");
  return AddItems(shell, entries, setType, IdSET, false);
}

V_ASSISTANT_PROVIDER(AssistantResClassProvider) {
  (void)type, (void)path, (void)shell;
  static const VString classes[] = {u"Resources::Bitmap", u"Resources::Font"};
  static const VString kind = GetEntityIdText(IdCLAS);
  VProviderList entries(list);
  // The class path is name, code and type at once, since a resource class is its own type.
  for (const VString& cls : classes) entries.Add(cls, cls, kind, cls);
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantVariantCondProvider) {
  VProviderList entries(list, VString::Empty, VString::Empty, u"false");
  VStorage* storage = ShellStorage(shell);
  if (VTag* root = storage ? storage->GetTree() : nullptr)
    for (VEntity* style = VEntity::FindNext(root, IdSTYL, nullptr); style;
         style = VEntity::FindNext(root, IdSTYL, style))
      entries.Add(style->GetName(), style->GetName(), GetEntityIdText(style));
  // Gets the list already in use, so the profiles join the styles added above and the fixed words
  // follow both. This call and the loop after it don't depend on a storage.
  AssistantProfileProvider(type, path, shell, entries.Get());
  for (const VString word : {u"true", u"$composer", u"$prototyper"}) entries.Add(word);
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantVariantOfClassProvider) {
  (void)type, (void)path;
  static const int ids[] = {IdCLAS, IdVCLA, 0};
  VProviderList entries(list);
  VStorage* storage = ShellStorage(shell);
  if (!storage) return entries.Release();
  VTag* root = storage->GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    // Asked once per unit, as the answer holds for all its classes; the internal check below needs
    // it.
    bool framework = IsFrameworkUnit(unit);
    for (VEntity* cls = VEntity::FindNext(unit, ids, nullptr); cls; cls = VEntity::FindNext(unit, ids, cls)) {
      if (IsInternalMember(framework, cls)) continue;
      // The full path rather than the bare name keeps classes of the same name in different units
      // apart.
      VString name = cls->GetPath(0);
      entries.Add(name, name, GetEntityIdText(cls), name);
    }
  }
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantVariantOfAutoObjectProvider) {
  (void)type, (void)path;
  static const int ids[] = {IdAUOB, IdVAUO, 0};
  VProviderList entries(list);
  if (VStorage* storage = ShellStorage(shell))
    ForEachViewMember(storage, ids, [&](VUnitEntity* unit, VEntity* object) {
      // Internal objects are left out here; the constant and resource providers have no such
      // check.
      if (IsInternalMember(IsFrameworkUnit(unit), object)) return;
      VString name = object->GetPath(0);
      entries.Add(name, name, GetEntityIdText(object), AttributeNoBlanks(object, AttrClass));
    });
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantVariantOfConstProvider) {
  (void)type, (void)path;
  static const int ids[] = {IdCONS, IdVCON, 0};
  VProviderList entries(list);
  if (VStorage* storage = ShellStorage(shell))
    ForEachViewMember(storage, ids, [&](VUnitEntity*, VEntity* constant) {
      VString name = constant->GetPath(0);
      VString value = GetAttributeValue(constant, AttrDefault, VString::Empty);
      // The default value is passed twice, in the places where the resource provider puts its
      // description and its preview.
      entries.Add(name, name, GetEntityIdText(constant), AttributeNoBlanks(constant, AttrConstantType), value, value);
    });
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantVariantOfResourceProvider) {
  (void)type, (void)path;
  static const int ids[] = {IdRESO, IdVRES, 0};
  VProviderList entries(list);
  if (VStorage* storage = ShellStorage(shell))
    ForEachViewMember(storage, ids, [&](VUnitEntity* unit, VEntity* resource) {
      VString name = resource->GetPath(0);
      // Read first because it is needed twice: to work out the description and preview, and as the
      // entry's type.
      VString resourceClass = AttributeNoBlanks(resource, AttrResourceClass);
      VString description, preview;
      GetResourceEntryTexts(storage, resource, unit, resourceClass, &description, &preview);
      entries.Add(name, name, GetEntityIdText(resource), resourceClass, description, preview);
    });
  return entries.Release();
}
