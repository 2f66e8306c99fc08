/*
 * Exposes the bitmap module to its host as plain C functions that forward to BitmapAttributes,
 * BitmapRecord and BitmapEmission. Verification and linking need just the environment, while the
 * functions that write code depend on the builder's header and are compiled when it can be found.
 */
#include "BitmapModule.h"

#include "BitmapAttributes.h"
#include "BitmapRecord.h"

// The exports above the conditional part use these types as pointers, so declarations are enough
// when the builder's header is absent.
class VBuilder;
class VEmitter;
#include "build/VEnvironment.h"
#include "foundation/VModule.h"

namespace {

// Has static storage, so the pointer returned by KvGetModuleInfo remains valid while the module is
// loaded.
XModuleInfo info = {sizeof(XModuleInfo), 0x0A000000u, u"BuilderModule",
                    u"This is the Resources::Bitmap Ruvavede Code Generator Builder Module"};

}  // namespace

KV_EXPORT XModuleInfo* KvGetModuleInfo() { return &info; }

// Nothing is written ahead for a bitmap; EmitResource puts the declaration into the forwards
// section itself.
KV_EXPORT int KvEmitForwardResource(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }

KV_EXPORT int KvVerifyResource(VEnvironment* environment, VEntity* resource, void*) {
  return BitmapAttributes::VerifyResource(environment, resource);
}

KV_EXPORT int KvVerifyAttribute(VEnvironment* environment, VEntity* resource, const VString& name, VString& value,
                                const VPath& path, void*) {
  return BitmapAttributes::VerifyAttribute(environment, resource, name, value, path);
}

// The prototyper's bitmaps: ids of the engine's handle registry.
KV_EXPORT uint32_t KvLinkResource(VEnvironment* environment, VEntity* resource, const VString& language,
                                  void* context) {
  return BitmapRecord::Link(environment, resource, language, context);
}

// Takes the id from KvLinkResource; 0, its answer on failure, is ignored.
KV_EXPORT void KvFreeResource(VEnvironment*, uint32_t handle, void*) { BitmapRecord::Free(handle); }

// The build exports need the engine's builder.
#if __has_include("build/VBuilder.h")
#include "BitmapEmission.h"
#include "build/VBuilder.h"

KV_EXPORT int KvInitBuilder(VBuilder* builder, void*) {
  BitmapEmission::CleanPatterns(builder);
  return 1;
}

KV_EXPORT int KvEmitResource(VBuilder* builder, VEntity* resource, VEmitter*, void* context) {
  return BitmapEmission::EmitResource(builder, resource, context);
}

KV_EXPORT int KvEmitVariantsTable(VBuilder* builder, VEntity* resource, VEmitter*, void*) {
  return BitmapEmission::EmitVariantsTable(builder, resource);
}

KV_EXPORT int KvEmitImportResource(VBuilder*, VEntity* resource, VEmitter* emitter, void*) {
  return BitmapEmission::EmitImportResource(resource, emitter);
}
#endif
