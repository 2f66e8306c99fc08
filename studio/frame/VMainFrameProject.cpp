// Opening, saving and closing the project, and the attributes the frame keeps
// in the session file.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "foundation/VException.h"
#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VLoadIntrinsicDialog.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "model/VNewStorage.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "panels/VToons.h"
#include "projectdlg/VNewProjectDialog.h"
#include "shells/VSession.h"

// The placeholders of these messages are filled by position in Format: %0 is the file or unit, and
// %1, where present, the current file version. A text may use %0 more than once.
constinit const VString VMainFrame::MsgProjectModified{
    u"The project contains changes not yet saved in the project file. Do you wish to save the project file '%0'? "
    u"Unsaved changes will be lost!"};
constinit const VString VMainFrame::MsgUnitModified{
    u"The unit '%0' contains changes not yet saved on the hard-disc. Do you wish to save the unit? Unsaved changes "
    u"will be lost!"};
constinit const VString VMainFrame::MsgChangedOutside{
    u"The original file for the unit '%0' seems to be modified by an external application or another Korvane "
    u"instance. Do you wish to overwrite the file and save the unit?"};
// QuerySave asks this one, and OK goes on without saving the unit. SaveAll and AutoSave do not
// ask; they log MsgFrameworkSave instead.
constinit const VString VMainFrame::MsgFrameworkClose{
    u"It seems you have modified the Wevra framework unit '%0'. The Wevra units however belong to the core "
    u"functionality of Korvane and are protected against modifications.\n\nThe modifications of the unit '%0' will "
    u"be discarded."};
constinit const VString VMainFrame::MsgFrameworkSave{
    u"It seems you have modified the Wevra framework unit '%0'. The Wevra units however belong to the core "
    u"functionality of Korvane and are protected against modifications.\nThe unit '%0' has not been saved!"};
constinit const VString VMainFrame::MsgOldProject{
    u"The project file '%0' has been created with an older version of Korvane. If you decide to save the project "
    u"now, the project file will be updated to the current version %1. The file will no longer be compatible with "
    u"older version of Korvane.\n\nDo you wish to overwrite and update the project file?"};
constinit const VString VMainFrame::MsgOldUnit{
    u"The original file for the unit '%0' has been created with an older version of Korvane. If you decide to save "
    u"the unit now, the unit file will be updated to the current version %1. The file will no longer be compatible "
    u"with older version of Korvane.\n\nDo you wish to overwrite and update the unit file?"};
constinit const VString VMainFrame::MsgAutoSave{u"Autosave the project ..."};
constinit const VString VMainFrame::MsgAutoSaveOldProject{
    u"The project file '%0' has been created with an older version of Korvane. Unless you save the project "
    u"explicitly and confirm the question to update the project to the current version %1, the autosave operation "
    u"for the project file remains deactivated."};
constinit const VString VMainFrame::MsgAutoSaveOldUnit{
    u"The original file for the unit '%0' has been created with an older version of Korvane. Unless you save the "
    u"project explicitly and confirm the question to update the unit file to the current version %1, the autosave "
    u"operation for the unit '%0' remains deactivated."};
constinit const VString VMainFrame::MsgAutoSaveChangedOutside{
    u"Couldn't autosave the unit '%0'. The original unit file seems to be modified by an external application or "
    u"another Korvane instance. If you wish to reload this file please double click on this message. If you wish to "
    u"overwrite the file with the current project content please select the item 'Save' in the menu 'Project'."};
constinit const VString VMainFrame::MsgReload{u"Do you really want to reload the content of the unit '%0'?"};
constinit const VString VMainFrame::MsgNewProjectFailed{u"Failed to create the new project. %0."};
constinit const VString VMainFrame::MsgLoaded{u"The project '%0' has been loaded successfully."};
constinit const VString VMainFrame::MsgNoProjectFile{u"The project file '%0' does not exist."};
constinit const VString VMainFrame::MsgProjectIsFolder{
    u"'%0' is a folder, not a project file. Open the project file (*.kvp) inside it."};

