/*
 * Builds context menus whose rows carry a command id in the action's data, and turns a choice back
 * into that id. Callers append rows, may call UpdateItems to grey out what cannot run now, then
 * call Track, which blocks until the menu closes and passes the id to the command sink. Both sinks
 * are static and shared by all menus, so setting one replaces it everywhere.
 */
#include "controls/VPopupMenu.h"

#include <QApplication>
#include <QPointer>

namespace {
// A function-local static is built at the first call, so a sink can be set however early that call
// comes.
VPopupMenu::VCommandSink& Sink() {
  static VPopupMenu::VCommandSink sink;
  return sink;
}
VPopupMenu::VUpdateSink& UpdateSink() {
  static VPopupMenu::VUpdateSink sink;
  return sink;
}
constexpr int KeyboardOffset = 16;
}  // namespace

const VPopupMenu::VItem VPopupMenu::EditItems[7] = {{57643, "&Undo\tCtrl+Z"},
                                                    {57644, "&Redo\tCtrl+Y"},
                                                    {0, nullptr},
                                                    {57635, "Cu&t\tCtrl+X"},
                                                    {57634, "&Copy\tCtrl+C"},
                                                    {57637, "&Paste\tCtrl+V"},
                                                    {32798, "&Delete\tDel"}};

const VPopupMenu::VItem VPopupMenu::RestackItems[4] = {{32810, "Restac&k up\tCtrl+Up"},
                                                       {32811, "Restack do&wn\tCtrl+Down"},
                                                       {32812, "Restack t&op most\tCtrl+Shift+Up"},
                                                       {32813, "Restack &back most\tCtrl+Shift+Down"}};

VPopupMenu::VPopupMenu() { setObjectName(QStringLiteral("VPopupMenu")); }

VPopupMenu::~VPopupMenu() = default;

void VPopupMenu::AppendItem(int id, const QString& text, bool isDefault) {
  QAction* action = addAction(text);
  action->setData(id);
  if (isDefault) {
    QFont bold = action->font();
    bold.setBold(true);
    action->setFont(bold);
    setDefaultAction(action);
  }
}

void VPopupMenu::AppendSeparator() { addSeparator(); }

void VPopupMenu::AppendMemberItems() {
  static const VItem pasteModes[] = {{32879, "Deri&ved paste\tCtrl+Shift+V"},
                                     {32880, "Variant pa&ste\tCtrl+Shift+Alt+V"},
                                     {32878, "&Instance paste\tCtrl+Alt+V"}};
  AppendItem(32876, QStringLiteral("Op&en\tReturn"), true);
  AppendSeparator();
  AppendItems(EditItems);
  AppendSeparator();
  AppendItems(pasteModes);
  AppendSeparator();
  AppendItem(57642, QStringLiteral("Select &all\tCtrl+A"));
  AppendSeparator();
  AppendItem(32808, QStringLiteral("Re&name member ...\tF2"));
}

// With an owner whose corner is at (200, 100) on the screen, x and y of -1 give (216, 116);
// without an owner the point is used as it is.
QPoint VPopupMenu::GetTrackPosition(const QWidget* owner, int x, int y) {
  if (x == -1 && y == -1 && owner)
    return owner->mapToGlobal(QPoint(0, 0)) + QPoint(KeyboardOffset, KeyboardOffset);
  return QPoint(x, y);
}

void VPopupMenu::Track(QWidget* owner, int x, int y) {
  // exec runs an event loop, in which the focused widget may be destroyed; the QPointer then turns
  // null and the focus step is skipped.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const QAction* chosen = exec(GetTrackPosition(owner, x, y));
  if (!chosen || !chosen->data().isValid()) return;
  // The choice is for the window that had the focus; a platform that moved
  // the focus to the popup's window has not given it back yet.
  if (focus && QApplication::focusWidget() != focus) {
    QApplication::setActiveWindow(focus->window());
    focus->setFocus(Qt::PopupFocusReason);
  }
  // Calling a copy keeps the function alive if the command installs another sink while it runs.
  const VCommandSink sink = Sink();
  if (sink) sink(chosen->data().toInt());
}

void VPopupMenu::SetCommandSink(VCommandSink sink) { Sink() = std::move(sink); }

void VPopupMenu::SetUpdateSink(VUpdateSink sink) { UpdateSink() = std::move(sink); }

void VPopupMenu::UpdateItems() {
  const VUpdateSink sink = UpdateSink();
  if (!sink) return;
  for (QAction* action : actions()) {
    if (action->isSeparator() || !action->data().isValid()) continue;
    const int state = sink(action->data().toInt());
    // A negative answer keeps the item's present state.
    if (state >= 0) action->setEnabled(state > 0);
  }
}
