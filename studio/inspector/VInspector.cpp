// The Inspector tool window: search box, members list, property grid and
// description pane over the shell of the active view.
#include "inspector/VInspector.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSearchEdit.h"
#include "controls/VSplitter.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VDockable.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "inspector/VMembersList.h"
#include "inspector/VPropertiesList.h"
#include "inspector/VShortInfo.h"
#include "shells/VAttrShell.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VSelectShell.h"
#include "shells/VSession.h"
#include "shells/VViews.h"

// Keeps the members list and the property grid on the same shell as the window and passes keys
// between the search box and the list. AttachShell starts a change of shell; OnAttach and OnDetach
// then record it in shell_ and bring the list and the grid's attribute shell along. Text in the
// search box becomes the list's filter. Event filters on the search edit, the list and the panel
// lead to RouteKey for keys and to Layout for size changes.
const VString VInspector::HelpKeyword{u"Inspector Window"};

namespace {
constexpr int AllBorders = 15;

QColor FaceColor(const QWidget* widget) { return ToQColor(GetSysColor(widget, ColorButtonFace)); }
QColor SideColor(const QWidget* widget) { return ToQColor(ShadeColor(GetSysColor(widget, ColorButtonFace), -10)); }

// The characters that, typed in the members list, start a filter.
bool StartsFilter(const QKeyEvent* key) {
  // Chords with Ctrl or Alt are left to the list as commands. Shift is allowed, as capitals, '*',
  // '?' and ':' may need it.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QString text = key->text();
  // Keys such as the arrows carry no text and end here.
  if (text.size() != 1) return false;
  const QChar c = text[0];
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'*' ||
         c == u'?' || c == u':';
}
}  // namespace

VInspector::VInspector(QWidget* parent)
    : VDockable(QStringLiteral("VInspector"), QStringLiteral("Inspector"), ControlId, parent) {
  panel_ = new QWidget;
  panel_->setObjectName(QStringLiteral("VInspectorPanel"));
  splitter_ = new VSplitter(panel_);
  splitter_->setObjectName(QStringLiteral("VSplitter"));
  search_ = new VSearchEdit(QStringLiteral("Search ..."));
  search_->Create(QRect(), panel_, SearchBoxId, true);
  search_->setObjectName(QStringLiteral("VSearchEdit"));
  info_ = new VShortInfo(splitter_);
  members_ = new VMembersListEx(info_, search_, splitter_);
  grid_ = new VPropertiesListEx(info_, splitter_);

  // Pane 2 is the members list, pane 0 the grid and pane 1 the description. The list and the
  // description get ratios of 0.4 and 0.2, while the grid is given none.
  splitter_->SetPane(2, members_, AllBorders, SideColor(this), 0);
  splitter_->SetPaneRatio(2, 0.4);
  splitter_->ExpandPane(2, 1);
  splitter_->SetPane(0, grid_, AllBorders, FaceColor(this));
  splitter_->SetPane(1, info_, AllBorders, SideColor(this));
  splitter_->SetPaneRatio(1, 0.2);
  splitter_->ExpandPane(1, 1);
  splitter_->SetPaneTabStop(1, 0);

  connect(search_, &VSearchEdit::EditChanged, this, [this](int id, QLineEdit* edit) {
    if (id == SearchBoxId) members_->SetFilter(ToVString(edit->text()));
  });
  // These filters see the events before the widgets do, which lets RouteKey take a key away from
  // them. The destructor removes all three.
  search_->GetEdit()->installEventFilter(this);
  members_->installEventFilter(this);
  panel_->installEventFilter(this);
  SetContent(panel_);
  SetFocusChild(splitter_);
  // Floating moves the search box even when the size stays.
  connect(this, &QDockWidget::topLevelChanged, this, [this] { Layout(); });
  Layout();
}

