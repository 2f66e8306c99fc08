/*
 * Keeps one shell's code in an editor control, with a splitter pane for the arguments and a search
 * bar beside it. Attaching runs in two halves: AttachShell asks the shells to detach and attach,
 * and the OnDetach and OnAttach callbacks then change shell_, decl_ and ancestors_, which the
 * commands, caption and help keywords read. A detach only notes the editor in retired_, so its
 * commit can wait for OnIdle; an attach that comes sooner gets a fresh editor. Commands pass
 * through OnUpdateCommand first, whose answer also guards the pointers that OnCommand uses.
 */
#include "codeinsp/VCodeInspector.h"

#include <QApplication>

#include "assistants/GlobalCompletion.h"
#include "assistants/LiteralCompletion.h"
#include "assistants/ScopeCompletion.h"
#include "assistants/VAssistants.h"
#include "assistants/VScopeAssistant.h"
#include "codeinsp/VArgumentsList.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPngButton.h"
#include "controls/VSplitter.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VApplication.h"
#include "frame/VEventPump.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "frame/VDockable.h"
#include "panels/PanelEvents.h"
#include "panels/VSearchPanel.h"
#include "shells/VArgsEnumIfc.h"
#include "shells/VAttrShell.h"
#include "shells/VMemberCmds.h"
#include "shells/VMethodShell.h"
#include "shells/VViews.h"

const VString VCodeInspector::HelpKeyword{u"Code Editor Window"};

namespace {
// SaveViewAttrs writes and RestoreViewAttrs reads under these same names, so renaming one loses
// what was stored under the old name.
const VString FirstPos{u"codeFirstPos"}, SelStart{u"codeSelStart"}, SelEnd{u"codeSelEnd"},
    ColSelect{u"codeColSelect"};
constexpr int EditorBorders = 15, ArgumentsBorders = 23;

// QColor::rgb() carries alpha in its top byte; the mask drops it, so 0xFFF0F0F0 goes into
// ShadeColor as 0xF0F0F0. The palette is read on each call, so a later editor gets the colour
// current at that time.
QColor PaneColor() { return ToQColor(ShadeColor(QPalette().color(QPalette::Button).rgb() & 0xFFFFFF, -10)); }
}  // namespace

void VCodeInspector::RegisterScopeAssistants() {
  // Each key is a single character, because the editor looks an assistant up by the one character
  // just typed. The bracket and the comma share a provider, so a set's first member and its later
  // ones are completed alike.
  static const std::pair<const char16_t*, VScopeAssistantProvider> triggers[] = {
      {u"$", ScopeAssistantPreprocessorProvider}, {u"\\", ScopeAssistantEscSeqProvider},
      {u"%", ScopeAssistantPercentSeqProvider},   {u"{", ScopeAssistantAttrStringProvider},
      {u":", ScopeAssistantUnitMembersProvider},  {u".", ScopeAssistantMembersProvider},
      {u"\u0007", ScopeAssistantGlobalProvider},  {u"[", ScopeAssistantSetMembersProvider},
      {u",", ScopeAssistantSetMembersProvider},   {u" ", ScopeAssistantTypesProvider},
  };
  // The list outlives a single inspector, so a trigger that is already there is skipped; a second
  // inspector would otherwise add duplicates.
  for (const auto& [trigger, provider] : triggers)
    if (!ScopeAssistants.Find(trigger)) ScopeAssistants.Add(new VScopeAssistant(trigger, provider));
}

