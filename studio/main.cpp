#include "VStudioParts.h"
#include "frame/VApplication.h"

int main(int argc, char** argv) {
  VApplication app(argc, argv);
  app.InstallCrashReports();
  if (!app.InitInstance(InstallStudioParts)) return 1;
  return app.Run();
}
