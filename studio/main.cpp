#include "codeinsp/VCodeInspector.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VStartupProbe.h"
#include "inspector/VInspector.h"
#include "projectdlg/VProjectDialogs.h"
#include "welcome/VWelcome.h"

int main(int argc, char** argv) {
  VApplication app(argc, argv);
  app.InstallCrashReports();
  VStartupProbe::Install();
  if (!app.InitInstance()) return 1;
  InstallProjectDialogs(*app.GetMainFrame());
  InstallCodeInspector(*app.GetMainFrame());
  InstallInspector(*app.GetMainFrame());
  InstallWelcome(*app.GetMainFrame());
  return app.Run();
}
