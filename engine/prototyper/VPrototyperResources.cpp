// Resource objects: a project resource becomes, on first use in a language,
// an object of its resource class over a handle of its converter module.
#include "build/VBuilderModule.h"
#include "model/VEntity.h"
#include "operators/VConvert.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

const VString VPrototyper::MsgResourceInitFailed(
    u"Can not create a new resource object. The constructor is failed while initialization of the resource '%0'.");

namespace {
const VString kNull(u"null");
const VString kDefaultLanguage(u"Default");

// The language itself when an item of the resource has a value for it.
VString ItemLanguage(VEntity* resource, const VString& language) {
  for (VEntity* item = VEntity::FindNext(resource, IdRESI, nullptr); item;
       item = VEntity::FindNext(resource, IdRESI, item))
    if (item->Find(language)) return language;
  return kDefaultLanguage;
}
}  // namespace

VPath VPrototyper::LoadResource(const VPath& resource, const VPath& cls, const VPath& location,
                                const VStringCursor& position) {
  const VPath resolved = ResolveVariant(resource);
  VBuilderModules* modules = GetBuilderModules();
  VBuilderModule* module = modules ? modules->FindConverter(cls) : nullptr;
  if (!module) return VPath();
  // Translating the code that names it has loaded the resource.
  VEntity* entity = GetEntity(resolved);
  if (!entity) entity = FindEntity(resolved);
  if (!entity) return VPath();
  try {
    const VString language = ItemLanguage(entity, module->ResolveLanguage(this, entity, language_));
    const int colons = resolved.Find(VString(u"::"));
    const VString plain = colons < 0 ? VString(resolved) : resolved.Remove(colons, 2);
    const VPath name(VString(u"@") + plain + u"_" + language);
    if (GetObject(name)) return name;

    const uint32_t handle = resources_.GetCode(name, entity, language, module);
    if (!handle) return VPath();
    VEntity* type = FindEntity(cls);
    if (!type || (type->GetEntityID() != IdCLAS && type->GetEntityID() != IdVCLA)) {
      LogError(MsgNoClass.Format(cls), nullptr);
      return VPath();
    }
    AddTopObject(type, name, location, position);
    int done = 0;
    try {
      done = InvokeConstructor(name, cls, VStringVector(FromUInt32(handle)), nullptr);
    } catch (...) {
      if (VObject* left = GetObject(name)) UndoObject(left, name);
      throw;
    }
    if (!done) {
      if (VObject* left = GetObject(name)) UndoObject(left, name);
      LogError(MsgResourceInitFailed.Format(resource), nullptr);
      return VPath(kNull);
    }
    return name;
  } catch (const VMachine::VTrap&) {
    // A run-time error or a reset inside the constructor ends the whole call.
    throw;
  } catch (const VMachine::VReset&) {
    throw;
  } catch (const VException& e) {
    LogError(VResources::MsgConverterFailed.Format(resource, e), nullptr);
  } catch (...) {
    LogError(VResources::MsgConverterUnhandled.Format(resource, module->GetFile().GetShortPath()), nullptr);
  }
  return VPath();
}
