// Completion of loaded classes and auto objects before their code is
// translated. Their initialisation code is not translated here yet; the
// loaders have done all else.
#include "build/VEnvironment.h"

namespace {

constexpr uint32_t kInitPending = 0x80000;
constexpr uint32_t kAutoInitPending = 0x100000;

}  // namespace

VEntity* VEnvironment::InitClass(VEntity* cls) {
  cls->SetEnvFlags(cls->GetEnvFlags() & ~kInitPending);
  return cls;
}

VEntity* VEnvironment::InitAutoObject(VEntity* object) {
  object->SetEnvFlags(object->GetEnvFlags() & ~kAutoInitPending);
  return object;
}
