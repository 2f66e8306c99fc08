/*
 * Shows a method's declaration and its arguments as list rows, and turns keys, menu commands,
 * mouse and drags into calls of the virtual model operations. The rows keep a fixed order: the
 * declaration at 0, the opening parenthesis at 1, the arguments from 2 and the closing parenthesis
 * last, so an argument's index is its row less 2. Rows hold copies of their records, and a user's
 * edit goes out through the model operations instead of being written into the row. A rename runs
 * in a line edit laid over the row, which hands itself back through CommitEdit when it loses the
 * focus.
 */
#include "codeinsp/VArgumentsList.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/VSplitter.h"
#include "frame/VQtText.h"
#include "shells/VShell.h"

namespace {
// The mask drops the alpha byte that rgb() delivers, leaving the 24-bit colour to be shaded.
QColor LabelColor() { return ToQColor(ShadeColor(QPalette().color(QPalette::WindowText).rgb() & 0xFFFFFF, 128)); }
}  // namespace

// In-place edit

VArgumentEdit::VArgumentEdit(VArgumentsList* list, const VArgumentRecord& record)
    : QLineEdit(list->viewport()), list_(list), record_(record) {
  setMaxLength(MaxLength);
  setFont(QFont(QStringLiteral("Segoe UI"), 9));
  // An argument is edited as "type name", a declaration as its type alone; Parse takes the text
  // apart by the same rule.
  setText(ToQString(record.flags & VArgumentRecord::Argument ? record.type + u" " + record.name : record.type));
  // This flag decides at the loss of focus whether anything is committed, so the initial text must
  // not count as a change.
  setModified(false);
  selectAll();
}

// Starts from a copy, so the flags and a declaration's name come through unchanged. An argument
// typed as "const char* p" splits into type "const char*" and name "p".
VArgumentRecord VArgumentEdit::Parse(const VArgumentRecord& record, const QString& text) {
  VArgumentRecord edited = record;
  // Untrimmed, a trailing blank would be the last one found and leave the name empty.
  const QString trimmed = text.trimmed();
  if (record.flags & VArgumentRecord::Declaration) {
    edited.type = ToVString(trimmed);
    return edited;
  }
  const qsizetype blank = trimmed.lastIndexOf(u' ');
  // A single word is taken as the name: "x" gives the name "x" and an empty type.
  if (blank < 0) {
    edited.name = ToVString(trimmed);
    edited.type = VString();
  } else {
    edited.name = ToVString(trimmed.mid(blank + 1).trimmed());
    edited.type = ToVString(trimmed.left(blank).trimmed());
  }
  return edited;
}

namespace {
// Cut, copy, paste, delete, undo and redo carry the same numbers as the list's commands, so the
// same id works on the text here and on the rows there.
enum : int { EditCut = 57635, EditCopy = 57634, EditPaste = 57637, EditDelete = 32798, EditSelectAll = 57642,
             EditUndo = 57643, EditRedo = 57644 };
}  // namespace

bool VArgumentEdit::OnUpdateCommand(VCmdUI& ui) {
  switch (ui.GetId()) {
    case EditCut:
    case EditDelete: ui.Enable(hasSelectedText() && !isReadOnly()); return true;
    case EditCopy: ui.Enable(hasSelectedText()); return true;
    case EditPaste: {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      ui.Enable(!isReadOnly() && data && data->hasText());
      return true;
    }
    case EditSelectAll: ui.Enable(!text().isEmpty()); return true;
    case EditUndo: ui.Enable(isUndoAvailable()); return true;
    case EditRedo: ui.Enable(isRedoAvailable()); return true;
    case CmdCaretPane:
      // One line only; both counted from 1.
      ui.Enable(true);
      ui.SetText(QStringLiteral("%1, %2").arg(1).arg(cursorPosition() + 1));
      return true;
    default: return false;
  }
}

bool VArgumentEdit::OnCommand(int id) {
  switch (id) {
    case EditCut: cut(); return true;
    case EditCopy: copy(); return true;
    case EditPaste: paste(); return true;
    case EditDelete: del(); return true;
    case EditSelectAll: selectAll(); return true;
    case EditUndo: undo(); return true;
    case EditRedo: redo(); return true;
    case CmdCaretPane: return true;
    default: return false;
  }
}

void VArgumentEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (QWidget* parent = list_->parentWidget()) {
    VPaneFocusedEvent notice(list_);
    QCoreApplication::sendEvent(parent, &notice);
  }
}

// Return and Escape do not commit or cancel here: both pass the focus to the list, and
// focusOutEvent does the rest.
void VArgumentEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    list_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    // Cleared before the focus moves, because focusOutEvent reads the flag; in the other order the
    // text would be committed.
    setModified(false);
    list_->setFocus(Qt::OtherFocusReason);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void VArgumentEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The edit's own context menu takes the focus with the popup reason and must not end the rename.
  // done_ keeps a further loss of focus, such as one caused by hide(), from committing twice.
  if (done_ || event->reason() == Qt::PopupFocusReason) return;
  done_ = true;
  const bool modified = isModified();
  setModified(false);
  hide();
  // Deferred, since this handler still runs on the object and CommitEdit reads its text and
  // record.
  deleteLater();
  list_->CommitEdit(this, modified);
}

// List

VArgumentsList::VArgumentsList(QWidget* parent) : VListBox(parent) {
  nameFont_ = QFont(QStringLiteral("Segoe UI Semibold"), 9);
  labelFont_ = QFont(QStringLiteral("Segoe UI"), 9);
  dropTarget_.Register(this);
  setFocusPolicy(Qt::StrongFocus);
}

VArgumentsList::~VArgumentsList() { dropTarget_.Revoke(); }

namespace {
// GetRecord and DrawItem cast the list's items to this type unchecked, so no other kind of item
// may be added.
class RowItem : public VListBox::VListBoxItem {
public:
  RowItem(const VArgumentRecord& record, int height) : VListBoxItem(height), record(record) {}
  VArgumentRecord record;
};
}  // namespace

int VArgumentsList::RowHeight() const { return QFontMetrics(nameFont_).boundingRect(QStringLiteral("YyXx")).height() + 2; }

// Works in place instead of clearing first: going from 6 records to 5 replaces rows 0 to 4 and
// then deletes row 5 from the end.
void VArgumentsList::SetRecords(const std::vector<VArgumentRecord>& records) {
  BeginUpdate();
  const int height = RowHeight();
  for (size_t i = 0; i < records.size(); ++i) {
    auto item = std::make_unique<RowItem>(records[i], height);
    if (static_cast<int>(i) < GetCount())
      ReplaceItem(static_cast<int>(i), std::move(item), height, false);
    else
      AddItem(std::move(item), height, false);
  }
  while (GetCount() > static_cast<int>(records.size())) DeleteItem(GetCount() - 1, false);
  EndUpdate();
  viewport()->update();
}

// Null when the row has no item, which callers use to learn that nothing is selected. The pointer
// leads into the row's item, so copy the record before replacing the row.
const VArgumentRecord* VArgumentsList::GetRecord(int row) const {
  auto* item = static_cast<RowItem*>(GetItem(row));
  return item ? &item->record : nullptr;
}

void VArgumentsList::SetRecord(int row, const VArgumentRecord& record) {
  if (row < 0 || row >= GetCount()) return;
  ReplaceItem(row, std::make_unique<RowItem>(record, RowHeight()), RowHeight());
  RedrawItems(row, row);
}

void VArgumentsList::InsertRecord(int row, const VArgumentRecord& record) {
  std::vector<VArgumentRecord> records;
  for (int i = 0; i < GetCount(); ++i) records.push_back(*GetRecord(i));
  row = std::clamp(row, 0, static_cast<int>(records.size()));
  records.insert(records.begin() + row, record);
  SetRecords(records);
  SetCurSel(row);
}

// Parentheses are passed over because their name is empty. The declaration in row 0 does take
// part, so a caller looking for an argument must also check that the result is at least 2.
int VArgumentsList::FindRow(const VString& name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (!GetRecord(i)->IsParenthesis() && GetRecord(i)->name == name) return i;
  return -1;
}

bool VArgumentsList::IsArgumentSelected() const {
  const VArgumentRecord* record = GetRecord(GetCurSel());
  return record && (record->flags & VArgumentRecord::Argument);
}

