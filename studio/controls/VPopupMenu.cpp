#include "controls/VPopupMenu.h"

#include <QApplication>
#include <QPointer>

namespace {
VPopupMenu::VCommandSink& Sink() {
  static VPopupMenu::VCommandSink sink;
  return sink;
}
constexpr int KeyboardOffset = 16;
}  // namespace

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

QPoint VPopupMenu::GetTrackPosition(const QWidget* owner, int x, int y) {
  if (x == -1 && y == -1 && owner)
    return owner->mapToGlobal(QPoint(0, 0)) + QPoint(KeyboardOffset, KeyboardOffset);
  return QPoint(x, y);
}

void VPopupMenu::Track(QWidget* owner, int x, int y) {
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const QAction* chosen = exec(GetTrackPosition(owner, x, y));
  if (!chosen || !chosen->data().isValid()) return;
  // The choice is for the window that had the focus; a platform that moved
  // the focus to the popup's window has not given it back yet.
  if (focus && QApplication::focusWidget() != focus) {
    QApplication::setActiveWindow(focus->window());
    focus->setFocus(Qt::PopupFocusReason);
  }
  const VCommandSink sink = Sink();
  if (sink) sink(chosen->data().toInt());
}

void VPopupMenu::SetCommandSink(VCommandSink sink) { Sink() = std::move(sink); }
