/*
 * Turns the session's events into tabs and editors, and actions on the tabs into calls on the
 * session. OnEvent changes the tabs and, on activation, asks the factory list for an editor.
 * DeactivateEditor moves the current editor to a linked list of hidden ones, and a timer closes
 * them later. Editors hold plain view pointers, so these are cleared before a view is gone.
 * Commands are offered to the editor's window before the row.
 */
#include "editors/VEditorTab.h"

#include <QApplication>

#include "editors/VEditor.h"
#include "frame/VApplication.h"
#include "panels/VToons.h"
#include "shells/VSession.h"

VEditorTab::VEditorTab() {
  setObjectName(QStringLiteral("VEditorTab"));
  // Single-shot, as DeactivateEditor starts it again for each editor it hides.
  idle_.setSingleShot(true);
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, &VEditorTab::CloseHiddenEditors);
}

VEditorTab::~VEditorTab() {
  // DropSession closes the editors here while this object is still whole. With no session
  // SetSession returns at once, and the next line covers what is hidden.
  SetSession(nullptr);
  CloseHiddenEditors();
}

// --- session ---

void VEditorTab::SetSession(VSession* session) {
  if (session == session_) return;
  if (session_) session_->Detach(this);
  // Should Detach have called OnDetach, session_ is already null and this second run finds no
  // editors or tabs.
  DropSession();
  session_ = session;
  // The session tells a new handler its views and the active one.
  if (session_) session_->Attach(this);
}

void VEditorTab::OnDetach(::VHandler* owner) {
  ::VHandler::OnDetach(owner);
  if (owner == session_) DropSession();
}

void VEditorTab::DropSession() {
  session_ = nullptr;
  // The views go with the session: no editor may keep one.
  if (currentEditor_) {
    // Unlike DeactivateEditor, this neither saves nor hides, as the views are going and the editor
    // is closed a few steps below.
    currentEditor_->next = hiddenEditors_;
    hiddenEditors_ = currentEditor_;
    currentEditor_ = nullptr;
  }
  for (VEditor* hidden = hiddenEditors_; hidden; hidden = hidden->next) hidden->view = nullptr;
  CloseHiddenEditors();
  while (GetCount()) DeleteTab(GetCount() - 1);
}

VSessionCtrl::VItem* VEditorTab::MakeItem(const VString& path, const VString& viewClass) {
  auto* item = new VItem(path, viewClass, VToons::Get().FindToon(viewClass, path, VString()));
  MeasureItem(item);
  return item;
}

int VEditorTab::OnEvent(VEvent* event) {
  if (auto* onView = dynamic_cast<VSession::VOnView*>(event)) {
    VView* view = onView->view;
    const int index = FindItem(onView->path);
    switch (onView->GetId()) {
      case 0:
        if (view) InsertTab(MakeItem(view->GetPath(), view->GetViewClass()), view->GetIndex());
        break;
      case 1:
        DeleteTab(index);
        // The view is deleted after this event; its hidden editor must not reach it.
        for (VEditor* hidden = hiddenEditors_; hidden; hidden = hidden->next)
          if (hidden->view == view) hidden->view = nullptr;
        break;
      case 2:
        SetSelectedTab(index);
        EnsureVisible(index);
        break;
      case 3:
        SetActiveTab(index);
        EnsureVisible(index);
        SetSelectedTab(-1);
        if (view) OnViewActivated(view);
        break;
      case 4:
        DeactivateEditor();
        break;
      case 5:
        // The tab is found by the event's path while the new path comes from the view, so a view
        // can change its path and keep its tab.
        if (VItem* item = GetItem(index); item && view) {
          item->path = view->GetPath();
          item->viewClass = view->GetViewClass();
          item->icon = VToons::Get().FindToon(item->viewClass, item->path, VString());
          MeasureItem(item);
          update();
        }
        break;
      default:
        break;
    }
  } else if (dynamic_cast<VShell::VOnFlush*>(event)) {
    // The session file gets the editor's state.
    if (currentEditor_) currentEditor_->SaveState();
  }
  return ::VHandler::OnEvent(event);
}

void VEditorTab::OnViewActivated(VView* view) {
  // Normally the previous view was deactivated first.
  DeactivateEditor();
  // Null for a view class without a factory; the tab then stays active without an editor.
  VEditor* editor = VEditorMetaClass::CreateEditorFor(view->GetViewClass());
  if (!editor) return;
  if (!editor->Create(this, GetContentRect(), view)) {
    // Without a window and a view the editor could neither be saved, hidden
    // nor placed later: it goes now and the tab stays without an editor.
    editor->Close();
    delete editor;
    return;
  }
  editor->Open();
  editor->SetPixelAccurate(pixelAccurate_);
  editor->SetMagneticSnap(magneticSnap_);
  // DeactivateEditor set this from the editor before, so the keyboard focus passes from view to
  // view. It keeps its last value when no editor was current.
  if (editorHadFocus_) editor->Activate();
  currentEditor_ = editor;
}

