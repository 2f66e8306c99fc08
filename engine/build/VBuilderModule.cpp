/*
 * Turns calls of the build into calls of functions that a plug-in module exports by name, and
 * loads the modules of a platform package. Each wrapper looks its export up at the call and casts
 * the address to the matching function type. Optional exports go through FindEntryPoint and fall
 * back to a neutral answer when it returns null, while required ones use GetEntryPoint, which
 * throws. The list walks the package folders, adds the wanted modules whose names are still free
 * and logs what fails to load. Its group calls then reach each loaded module and combine the
 * answers.
 */
#include "build/VBuilderModule.h"

#include <memory>

#include "build/BuildTexts.h"
#include "foundation/VFile.h"
#include "foundation/VLogSink.h"

constinit const VString VBuilderModule::ModuleExt{u"kvm"};
constinit const VString VBuilderModule::ModuleType{u"BuilderModule"};

namespace {

// Joined with the kind to form the export's name: the kind "Project" looks up "KvEmitProject".
const VString kEmit(u"KvEmit");

using BuilderFn = int (*)(VBuilder*, void*);
using EnvironmentFn = int (*)(VEnvironment*, void*);
using EmitRootFn = int (*)(VBuilder*, VRoot*, void*);
using EmitEntityFn = int (*)(VBuilder*, VEntity*, VEmitter*, void*);
using EmitDefineFn = int (*)(VBuilder*, const VString&, const VStringVector&, VEmitter*, void*);
using SupportPrefixFn = int (*)();
using LinkResourceFn = uint32_t (*)(VEnvironment*, VEntity*, const VString&, void*);
using FreeResourceFn = void (*)(VEnvironment*, uint32_t, void*);
using VerifyAttributeFn = int (*)(VEnvironment*, VEntity*, const VString&, VString&, const VPath&, void*);
using VerifyResourceFn = int (*)(VEnvironment*, VEntity*, void*);
using ResolveLanguageFn = VString (*)(VEnvironment*, VEntity*, const VString&, void*);
using MetaFn = const VString& (*)(const VString&, void*);

// The item stays owned here until Add returns an index of 0 or more. On a negative result, or if
// Add throws, the unique_ptr deletes it.
void LogFatal(VLogSink* sink, const VString& message) {
  if (!sink) return;
  std::unique_ptr<VLogItem> item(new VLogFatalError(message));
  if (sink->Add(item.get(), -1) >= 0) item.release();
}

}  // namespace

VBuilderModule::VBuilderModule(const VFile& file, void* data) : VModule(file, ModuleType, ModuleVersion, data) {}

// The inherited name may still hold the filter words: "Name[w1,w2]" becomes "Name", the form that
// LoadModules compares.
VString VBuilderModule::GetName() const { return SplitFilters(VModule::GetName(), nullptr); }

int VBuilderModule::InitBuilder(VBuilder* builder) {
  auto entry = reinterpret_cast<BuilderFn>(FindEntryPoint(u"KvInitBuilder"));
  return entry ? entry(builder, GetContext()) : 1;
}

int VBuilderModule::EmitGlobals(VBuilder* builder) {
  auto entry = reinterpret_cast<BuilderFn>(FindEntryPoint(u"KvEmitGlobals"));
  return entry ? entry(builder, GetContext()) : 1;
}

void VBuilderModule::Complete(VBuilder* builder) {
  if (auto entry = reinterpret_cast<BuilderFn>(FindEntryPoint(u"KvComplete"))) entry(builder, GetContext());
}

// GetEntryPoint throws for a missing export, so the one handler turns both that and an exception
// from the module itself into 0.
int VBuilderModule::DoesSupportPrefix() {
  try {
    auto entry = reinterpret_cast<SupportPrefixFn>(GetEntryPoint(u"KvDoesSupportPrefix"));
    return entry();
  } catch (...) {
    return 0;
  }
}

int VBuilderModule::LinkGlobals(VEnvironment* environment) {
  auto entry = reinterpret_cast<EnvironmentFn>(FindEntryPoint(u"KvLinkGlobals"));
  return entry ? entry(environment, GetContext()) : 1;
}

int VBuilderModule::VerifyAttribute(VEnvironment* environment, VEntity* entity, const VString& name, VString& value,
                                    const VPath& path) {
  auto entry = reinterpret_cast<VerifyAttributeFn>(FindEntryPoint(u"KvVerifyAttribute"));
  return entry ? entry(environment, entity, name, value, path, GetContext()) : 1;
}

int VBuilderModule::VerifyResource(VEnvironment* environment, VEntity* entity) {
  auto entry = reinterpret_cast<VerifyResourceFn>(FindEntryPoint(u"KvVerifyResource"));
  return entry ? entry(environment, entity, GetContext()) : 1;
}

VString VBuilderModule::ResolveLanguage(VEnvironment* environment, VEntity* entity, const VString& language) {
  auto entry = reinterpret_cast<ResolveLanguageFn>(FindEntryPoint(u"KvResolveLanguage"));
  return entry ? entry(environment, entity, language, GetContext()) : language;
}

// The three overloads build the export name alike but cast it to different signatures. Nothing
// checks the cast, so the kind must fit the overload it is passed to.
int VBuilderModule::Emit(const VString& kind, VBuilder* builder, VRoot* root) {
  auto entry = reinterpret_cast<EmitRootFn>(GetEntryPoint(kEmit + kind));
  return entry(builder, root, GetContext());
}

