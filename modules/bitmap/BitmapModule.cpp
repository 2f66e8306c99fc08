#include "BitmapModule.h"

#include "BitmapAttributes.h"

class VBuilder;
class VEmitter;
#include "build/VEnvironment.h"
#include "foundation/VModule.h"

namespace {

XModuleInfo info = {sizeof(XModuleInfo), 0x0A000000u, u"BuilderModule",
                    u"This is the Resources::Bitmap Ruvavede Code Generator Builder Module"};

}  // namespace

KV_EXPORT XModuleInfo* KvGetModuleInfo() { return &info; }

KV_EXPORT int KvEmitForwardResource(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }

KV_EXPORT int KvVerifyResource(VEnvironment* environment, VEntity* resource, void*) {
  return BitmapAttributes::VerifyResource(environment, resource);
}

KV_EXPORT int KvVerifyAttribute(VEnvironment* environment, VEntity* resource, const VString& name, VString& value,
                                const VPath& path, void*) {
  return BitmapAttributes::VerifyAttribute(environment, resource, name, value, path);
}
