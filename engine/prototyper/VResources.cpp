/*
 * Keeps converter handles by object name, so that later requests for a name get the stored handle
 * without a new conversion. GetCode asks the module only when the name is unknown, and the
 * destructor hands each recorded handle back to the module that made it. As the entries hold plain
 * module pointers, the modules must outlive the list.
 */
#include "prototyper/VResources.h"

#include "build/VBuilderModule.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "prototyper/VPrototyper.h"

const VString VResources::MsgConversionFailed(
    u"Can not create a new resource object. The conversion of the resource '%0' is failed.");
const VString VResources::MsgConverterFailed(
    u"Can not create a new resource object for resource '%0'. The resource converter is failed. %1.");
const VString VResources::MsgConverterUnhandled(
    u"Can not create a new resource object for resource '%0'. Unhandled exception in the builder module '%1'.");
const VString VResources::MsgReleaseFailed(
    u"Can not release memory reserved for a resource. Unhandled exception in the builder module '%0'.");

VResources::~VResources() {
  // Deleting an entry must also take it out of the list, or the loop would not end. A failed
  // release is logged and the loop goes on, as an exception leaving a destructor would end the
  // program.
  while (GetCount()) {
    VResource* resource = At(0);
    try {
      resource->module->FreeResource(prototyper_, resource->handle);
    } catch (...) {
      if (prototyper_)
        prototyper_->LogFatalError(MsgReleaseFailed.Format(resource->module->GetFile().GetShortPath()), nullptr);
    }
    delete resource;
  }
}

VResource* VResources::Find(const VString& name) const {
  const int index = IndexOf(name);
  return index >= 0 ? At(index) : nullptr;
}

void VResources::Error(const VString& message, const VPath& path) {
  if (prototyper_) prototyper_->LogFatalError(message, VPathLocator::New(path));
}

uint32_t VResources::GetCode(const VString& name, VEntity* resource, const VString& language,
                             VBuilderModule* module) {
  // Only the name is compared, so it must tell languages apart; LoadResource appends the language
  // to it.
  if (VResource* known = Find(name)) return known->handle;
  const VPath path = resource->GetPath();
  uint32_t handle = 0;
  try {
    handle = module->LinkResource(prototyper_, resource, language);
  } catch (const VException& e) {
    Error(MsgConverterFailed.Format(path, e), path);
    return 0;
  } catch (...) {
    Error(MsgConverterUnhandled.Format(path, module->GetFile().GetShortPath()), path);
    return 0;
  }
  // Zero means failure and is not stored, so the next call asks the module again.
  if (!handle) {
    Error(MsgConversionFailed.Format(path), path);
    return 0;
  }
  Add(new VResource(name, module, handle));
  return handle;
}
