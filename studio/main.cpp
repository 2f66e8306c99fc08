#include "VStudioParts.h"
#include "foundation/VAllocator.h"
#include "frame/VApplication.h"
#include "frame/VStartupProbe.h"

int main(int argc, char** argv) {
  // Projects load on many threads; their heaps grow in big steps.
  VAllocator::SetUpHeap();
  VApplication app(argc, argv);
  app.InstallCrashReports();
  InstallStudioFactories();
  VStartupProbe::Install();
  if (!app.InitInstance(InstallStudioParts)) return 1;
  return app.Run();
}
