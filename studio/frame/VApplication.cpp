#include "frame/VApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include "crash/VCrashDialog.h"
#include "crash/VCrashFilter.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "frame/VDockable.h"
#include "frame/VEventPump.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "splash/VSplash.h"

VApplication* VApplication::instance_ = nullptr;

VApplication::VApplication(int& argc, char** argv) {
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  app_ = std::make_unique<QApplication>(argc, argv);
  // The studio started after a crash shows only the report.
  if (!qEnvironmentVariableIsSet(CrashReportVariable)) StartSplashScreen();
  QApplication::setOrganizationName(VStudioSettings::Organisation);
  QApplication::setApplicationName(VStudioSettings::Application);
  VDockable::KeepWindowsOnScreen();
  instance_ = this;
  if (!VLogSink::TheLog) log_ = std::make_unique<VLogSink>();
  // The engine's timers run before any panel exists.
  pump_ = std::make_unique<VTimerPump>();
  idle_ = std::make_unique<VIdleUpdater>();
  dumpFolder_ = VFile(u"DumpFiles").AbsoluteTo(VModule::GetUserPath());
  observing_ = VCore::AttachObserver(this) != 0;
  const VFile exe = VModule::GetExePath();
  for (const auto& [name, file] : {std::pair{"Tulan", u"tulan.ini"}, {"Inline", u"inline.ini"}, {"Plain", u"plain.ini"}})
    configurations_.push_back({name, VFile(file).AbsoluteTo(exe)});
}

VApplication::~VApplication() {
  ownedFrame_.reset();
  if (observing_) VCore::DetachObserver(this);
  while (waitCount_ > 0) EndWaitCursor();
  idle_.reset();
  pump_.reset();
  instance_ = nullptr;
  log_.reset();
}

VFile VApplication::FindConfiguration(const QString& name) const {
  for (const VEditorConfiguration& c : configurations_)
    if (c.name == name) return c.file;
  return VFile();
}

VFile VApplication::GetRecentFile(int index) const {
  const QStringList files = VStudioSettings::GetRecentFiles();
  return index >= 0 && index < files.size() ? VFile(ToVString(files[index])) : VFile();
}

void VApplication::AddToRecentFileList(const QString& path) { VStudioSettings::AddRecentFile(path); }

QString VApplication::CommandLineProject(const QStringList& arguments) {
  if (arguments.size() < 2 || arguments[1].isEmpty()) return QString();
  // A path that is no project file is still handed on, so that the frame
  // says what is wrong with it.
  return QDir::cleanPath(QFileInfo(arguments[1]).absoluteFilePath());
}

void VApplication::InstallCrashReports() {
  // The report's own studio never reports on itself.
  if (!qEnvironmentVariableIsSet(CrashReportVariable)) InstallCrashFilter(dumpFolder_.GetPath().ToUtf8().c_str());
}

bool VApplication::InitInstance(const std::function<void(VMainFrame2&)>& plugParts) {
  if (VCrashDialog::RunForEnvironment()) return false;
  ownedFrame_ = std::make_unique<VMainFrame2>();
  if (!ownedFrame_->Create()) {
    ownedFrame_.reset();
    return false;
  }
  frame_ = ownedFrame_.get();
  // The project's session restores the code editor and the panels, so they
  // must be in place before it opens.
  if (plugParts) plugParts(*ownedFrame_);
  ownedFrame_->show();
  ownedFrame_->raise();
  ownedFrame_->activateWindow();
  const QString project = CommandLineProject(QApplication::arguments());
  if (!project.isEmpty()) ownedFrame_->OpenProject(ToVString(project));
  return true;
}

int VApplication::Run() { return QApplication::exec(); }

void VApplication::BeginWaitCursor() {
  if (waitCount_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void VApplication::EndWaitCursor() {
  if (waitCount_ <= 0) return;
  if (--waitCount_ == 0) QApplication::restoreOverrideCursor();
}

void VApplication::ForgetRefusal() {
  if (frame_ && refusal_.size() && frame_->statusBar()->currentMessage() == refusal_) frame_->statusBar()->clearMessage();
  refusal_.clear();
}

void VApplication::OnRedoCommand(VShell*, VCmd*) {
  ForgetRefusal();
  BeginWaitCursor();
}
void VApplication::OnUndoCommand(VShell*, VCmd*) {
  ForgetRefusal();
  BeginWaitCursor();
}
void VApplication::OnDoneCommand(VShell*, VCmd*) { EndWaitCursor(); }
void VApplication::OnShellEvent(VShell*, VEvent* event) {
  // The log has the step that waits for another editor; the status bar says
  // it where the user looks after Ctrl+Z, until the next step.
  if (auto* refused = dynamic_cast<VCore::VOnRefused*>(event)) ShowRefusal(ToQString(refused->text));
}

void VApplication::ShowRefusal(const QString& text) {
  if (!frame_) return;
  refusal_ = text;
  // The same refusal again is still news: the pane may show another text
  // since (the composer's hint), which the same message would not replace.
  frame_->statusBar()->clearMessage();
  frame_->statusBar()->showMessage(refusal_);
}
