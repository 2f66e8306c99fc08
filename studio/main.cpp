#include "VStudioParts.h"
#include "frame/VApplication.h"
#include "frame/VStartupProbe.h"

int main(int argc, char** argv) {
  VApplication app(argc, argv);
  app.InstallCrashReports();
  InstallStudioFactories();
  VStartupProbe::Install();
  if (!app.InitInstance(InstallStudioParts)) return 1;
  return app.Run();
}