namespace {

using Button = QMessageBox::StandardButton;
constexpr QMessageBox::StandardButtons YesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;

// Questions go through the current VPrompter and not straight to a QMessageBox, so whichever
// prompter is installed supplies the answer.
Button Ask(QWidget* parent, const VString& text, QMessageBox::StandardButtons buttons,
           QMessageBox::Icon icon = QMessageBox::Warning) {
  return VPrompter::Current().Message(parent, ToQString(text), icon, buttons);
}

// Takes over the item: the sink receives it, or it is deleted here when there is no sink. Callers
// can pass a fresh object and must not touch it afterwards.
void Log(VLogItem* item) {
  if (VLogSink::TheLog)
    VLogSink::TheLog->Add(item, 0);
  else
    delete item;
}

// The attribute names of the session, in the order they are written.
const VString ConnectInspectors{u"connectInspectors"}, CodeInspector{u"codeInspector"},
    SelectedProfiles{u"selectedProfiles"}, DocTitle{u"extractDoc_Title"}, DocTopic{u"extractDoc_TopicFile"},
    DocDestination{u"extractDoc_Destination"}, DocUnits{u"extractDoc_Units"},
    DocClassOverview{u"extractDoc_ClassOverview"}, DocVariants{u"extractDoc_Variants"},
    DocProfiles{u"extractDoc_Profiles"}, DocIgnoreMembers{u"extractDoc_IgnoreMembers"},
    DocIgnoreAccessors{u"extractDoc_IgnoreAccessors"}, TrackUpdates{u"debug_TrackUpdates"},
    ClutUserColors{u"generateClut_UserDefColors"}, ClutReserved{u"generateClut_ReservedColors"},
    ClutStrategy{u"generateClut_Strategy"}, ClutFile{u"generateClut_ClutFile"}, SearchHistory{u"search_History"};
// The windows whose flag is kept: memory, objects, call stack (indexes of
// the frame's remembered visibility).
const struct {
  VString name;
  int index;
} monitorAttrs[] = {{u"profilerMonitor_Show", 2}, {u"heapMonitor_Show", 1}, {u"callStackMonitor_Show", 0}};
// The position in this table is the index into searchOptions_, for reading and for storing.
// Reordering the names would attach saved values to other options.
const VString searchAttrs[6] = {u"search_CaseSensitive",     u"search_WholeWords",      u"search_IgnoreDescription",
                                u"search_IgnoreWevra",       u"search_LimitToComposer", u"search_WildCards"};

// QuerySave, SaveAll and AutoSave never pass a unit with one of these names to SaveUnit.
const char16_t* const frameworkUnits[] = {u"Core",  u"Effects", u"Graphics", u"Resources", u"Views",     u"Charts",
                                          u"Flat",  u"Steel",   u"XFlat",    u"Templates", u"WidgetSet", u"OldResources"};

// Nothing in the main list that the user has to read: only greetings and
// the progress of loading.
bool MainListQuiet(VLogSink* sink) {
  // An empty list counts as quiet, and the first item of any other type ends the search.
  for (int i = 0, n = sink->GetCount(0); i < n; ++i) {
    VLogItem* item = sink->At(i, 0);
    if (!dynamic_cast<VLogWelcome*>(item) && !dynamic_cast<VLogInformation*>(item) &&
        !dynamic_cast<VLogSuccess*>(item))
      return false;
  }
  return true;
}

// Why a load failed, for the welcome screen: the first error the load
// logged, after the place it points to.
VString LoadFailure(VLogSink* sink, int from, const VFile& file) {
  // The scan starts at the number of items present before the load, so older errors are not blamed
  // on it: with 3 items logged before, it begins at index 3. Without a sink the loop does not run
  // and the general message is returned.
  for (int i = from, n = sink ? sink->GetCount(0) : 0; i < n; ++i) {
    VLogItem* item = sink->At(i, 0);
    if (!dynamic_cast<VLogError*>(item) && !dynamic_cast<VLogFatalError*>(item)) continue;
    const VString place = item->GetLocator() ? item->GetLocator()->GetLocation() : VString();
    return place.Length() ? place + u": " + item->GetMsg() : item->GetMsg();
  }
  return VStorage::MsgProjectLoadFailed.Format(file.GetFullPath().GetPath());
}

}  // namespace

bool VMainFrame::IsFrameworkUnit(const VString& unit) {
  for (const char16_t* name : frameworkUnits)
    if (unit == VString(name)) return true;
  return false;
}

void VMainFrame::AddBanner() {
  if (!VLogSink::TheLog) return;
  const QString banner = QString("%1\nTulan engine with Qt %2 on 64-bit Linux").arg(Banner, QT_VERSION_STR);
  VLogSink::TheLog->Add(new VLogWelcome(ToVString(banner)), -1);
}

