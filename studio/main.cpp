#include "assistants/VInspectorAssistants.h"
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
  InstallCodeInspector();
  // Before a project opens, so that its first rows have their buttons.
  RegisterInspectorAssistants();
  VStartupProbe::Install();
  if (!app.InitInstance()) return 1;
  InstallProjectDialogs(*app.GetMainFrame());
  InstallInspector(*app.GetMainFrame());
  InstallWelcome(*app.GetMainFrame());
  return app.Run();
}
