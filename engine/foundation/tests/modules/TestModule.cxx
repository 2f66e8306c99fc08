// A plug-in module for the loader's tests; the compile definitions make its
// variants (see the foundation's CMakeLists.txt).
#include <stdexcept>

#include "foundation/VModule.h"
#include "TestModule.h"

#ifndef TM_VERSION
#define TM_VERSION 0x0A000005u
#endif
#ifndef TM_SIZE_EXTRA
// Added to the size stored in the record: a nonzero value makes the record state a size that
// differs from sizeof(XModuleInfo).
#define TM_SIZE_EXTRA 0
#endif
#ifndef TM_FEATURES
#define TM_FEATURES 0
#endif

namespace {
[[maybe_unused]] XModuleInfo info{sizeof(XModuleInfo) + TM_SIZE_EXTRA, TM_VERSION,
#ifdef TM_INTRINSICS
                 u"IntrinsicsModule",
#else
                 u"BuilderModule",
#endif
                 u"Test module"};

[[maybe_unused]] void MaybeThrow() {
#ifdef TM_THROWS
  throw std::runtime_error("module failure");
#endif
}
}  // namespace

extern "C" {

#ifndef TM_NO_INFO
XModuleInfo* KvGetModuleInfo() {
#ifdef TM_INFO_THROWS
  throw std::runtime_error("no record");
#endif
  return &info;
}
#endif

#ifndef TM_MINIMAL
void* KvInitModule(void* engineData) {
  // Counted before MaybeThrow, so a throwing variant still shows in the probe that init was
  // entered; link and unlink throw first and leave their counts alone.
  if (engineData) static_cast<TestModuleProbe*>(engineData)->inits++;
  MaybeThrow();
  // The probe itself goes back, which is why link and unlink can cast their context to
  // TestModuleProbe.
  return engineData;
}

void KvLinkModule(XModuleContext* modules, void* context) {
  MaybeThrow();
  auto* probe = static_cast<TestModuleProbe*>(context);
  if (!probe) return;
  probe->links++;
  // Starts again from 0 at each call. The array must end with an entry whose name is empty: two
  // named entries and that one give 2.
  probe->linkedModules = 0;
  while (modules[probe->linkedModules].name[0]) probe->linkedModules++;
}

void KvUnlinkModule(void* context) {
  MaybeThrow();
  if (auto* probe = static_cast<TestModuleProbe*>(context)) probe->unlinks++;
}

void KvDoneModule(void* context, void* engineData) {
  if (auto* probe = static_cast<TestModuleProbe*>(engineData)) {
    probe->dones++;
    probe->doneContext = context;
  }
  MaybeThrow();
}
#endif

#if TM_FEATURES
const char16_t* KvGetFeatures() {
  MaybeThrow();
  return TM_FEATURES == 1 ? u"GE20, GE21 " : TM_FEATURES == 2 ? u"A" : u"B";
}
#endif

int TestService(int x) { return x * 2; }
}