// A usable path returns true without side effects. Otherwise the same text goes to the main log
// and, if the hook is set, to the welcome screen, so callers need not report the problem again.
bool VMainFrame::CheckProjectFile(const VString& path) {
  const VFile file(path);
  const VString* problem = nullptr;
  if (!file.Exists())
    problem = &MsgNoProjectFile;
  else if (file.IsDirectory())
    problem = &MsgProjectIsFolder;
  if (!problem) return true;
  const VString text = problem->Format(file.GetFullPath().GetPath());
  if (panels_.logBar) panels_.logBar->ShowMainLog();
  Log(new VLogError(text));
  if (dialogs_.welcomeMessage) dialogs_.welcomeMessage(text);
  return false;
}

// Expects that the previous project is already closed; the callers in this file run CloseProject
// first. The storage comes first, then the icon cache, the session, the panels and last the stored
// attributes, since each stage uses the ones before it. On failure no storage is left behind.
bool VMainFrame::OpenProject(const VString& path) {
  if (!CheckProjectFile(path)) {
    // The welcome screen has not been closed yet at this point, so there is none to bring back on
    // that account.
    WelcomeAfterFailedOpen(false);
    return false;
  }
  VWaitCursor wait;
  // Remembers whether a welcome screen was really closed, so that a failed load can bring it back.
  const bool welcomed = dialogs_.closeWelcome && dialogs_.closeWelcome();
  if (panels_.logBar) panels_.logBar->ShowMainLog();
  VLogSink* sink = VLogSink::TheLog;
  // Marks the end of the existing entries, which lets LoadFailure look only at what this load
  // adds.
  const int logged = sink ? sink->GetCount(0) : 0;
  const VFile file(path);
  storage_ = std::make_unique<VStorage>(sink);
  // Relative paths the user types in dialogs start at the project.
  QDir::setCurrent(ToQString(file.GetDirectory()));
  if (!storage_->Load(file)) {
    // Must precede WelcomeAfterFailedOpen, which does nothing while storage_ is set.
    storage_.reset();
    if (dialogs_.welcomeMessage) dialogs_.welcomeMessage(LoadFailure(sink, logged, file));
    WelcomeAfterFailedOpen(welcomed);
    return false;
  }
  fonts_.AddFolders(storage_->GetDirectories());
  fonts_.Install();
  projectFile_ = path;
  if (VApplication* app = VApplication::Instance()) app->AddToRecentFileList(ToQString(path));
  UpdateTitle();
  // The icon cache serves one project at a time. The session's views, the
  // tabs, the Inspector's rows and the gallery take their icons from it, so
  // it is filled before any of them.
  VToons::Get().SetStorage(nullptr);
  VToons::Get().SetStorage(storage_.get());
  // The session works on a plain pointer to the storage, so the storage has to outlive it.
  // DeleteProject keeps to this by resetting the session first.
  session_ = std::make_unique<VSession>(storage_.get(), sink);
  session_->Load(file);
  if (panels_.editorTab) panels_.editorTab->SetSession(session_.get());
  session_->Attach(this);
  if (panels_.gallery) panels_.gallery->SetStorage(storage_.get());
  // Needs the loaded session, as it reads session_->attrs and may open a member in the code
  // editor.
  ReadProjectAttrs();
  if (panels_.editorTab) {
    panels_.editorTab->SetPixelAccurate(pixelAccurate_);
    panels_.editorTab->SetMagneticSnap(magneticSnap_);
  }
  // A warning or error in the main list holds the success message back, so it does not follow
  // something the user still has to read.
  if (sink && MainListQuiet(sink)) Log(new VLogSuccess(MsgLoaded.Format(file.GetShortPath())));
  if (panels_.editorTab) panels_.editorTab->ActivateEditor();
  UpdateCommandUI();
  return true;
}

void VMainFrame::WelcomeAfterFailedOpen(bool welcomed) {
  // The welcome screen the open came from comes back and says why; so does
  // one for a frame left empty after start-up, whose first tick has passed.
  // Before that tick the reason waits for the screen the tick shows.
  if (storage_ || !(welcomed || welcomeDecided_)) return;
  ShowWelcome();
}