VInspector::~VInspector() {
  // Detaching comes first because OnDetach still uses the list, the grid, the search box and the
  // description.
  AttachShell(nullptr);
  // The parts lose the focus while they are whole.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  // Deleting widgets can still send them events, and eventFilter would then reach for parts that
  // are already gone.
  search_->GetEdit()->removeEventFilter(this);
  members_->removeEventFilter(this);
  panel_->removeEventFilter(this);
  // The grid goes first with its attribute shell; the list and the
  // description it writes to after it.
  delete grid_;
  delete members_;
  delete info_;
  delete search_;
  // The splitter is the parent of the grid, the list and the description. Deleted earlier, it
  // would take them along, and they would be deleted twice.
  delete splitter_;
}

VShell* VInspector::GetAttrShell() const { return grid_->GetAttrShell(); }

// Does not set shell_ itself; OnAttach and OnDetach do. The old shell is detached before the new
// one is attached, so the last view's content is cleared first. Null just detaches, and the
// current shell changes nothing.
void VInspector::AttachShell(VShell* shell) {
  if (shell == shell_) return;
  if (shell_) shell_->Detach(this);
  if (shell) shell->Attach(this);
}

void VInspector::BeginRename() {
  // The list opens its name editor, or says why the selection keeps its
  // name; the keys stay with it either way, so that the name typed next
  // lands nowhere else.
  if (!members_->GetShell()) return;
  members_->setFocus(Qt::OtherFocusReason);
  members_->OnCommand(32808);
}

void VInspector::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  // An owner that is not a VShell gives null here, and the list and the grid are then taken off
  // their shells as well.
  auto* shell = dynamic_cast<VShell*>(owner);
  shell_ = shell;
  // A list on another shell is released first. One that already sits on this shell is left alone,
  // so it is not attached twice. A shell without the selection interface leaves the list
  // unattached.
  if (VShell* listShell = members_->GetShell(); listShell && listShell != shell) listShell->Detach(members_);
  if (shell && !members_->GetShell() && FindShellIfc<VSelectShellIfc>(shell)) shell->Attach(members_);

  VAttrShell* attrs = grid_->GetAttrShell();
  // The same steps for the grid, which hangs on the shell through its attribute shell and needs
  // the attribute interface.
  if (VShell* super = attrs->GetSuperShell(); super && super != shell) super->Detach(attrs);
  if (shell && !attrs->GetSuperShell() && FindShellIfc<VAttrsEnumIfc>(shell)) shell->Attach(attrs);

  auto* select = FindShellIfc<VSelectShellIfc>(shell);
  auto* enumerated = FindShellIfc<VMembersEnumIfc>(shell);
  // The description starts with the first selected member. It needs both interfaces and a
  // selection, since name 0 does not exist in an empty one.
  if (select && enumerated && select->GetSelectedCount() > 0) {
    const VString name = select->GetSelectedName(0);
    info_->SetText(name, enumerated->GetMemberComment(name));
  }
}

void VInspector::OnDetach(::VHandler* owner) {
  if (shell_) {
    // The list and the attribute shell are taken off while shell_ is still set; it is cleared
    // right after them.
    if (VShell* listShell = members_->GetShell()) listShell->Detach(members_);
    VAttrShell* attrs = grid_->GetAttrShell();
    if (VShell* super = attrs->GetSuperShell()) super->Detach(attrs);
  }
  shell_ = nullptr;
  // Detached, nothing may linger from the last view: the attribute shell
  // would empty the grid only at its next rebuild.
  grid_->ReplaceRows({});
  search_->Clear();
  info_->SetText(VString(), VString());
  ::VHandler::OnDetach(owner);
}

bool VInspector::OnCommand(int id) {
  if (id != UndoId && id != RedoId) return false;
  // Without a shell the command does nothing but still counts as handled, so it is not offered
  // elsewhere.
  if (shell_) id == UndoId ? shell_->Undo() : shell_->Redo();
  return true;
}

