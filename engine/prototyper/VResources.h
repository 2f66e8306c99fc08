#pragma once

#include <cstdint>

#include "foundation/VList.h"
#include "model/VPath.h"

class VBuilderModule;
class VEntity;
class VPrototyper;

// The converter handle behind one resource object of a running prototype,
// named by the object's path.
class VResource : public VNamedItem {
public:
  VResource(const VString& name, VBuilderModule* module, uint32_t handle)
      : VNamedItem(name), module(module), handle(handle) {}
  VResource(const VResource& other) = default;

  VBuilderModule* module;  // not owned
  uint32_t handle;
};

// Every handle that the converter modules made for a prototype, kept until
// the prototype ends: a collected resource object gets its old handle back
// when it is loaded again. The destructor gives each handle back once.
class VResources : public VNamedList {
public:
  static const VString MsgConversionFailed;
  static const VString MsgConverterFailed;
  static const VString MsgConverterUnhandled;
  static const VString MsgReleaseFailed;

  explicit VResources(VPrototyper* prototyper) : VNamedList(0), prototyper_(prototyper) {}
  VResources(const VResources&) = delete;
  VResources& operator=(const VResources&) = delete;
  ~VResources() override;

  VResource* At(int index) const { return static_cast<VResource*>(VList::At(index)); }
  VResource* Find(const VString& name) const;
  // The handle of the object name, made by the module when it is new; 0
  // after logging why the module failed.
  uint32_t GetCode(const VString& name, VEntity* resource, const VString& language, VBuilderModule* module);

protected:
  // A fatal error located at the path.
  void Error(const VString& message, const VPath& path);

private:
  VPrototyper* prototyper_;
};