// True for the declaration as well as for arguments, so commands meant for arguments alone have to
// test once more.
bool VArgumentsList::IsEditableSelected() const {
  const VArgumentRecord* record = GetRecord(GetCurSel());
  return !readOnly_ && record && !record->IsParenthesis();
}

// Rename

bool VArgumentsList::BeginRename() {
  const int row = GetCurSel();
  const VArgumentRecord* record = GetRecord(row);
  if (readOnly_ || !record || record->IsParenthesis()) return false;
  // Scrolling comes first, because it changes the rectangle read next.
  EnsureVisible(row);
  QRect rect = GetItemRect(row);
  const int inset = (record->flags & VArgumentRecord::Argument) ? 16 : 8;
  rect.adjust(inset, -1, -inset, 1);
  // Growing the rectangle by a pixel puts the edge of a row at the very top at -1, outside the
  // viewport.
  if (rect.top() < 0) rect.moveTop(0);
  auto* edit = new VArgumentEdit(this, *record);
  edit->setGeometry(rect);
  edit->show();
  edit->setFocus(Qt::OtherFocusReason);
  // Stored after the focus has moved: an edit still open loses the focus at that point, and its
  // CommitEdit clears edit_ before the new one goes in.
  edit_ = edit;
  return true;
}

void VArgumentsList::CommitEdit(VArgumentEdit* edit, bool modified) {
  // Cleared before the change goes out, so that IsRenaming no longer blocks the commands while the
  // model reacts.
  if (edit_ == edit) edit_.clear();
  if (!modified) return;
  const VArgumentRecord edited = VArgumentEdit::Parse(edit->GetRecord(), edit->text());
  // A new name asks for a refactoring unless Shift is held at the commit, as with Shift+Return.
  // Parse leaves a declaration's name alone, so a declaration gets false here.
  const bool refactor =
      edited.name != edit->GetRecord().name && !(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
  ChangeArgument(edit->GetRecord().name, edited, refactor);
}

void VArgumentsList::InsertNewArgument() {
  if (readOnly_) return;
  int row = GetCurSel();
  if (row < 0) row = GetCount() - 1;
  // The new argument goes before the selected one, and with nothing selected the closing
  // parenthesis stands in, which appends. With 2 arguments there are 5 rows: row 4 gives index 2,
  // while rows 0 and 1 give index 0.
  const int index = row <= 1 ? 0 : row - 2;
  // BeginRename opens on the selected row, so the insertion must have selected the new argument by
  // the time InsertArgument returns.
  if (InsertArgument(index)) BeginRename();
}

QString VArgumentsList::GetStatusText() const {
  if (IsArgumentSelected()) return QStringLiteral("%1 selected").arg(1);
  // The declaration and the two parentheses are not counted: 5 rows give "2 total", and an empty
  // list gives -3 and so no text.
  const int count = GetCount() - 3;
  return count > 0 ? QStringLiteral("%1 total").arg(count) : QString();
}

// Commands

const std::vector<std::pair<int, const char16_t*>>& VArgumentsList::MenuItems() {
  // Besides filling the menu, this table tells OnCommand and OnUpdateCommand which ids belong to
  // the list, so a new command has to be entered here to be handled. CmdStatus is treated apart by
  // both.
  static const std::vector<std::pair<int, const char16_t*>> items = {
      {CmdRename, u"&Edit ...\tReturn"},
      {0, nullptr},
      {CmdUndo, u"&Undo\tCtrl+Z"},
      {CmdRedo, u"&Redo\tCtrl+Y"},
      {0, nullptr},
      {CmdCut, u"Cu&t\tCtrl+X"},
      {CmdCopy, u"&Copy\tCtrl+C"},
      {CmdPaste, u"&Paste\tCtrl+V"},
      {CmdDelete, u"&Delete\tDel"},
      {0, nullptr},
      {CmdInsert, u"&Insert new argument ...\tIns"},
      {0, nullptr},
      {CmdRestackUp, u"Restac&k up\tCtrl+Up"},
      {CmdRestackDown, u"Restack do&wn\tCtrl+Down"},
      {CmdRestackTop, u"Restack t&op most\tCtrl+Shift+Up"},
      {CmdRestackBottom, u"Restack &back most\tCtrl+Shift+Down"},
  };
  return items;
}

bool VArgumentsList::IsEnabled(int id) const {
  // During a rename the shared command ids belong to the edit's text.
  if (IsRenaming()) return false;
  VShell* shell = GetUndoShell();
  switch (id) {
    case CmdRename:
    case CmdCut:
    case CmdDelete:
    case CmdRestackUp:
    case CmdRestackDown:
    case CmdRestackTop:
    case CmdRestackBottom: return IsEditableSelected();
    case CmdUndo: return shell && shell->CanUndo();
    case CmdRedo: return shell && shell->CanRedo();
    case CmdCopy: return IsArgumentSelected();
    case CmdInsert: return !readOnly_;
    case CmdPaste: {
      if (readOnly_ || !VOleCourier::IsOnClipboard()) return false;
      VOleCourier courier(0, 0);
      try {
        // Whether the content fits can be asked only once it is read into a courier; a failure to
        // read counts as nothing to paste. The cast is needed because CanPasteCourier is not
        // const.
        return courier.Paste() && const_cast<VArgumentsList*>(this)->CanPasteCourier(&courier);
      } catch (const VException&) {
        return false;
      }
    }
    default: return false;
  }
}

bool VArgumentsList::OnUpdateCommand(VCmdUI& ui) {
  const int id = ui.GetId();
  if (id == CmdStatus) {
    ui.Enable(true);
    ui.SetText(GetStatusText());
    return true;
  }
  for (const auto& [item, text] : MenuItems())
    if (item && item == id) {
      ui.Enable(IsEnabled(id));
      return true;
    }
  return false;
}

bool VArgumentsList::OnCommand(int id) {
  if (id == CmdStatus) return true;
  bool known = false;
  for (const auto& [item, text] : MenuItems()) known = known || (item && item == id);
  if (!known) return false;
  // A disabled command is still the list's own, so it is reported as handled.
  if (!IsEnabled(id)) return true;
  const int row = GetCurSel();
  const VArgumentRecord* record = GetRecord(row);
  switch (id) {
    case CmdRename: BeginRename(); break;
    case CmdUndo: GetUndoShell()->Undo(); break;
    case CmdRedo: GetUndoShell()->Redo(); break;
    case CmdCut:
    case CmdCopy:
      if (record && (record->flags & VArgumentRecord::Argument)) {
        VOleCourier courier(this, nullptr);
        if (CopyArgumentToCourier(row, &courier)) {
          courier.Copy(false);
          // Comes last, and not at all when the argument could not be copied to the courier.
          if (id == CmdCut) RemoveArgument(row);
        }
      }
      break;
    case CmdPaste: Paste(); break;
    case CmdDelete:
      // The declaration's row has to stay, so deleting it sets the type to void instead. IsEnabled
      // has already made sure that there is a record.
      if (record->flags & VArgumentRecord::Declaration) {
        VArgumentRecord edited = *record;
        edited.type = u"void";
        ChangeArgument(record->name, edited, false);
      } else {
        RemoveArgument(row);
      }
      break;
    case CmdInsert: InsertNewArgument(); break;
    case CmdRestackUp: Restack(-1); break;
    case CmdRestackDown: Restack(1); break;
    // The first argument is row 2 and the last is GetCount() - 2. With 3 arguments in 6 rows, row
    // 4 gets 2 - 4 = -2 to the top, and row 2 gets 6 - 2 - 2 = 2 to the bottom.
    case CmdRestackTop: Restack(2 - row); break;
    case CmdRestackBottom: Restack(GetCount() - row - 2); break;
  }
  return true;
}

void VArgumentsList::Restack(int distance) {
  const int row = GetCurSel();
  if (IsArgumentSelected()) RestackArgument(row, distance);
}

void VArgumentsList::Paste() {
  VOleCourier courier(0, 0);
  try {
    if (!courier.Paste()) return;
  } catch (const VException&) {
    return;
  }
  int row = GetCurSel();
  if (row < 0) row = GetCount() - 1;
  // Rows 0 and 1 paste at index 0, and no selection appends. The inner max keeps the upper bound
  // from falling below 2 in an empty list, as std::clamp requires.
  row = std::clamp(row, 2, std::max(2, GetCount() - 1));
  PasteCourier(&courier, row - 2);
}

// The splitter makes the pane active, also while the in-place edit has the focus.
void VArgumentsList::focusInEvent(QFocusEvent* event) {
  VListBox::focusInEvent(event);
  if (QWidget* parent = parentWidget()) {
    VPaneFocusedEvent notice(this);
    QCoreApplication::sendEvent(parent, &notice);
  }
}

// Keys and mouse

bool VArgumentsList::OnKeyDown(QKeyEvent* event) {
  const VArgumentRecord* record = GetRecord(GetCurSel());
  // Return with Ctrl, or in a read-only list, is left to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && record && !readOnly_ &&
      !(event->modifiers() & Qt::ControlModifier)) {
    if (record->IsParenthesis())
      InsertNewArgument();
    else
      BeginRename();
    return true;
  }
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
    InsertNewArgument();
    return true;
  }
  return VListBox::OnKeyDown(event);
}

