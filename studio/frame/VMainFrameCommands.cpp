// Command routing, the frame's own commands and their updates, the
// navigation services and the key filter.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QUrl>

#include "controls/ControlEvents.h"
#include "controls/HelpDocumentation.h"
#include "controls/VComboButton.h"
#include "controls/VToolBar.h"
#include "docdlg/VDocumentOpener.h"
#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VEventPump.h"
#include "frame/VMainFrame.h"
#include "frame/VLoadIntrinsicDialog.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "frame/VStatusBar.h"
#include "frame/VStudioSettings.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "shells/VSession.h"
#include "splash/VSplash.h"

namespace {

// One routing pass at a time; the frame's own routing runs inside it.
int routingGuard = 0;

// Commands that need an open project, and commands that need a halted debugger.
constexpr int projectCommands[] = {32775, 33400, 32801, 33300, 33303, 33305, 33216, 32843, 33158};
constexpr int haltedCommands[] = {33171, 33152, 33154, 33148, 33149, 33150, 33161};

template <size_t N>
bool Among(const int (&ids)[N], int id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The tool windows shown by the window commands.
const struct {
  int command;
  int controlId;
} windowCommands[] = {{32822, 59523}, {32841, 59524}, {32823, 59522}, {33172, 59528},
                      {33162, 59525}, {33165, 59526}, {33164, 59527}};

// The documents a log message may open; never a program.
bool IsDocumentFile(const QString& path) {
  // The suffix is the part after the last dot, in lower case: "Manual.PDF" passes as "pdf", while
  // "notes.txt.exe" counts as "exe" and is refused.
  static const QStringList kinds = {"html", "htm", "txt", "chm", "pdf"};
  return kinds.contains(QFileInfo(path).suffix().toLower());
}

}  // namespace

int VMainFrame::GetRoutingGuard() { return routingGuard; }

// Offers a command to the focus widget and its parents, then to the editor tab, and last to the
// frame itself; the first that takes it ends the search. With a ui the call asks for the command's
// state, with null it carries the command out.
bool VMainFrame::OnCmdMsg(int id, VCmdUI* ui) {
  // A call made from inside a running pass goes straight to the frame, so a target that passes a
  // command on cannot start the walk over the focus chain again.
  if (routingGuard) return Dispatch(id, ui);
  struct Guard {
    // The destructor resets the flag on every way out. Were it left at 1, later commands would no
    // longer reach the focused panel.
    Guard() { routingGuard = 1; }
    ~Guard() { routingGuard = 0; }
  } guard;
  for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
    if (auto* target = dynamic_cast<VCommandTarget*>(w); target && target->Dispatch(id, ui)) return true;
  if (panels_.editorTab && panels_.editorTab->Dispatch(id, ui)) return true;
  return Dispatch(id, ui);
}

VRect VMainFrame::GetVisibleComposerArea() const {
  return panels_.editorTab ? panels_.editorTab->GetVisibleComposerArea() : VRect();
}

void VMainFrame::RunCommand(int id) {
  // A command runs only when its update enables it, as a menu would show it.
  VCmdUI ui(id);
  // The first pass only asks. With no project open, 32775 is answered by the frame but disabled,
  // so the second pass, which would close the project, does not take place.
  if (!OnCmdMsg(id, &ui) || !ui.IsEnabled()) return;
  OnCmdMsg(id, nullptr);
}

void VMainFrame::UpdateCommandUI() {
  for (const auto& [id, action] : actions_) {
    // Recent-file entries are left out: FillRecentFiles sets their text and state when it rebuilds
    // them.
    if (id >= 57616 && id <= 57631) continue;
    VCmdUI ui(id);
    // A command that nobody answers is disabled.
    const bool answered = OnCmdMsg(id, &ui) && ui.IsHandled();
    action->setEnabled(answered && ui.IsEnabled());
    // An action becomes checkable once an answer sets a check; the others keep their plain look.
    if (ui.IsCheckSet()) {
      action->setCheckable(true);
      action->setChecked(ui.IsChecked());
    }
  }
  for (VCustomToolBar* bar : toolBars_)
    for (VStdBtn* button : bar->findChildren<VStdBtn*>()) {
      const int id = button->GetCommandId();
      if (id == 0) continue;
      VCmdUI ui(id);
      const bool answered = OnCmdMsg(id, &ui) && ui.IsHandled();
      button->setEnabled(answered && ui.IsEnabled());
      if (ui.IsCheckSet()) {
        button->setCheckable(true);
        button->setChecked(ui.IsChecked());
      }
    }
  // The combos show the session's profile and language and the active
  // composer's zoom and grid.
  for (VCustomToolBar* bar : toolBars_)
    for (VComboButton* combo : bar->findChildren<VComboButton*>()) {
      const int control = combo->GetControlId();
      if (auto* styles = qobject_cast<VCheckComboButton*>(combo); styles && control == 1027) {
        ShowSessionStyles(styles);
        continue;
      }
      // Translates the control id of a combo into the command id under which its state is asked
      // for, for example 1014 into 103. Other controls yield 0 and are skipped.
      const int id = control == 1014 ? 103 : control == 1016 ? 105 : control == 1006 ? 101 : control == 1007 ? 102 : 0;
      if (id == 0) continue;
      VCmdUI ui(id);
      const bool answered = OnCmdMsg(id, &ui) && ui.IsHandled();
      combo->setEnabled(answered && ui.IsEnabled());
      if (ui.IsTextSet()) combo->Select(ui.GetText());
    }
  // The value panes show what the focused panel reports; unanswered they stay.
  if (statusBar_)
    for (int id : VStatusBar::PaneIds) {
      VCmdUI ui(id);
      if (OnCmdMsg(id, &ui) && ui.IsTextSet()) statusBar_->SetPaneText(id, ui.GetText());
    }
}

// Tries the debugger, the recent files and the window table before the switch. True means that the
// command was taken, not that it had an effect: Find without an editor also returns true.
bool VMainFrame::OnCommand(int id) {
  if (OnDebuggerCommand(id)) return true;
  if (id >= 57616 && id <= 57631) {
    // The offset in the id range is the index in the list, so 57618 opens entry 2, the third file.
    OpenRecent(id - 57616);
    return true;
  }
  for (const auto& w : windowCommands)
    if (w.command == id) {
      ShowToolWindow(w.controlId);
      return true;
    }
  VCodeInspectorIfc* editor = panels_.codeInspector;
  switch (id) {
    case 32772:
      NewProject();
      return true;
    case 32773:
      OpenWithDialog();
      return true;
    case 32776:
      OpenExample();
      return true;
    case 32775:
      if (CanLeaveProject()) CloseProject();
      return true;
    case 33400:
      SaveAll();
      return true;
    case 32801:
      FindInProject();
      return true;
    case 258:
      if (editor) editor->ShowFindPanel();
      return true;
    case 259:
      if (editor) editor->ShowReplacePanel();
      return true;
    case 32842: {
      VWaitCursor wait;
      if (!session_ || !session_->OpenProject()) Beep();
      return true;
    }
    case 33300:
      BuildProfile();
      return true;
    case 33303:
      BuildBatch();
      return true;
    case 33305:
      ExtractDocumentation();
      return true;
    case 33216:
      GenerateClut();
      return true;
    case 33207:
      if (panels_.logBar) panels_.logBar->ShowNextMessage();
      return true;
    case 33208:
      if (panels_.logBar) panels_.logBar->ShowPreviousMessage();
      return true;
    case 32843:
      if (panels_.editorTab) panels_.editorTab->ActivateEditor();
      return true;
    case 32821:
    case 33232:
      ShowToolWindow(59521);
      if (panels_.gallery) id == 32821 ? panels_.gallery->ShowTemplates() : panels_.gallery->ShowBrowser();
      return true;
    case 33171:
      ToggleDebuggerWindows();
      return true;
    case 32873:
      LinkEditorToInspector(!IsEditorLinkedToInspector(), false);
      return true;
    case 33227:
      // The default for a missing setting must equal the one in OnUpdateCommand, or the first
      // toggle would not match the check mark shown. Here a missing value reads as 0 and becomes
      // 1; for CheckForUpdates it reads as 1 and becomes 0.
      VStudioSettings::WriteProfileInt("AutoSaveEnabled", !VStudioSettings::GetProfileInt("AutoSaveEnabled", 0));
      return true;
    case 33201:
      VStudioSettings::WriteProfileInt("CheckForUpdates", !VStudioSettings::GetProfileInt("CheckForUpdates", 1));
      return true;
    case 33233: {
      // An open editor decides: it toggles, and the state read back from it is stored. The
      // inverted setting is used just when there is no editor.
      bool on = !VStudioSettings::GetProfileInt("ShowWhiteSpace", 0);
      if (editor) {
        editor->ToggleShowWhiteSpace();
        on = editor->IsShowWhiteSpace();
      }
      VStudioSettings::WriteProfileInt("ShowWhiteSpace", on);
      return true;
    }
    case 33228: {
      bool on = !VStudioSettings::GetProfileInt("VirtualSpace", 1);
      if (editor) {
        editor->SetVirtualSpace(!editor->IsVirtualSpace());
        on = editor->IsVirtualSpace();
      }
      VStudioSettings::WriteProfileInt("VirtualSpace", on);
      return true;
    }
    case 32861:
      // The frame keeps the flag itself, so the choice also holds while no editor tab exists, and
      // the setting is written either way.
      pixelAccurate_ = !pixelAccurate_;
      if (panels_.editorTab) panels_.editorTab->SetPixelAccurate(pixelAccurate_);
      VStudioSettings::WriteProfileInt("PixelAccurate", pixelAccurate_);
      return true;
    case 32862:
      magneticSnap_ = !magneticSnap_;
      if (panels_.editorTab) panels_.editorTab->SetMagneticSnap(magneticSnap_);
      VStudioSettings::WriteProfileInt("MagneticSnap", magneticSnap_);
      return true;
    case 57671:
      // Handled by the key filter like a typed F1.
      if (QWidget* focus = QApplication::focusWidget()) {
        // Posted events belong to Qt's queue, which deletes them, so they must come from new. They
        // are delivered after this command has returned, and PreTranslateKey then acts on the
        // press and swallows the release.
        QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
        QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
      }
      return true;
    case 32888:
      if (!OpenWebPage(VStudioSettings::ProductPageKey)) Beep();
      return true;
    case 33231:
      if (!OpenWebPage(VStudioSettings::SupportPageKey)) Beep();
      return true;
    case 57664:
      ShowAboutBox();
      return true;
    case 57665:
      // Sends a close event, which can still be refused, so the frame may be open afterwards.
      close();
      return true;
    default:
      return false;
  }
}

// Returning true says that the frame knows the command, even if it disables it. The id tables are
// consulted before the switch, so an id listed there gets its state from the table.
bool VMainFrame::OnUpdateCommand(VCmdUI& ui) {
  const int id = ui.GetId();
  const bool project = storage_ && session_;
  const bool halted = IsHalted();
  if (OnUpdateDebuggerCommand(ui)) return true;
  if (Among(projectCommands, id)) {
    ui.Enable(project);
    return true;
  }
  if (Among(haltedCommands, id)) {
    ui.Enable(halted);
    return true;
  }
  if (id >= 57616 && id <= 57631) {
    // With three recent files the ids 57616 to 57618 are enabled; 57619 has index 3 and is not.
    ui.Enable(VStudioSettings::GetRecentFiles().size() > id - 57616);
    return true;
  }
  // Needs a session that is not halted and has a class selected.
  const bool classPath = session_ && !halted && session_->GetClassPath().Length();
  VCodeInspectorIfc* editor = panels_.codeInspector;
  switch (id) {
    case 32772:
    case 32773:
    case 32776:
    case 57664:
    case 57665:
    case 57671:
      ui.Enable(true);
      return true;
    case 32888:
      ui.Enable(!VStudioSettings::GetString(VStudioSettings::ProductPageKey).isEmpty());
      return true;
    case 33231:
      ui.Enable(!VStudioSettings::GetString(VStudioSettings::SupportPageKey).isEmpty());
      return true;
    case 258:
      ui.Enable(editor && editor->CanFind());
      return true;
    case 259:
      ui.Enable(editor && editor->CanReplace());
      return true;
    case 32842:
      ui.Enable(session_ != nullptr);
      return true;
    case 32881:
    case 33214:
      ui.Enable(classPath);
      return true;
    case 33230:
      ui.Enable(session_ && !halted && session_->GetAppClassPath().Length());
      return true;
    case 32886:
      ui.Enable(session_ && session_->IsClassView());
      return true;
    case 33229:
      ui.Enable(session_ != nullptr);
      ui.SetCheck(trackUpdates_);
      return true;
    case 32873:
      ui.Enable(project);
      ui.SetCheck(IsEditorLinkedToInspector());
      return true;
    case 33227:
      ui.Enable(true);
      ui.SetCheck(VStudioSettings::GetProfileInt("AutoSaveEnabled", 0) != 0);
      return true;
    case 33201:
      ui.Enable(true);
      ui.SetCheck(VStudioSettings::GetProfileInt("CheckForUpdates", 1) != 0);
      return true;
    case 32861:
      ui.Enable(project);
      ui.SetCheck(project && pixelAccurate_);
      return true;
    case 32862:
      ui.Enable(project);
      ui.SetCheck(project && magneticSnap_);
      return true;
    case 33233:
      ui.Enable(storage_ != nullptr);
      // Uses the same source as the toggle in OnCommand: the editor where there is one, otherwise
      // the stored value with the same default.
      ui.SetCheck(editor ? editor->IsShowWhiteSpace() : VStudioSettings::GetProfileInt("ShowWhiteSpace", 0) != 0);
      return true;
    case 33228:
      ui.Enable(storage_ != nullptr);
      ui.SetCheck(editor ? editor->IsVirtualSpace() : VStudioSettings::GetProfileInt("VirtualSpace", 1) != 0);
      return true;
    case 33207:
      ui.Enable(panels_.logBar && panels_.logBar->CanShowNextMessage());
      return true;
    case 33208:
      ui.Enable(panels_.logBar && panels_.logBar->CanShowPreviousMessage());
      return true;
    case 32821:
    case 33232:
    case 32822:
    case 32841:
    case 32823:
    case 33172:
    case 33162:
    case 33165:
    case 33164:
      ui.Enable(true);
      return true;
    case 101:
    case 102:
      // The profile and language combos show the session's choice.
      ui.Enable(storage_ != nullptr);
      ui.SetText(session_ ? ToQString(id == 101 ? session_->GetProfile() : session_->GetLanguage()) : QString());
      return true;
    case 103:
      // In a routed update the frame is asked last, so this fixed text appears when neither the
      // focus chain nor the editor tab has answered with a zoom of its own. The grid and the blank
      // texts below work the same way.
      ui.Enable(false);
      ui.SetText("100 %");
      return true;
    case 105:
      ui.Enable(false);
      ui.SetText("8 x 8");
      return true;
    case 32853:
      ui.Enable(false);
      ui.SetCheck(false);
      return true;
    case 32814:
    case 32815:
    case 32816:
    case 32817:
      ui.Enable(false);
      ui.SetText(" ");
      return true;
    default:
      return false;
  }
}

void VMainFrame::ShowToolWindow(int controlId) {
  VDockable* window = GetToolWindow(controlId);
  if (!window) return;
  window->BringToView();
}

// Switches between two states. If the call stack and the variables are visible, flags 0 and 3 are
// set and all four windows are hidden; the next call finds none visible, shows those two and
// clears the flags. With no flag set and nothing visible, the call changes nothing.
void VMainFrame::ToggleDebuggerWindows() {
  // Call stack, objects, memory, variables: the order of the remembered flags.
  const int ids[4] = {59525, 59526, 59527, 59528};
  bool anyVisible = false;
  for (int id : ids)
    if (VDockable* w = GetToolWindow(id); w && w->isVisible()) anyVisible = true;
  for (int i = 0; i < 4; ++i) {
    VDockable* w = GetToolWindow(ids[i]);
    if (!w) continue;
    if (!anyVisible) {
      if (debuggerShow_[i]) w->show();
      debuggerShow_[i] = false;
    } else {
      // An earlier flag survives: if the windows were hidden and the user then opened just one of
      // them, hiding again remembers that one together with those from before.
      debuggerShow_[i] = debuggerShow_[i] || w->isVisible();
      w->hide();
    }
  }
}

bool VMainFrame::OpenWebPage(const char* key) {
  // The key names a setting that holds the address. An empty setting returns false, and the
  // callers beep.
  const QString address = VStudioSettings::GetString(key);
  if (address.isEmpty()) return false;
  OpenUrl(QUrl(address));
  return true;
}

void VMainFrame::OnUpdateCheckResult(uint32_t running, uint32_t newest) {
  if (newest <= running || newVersionShown_ || !dialogs_.newVersion) return;
  // Set before the dialog opens, so a second result that arrives while it is still open does not
  // bring up another one.
  newVersionShown_ = true;
  const int answer = dialogs_.newVersion(running, newest);
  // An answer of -1 turns the update check off for good, 1 opens the download page, and other
  // values just close the matter.
  if (answer == -1) VStudioSettings::WriteProfileInt("CheckForUpdates", 0);
  if (answer == 1 && !OpenWebPage(VStudioSettings::DownloadPageKey)) Beep();
}

void VMainFrame::Beep() { VPrompter::Current().Beep(); }

bool VMainFrame::IsEditorLinkedToInspector() const {
  // The link is not stored anywhere: it exists as long as the editor and the inspector show the
  // same shell, so attaching another shell to either of them ends it.
  return panels_.codeInspector && panels_.inspector &&
         panels_.codeInspector->GetShell() == panels_.inspector->GetAttrShell();
}

void VMainFrame::LinkEditorToInspector(bool link, bool focus) {
  VCodeInspectorIfc* editor = panels_.codeInspector;
  VInspectorIfc* inspector = panels_.inspector;
  if (!editor || !inspector) return;
  if (link) {
    if (!IsEditorLinkedToInspector()) editor->AttachShell(inspector->GetAttrShell());
    if (session_ && session_->GetActiveView()) session_->GetActiveView()->attrs.Remove(u"codeInspector");
  } else if (IsEditorLinkedToInspector()) {
    // Detaches the editor only while it shows the inspector's shell. An editor that works on some
    // other shell keeps it.
    editor->AttachShell(nullptr);
  }
  if (focus) {
    // The focus follows the action: to the editor after linking, to the inspector after unlinking.
    QWidget* window = link ? editor->GetWindow() : inspector->GetWindow();
    if (window) window->setFocus(Qt::OtherFocusReason);
  }
}

void VMainFrame::ShowLocation(const VLocator* locator) {
  if (!locator) return Beep();
  if (auto* load = dynamic_cast<const VLoadUnitFile*>(locator)) {
    if (!ReloadUnit(load->GetPath())) Beep();
    return;
  }
  // A document locator whose file does not exist is not refused here; it falls through to the
  // session, which may still find the place.
  if (auto* doc = dynamic_cast<const VDocLocator*>(locator); doc && doc->GetFile().Exists()) {
    VWaitCursor wait;
    const QString path = ToQString(doc->GetFile().GetPath());
    // A log message names documentation, never something to run.
    if (!IsDocumentFile(path)) return Beep();
    if (!OpenDocumentFile(doc->GetFile(), VLogSink::TheLog)) Beep();
    return;
  }
  if (!session_) return Beep();
  VWaitCursor wait;
  if (!session_->Locate(locator)) Beep();
}

void VMainFrame::RenameInInspector() {
  ShowToolWindow(59523);
  if (panels_.inspector) {
    if (QWidget* window = panels_.inspector->GetWindow()) window->setFocus(Qt::OtherFocusReason);
    panels_.inspector->BeginRename();
  }
}

void VMainFrame::NavigateTo(const VString& path, bool fallBackToEditor) {
  VWaitCursor wait;
  // The shell has to open before the element itself is tried. If Open then fails and the fallback
  // is wanted, the shell is opened again and the code editor gets the focus; the remaining
  // failures end in the beep.
  if (session_ && path.Length() && session_->OpenShell(VPath(path))) {
    if (session_->Open(VPath(path))) return;
    if (fallBackToEditor && session_->OpenShell(VPath(path))) {
      if (panels_.codeInspector && panels_.codeInspector->GetWindow())
        panels_.codeInspector->GetWindow()->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  Beep();
}

void VMainFrame::OpenOrigin(const VString& path) {
  VWaitCursor wait;
  if (!session_ || !path.Length() || !session_->OpenOrigin(VPath(path))) Beep();
}

void VMainFrame::OpenUnit(const VString& path) {
  VWaitCursor wait;
  if (!session_ || !path.Length() || !session_->OpenUnit(VPath(path))) Beep();
}

// Entry 57616 stays in the menu as the anchor for the position, and the entries after it are
// deleted and built anew. Deleting an action also takes it out of the menu, and erasing it from
// the map keeps UpdateCommandUI from visiting a dead pointer.
void VMainFrame::FillRecentFiles(QMenu* menu) {
  for (int id = 57616; id <= 57631; ++id) {
    auto it = actions_.find(id);
    if (it == actions_.end()) continue;
    if (id != 57616) {
      delete it->second;
      actions_.erase(it);
    }
  }
  QAction* first = actions_[57616];
  const QStringList files = VStudioSettings::GetRecentFiles();
  first->setText(files.isEmpty() ? QString("<no recent files>") : QString("&1 %1").arg(files[0]));
  first->setEnabled(!files.isEmpty());
  const QList<QAction*> all = menu->actions();
  const int at = all.indexOf(first);
  // Read after the old entries are gone, so it is the first action behind the list. Inserting each
  // file before it keeps them in order, and null makes Qt append at the end of the menu.
  QAction* next = at + 1 < all.size() ? all[at + 1] : nullptr;
  for (int i = 1; i < files.size(); ++i) {
    // The entry at index 2 reads "&3" followed by the path and gets id 57618, which OnCommand
    // turns back into index 2.
    auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(files[i]), this);
    action->setObjectName(QString("cmd_%1").arg(57616 + i));
    action->setData(57616 + i);
    connect(action, &QAction::triggered, this, [this, id = 57616 + i] { RunCommand(id); });
    menu->insertAction(next, action);
    actions_[57616 + i] = action;
  }
}

// Installed on the application, the filter sees the events of its widgets before they do,
// including those in floating windows and in the prototype.
VMainFrame2::VMainFrame2() { QApplication::instance()->installEventFilter(this); }

VMainFrame2::~VMainFrame2() {
  // The application object may already be gone when the frame is destroyed.
  if (QApplication::instance()) QApplication::instance()->removeEventFilter(this);
}

bool VMainFrame2::IsKeyForPrototype() const {
  QWidget* active = QApplication::activeWindow();
  if (!active || active == this) return false;
  // A window that stays on top counts as a prototype even at a halt; the ordinary prototype window
  // counts only while it runs.
  return (active->windowFlags() & Qt::WindowStaysOnTopHint) || (active == protoWindow_ && !IsHalted());
}

bool VMainFrame2::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return VMainFrame::eventFilter(watched, event);
  // Keys reach the filter once per widget of the propagation; only the first
  // receiver counts.
  auto* widget = qobject_cast<QWidget*>(watched);
  // Qt also shows key events to the filter for the native window object, which is no widget; these
  // pass on untouched.
  if (!widget) return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus ? widget != focus : !widget->isWindow()) return false;
  // At a halt the debugger keys are the studio's in every one of its
  // windows, the halted prototype's own included.
  if (IsHalted()) {
    const int id = DebuggerKeyCommand(static_cast<QKeyEvent*>(event));
    if (id) {
      // Accepting the shortcut override makes Qt deliver the key as an ordinary press instead of
      // firing a shortcut. The command runs on that press alone, and the override and the release
      // are merely consumed.
      event->accept();
      if (type == QEvent::KeyPress) RunDebuggerKey(id, widget);
      return true;
    }
  }
  if (IsKeyForPrototype()) {
    // Accepting the override keeps every shortcut of the studio away.
    if (type == QEvent::ShortcutOverride) event->accept();
    return type == QEvent::ShortcutOverride;
  }
  if (type == QEvent::ShortcutOverride) return false;
  // Only keys typed in the studio's own windows.
  if (widget->window() != this && widget->window()->parentWidget() != this) return false;
  return PreTranslateKey(widget, static_cast<QKeyEvent*>(event));
}