VCodeInspector::VCodeInspector(QWidget* parent)
    : VDockable(QStringLiteral("VCodeInspector"), QStringLiteral("Editor"), ControlId, parent) {
  RegisterScopeAssistants();
  panel_ = new QWidget;
  panel_->setObjectName(QStringLiteral("VCodeInspectorPanel"));
  splitter_ = new VSplitter(panel_);
  args_ = new VArgumentsListEx(splitter_);
  splitter_->SetPane(2, args_, ArgumentsBorders, PaneColor());
  splitter_->SetPaneRatio(2, 0.3);
  // The pane stays hidden until OnAttach meets a shell that has arguments.
  splitter_->ShowPane(2, 0);
  editor_ = NewEditor();
  editor_->show();
  RefreshCaption();
  search_ = new VSearchPanel;
  search_->Create(panel_);
  search_->SetOwner(this);
  search_->hide();
  // The filter goes in only after editor_ and search_ exist, because a resize of the panel leads
  // to RecalcLayout, which uses both.
  panel_->installEventFilter(this);
  SetContent(panel_);
  SetFocusChild(editor_);
  resize(VDpi::ScaleX(this, DefaultWidth), VDpi::ScaleY(this, DefaultHeight));
  // Each detach restarts this timer, so only the last of several quick detaches leads to a check.
  paneTimer_.setSingleShot(true);
  paneTimer_.setInterval(PaneDelay);
  connect(&paneTimer_, &QTimer::timeout, this, [this] { CheckArgumentsPane(); });
  // Without an application or its idle updater OnIdle is not called from here, and a retired
  // editor waits for the next ReleaseShells or the destructor.
  if (VApplication* app = VApplication::Instance(); app && app->GetIdleUpdater())
    connect(app->GetIdleUpdater(), &VIdleUpdater::Idle, this, [this] { OnIdle(); });
}

// Detaching first can set retired_ to the current editor, hence the comparison: that control is
// released once, below, and not deleted here. Both controls must leave their shells while this
// object still exists, since moving to the null shell is what commits their text.
VCodeInspector::~VCodeInspector() {
  AttachShell(nullptr);
  if (retired_ && retired_ != editor_) {
    retired_->MoveToShell(nullptr);
    delete retired_;
  }
  editor_->MoveToShell(nullptr);
}

// The new control takes pane 0. The caller must store it in editor_ and deal with the control that
// held the pane before.
VTulanEditCtrlEx* VCodeInspector::NewEditor() {
  auto* editor = new VTulanEditCtrlEx;
  editor->Create(splitter_, QStringLiteral("Plain"), false);
  splitter_->SetPane(0, editor, EditorBorders, PaneColor());
  return editor;
}

// Following shells

void VCodeInspector::AttachShell(VShell* shell) {
  // shell_ is not assigned here but in OnAttach and OnDetach, so it still names the old shell at
  // this test. Attaching the same shell again changes nothing and keeps the caret and the undo
  // state.
  if (shell == shell_) return;
  if (shell_) shell_->Detach(this);
  // A shell must offer both a declaration and code to be followed; with any other shell, or null,
  // the inspector ends up following nothing.
  if (shell && FindDeclSourceIfc(shell) && FindCodeSourceIfc(shell)) shell->Attach(this);
}

void VCodeInspector::ReleaseShells() {
  AttachShell(nullptr);
  // What idle time would do, at once and for every editor: commit and leave
  // the source.
  OnIdle();
  // OnIdle handles only the control in retired_. If that was an older editor, the current one
  // still holds its source and is released here.
  editor_->MoveToShell(nullptr);
}