int VBuilderModule::Emit(const VString& kind, VBuilder* builder, VEntity* entity, VEmitter* emitter) {
  auto entry = reinterpret_cast<EmitEntityFn>(GetEntryPoint(kEmit + kind));
  return entry(builder, entity, emitter, GetContext());
}

int VBuilderModule::Emit(const VString& kind, VBuilder* builder, const VString& name, const VStringVector& values,
                         VEmitter* emitter) {
  auto entry = reinterpret_cast<EmitDefineFn>(GetEntryPoint(kEmit + kind));
  return entry(builder, name, values, emitter, GetContext());
}

uint32_t VBuilderModule::LinkResource(VEnvironment* environment, VEntity* resource, const VString& language) {
  auto entry = reinterpret_cast<LinkResourceFn>(GetEntryPoint(u"KvLinkResource"));
  return entry(environment, resource, language, GetContext());
}

void VBuilderModule::FreeResource(VEnvironment* environment, uint32_t handle) {
  auto entry = reinterpret_cast<FreeResourceFn>(GetEntryPoint(u"KvFreeResource"));
  entry(environment, handle, GetContext());
}

VString VBuilderModule::GetMetaType(const VString& name) {
  auto entry = reinterpret_cast<MetaFn>(GetEntryPoint(u"KvGetMetaType"));
  // The module returns a reference, which is copied into the returned string here, so callers
  // don't depend on how long the module keeps its own.
  return entry(name, GetContext());
}

VString VBuilderModule::GetMetaDescr(const VString& name) {
  auto entry = reinterpret_cast<MetaFn>(GetEntryPoint(u"KvGetMetaDescr"));
  return entry(name, GetContext());
}

// --- The list ----------------------------------------------------------------------

VBuilderModules::VBuilderModules(const VString& package, const VStringVector& filters, void* data, VLogSink* sink)
    : sink_(sink) {
  // Runs after sink_ has been initialised, because load failures are reported through it during
  // construction.
  LoadPlatform(package, filters, data);
}

VBuilderModule* VBuilderModules::Find(const VString& name) const {
  return static_cast<VBuilderModule*>(VModules::Find(name));
}

VBuilderModule* VBuilderModules::FindScribant() const { return Find(BuildKeyScribant); }

VBuilderModule* VBuilderModules::FindConverter(const VString& resourceClass) const {
  const int colons = resourceClass.Find(u"::");
  if (colons < 0) return Find(resourceClass);
  // Drops the first "::" only: for "Core::Bitmap" colons is 4, so Left gives "Core", Middle(6, 6)
  // gives "Bitmap", and the module looked for is "CoreBitmap".
  return Find(resourceClass.Left(colons) + resourceClass.Middle(colons + 2, resourceClass.Length() - colons - 2));
}

int VBuilderModules::InitBuilder(VBuilder* builder) {
  int result = 1;
  // The result is reduced to 0 or 1 before the AND; a module that answered 2 would otherwise clear
  // the 1. The call stands outside any short circuit, so later modules run even after a 0.
  for (int i = 0; i < GetCount(); ++i) result &= At(i)->InitBuilder(builder) ? 1 : 0;
  return result;
}

int VBuilderModules::EmitGlobals(VBuilder* builder) {
  int result = 1;
  for (int i = 0; i < GetCount(); ++i) result &= At(i)->EmitGlobals(builder) ? 1 : 0;
  return result;
}

int VBuilderModules::LinkGlobals(VEnvironment* environment) {
  int result = 1;
  for (int i = 0; i < GetCount(); ++i) result &= At(i)->LinkGlobals(environment) ? 1 : 0;
  return result;
}

void VBuilderModules::Complete(VBuilder* builder) {
  for (int i = 0; i < GetCount(); ++i) At(i)->Complete(builder);
}

void VBuilderModules::LoadPlatform(const VString& package, const VStringVector& filters, void* data) {
  try {
    // The order of the folders decides which module wins, since LoadModules skips a name that is
    // already in the list.
    const VStringVector folders = VModule::GetPackageFolders(package, VModule::GetMainPath());
    for (int i = 0; i < folders.GetSize(); ++i) LoadModules(VFile(folders.Get(i)), filters, data);
  } catch (const VException& e) {
    LogFatal(sink_, e);
  }
}

void VBuilderModules::LoadModules(const VFile& folder, const VStringVector& filters, void* data) {
  // A folder that doesn't exist is passed over without a message.
  if (!folder.Exists() || !folder.IsDirectory()) return;
  VFiles files;
  files.AddDirectory(folder, VFile(VString(u"*"), VBuilderModule::ModuleExt));
  for (int i = 0; i < files.GetCount(); ++i) {
    const VFile file = files.At(i);
    if (file.IsDirectory() || file.GetExtension() != VBuilderModule::ModuleExt) continue;
    VStringVector words;
    const VString name = VModule::SplitFilters(file.GetFileName(), &words);
    // Only modules already added are found here, so one that the filters reject doesn't hide a
    // module of the same name in a later folder.
    if (Find(name) || !VModule::IsWanted(words, filters)) continue;
    // Caught for each file, so one module that can't be loaded costs a log entry and the loop goes
    // on to the next.
    try {
      Add(new VBuilderModule(file, data));
    } catch (const VException& e) {
      LogFatal(sink_, e);
    }
  }
}