bool VInspector::OnUpdateCommand(VCmdUI& ui) {
  switch (ui.GetId()) {
    case UndoId:
    case RedoId:
      // Both commands are off while a member's name is being edited, so the shell does not change
      // under the open editor.
      ui.Enable(shell_ && !members_->IsEditingName() &&
                (ui.GetId() == UndoId ? shell_->CanUndo() : shell_->CanRedo()) != 0);
      return true;
    case VMembersList::StatusPaneId:
      return members_->OnUpdateCommand(ui);
    default:
      return false;
  }
}

void VInspector::Layout() {
  auto scaled = [this](int value) { return VDpi::ScaleY(this, value); };
  int right = panel_->width();
  const int bottom = panel_->height();
  const bool floating = isFloating();
  if (floating) ++right;
  // The lower edge of the search box, from which its top is found by subtracting the height. The
  // caption's size is taken off because the panel starts below it.
  const int line = scaled(40) + scaled(3) - scaled(VDockable::CaptionSize) + 2;
  const int h = search_->GetPreferredHeight();
  if (floating)
    search_->setGeometry(4, line - h - 1, right - 5 - 4, h);
  else
    search_->setGeometry(0, line - h, right, h);
  const int top = line + scaled(4);
  // A panel shorter than the search area gives the splitter a height of 0 rather than a negative
  // one.
  splitter_->setGeometry(0, top, right, std::max(0, bottom - top));
}

bool VInspector::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    auto* gather = static_cast<VHelpKeywordsEvent*>(event);
    // With the focus in the description, the grid adds its keywords first, and the window's
    // general keyword follows them.
    if (info_->hasFocus()) QCoreApplication::sendEvent(grid_, gather);
    if (VHelpKeywords* keywords = gather->GetKeywords()) keywords->Add(HelpKeyword);
    return true;
  }
  return VDockable::event(event);
}

bool VInspector::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == panel_ && (type == QEvent::Resize || type == QEvent::Show)) Layout();
  // Releases are routed too, so that a key whose press went to the list sends its release there as
  // well.
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && RouteKey(watched, static_cast<QKeyEvent*>(event)))
    return true;
  return VDockable::eventFilter(watched, event);
}

// Returns true when the key is used up and the watched widget must not see it.
bool VInspector::RouteKey(QObject* watched, QKeyEvent* key) {
  QLineEdit* edit = search_->GetEdit();
  const Qt::KeyboardModifiers mods = key->modifiers();
  const bool press = key->type() == QEvent::KeyPress;
  if (watched == edit) {
    // The selection moves while the caret stays in the search box.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
      // The list is filtered as well, so this event comes back here with the list as watched. An
      // arrow passes that round unused and reaches the list.
      QCoreApplication::sendEvent(members_, key);
      return true;
    }
    // Exactly Ctrl+Tab goes to the grid's editor. It is used up even when no property panel is
    // visible.
    if (press && key->key() == Qt::Key_Tab && (mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier) {
      if (VPropertyPanel* panel = grid_->GetPanel(); panel && panel->isVisible())
        panel->GetEdit()->setFocus(Qt::TabFocusReason);
      return true;
    }
    return false;
  }
  // While a name is being edited or held, the keys belong to the list, so typing does not start a
  // filter.
  if (watched != members_ || !press || members_->IsEditingName() || members_->IsHoldingName()) return false;
  if (StartsFilter(key)) {
    edit->setFocus(Qt::OtherFocusReason);
    // The same key press is sent on after the focus has moved, so the first character typed is
    // part of the filter.
    QCoreApplication::sendEvent(edit, key);
    return true;
  }
  // Escape clears the search only if there is text in it; otherwise the list gets the key.
  if (key->key() == Qt::Key_Escape && !search_->GetText().isEmpty()) {
    search_->Clear();
    return true;
  }
  return false;
}

void InstallInspector() {
  VMainFrame::SetPanelFactory<VInspector>(VInspector::ControlId, &VFramePanels::inspector);
}