// Runs as the callback of shell->Attach. The pointers are set first, because the pane, the editor
// and the caption below depend on them.
void VCodeInspector::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  shell_ = dynamic_cast<VShell*>(owner);
  decl_ = FindDeclSourceIfc(shell_);
  ancestors_ = FindShellIfc<VAncestorsEnumIfc>(shell_);
  VArgsEnumIfc* argsIfc = FindArgsEnumIfc(shell_);
  if (argsIfc && FindMembersEnumIfc(shell_)) {
    args_->AttachShell(shell_);
    // The list is bound even to a method without arguments, but the pane opens only when there is
    // one to show. Hiding it is left to CheckArgumentsPane.
    if (argsIfc->HasArgs()) {
      splitter_->ShowPane(2, 1);
      argsShown_ = true;
    }
  }
  // This holds only when a detach has not yet been followed by idle time. After OnIdle retired_ is
  // null and the same control is used again through the other branch. That branch also serves a
  // second quick switch, when retired_ still names an older control.
  if (retired_ == editor_) {
    // Detached and attached within one message: a fresh editor takes the
    // new source; the old one keeps the old source until idle time.
    VTulanEditCtrlEx* old = editor_;
    editor_ = NewEditor();
    SetFocusChild(editor_);
    // The display settings belong to the control, so the user's choices are carried over by hand.
    // White space has a toggle and no setter here, hence the comparison before it.
    editor_->SetVirtualSpace(old->GetVirtualSpace());
    if (editor_->GetShowWhiteSpace() != old->GetShowWhiteSpace()) editor_->ToggleShowWhiteSpace();
    editor_->MoveToShell(shell_);
    editor_->show();
    old->hide();
    // The old control commits its text and lets go of its source here, after the new one has
    // loaded; deleting it is left to OnIdle.
    if (old->GetShell()) old->MoveToShell(nullptr);
  } else {
    editor_->MoveToShell(shell_);
  }
  RefreshCaption();
}

void VCodeInspector::OnDetach(::VHandler* owner) {
  args_->AttachShell(nullptr);
  // The pane is not hidden at once: going from one method to another would make it close and open
  // again. The check runs PaneDelay milliseconds later and looks at whatever shell is attached by
  // then.
  paneTimer_.start();
  // An older control still waiting to be deleted keeps its place in retired_; overwriting the
  // pointer would lose it.
  if (!retired_) retired_ = editor_;
  shell_ = nullptr;
  decl_ = nullptr;
  ancestors_ = nullptr;
  RefreshCaption();
  ::VHandler::OnDetach(owner);
}

void VCodeInspector::CheckArgumentsPane() {
  paneTimer_.stop();
  // The interface is looked up afresh, since the shell may have changed between the start of the
  // timer and now.
  VArgsEnumIfc* argsIfc = shell_ ? FindArgsEnumIfc(shell_) : nullptr;
  if (!argsIfc || !argsIfc->HasArgs()) {
    splitter_->ShowPane(2, 0);
    argsShown_ = false;
  }
}

bool VCodeInspector::IsArgumentsPaneShown() const { return argsShown_; }

// A retired control that is still the current one is only emptied of its shell and kept for the
// next attach. One that has been replaced is deleted, after MoveToShell has committed its text.
void VCodeInspector::OnIdle() {
  if (!retired_) return;
  if (retired_ == editor_) {
    editor_->MoveToShell(nullptr);
  } else {
    retired_->MoveToShell(nullptr);
    delete retired_;
  }
  retired_ = nullptr;
}

// Gives "(none)" both when no shell is followed and when the declaration is empty.
QString VCodeInspector::GetArgumentsCaption() const {
  const VString declaration = decl_ ? decl_->GetDeclaration() : VString();
  return declaration.Length() ? ToQString(declaration) : QStringLiteral("(none)");
}

void VCodeInspector::RefreshCaption() { splitter_->SetPaneCaption(2, GetArgumentsCaption()); }

// Changes to members, arguments or the declaration can alter the declaration text, so they lead to
// a new caption, while the two mark events open the pane and move the focus there. The event goes
// on to the base handler in either case.
int VCodeInspector::OnEvent(VEvent* event) {
  if (auto* removed = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event)) {
    if (removed->entity) RefreshCaption();
  } else if (dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event) ||
             dynamic_cast<VMembersEnumIfc::VOnRestackMember*>(event) ||
             dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event) ||
             dynamic_cast<VDeclSourceIfc::VOnChangeDeclType*>(event) ||
             dynamic_cast<VArgsEnumIfc::VOnChangeArgType*>(event) || dynamic_cast<VShell::VOnUpdate*>(event)) {
    RefreshCaption();
  } else if (auto* mark = dynamic_cast<VArgsEnumIfc::VOnMarkArg*>(event)) {
    splitter_->ExpandPane(2, 1);
    args_->SetCurSel(args_->FindRow(mark->argument));
    VDockable::FocusControl(args_);
  } else if (dynamic_cast<VDeclSourceIfc::VOnMarkDeclType*>(event)) {
    splitter_->ExpandPane(2, 1);
    // A declaration mark selects the first row, which exists only if the list is not empty;
    // otherwise the pane opens and the focus stays where it was.
    if (args_->GetRowCount() > 0) {
      args_->SetCurSel(0);
      VDockable::FocusControl(args_);
    }
  }
  return ::VHandler::OnEvent(event);
}