int VMainFrame2::DebuggerKeyCommand(const QKeyEvent* event) {
  static const struct {
    int key;
    Qt::KeyboardModifiers mods;
    int id;
  } keys[] = {{Qt::Key_F5, Qt::NoModifier, 33152},    {Qt::Key_F5, Qt::ShiftModifier, 33154},
              {Qt::Key_F10, Qt::NoModifier, 33150},   {Qt::Key_F11, Qt::NoModifier, 33148},
              {Qt::Key_F11, Qt::ShiftModifier, 33149}, {Qt::Key_F10, Qt::ShiftModifier, 33161},
              {Qt::Key_F9, Qt::NoModifier, 33160},    {Qt::Key_F12, Qt::NoModifier, 33175}};
  // Drops bits such as the keypad flag, which would spoil the comparison. The remaining modifiers
  // must match exactly: Shift+F5 gives 33154, Ctrl+F5 gives 0.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  for (const auto& k : keys)
    if (event->key() == k.key && mods == k.mods) return k.id;
  return 0;
}

void VMainFrame2::RunDebuggerKey(int id, QWidget* target) {
  // A breakpoint set from outside the code editor goes to the editor's caret line.
  if (id == 33160 && target->window() != this) {
    auto* editor = dynamic_cast<QWidget*>(GetPanels().codeInspector);
    for (auto* w : editor ? editor->findChildren<QWidget*>() : QList<QWidget*>()) {
      auto* command = dynamic_cast<VCommandTarget*>(w);
      // A fresh state for each widget, so that an answer from one does not count for the next. The
      // first visible target that enables the command gets it; if there is none, the key has no
      // effect.
      VCmdUI ui(id);
      if (command && w->isVisible() && command->Dispatch(id, &ui) && ui.IsEnabled()) {
        command->Dispatch(id, nullptr);
        return;
      }
    }
    return;
  }
  RunCommand(id);
}

