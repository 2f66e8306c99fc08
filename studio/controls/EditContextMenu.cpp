/*
 * Builds the context menu of a line edit and runs it: filling reads the selection and the
 * clipboard once, and a chosen action calls the matching method of the edit. The enabled states do
 * not follow changes made after filling, so the menu is to be filled right before it is shown.
 */
#include "controls/EditContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

void FillEditContextMenu(QMenu& menu, QLineEdit* edit) {
  // A guarded pointer that turns null when the edit is destroyed; actions check it before they
  // run.
  QPointer<QLineEdit> target(edit);
  const bool selection = edit->hasSelectedText();
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const bool text = clip != nullptr && clip->hasText();
  auto add = [&](const QString& label, int id, bool enabled, auto run) {
    QAction* action = menu.addAction(label);
    action->setData(id);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, edit, [target, run] {
      if (target) run(target.data());
    });
  };
  add(QStringLiteral("Cu&t\tCtrl+X"), EditCommandCut, selection, [](QLineEdit* e) { e->cut(); });
  add(QStringLiteral("&Copy\tCtrl+C"), EditCommandCopy, selection, [](QLineEdit* e) { e->copy(); });
  add(QStringLiteral("&Paste\tCtrl+V"), EditCommandPaste, text, [](QLineEdit* e) { e->paste(); });
  add(QStringLiteral("&Delete\tDel"), EditCommandDelete, selection, [](QLineEdit* e) { e->del(); });
  menu.addSeparator();
  add(QStringLiteral("Select &all\tCtrl+A"), EditCommandSelectAll, true, [](QLineEdit* e) { e->selectAll(); });
}

void ShowEditContextMenu(QLineEdit* edit, const QPoint& globalPos) {
  QMenu menu(edit);
  menu.setObjectName(QStringLiteral("EditContextMenu"));
  FillEditContextMenu(menu, edit);
  // Blocks until the menu closes, which is why the menu can live on the stack.
  menu.exec(globalPos);
}
