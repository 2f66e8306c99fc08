/*
 * Fills lists with the type names a declaration can use: fixed words, and entities found by
 * walking the units of the shell's storage. AddEntities does that walk for one kind of entity; the
 * small providers differ only in the kind, the "^" form and the treatment of undescribed framework
 * classes. The two combined providers hold one VProviderList and pass its list down, so the inner
 * calls add to it instead of making their own.
 */
#include "assistants/TypeProviders.h"

#include "assistants/VProviderList.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VShell.h"

namespace {

// The order matters: AssistantConstTypeProvider takes the entries 0 to 14, "int8" to "rect", by
// index. A word inserted in front of "slot" shifts that range, so kConstBuiltIn has to change with
// it.
const char16_t* const kBuiltIn[] = {u"int8",   u"int16",  u"int32",    u"int64",  u"uint8",  u"uint16", u"uint32",
                                    u"uint64", u"float",  u"bool",     u"char",   u"string", u"color",  u"point",
                                    u"rect",   u"slot",   u"object",   u"class",  u"language", u"styles", u"handle"};
// The words of a constant's type: the first fifteen, then these.
constexpr int kConstBuiltIn = 15;
const char16_t* const kConstExtra[] = {u"language", u"styles"};

// Built on the first call, so its use does not depend on the order in which static objects of
// different files are initialised.
const VString& Reference() {
  static const VString reference(u"^");
  return reference;
}

// Adds each entity of the kind directly in a unit, in model order, as the
// entity itself or as a reference to it. Undescribed classes of framework
// units are skipped when skipInternal is set.
VAssistantEntries* AddEntities(VShell* shell, VAssistantEntries* given, int id, bool reference, bool skipInternal) {
  // With a given list this holder owns nothing and Release returns the same pointer. Otherwise it
  // owns the new list until Release, and an exception during the walk frees it.
  VProviderList list(given);
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  VTag* root = storage ? storage->GetTree() : nullptr;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    bool framework = skipInternal && VStorage::IsWevraUnit(unit->GetName(), 1);
    for (VEntity* entity = VEntity::FindNext(unit, id, nullptr); entity; entity = VEntity::FindNext(unit, id, entity)) {
      // Enumerations and sets are asked for with skipInternal false, so they stay in the list
      // without a description, even those of framework units.
      if (framework && VAttribute::Attribute(entity, AttrDescription, VString::Empty).Length() == 0) continue;
      VString path = entity->GetPath(0);
      VString name = reference ? Reference() + path : path;
      // The Type keeps the path without the mark: the class Core::Root as a reference has
      // "^Core::Root" as Name and Code, and "Core::Root" as Type.
      list.Add(name, name, GetEntityIdText(entity), path);
    }
  }
  return list.Release();
}

}  // namespace

V_ASSISTANT_PROVIDER(AssistantClassProvider) {
  (void)type, (void)path;
  return AddEntities(shell, list, IdCLAS, false, true);
}

V_ASSISTANT_PROVIDER(AssistantEnumProvider) {
  (void)type, (void)path;
  return AddEntities(shell, list, IdENUM, false, false);
}

V_ASSISTANT_PROVIDER(AssistantSetProvider) {
  (void)type, (void)path;
  return AddEntities(shell, list, IdSET, false, false);
}

VAssistantEntries* AddClassReferenceTypes(const VString&, const VPath&, VShell* shell, VAssistantEntries* list) {
  return AddEntities(shell, list, IdCLAS, true, true);
}

VAssistantEntries* AddEnumReferenceTypes(const VString&, const VPath&, VShell* shell, VAssistantEntries* list) {
  return AddEntities(shell, list, IdENUM, true, false);
}

VAssistantEntries* AddSetReferenceTypes(const VString&, const VPath&, VShell* shell, VAssistantEntries* list) {
  return AddEntities(shell, list, IdSET, true, false);
}

V_ASSISTANT_PROVIDER(AssistantTypeProvider) {
  VProviderList entries(list);
  for (const char16_t* word : kBuiltIn) entries.Add(VString(word));
  for (const char16_t* word : kBuiltIn) entries.Add(Reference() + word);
  // This pointer is never null, so each call below adds to the same list and returns it; the
  // results can be dropped. Ownership stays with entries until Release.
  VAssistantEntries* target = entries.Get();
  AssistantClassProvider(type, path, shell, target);
  AssistantEnumProvider(type, path, shell, target);
  AssistantSetProvider(type, path, shell, target);
  AddClassReferenceTypes(type, path, shell, target);
  AddEnumReferenceTypes(type, path, shell, target);
  AddSetReferenceTypes(type, path, shell, target);
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantConstTypeProvider) {
  VProviderList entries(list);
  // Stops in front of "slot", which keeps "slot", "object", "class" and "handle" out. "language"
  // and "styles" stand behind that point and therefore come from kConstExtra.
  for (int i = 0; i < kConstBuiltIn; ++i) entries.Add(VString(kBuiltIn[i]));
  for (const char16_t* word : kConstExtra) entries.Add(VString(word));
  AssistantEnumProvider(type, path, shell, entries.Get());
  AssistantSetProvider(type, path, shell, entries.Get());
  return entries.Release();
}