void VArgumentsList::mousePressEvent(QMouseEvent* event) {
  // Selects the row under the pointer, so that the context menu acts on it, and arms no drag.
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    const int row = ItemFromPoint(event->position().toPoint());
    if (row >= 0) SetCurSel(row);
    return;
  }
  VListBox::mousePressEvent(event);
  // Tested after the base class has seen the press, so it judges the selection that the press
  // leaves behind.
  dragArmed_ = event->button() == Qt::LeftButton && IsArgumentSelected();
  dragStart_ = event->position().toPoint();
}

void VArgumentsList::mouseMoveEvent(QMouseEvent* event) {
  if (dragArmed_ && (event->buttons() & Qt::LeftButton)) {
    if ((event->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
      // Disarmed before the drag begins, so one press starts no more than one drag.
      dragArmed_ = false;
      StartDrag();
      return;
    }
  }
  VListBox::mouseMoveEvent(event);
}

void VArgumentsList::mouseDoubleClickEvent(QMouseEvent* event) {
  VListBox::mouseDoubleClickEvent(event);
  const VArgumentRecord* record = GetRecord(GetCurSel());
  if (readOnly_ || !record) return;
  if (record->IsParenthesis())
    InsertNewArgument();
  else
    BeginRename();
}

void VArgumentsList::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  for (const auto& [id, text] : MenuItems()) {
    if (!id) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromUtf16(text).replace(u'\t', QStringLiteral("\t")));
    action->setEnabled(IsEnabled(id));
    if (id == CmdRename) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    const int command = id;
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  }
  menu.exec(event->globalPos());
}