void VEditorTab::DeactivateEditor() {
  VEditor* editor = currentEditor_;
  if (!editor) return;
  QWidget* window = editor->GetWindow();
  // The focus is looked up before Hide, which can move it away. A child of the editor's window
  // counts as well.
  QWidget* focus = QApplication::focusWidget();
  editorHadFocus_ = window && focus && (focus == window || window->isAncestorOf(focus));
  editor->SaveState();
  editor->Hide();
  editor->next = hiddenEditors_;
  hiddenEditors_ = editor;
  currentEditor_ = nullptr;
  idle_.start();
}

void VEditorTab::CloseHiddenEditors() {
  if (!hiddenEditors_) return;
  VWaitCursor wait;
  while (VEditor* editor = hiddenEditors_) {
    // The editor leaves the list before Close, so a nested call cannot close it twice.
    hiddenEditors_ = editor->next;
    editor->next = nullptr;
    editor->Close();
    delete editor;
  }
}

// --- what the tabs ask ---

void VEditorTab::CloseView(const VString& path) {
  if (!session_) return;
  VWaitCursor wait;
  session_->Close(VPath(path));
}

void VEditorTab::NewView() {
  if (!session_) return;
  VWaitCursor wait;
  session_->New();
}

void VEditorTab::CloseViews(const VString& path) {
  if (!session_) return;
  VWaitCursor wait;
  // The first tab, the project, always stays.
  for (int i = GetCount() - 1; i >= 1; --i) {
    // Close can take tabs out of the row, so the count is checked again and the path below is a
    // copy, not a reference into an item that may go.
    if (i >= GetCount()) continue;
    const VString tabPath = GetItem(i)->path;
    if (tabPath.Length() && !(tabPath == path)) session_->Close(VPath(tabPath));
  }
}

void VEditorTab::OpenView(const VString& path) {
  if (!session_) return;
  VWaitCursor wait;
  session_->Open(VPath(path));
}

void VEditorTab::PositionEditor(const QRect& rect) {
  if (currentEditor_) currentEditor_->SetPosition(rect);
}

bool VEditorTab::ExchangeWithPrev(int index) {
  const VItem* item = GetItem(index);
  return session_ && item && session_->ExchangeWithPrev(VPath(item->path));
}

bool VEditorTab::ExchangeWithNext(int index) {
  const VItem* item = GetItem(index);
  return session_ && item && session_->ExchangeWithNext(VPath(item->path));
}

// --- editor ---

void VEditorTab::ActivateEditor() {
  if (currentEditor_) currentEditor_->Activate();
}

QWidget* VEditorTab::GetEditorWindow() const { return currentEditor_ ? currentEditor_->GetWindow() : nullptr; }

void VEditorTab::SetPixelAccurate(bool on) {
  // Kept for later editors too: OnViewActivated passes both settings on after Open.
  pixelAccurate_ = on;
  if (currentEditor_) currentEditor_->SetPixelAccurate(on);
}

void VEditorTab::SetMagneticSnap(bool on) {
  magneticSnap_ = on;
  if (currentEditor_) currentEditor_->SetMagneticSnap(on);
}

// --- commands ---

bool VEditorTab::OnCommand(int id) {
  // Without an editor the window is null, the cast gives null and the row handles the command
  // itself.
  if (auto* target = dynamic_cast<VCommandTarget*>(GetEditorWindow()); target && target->OnCommand(id)) return true;
  if (id == CmdNextView || id == CmdPrevView) {
    if (session_) {
      VWaitCursor wait;
      if (id == CmdNextView)
        session_->ActivateNext();
      else
        session_->ActivatePrev();
    }
    // Handled even without a session, so the base class does not see these two ids.
    return true;
  }
  return VSessionCtrl::OnCommand(id);
}

bool VEditorTab::OnUpdateCommand(VCmdUI& ui) {
  if (auto* target = dynamic_cast<VCommandTarget*>(GetEditorWindow()); target && target->OnUpdateCommand(ui))
    return true;
  if (ui.GetId() == CmdNextView || ui.GetId() == CmdPrevView) {
    ui.Enable(session_ && session_->GetViewsCount() > 1);
    return true;
  }
  return VSessionCtrl::OnUpdateCommand(ui);
}

bool VEditorTab::OnControlNotify(QWidget* control, int controlId, int code) {
  if (auto* target = dynamic_cast<VCommandTarget*>(GetEditorWindow());
      target && target->OnControlNotify(control, controlId, code))
    return true;
  return VSessionCtrl::OnControlNotify(control, controlId, code);
}

VRect VEditorTab::GetVisibleComposerArea() const {
  return currentEditor_ ? currentEditor_->GetVisibleComposerArea() : VRect();
}