// View attributes and the editor's settings

void VCodeInspector::SaveViewAttrs(VViewsAttrs& attrs) {
  QPoint anchor, caret;
  // The anchor and the caret are stored apart, not as a sorted range, so a selection made
  // backwards comes back with the caret at the same end.
  const bool column = editor_->GetSelection(anchor, caret);
  const QPoint first = editor_->GetScrollPos();
  attrs.SetPoint(FirstPos, VPoint(first.x(), first.y()));
  attrs.SetPoint(SelStart, VPoint(anchor.x(), anchor.y()));
  attrs.SetPoint(SelEnd, VPoint(caret.x(), caret.y()));
  attrs.SetBool(ColSelect, column ? 1 : 0);
}

void VCodeInspector::RestoreViewAttrs(const VViewsAttrs& attrs) {
  const VPoint start = attrs.GetPoint(SelStart, VPoint(0, 0));
  const VPoint end = attrs.GetPoint(SelEnd, VPoint(0, 0));
  const VPoint first = attrs.GetPoint(FirstPos, VPoint(0, 0));
  const bool column = attrs.GetBool(ColSelect, 0) != 0;
  // The selection goes first and the scroll position last, so that any scrolling caused by placing
  // the caret does not override the stored view.
  editor_->SetSelection(QPoint(start.x, start.y), QPoint(end.x, end.y), column);
  editor_->SetScrollPos(QPoint(first.x, first.y));
}

bool VCodeInspector::CanFind() const { return !editor_->GetText().isEmpty(); }
bool VCodeInspector::CanReplace() const { return !editor_->isReadOnly() && !editor_->GetText().isEmpty(); }
void VCodeInspector::ToggleShowWhiteSpace() { editor_->ToggleShowWhiteSpace(); }
bool VCodeInspector::IsShowWhiteSpace() const { return editor_->GetShowWhiteSpace(); }
void VCodeInspector::SetVirtualSpace(bool on) { editor_->SetVirtualSpace(on); }
bool VCodeInspector::IsVirtualSpace() const { return editor_->GetVirtualSpace(); }
void VCodeInspector::MarkCurrentStatement(int line, int column, int kind) {
  editor_->MarkCurrentStatement(line, column, kind);
}

// The find bar

QString VCodeInspector::SearchSelection() const {
  // The selection is offered as search text only while the editor has the focus, and only if it
  // lies within one line; otherwise the result is empty.
  if (!editor_->hasFocus()) return QString();
  const QString selected = editor_->GetSelectedText();
  return selected.contains(u'\n') || selected.contains(u'\r') ? QString() : selected;
}

void VCodeInspector::ShowFindPanel() {
  search_->ShowFind(SearchSelection());
  RecalcLayout();
}

void VCodeInspector::ShowReplacePanel() {
  search_->ShowReplace(SearchSelection());
  RecalcLayout();
}

void VCodeInspector::HideSearchPanel() {
  search_->Hide();
  RecalcLayout();
}