// Drag and drop

int VArgumentsList::StartDrag() {
  const int row = GetCurSel();
  if (!IsArgumentSelected()) return 0;
  VOleCourier courier(this, nullptr);
  if (!CopyArgumentToCourier(row, &courier)) return 0;
  // Kept by name, because the rows can change while the drag runs. If the argument is gone
  // afterwards, FindRow gives -1 and FinishDrag removes nothing.
  const VString name = GetRecord(row)->name;
  const int effect = courier.DoDragDrop(readOnly_ ? 1 : 1 | 2, false);
  FinishDrag(FindRow(name), effect);
  return effect;
}

void VArgumentsList::FinishDrag(int row, int effect) {
  // The drop answers no effect when its paste failed; the argument stays.
  if ((effect & 7) == 2 && row >= 2 && !readOnly_) RemoveArgument(row);
}

void VArgumentsList::SetInsertionRow(int row) {
  // Drag-over calls can repeat for the same row, which then needs no repaint.
  if (row == insertion_) return;
  insertion_ = row;
  viewport()->update();
}

void VArgumentsList::OnDragEnter() { setFocus(Qt::OtherFocusReason); }

void VArgumentsList::OnDragLeave() { SetInsertionRow(-1); }

int VArgumentsList::DragOverCourier(VOleCourier& courier, int keys, int x, int y) {
  (void)x;
  if (!CanPasteCourier(&courier)) {
    SetInsertionRow(-1);
    return 0;
  }
  // Adding half a row moves the line to the nearest row boundary. With rows 20 high, row 2 covers
  // 40 to 59: y 45 looks up 55 and stays before row 2, while y 52 looks up 62 and goes before row
  // 3.
  int row = ItemFromPoint(QPoint(0, y + RowHeight() / 2));
  if (row < 0) row = GetCount() - 1;
  SetInsertionRow(std::clamp(row, 2, std::max(2, GetCount() - 1)));
  if (readOnly_) return 0;
  // Tested first, so Ctrl turns even a drag within the list into a copy.
  if (keys & 8) return 1;  // Ctrl
  if (courier.IsSource(this, nullptr) || (keys & 4)) return 2;
  return 1;
}