// True swallows the key, false lets it go on to the widget.
bool VMainFrame2::PreTranslateKey(QWidget* target, QKeyEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  const Qt::KeyboardModifiers mods = event->modifiers();
  const int key = event->key();
  if (key == Qt::Key_Alt) {
    if (press) {
      altRepeat_ = event->isAutoRepeat();
      // The menu bar starts watching the application at an Alt press; this
      // filter must still see the release first.
      QApplication::instance()->installEventFilter(this);
      return false;
    }
    // Releasing a held Alt must not open the menu bar.
    if (!event->isAutoRepeat() && altRepeat_) {
      altRepeat_ = false;
      return true;
    }
    return altRepeat_ && event->isAutoRepeat();
  }
  VSession* session = GetSession();
  // Each Ctrl+F6 moves the pending choice one step, backwards with Shift. Nothing is concluded
  // until Ctrl is released, which calls PreActivateDone below.
  if (press && key == Qt::Key_F6 && (mods & Qt::ControlModifier) && session) {
    if (mods & Qt::ShiftModifier)
      session->PreActivatePrev();
    else
      session->PreActivateNext();
    return false;
  }
  if (!press && key == Qt::Key_Control && session && !event->isAutoRepeat()) {
    VWaitCursor wait;
    if (GetPanels().editorTab) GetPanels().editorTab->ClearSelectedTab();
    // The session decides whether the release is consumed, since Ctrl is also released after quite
    // ordinary key combinations.
    return session->PreActivateDone() != 0;
  }
  // At a halt plain F5 does not get this far, because eventFilter has already handled it as a
  // debugger key. The key is swallowed even when nothing can be started.
  if (key == Qt::Key_F5 && !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
    if (!press) return true;
    if (VLoadIntrinsicDialog::IsRunning())
      VPrompter::Current().Beep();
    else if (IsHalted())
      ContinueDebugger();
    else if (session && session->GetClassPath().Length())
      StartPrototyper(false, false);
    return true;
  }
  if (key == Qt::Key_F1 && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    if (!press) return true;
    // The widget with the focus is where the search for keywords begins. The F1 posted by command
    // 57671 arrives here as well.
    GatherHelpKeywords(target, this);
    return true;
  }
  return false;
}