// Insets the panel by one pixel and gives the bar a strip at the bottom. QRect::bottom() is top +
// height - 1, hence the + 1: in a 700 by 500 panel the inside spans y 1 to 498, so a bar of height
// 30 starts at 469 and the splitter ends at 468.
void VCodeInspector::RecalcLayout() {
  const QRect inside = panel_->rect().adjusted(1, 1, -1, -1);
  const int indent = editor_->GetTextIndent();
  const int height = search_->GetHeight(inside.width(), indent);
  if (search_->isVisible()) {
    splitter_->setGeometry(inside.adjusted(0, 0, 0, -height));
    search_->SetPosition(inside.left(), inside.bottom() + 1 - height, inside.width(), height, indent);
  } else {
    splitter_->setGeometry(inside);
  }
}

bool VCodeInspector::eventFilter(QObject* watched, QEvent* event) {
  // The resize is observed and not consumed; it still goes to the base filter.
  if (watched == panel_ && event->type() == QEvent::Resize) RecalcLayout();
  return VDockable::eventFilter(watched, event);
}

void VCodeInspector::OnSearchCommand(int id) {
  const QString text = search_->GetSearchText();
  const bool word = search_->IsWholeWord(), matchCase = search_->IsMatchCase();
  switch (id) {
    case VSearchPanel::IdFindNext: editor_->FindNext(text, word, matchCase); break;
    case VSearchPanel::IdFindPrevious: editor_->FindPrevious(text, word, matchCase); break;
    case VSearchPanel::IdReplaceOne:
      // Replaces only when the selection already is a match. Otherwise the command just selects
      // one, ahead if possible and else behind, so the user sees what the next press will replace.
      if (editor_->IsSelectionMatch(text, word, matchCase))
        editor_->Replace(text, word, matchCase, search_->GetReplaceText());
      else if (!editor_->FindNext(text, word, matchCase))
        editor_->FindPrevious(text, word, matchCase);
      break;
    case VSearchPanel::IdReplaceAll: editor_->ReplaceAll(text, word, matchCase, search_->GetReplaceText()); break;
    case VSearchPanel::IdClose:
      HideSearchPanel();
      editor_->setFocus(Qt::OtherFocusReason);
      break;
    case VSearchPanel::IdFindNextWrap:
      // Searches onward first and from the start of the text second; the beep means that both
      // failed.
      if (!editor_->FindNext(text, word, matchCase) && !editor_->FindFromStart(text, word, matchCase))
        QApplication::beep();
      break;
  }
}

// Commands

bool VCodeInspector::OnUpdateCommand(VCmdUI& ui) {
  // The return value says whether the command belongs here, and ui says whether it is enabled. A
  // known but disabled command therefore returns true.
  VMethodShell* method = shell_ ? FindShellIfc<VMethodShell>(shell_) : nullptr;
  const QString text = search_->GetSearchText();
  const bool word = search_->IsWholeWord(), matchCase = search_->IsMatchCase();
  switch (ui.GetId()) {
    case CmdOrigin: ui.Enable(method || (shell_ && FindShellIfc<VInlineShell>(shell_))); return true;
    case CmdAncestor:
    case CmdFirstAncestor: ui.Enable(method && ancestors_ && ancestors_->HasAncestor(VString())); return true;
    case CmdFromText: ui.Enable(shell_ && !editor_->GetSelectedText().isEmpty()); return true;
    case CmdUnit:
    case CmdSuperClass: ui.Enable(false); return true;
    case VSearchPanel::IdFindNext: ui.Enable(editor_->CanFindNext(text, word, matchCase)); return true;
    case VSearchPanel::IdFindPrevious: ui.Enable(editor_->CanFindPrevious(text, word, matchCase)); return true;
    case VSearchPanel::IdReplaceOne:
      // Replacing needs the bar to be visible, whereas finding next or previous also works with
      // the search text of a hidden bar.
      ui.Enable(search_->isVisible() &&
                (editor_->IsSelectionMatch(text, word, matchCase) || editor_->CanFindNext(text, word, matchCase) ||
                 editor_->CanFindPrevious(text, word, matchCase)));
      return true;
    case VSearchPanel::IdReplaceAll:
      ui.Enable(search_->isVisible() && editor_->CanReplaceAll(text, word, matchCase));
      return true;
    case VSearchPanel::IdClose:
    case VSearchPanel::IdFindNextWrap: ui.Enable(true); return true;
    default: return false;
  }
}