int VArgumentsList::DropCourier(VOleCourier& courier, int effect, int x, int y) {
  // Called to work out the insertion row at the drop point; its answer is not used, since the
  // effect is already given. A courier that cannot be pasted leaves the row at -1.
  DragOverCourier(courier, 0, x, y);
  const int row = insertion_;
  SetInsertionRow(-1);
  if (row < 0 || readOnly_) return 0;
  if ((effect & 7) == 2 && courier.IsSource(this, nullptr)) {
    const VArgumentRecord* selected = GetRecord(GetCurSel());
    if (!selected || selected->IsParenthesis()) return 0;
    int distance = row - GetCurSel();
    // The insertion row still counts the dragged argument, so a move down is one shorter: from row
    // 2 to the line before row 4 is 2 - 1 = 1, ending in row 3. The line before row 3 gives 0 and
    // moves nothing.
    if (distance > 0) --distance;
    if (distance) RestackArgument(GetCurSel(), distance);
    // A restack is no move out of the list: the source removes nothing.
    return 0;
  }
  return PasteCourier(&courier, row - 2) ? effect : 0;
}

// Painting

void VArgumentsList::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, palette().color(QPalette::Base));
}

void VArgumentsList::DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) {
  const VArgumentRecord& record = static_cast<RowItem*>(item)->record;
  const bool highlight = selected && hasFocus();
  const QPalette& colors = palette();
  painter.fillRect(rect, highlight ? colors.color(QPalette::Highlight) : colors.color(QPalette::Base));
  const QColor text = highlight ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::WindowText);
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  int x = rect.left() + VDpi::ScaleX(this, 8);
  // Returns where the next piece starts, reckoned from the full text even when it was elided. What
  // follows an overlong piece then lies beyond the right edge, where the max keeps its width from
  // going negative.
  auto draw = [&](const QString& s, const QFont& font, const QColor& color, int left) {
    painter.setFont(font);
    painter.setPen(color);
    const QRect area(left, rect.top(), std::max(0, rect.right() - left), rect.height());
    painter.drawText(area, flags, QFontMetrics(font).elidedText(s, Qt::ElideRight, area.width()));
    return left + QFontMetrics(font).horizontalAdvance(s);
  };
  if (record.IsParenthesis()) {
    draw(ToQString(record.text), labelFont_, highlight ? text : LabelColor(), x);
    return;
  }
  const bool argument = (record.flags & VArgumentRecord::Argument) != 0;
  if (argument) x += VDpi::ScaleX(this, 8);
  x = draw(argument ? QStringLiteral("arg ") : QStringLiteral("method "), labelFont_, highlight ? text : LabelColor(), x);
  x = draw(ToQString(record.type) + u' ', nameFont_, highlight ? text : QColor(0, 0, 240), x);
  if (argument) {
    const int step = VDpi::ScaleX(this, 32);
    // Lines the argument names up in columns: unscaled, a type ending at 100 puts the name at 128,
    // and one ending at 140 goes up to the next multiple of 32, which is 160.
    const int offset = std::max(x - rect.left(), VDpi::ScaleX(this, 128));
    x = rect.left() + (offset + step - 1) / step * step;
  }
  draw(ToQString(record.name), nameFont_, text, x);
  (void)index;
}

void VArgumentsList::paintEvent(QPaintEvent* event) {
  VListBox::paintEvent(event);
  if (insertion_ < 0 || insertion_ > GetCount()) return;
  // The insertion line along the top of the insertion row.
  QRect row = GetItemRect(std::min(insertion_, GetCount() - 1));
  // An insertion row equal to the count has no item, so the line goes below the last row. A
  // QRect's bottom() is still inside it, hence the 1.
  const int y = insertion_ < GetCount() ? row.top() : row.bottom() + 1;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawLine(row.left() + 8, y, row.right() - 8, y);
}
