#pragma once

#include <cstdint>

#include "foundation/VModule.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"

class VBuilder;
class VEmitter;
class VEntity;
class VEnvironment;
class VLogSink;
class VRoot;

// A plug-in module of a platform package that the build calls: the code
// generator ("Scribant") or the converter of one resource class. The file
// name may carry filter words in brackets, "Name[w1,w2].kvm"; the module's
// name leaves them out. Every export but KvDoesSupportPrefix receives the
// module's context last; build exports return 1 to go on, 0 to stop.
class VBuilderModule : public VModule {
public:
  static const VString ModuleExt;
  static const VString ModuleType;
  static constexpr unsigned ModuleVersion = 0x0A000000u;

  // Throws VModule::VInvalidModule when the file is no builder module of
  // this interface version.
  VBuilderModule(const VFile& file, void* data);

  VString GetName() const override;

  // Optional exports; a module without them answers as noted.
  int InitBuilder(VBuilder* builder);                                  // 1
  int EmitGlobals(VBuilder* builder);                                  // 1
  void Complete(VBuilder* builder);                                    // nothing called
  int DoesSupportPrefix();                                             // 0, also when it throws
  int LinkGlobals(VEnvironment* environment);                          // 1
  int VerifyAttribute(VEnvironment* environment, VEntity* entity, const VString& name, VString& value,
                      const VPath& path);                              // 1
  int VerifyResource(VEnvironment* environment, VEntity* entity);      // 1
  VString ResolveLanguage(VEnvironment* environment, VEntity* entity, const VString& language);  // the language

  // Required exports: a missing one throws VModule::VInvalidModule.
  // "KvEmit" followed by the kind: "Project" takes the root; "Define" a
  // name and values; every other kind an entity and an emitter (may be null).
  int Emit(const VString& kind, VBuilder* builder, VRoot* root);
  int Emit(const VString& kind, VBuilder* builder, VEntity* entity, VEmitter* emitter);
  int Emit(const VString& kind, VBuilder* builder, const VString& name, const VStringVector& values,
           VEmitter* emitter);
  // A resource's in-memory bitmap for a language: a 32-bit id that the
  // module hands out from a table (0 when it cannot be built).
  uint32_t LinkResource(VEnvironment* environment, VEntity* resource, const VString& language);
  void FreeResource(VEnvironment* environment, uint32_t handle);
  VString GetMetaType(const VString& name);
  VString GetMetaDescr(const VString& name);
};

// The builder modules of a platform package: the package folder and every
// folder above it up to "Platforms", nearer modules hiding farther ones of
// the same name. Kept sorted by name. Load failures are logged, never thrown.
class VBuilderModules : public VModules {
public:
  VBuilderModules(const VString& package, const VStringVector& filters, void* data, VLogSink* sink);

  VBuilderModule* At(int index) const { return static_cast<VBuilderModule*>(VModules::At(index)); }
  VBuilderModule* Find(const VString& name) const;
  VBuilderModule* FindScribant() const;
  // The converter of a resource class: its path without the first "::".
  VBuilderModule* FindConverter(const VString& resourceClass) const;

  // Every module is called, also after a 0; the AND of the results.
  int InitBuilder(VBuilder* builder);
  int EmitGlobals(VBuilder* builder);
  int LinkGlobals(VEnvironment* environment);
  void Complete(VBuilder* builder);

protected:
  void LoadPlatform(const VString& package, const VStringVector& filters, void* data);
  void LoadModules(const VFile& folder, const VStringVector& filters, void* data);

private:
  VLogSink* sink_;
};