// Takes the project apart in reverse order of its creation. Whatever still points at the storage
// or the session must let go before the two are destroyed.
void VMainFrame::DeleteProject() {
  // The icon cache is shared, so it is emptied only if it still serves this project's storage.
  if (storage_ && VToons::Get().GetStorage() == storage_.get()) VToons::Get().SetStorage(nullptr);
  // A shell that dies with a handler still attached detaches it half destroyed.
  if (session_ && panels_.codeInspector) panels_.codeInspector->ReleaseShells();
  if (session_) session_->Detach(this);
  session_.reset();
  storage_.reset();
}

// Does not ask about unsaved changes; callers run CanLeaveProject first. False means the project
// is still open, either because a prototype start is running or because the prototype could not be
// ended, and the caller must not open another one.
bool VMainFrame::CloseProject() {
  // A confirmation asked inside a prototype start still needs the project.
  if (VLoadIntrinsicDialog::IsRunning()) return false;
  if (VLogSink* sink = VLogSink::TheLog)
    for (int list = 0; list < 3; ++list) sink->Clear(list);
  if (panels_.logBar) {
    panels_.logBar->ShowMainLog();
    panels_.logBar->ClearFilter();
  }
  if (session_ && !EndPrototype()) return false;
  if (panels_.codeInspector) panels_.codeInspector->HideSearchPanel();
  VWaitCursor wait;
  // Read before the session is torn down, because the answer is needed at the end to empty the
  // code inspector.
  const bool linked = IsEditorLinkedToInspector();
  // The gallery and the editor tab drop their pointers before DeleteProject destroys the objects
  // behind them.
  if (panels_.gallery) panels_.gallery->SetStorage(nullptr);
  if (panels_.editorTab) panels_.editorTab->SetSession(nullptr);
  DeleteProject();
  fonts_.Deinstall();
  fonts_.RemoveAll();
  buildSelection_ = VStringVector();
  htmlOptions_ = VHtmlOptions();
  projectFile_ = VString();
  UpdateTitle();
  if (linked && panels_.codeInspector) panels_.codeInspector->AttachShell(nullptr);
  UpdateCommandUI();
  update();
  // OpenProject had moved the current directory into the project's folder; with no project open,
  // relative paths start at the user's documents again.
  QDir::setCurrent(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  if (VLogSink::TheLog && VLogSink::TheLog->GetCount(0) == 0) AddBanner();
  return true;
}

// Moves pending input into the model, and has to run before anything that reads, compares or saves
// the project.
void VMainFrame::CommitEdits() {
  VWaitCursor wait;
  // The focused control writes its edit when it loses the focus.
  if (QPointer<QWidget> focus = QApplication::focusWidget(); focus && focus != this) {
    // Losing the focus can destroy the control, for instance an editor that exists only during
    // input. The QPointer turns null in that case, and the second check keeps the focus from going
    // to a dead widget.
    setFocus(Qt::OtherFocusReason);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
  }
  // Comes after the focus change, so that what the control has just written is flushed too.
  if (session_) session_->Flush();
}

// Counterpart of StoreProjectAttrs: an attribute added to one has to be added to the other, under
// the same name. The results land in frame members, from which the dialogs and panels are filled
// later.
void VMainFrame::ReadProjectAttrs() {
  const VViewsAttrs& a = session_->attrs;
  // The link is restored first because the next step depends on it: a stored member is reopened
  // only while the editor is not linked to the Inspector.
  LinkEditorToInspector(a.GetBool(ConnectInspectors, 0) != 0, false);
  const VString member = a.Get(CodeInspector);
  if (member.Length() && !IsEditorLinkedToInspector()) RestoreCodeEditor(a, member);
  buildSelection_ = a.GetVector(SelectedProfiles);
  // A fresh options object supplies the title and destination for a session that has none stored.
  const VHtmlOptions defaults;
  htmlOptions_.Title = a.Get(DocTitle, defaults.Title);
  htmlOptions_.Topic = a.Get(DocTopic);
  htmlOptions_.Destination = a.Get(DocDestination, defaults.Destination);
  htmlOptions_.Units = a.GetVector(DocUnits);
  htmlOptions_.ClassOverview = a.GetBool(DocClassOverview, 1);
  htmlOptions_.Variants = a.GetBool(DocVariants, 0);
  htmlOptions_.Profiles = a.GetBool(DocProfiles, 0);
  htmlOptions_.ExcludeUndescribed = a.GetBool(DocIgnoreMembers, 1);
  htmlOptions_.ExcludeOnGetOnSet = a.GetBool(DocIgnoreAccessors, 1);
  for (const auto& m : monitorAttrs) debuggerShow_[m.index] = a.GetBool(m.name, 0) != 0;
  for (int i = 0; i < 6; ++i) searchOptions_[i] = a.GetBool(searchAttrs[i], 0) != 0;
  searchHistory_ = a.GetVector(SearchHistory);
  clutUserColors_ = a.GetVector(ClutUserColors);
  clutReserved_ = a.GetInt32(ClutReserved, 0);
  clutStrategy_ = a.Get(ClutStrategy);
  clutFile_ = a.Get(ClutFile);
  trackUpdates_ = a.GetBool(TrackUpdates, 0) != 0;
}

// The member is opened first, since the view attributes are meant for the shell the code inspector
// then shows. If it cannot be opened, the attributes are not applied.
void VMainFrame::RestoreCodeEditor(const VViewsAttrs& attrs, const VString& member) {
  if (!session_ || !session_->Open(VPath(member)) || !panels_.codeInspector) return;
  panels_.codeInspector->RestoreViewAttrs(attrs);
}

// Copies the frame's settings into the session attributes and writes the session file, not the
// project or its units. It can therefore run before the user has decided about saving. Without a
// session it does nothing.
void VMainFrame::StoreProjectAttrs() {
  if (!session_) return;
  VViewsAttrs& a = session_->attrs;
  const bool linked = IsEditorLinkedToInspector();
  a.SetBool(ConnectInspectors, linked);
  VShell* shown = panels_.codeInspector ? panels_.codeInspector->GetShell() : nullptr;
  // The member is kept only for an unlinked editor. Otherwise the attribute is removed, or the
  // next opening would bring back a member from an earlier state.
  if (shown && !linked)
    a.Set(CodeInspector, shown->GetPath());
  else
    a.Remove(CodeInspector);
  a.SetVector(SelectedProfiles, buildSelection_);
  a.Set(DocTitle, htmlOptions_.Title);
  a.Set(DocTopic, htmlOptions_.Topic);
  a.Set(DocDestination, htmlOptions_.Destination);
  a.SetVector(DocUnits, htmlOptions_.Units);
  a.SetBool(DocClassOverview, htmlOptions_.ClassOverview);
  a.SetBool(DocVariants, htmlOptions_.Variants);
  a.SetBool(DocProfiles, htmlOptions_.Profiles);
  a.SetBool(DocIgnoreMembers, htmlOptions_.ExcludeUndescribed);
  a.SetBool(DocIgnoreAccessors, htmlOptions_.ExcludeOnGetOnSet);
  if (shown && !linked) panels_.codeInspector->SaveViewAttrs(a);
  for (const auto& m : monitorAttrs) a.SetBool(m.name, debuggerShow_[m.index]);
  for (int i = 0; i < 6; ++i) a.SetBool(searchAttrs[i], searchOptions_[i]);
  a.SetVector(SearchHistory, searchHistory_);
  a.SetVector(ClutUserColors, clutUserColors_);
  a.SetInt32(ClutReserved, clutReserved_);
  a.Set(ClutStrategy, clutStrategy_);
  a.Set(ClutFile, clutFile_);
  a.SetBool(TrackUpdates, trackUpdates_);
  session_->Save(VFile(projectFile_));
  session_->Reclaim();
}

// Asks whether the project may be left, but does not close it. Pending edits, session attributes
// and units are brought up to date first, so that IsModified sees the latest input. The session
// file is written even if the user then cancels.
bool VMainFrame::CanLeaveProject() {
  if (!storage_) return true;
  CommitEdits();
  StoreProjectAttrs();
  storage_->UpdateUnits();
  return !storage_->IsModified() || QuerySave() != 0;
}

// Returns 1 when the project may be left and 0 when it must stay open. Cancel at any question or a
// failed save gives 0. No gives up the changes of that one file and goes on to the next. Files
// saved before a later Cancel stay saved.
int VMainFrame::QuerySave() {
  if (!storage_) return 1;
  const VFile file(projectFile_);
  const VString version(FileVersion);
  if (storage_->IsProjectModified()) {
    const Button answer = Ask(this, MsgProjectModified.Format(file.GetShortPath()), YesNoCancel);
    if (answer == QMessageBox::Cancel) return 0;
    if (answer == QMessageBox::Yes) {
      Button update = QMessageBox::Yes;
      // An old project file needs a second consent, because saving raises it to the current
      // version. No at this question skips the project file but still continues with the units.
      if (storage_->IsProjectOldVersion())
        update = Ask(this, MsgOldProject.Format(file.GetShortPath(), version), YesNoCancel);
      if (update == QMessageBox::Cancel) return 0;
      if (update == QMessageBox::Yes) {
        VWaitCursor wait;
        // A failed save keeps the project open, since closing it now would lose the changes.
        if (!storage_->SaveProject(file)) return 0;
      }
    }
  }
  const VStringVector units = storage_->GetUnits();
  for (int i = 0; i < units.GetSize(); ++i) {
    const VString& unit = units.Get(i);
    if (!storage_->IsUnitModified(VPath(unit))) continue;
    // Only changed on disk: the disk holds the newer text and closing loses nothing the user made.
    if (storage_->IsUnitChangedOutsideOnly(VPath(unit))) continue;
    if (IsFrameworkUnit(unit)) {
      // The unit is not written whatever the answer: OK goes on to the next unit, Cancel keeps the
      // project open.
      if (Ask(this, MsgFrameworkClose.Format(unit), QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
        return 0;
      continue;
    }
    Button answer = Ask(this, MsgUnitModified.Format(unit), YesNoCancel);
    if (answer == QMessageBox::Cancel) return 0;
    if (answer == QMessageBox::No) continue;
    bool save = true;
    if (storage_->IsUnitOldVersion(VPath(unit))) {
      answer = Ask(this, MsgOldUnit.Format(unit, version), YesNoCancel);
      if (answer == QMessageBox::Cancel) return 0;
      save = answer == QMessageBox::Yes;
    }
    if (storage_->IsUnitFileModified(VPath(unit))) {
      answer = Ask(this, MsgChangedOutside.Format(unit), YesNoCancel);
      if (answer == QMessageBox::Cancel) return 0;
      if (answer == QMessageBox::No) continue;
    }
    if (save) {
      VWaitCursor wait;
      // The outcome is reported before leaving, so the user learns why the project stays open.
      if (!storage_->SaveUnit(VPath(unit))) {
        storage_->ReportSaveOutcome();
        return 0;
      }
    }
  }
  storage_->ReportSaveOutcome();
  return 1;
}

// Unlike QuerySave it does not ask whether to save; it asks only before updating an old file or
// overwriting one changed outside. No skips that file, Cancel ends the run. With modified units A,
// B and C, No at B still saves A and C, while Cancel at B leaves A saved and C untouched.
void VMainFrame::SaveAll() {
  if (!storage_) return;
  CommitEdits();
  StoreProjectAttrs();
  // Has to precede IsModified, which decides whether there is anything to save.
  storage_->UpdateUnits();
  if (!storage_->IsModified()) return;
  const VFile file(projectFile_);
  const VString version(FileVersion);
  if (storage_->IsProjectModified()) {
    Button answer = QMessageBox::Yes;
    if (storage_->IsProjectOldVersion())
      answer = Ask(this, MsgOldProject.Format(file.GetShortPath(), version), YesNoCancel);
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes) {
      VWaitCursor wait;
      storage_->SaveProject(file);
    }
  }
  const VStringVector units = storage_->GetUnits();
  for (int i = 0; i < units.GetSize(); ++i) {
    const VString& unit = units.Get(i);
    if (!storage_->IsUnitModified(VPath(unit))) continue;
    if (IsFrameworkUnit(unit)) {
      Log(new VLogFatalError(MsgFrameworkSave.Format(unit)));
      continue;
    }
    if (storage_->IsUnitFileModified(VPath(unit))) {
      const Button answer = Ask(this, MsgChangedOutside.Format(unit), YesNoCancel);
      if (answer == QMessageBox::Cancel) return;
      if (answer == QMessageBox::No) continue;
    }
    if (storage_->IsUnitOldVersion(VPath(unit))) {
      const Button answer = Ask(this, MsgOldUnit.Format(unit, version), YesNoCancel);
      if (answer == QMessageBox::Cancel) return;
      if (answer == QMessageBox::No) continue;
    }
    // Created after the questions, so the busy cursor covers only the saving.
    VWaitCursor wait;
    storage_->SaveUnit(VPath(unit));
  }
  // The results of the single saves are not checked above; this call reports them together.
  storage_->ReportSaveOutcome();
}

// Runs without questions: where SaveAll would ask, it logs a warning and leaves the file alone. It
// does nothing without a project or while modal work is under way.
void VMainFrame::AutoSave() {
  if (modalWork_ > 0 || !storage_) return;
  VWaitCursor wait;
  Log(new VLogInformation(MsgAutoSave));
  const VFile file(projectFile_);
  const VString version(FileVersion);
  if (storage_->IsProjectModified()) {
    if (storage_->IsProjectOldVersion())
      Log(new VLogWarning(MsgAutoSaveOldProject.Format(file.GetShortPath(), version)));
    else
      storage_->SaveProject(file);
  }
  const VStringVector units = storage_->GetUnits();
  for (int i = 0; i < units.GetSize(); ++i) {
    const VString& unit = units.Get(i);
    const VPath path(unit);
    if (!storage_->IsUnitModified(path)) continue;
    // One branch is taken per unit, and only a unit that passes all three checks is saved. The
    // warning about an outside change carries a VLoadUnitFile for the path, which goes with the
    // reload its text offers.
    if (IsFrameworkUnit(unit))
      Log(new VLogWarning(MsgFrameworkSave.Format(unit)));
    else if (storage_->IsUnitOldVersion(path))
      Log(new VLogWarning(MsgAutoSaveOldUnit.Format(unit, version)));
    else if (storage_->IsUnitFileModified(path))
      Log(new VLogWarning(MsgAutoSaveChangedOutside.Format(unit), new VLoadUnitFile(path)));
    else
      storage_->SaveUnit(path);
  }
  storage_->ReportSaveOutcome();
}

// The path is captured by value because the reference may be gone when the queued call runs. With
// the frame as context object, Qt drops the call if the frame is destroyed first.
void VMainFrame::PostOpenProject(const VString& path) {
  // The drop that hands the path over ends before the project changes.
  QMetaObject::invokeMethod(
      this,
      [this, path] {
        if (!CanLeaveProject() || !CloseProject()) return;
        OpenProject(path);
      },
      Qt::QueuedConnection);
}

// The file is chosen before anything is closed, so cancelling the file dialog leaves the current
// project open.
void VMainFrame::OpenWithDialog() {
  if (!CanLeaveProject()) return;
  const QString chosen = VPrompter::Current().ChooseFile(this, OpenTitle, QString(), OpenFilter);
  if (chosen.isEmpty()) return;
  if (!CloseProject()) return;
  OpenProject(ToVString(chosen));
}

void VMainFrame::OpenExample() {
  if (!CanLeaveProject()) return;
  VFile project;
  // A missing hook is treated like a cancelled dialog.
  if (!dialogs_.openExample || !dialogs_.openExample(project)) return;
  if (!CloseProject()) return;
  OpenProject(project);
}

void VMainFrame::OpenRecent(int index) {
  VApplication* app = VApplication::Instance();
  // Without an application object the file stays empty, and the length check below ends the
  // command without a message.
  const VFile file = app ? app->GetRecentFile(index) : VFile();
  // A project that is gone leaves the open one open.
  if (!file.GetPath().Length() || !CheckProjectFile(file.GetPath()) || !CanLeaveProject() || !CloseProject())
    return;
  OpenProject(file);
}

// Builds the project from a template in a temporary storage and session, writes it to the
// destination and then opens it like any other project. The dialog comes before CloseProject, so
// cancelling it keeps the current project.
void VMainFrame::NewProject() {
  if (!CanLeaveProject()) return;
  VFile templateFile, destination;
  if (!dialogs_.newProject || !dialogs_.newProject(templateFile, destination)) return;
  if (!CloseProject()) return;
  if (dialogs_.closeWelcome) dialogs_.closeWelcome();
  update();
  // The project is named after its folder: "Alpha.2" gives "Alpha.kvp".
  const VFile file(destination.GetPath(), destination.GetFileName(), u"kvp");
  VLogSink* sink = VLogSink::TheLog;
  {
    // The temporary storage and session end with this block, before OpenProject loads the new
    // files from disk. The session is declared second and so destroyed first, ahead of the storage
    // it points to.
    VWaitCursor wait;
    auto storage = std::make_unique<VNewStorage>(sink);
    if (!storage->Load(templateFile)) return;
    auto session = std::make_unique<VSession>(storage.get(), sink);
    session->Load(templateFile);
    storage->ModifyProject();
    // A project already in that folder is never written over.
    const VString existing = VNewProjectDialog::FindExistingFile(*storage, file);
    if (existing.Length()) {
      Log(new VLogFatalError(VNewProjectDialog::MsgFileExists.Format(existing)));
      return;
    }
    try {
      // Done only after the check for existing files, so a refused destination gets no new folder.
      destination.CreateDirectory();
    } catch (const VException& e) {
      Log(new VLogFatalError(MsgNewProjectFailed.Format(e)));
      return;
    }
    // The session file is written only if the project files could be created, and only if both
    // succeed is the project opened.
    if (!storage->Create(file) || !session->Save(file)) return;
  }
  OpenProject(file);
}

// False means the unit could not be reloaded: there is no project, its file is gone or the reload
// failed. Declining the question gives true, although nothing has changed.
bool VMainFrame::ReloadUnit(const VString& unitPath) {
  // With its file gone (renamed, or saved under another name since the offer
  // was made) a reload would only fail and leave the unit unfit to be saved.
  if (!storage_ || !session_ || !storage_->GetUnitFile(VPath(unitPath)).Exists()) return false;
  if (Ask(this, MsgReload.Format(unitPath), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) ==
      QMessageBox::No)
    return true;
  VWaitCursor wait;
  if (!session_->ReloadUnit(VPath(unitPath))) return false;
  // Repeats the link and code editor steps of ReadProjectAttrs, from the attributes the session
  // holds after the reload.
  LinkEditorToInspector(session_->attrs.GetBool(ConnectInspectors, 0) != 0, false);
  const VString member = session_->attrs.Get(CodeInspector);
  if (member.Length() && !IsEditorLinkedToInspector()) RestoreCodeEditor(session_->attrs, member);
  return true;
}

// The frame reacts first, then the event goes on to the base handler, whose result is returned.
int VMainFrame::OnEvent(VEvent* event) {
  HandleEvent(event);
  return VHandler::OnEvent(event);
}

// Keeps the member shown in the code editor with the view it belongs to. A flush or a view event
// with id 4 stores it in the view's attributes; a view event with id 3 opens it again.
void VMainFrame::HandleEvent(VEvent* event) {
  // A session exists only together with a storage, so this check also covers the use of storage_
  // further down.
  if (HandleDebuggerEvent(event) || !session_) return;
  VCodeInspectorIfc* editor = panels_.codeInspector;
  auto* onView = dynamic_cast<VSession::VOnView*>(event);
  VView* view = onView ? onView->view : nullptr;
  const bool flush = dynamic_cast<VShell::VOnFlush*>(event) != nullptr;
  // A flush event is not read for a view of its own, so the active one is taken.
  if (flush) view = session_->GetActiveView();
  if ((flush && view) || (onView && onView->GetId() == 4 && view)) {
    // CommitEdits itself flushes the session, so it is left out while a flush is being handled.
    if (onView) CommitEdits();
    VShell* shown = editor ? editor->GetShell() : nullptr;
    if (shown && !IsEditorLinkedToInspector()) {
      const VPath path = shown->GetPath();
      // A member belonging to another view is not stored, and the value this view already has
      // stays as it is.
      if (path.GetMainScope() == view->GetPath()) {
        view->attrs.Set(CodeInspector, path.GetLastScope());
        editor->SaveViewAttrs(view->attrs);
      }
    } else {
      view->attrs.Remove(CodeInspector);
    }
    return;
  }
  if (onView && onView->GetId() == 3 && view) {
    // Happens before the member is looked up, so the Inspector follows the view even if no member
    // was stored.
    if (panels_.inspector && view->GetShell()) panels_.inspector->AttachShell(view->GetShell()->GetMainShell());
    const VString member = view->attrs.Get(CodeInspector);
    if (!member.Length() || IsEditorLinkedToInspector()) return;
    const VPath& viewPath = view->GetPath();
    // Rebuilds the full path from the last scope stored above. For a view path P and a member M,
    // an absolute P gives P.M and any other P::M.
    const VString path = viewPath + (viewPath.IsAbsolute() ? VString(u".") : VString(u"::")) + member;
    // The member may have been renamed or removed since it was stored; it is then not opened.
    if (!storage_->FindTag(VPath(path)) || !session_->Open(VPath(path))) return;
    // The stored view attributes belong to this member, so they are applied only if the editor
    // really shows it.
    if (editor && editor->GetShell() && editor->GetShell()->GetPath() == path) editor->RestoreViewAttrs(view->attrs);
  }
}
