#pragma once

#include <QPoint>

class QLineEdit;
class QMenu;

// The commands of the studio's edit fields, carried as the actions' data.
enum VEditCommand : int {
  EditCommandCut = 57635,
  EditCommandCopy = 57634,
  EditCommandPaste = 57637,
  EditCommandDelete = 32798,
  EditCommandSelectAll = 57642,
};

// Fills the menu with Cut, Copy, Paste, Delete, a separator and Select all
// acting on the edit; Cut, Copy and Delete are enabled while there is a
// selection, Paste while the clipboard holds text.
void FillEditContextMenu(QMenu& menu, QLineEdit* edit);
// Runs that menu at the global point.
void ShowEditContextMenu(QLineEdit* edit, const QPoint& globalPos);
