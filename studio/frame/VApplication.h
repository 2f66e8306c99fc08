#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QString>
#include <QStringList>

#include "foundation/VFile.h"
#include "shells/VCore.h"

class VLogSink;
class VMainFrame2;
class VTimerPump;
class VIdleUpdater;

// A language configuration of the code editor: its name and its file.
struct VEditorConfiguration {
  QString name;
  VFile file;
};

// The studio's one application object: owns the QApplication, shows the wait
// cursor around every engine command and starts the studio.
class VApplication : public VCore::VObserver {
public:
  static constexpr const char* Title = "Korvane Studio";

  VApplication(int& argc, char** argv);
  ~VApplication();
  VApplication(const VApplication&) = delete;
  VApplication& operator=(const VApplication&) = delete;

  static VApplication* Instance() { return instance_; }

  // Creates the main frame, plugs the parts above it in and opens the
  // project on the command line; false ends the program.
  bool InitInstance(const std::function<void(VMainFrame2&)>& plugParts = {});
  // Crashes of this process leave a report in the dump folder.
  void InstallCrashReports();
  int Run();

  VMainFrame2* GetMainFrame() const { return frame_; }
  void SetMainFrame(VMainFrame2* frame) { frame_ = frame; }
  VIdleUpdater* GetIdleUpdater() const { return idle_.get(); }

  // "Tulan", "Inline" and "Plain", in the program folder.
  const std::vector<VEditorConfiguration>& GetConfigurations() const { return configurations_; }
  // The configuration file by name; empty for an unknown name.
  VFile FindConfiguration(const QString& name) const;

  VFile GetRecentFile(int index) const;
  void AddToRecentFileList(const QString& path);

  // The project named by the command line as an absolute path, whether it
  // exists or not; empty when there is none.
  static QString CommandLineProject(const QStringList& arguments);

  // The counted wait cursor: one override cursor however deep the nesting.
  void BeginWaitCursor();
  void EndWaitCursor();
  int GetWaitCount() const { return waitCount_; }

  void OnRedoCommand(VShell* core, VCmd* cmd) override;
  void OnUndoCommand(VShell* core, VCmd* cmd) override;
  void OnDoneCommand(VShell* core, VCmd* cmd) override;
  void OnShellEvent(VShell* core, VEvent* event) override;

  // Says where the user looks why what was asked is not done: the status
  // bar keeps the text until the next step or another text.
  void ShowRefusal(const QString& text);

private:
  static VApplication* instance_;

  std::unique_ptr<QApplication> app_;
  std::unique_ptr<VLogSink> log_;
  std::unique_ptr<VTimerPump> pump_;
  std::unique_ptr<VIdleUpdater> idle_;
  std::vector<VEditorConfiguration> configurations_;
  VMainFrame2* frame_ = nullptr;
  std::unique_ptr<VMainFrame2> ownedFrame_;
  VFile dumpFolder_;
  int waitCount_ = 0;
  // The refusal the status bar shows: the next step takes it away.
  QString refusal_;
  void ForgetRefusal();
  bool observing_ = false;
};

// The counted wait cursor for one scope; nothing without an application.
class VWaitCursor {
public:
  VWaitCursor() {
    if (VApplication* app = VApplication::Instance()) app->BeginWaitCursor();
  }
  ~VWaitCursor() {
    if (VApplication* app = VApplication::Instance()) app->EndWaitCursor();
  }
  VWaitCursor(const VWaitCursor&) = delete;
  VWaitCursor& operator=(const VWaitCursor&) = delete;
};