bool VCodeInspector::OnCommand(int id) {
  VCmdUI ui(id);
  if (!OnUpdateCommand(ui)) return false;
  // A disabled command counts as handled, so it is not offered elsewhere. Passing this test also
  // proves shell_ or ancestors_ non-null for the cases below that use them.
  if (!ui.IsEnabled()) return true;
  VApplication* app = VApplication::Instance();
  VMainFrame* frame = app ? static_cast<VMainFrame*>(app->GetMainFrame()) : nullptr;
  switch (id) {
    case CmdOrigin:
      if (frame) frame->OpenOrigin(shell_->GetPath());
      break;
    case CmdAncestor:
      if (frame) frame->NavigateTo(ancestors_->GetAncestor(VString()), false);
      break;
    case CmdFirstAncestor:
      if (frame) frame->NavigateTo(ancestors_->GetFirstAncestor(VString()), false);
      break;
    case CmdFromText:
      if (frame) frame->OpenOrigin(ToVString(editor_->GetSelectedText()));
      break;
    default: OnSearchCommand(id);
  }
  return true;
}

// Help keywords and the bar's commands

void VCodeInspector::AddHelpKeywords(VHelpKeywords& keywords) {
  // The method test comes first because a method also offers the entity interface; the last branch
  // would add its kind but leave out its path.
  if (VMethodShell* method = shell_ ? FindShellIfc<VMethodShell>(shell_) : nullptr) {
    VString kind, path;
    if (auto* entity = FindShellIfc<VEntityShell>(method)) entity->GetHelpContext(kind, path);
    keywords.Add(path);
    keywords.Add(kind);
  } else if (VAttrShell* attr = shell_ ? FindShellIfc<VAttrShell>(shell_) : nullptr) {
    VString k[6];
    attr->GetHelpContext(k[0], k[1], k[2], k[3], k[4], k[5]);
    keywords.Add(k[5]);
    keywords.Add(k[0]);
    keywords.Add(k[1]);
    // The order of the last three keywords depends on whether k[1] is filled: 3, 2, 4 if it is,
    // and 2, 4, 3 if not.
    if (k[1].Length()) {
      keywords.Add(k[3]);
      keywords.Add(k[2]);
      keywords.Add(k[4]);
    } else {
      keywords.Add(k[2]);
      keywords.Add(k[4]);
      keywords.Add(k[3]);
    }
  } else if (VEntityShell* entity = shell_ ? FindShellIfc<VEntityShell>(shell_) : nullptr) {
    VString kind, path;
    entity->GetHelpContext(kind, path);
    keywords.Add(kind);
  }
  // The general keyword goes in last, after the ones specific to the shell.
  keywords.Add(HelpKeyword);
}

bool VCodeInspector::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    AddHelpKeywords(*static_cast<VHelpKeywordsEvent*>(event)->GetKeywords());
  } else if (event->type() == VCommandEvent::EventType()) {
    // The event counts as handled whatever OnCommand returns.
    OnCommand(static_cast<VCommandEvent*>(event)->GetId());
    return true;
  } else if (event->type() == VUpdateCommandUIEvent::EventType()) {
    // The search bar's buttons ask here when idle; unanswered they stay grey.
    VPngButtonCmdUI* button = static_cast<VUpdateCommandUIEvent*>(event)->GetCmdUI();
    VCmdUI ui(button->GetId());
    // A command unknown to OnUpdateCommand leaves the button's state untouched.
    if (OnUpdateCommand(ui)) button->Enable(ui.IsEnabled());
    return true;
  }
  return VDockable::event(event);
}

void InstallCodeInspector() {
  VMainFrame::SetPanelFactory<VCodeInspector>(VCodeInspector::ControlId, &VFramePanels::codeInspector);
}
