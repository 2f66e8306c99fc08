/*
 * Shows member rows in a three-column tree and turns keys, mouse, drags and command ids into calls
 * of virtual model operations such as Select, RenameMember and PasteCourier. Rows enter through
 * ReplaceRows, SetRow and InsertRow, which draw by FillItem and raise updating_ meanwhile, so that
 * selection changes they cause are not taken for the user's. The user's own selection goes the
 * other way: OnSelectionChanged reports to the model the rows whose RowSelected flag disagrees.
 * Rows are addressed by index on screen but by name towards the model, as sorting and filtering
 * move them. Two single-shot timers bring the order column, and if asked the row order, up to
 * date.
 */
#include "inspector/VMembersList.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "foundation/VException.h"
#include "foundation/VRegExp.h"
#include "frame/VMenuTable.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "panels/VToons.h"
#include "inspector/InspectorFonts.h"

namespace {
// The row record rides on its item.
class VMemberItem : public QTreeWidgetItem {
public:
  // The record as FillItem last wrote it; the next update is compared with a copy of it, so that
  // unchanged cells are left alone.
  VMemberRow row;
};

// The member's icon at 18 x 18 over the window colour, made once per icon.
// The icon cache is refilled for every project, so an address alone may
// name another icon later.
QIcon IconOf(const QWidget* list, VToon* toon) {
  static std::map<std::pair<VToon*, QString>, QIcon> made;
  if (!toon) return QIcon();
  const std::pair<VToon*, QString> key(toon, ToQString(toon->GetName()));
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  QPixmap picture(VDpi::ScaleX(list, 18), VDpi::ScaleY(list, 18));
  const VColorRef window = GetSysColor(list, ColorWindow);
  picture.fill(ToQColor(window));
  {
    // The inner block ends the painter before the pixmap is copied into the icon; a pixmap should
    // not be copied while it is being painted on.
    QPainter painter(&picture);
    toon->Draw(painter, 0, 0, window);
  }
  return made.emplace(key, QIcon(picture)).first->second;
}

// The cast holds because ReplaceRows and InsertRow, which add the rows, create them as
// VMemberItem. An index out of range gives null.
VMemberItem* ItemAt(const QTreeWidget* list, int index) { return static_cast<VMemberItem*>(list->topLevelItem(index)); }

bool CaseLess(const VString& a, const VString& b) {
  return ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) < 0;
}

// Own rows first, then overridden, then inherited.
int Inheritance(const VMemberRow& row) {
  // Inherited is tested first, so a row with both flags ranks 2, not 1.
  return row.flags & VMembersList::RowInherited ? 2 : row.flags & VMembersList::RowOverridden ? 1 : 0;
}
}  // namespace

// The name editor: only with the rename capability, in the semibold font;
// the end of editing asks for the rename and leaves the label to the event.
class VMemberNameDelegate : public QStyledItemDelegate {
public:
  explicit VMemberNameDelegate(VMembersList* list) : QStyledItemDelegate(list), list_(list) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Returning null keeps the view from opening an editor, so this check holds whichever way
    // editing is requested.
    if (index.column() != 0 || !list_->MayEditName(index.row())) return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
      editor->setObjectName(QStringLiteral("VMemberNameEdit"));
      editor->setFont(list_->semibold_);
    }
    return editor;
  }
  // Writes nothing to the item: the new name goes to RenameMember, and the label changes when a
  // row with that name is filled in.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const VMemberRow* row = list_->GetRow(index.row());
    // A name left as it was is no rename: the model would refuse it as taken.
    if (!edit || !row || edit->text().isEmpty() || ToVString(edit->text()) == row->name) return;
    // Shift counts if it is down now or was down on the closing Enter. It turns the refactor
    // argument from 1 to 0.
    const bool shift = (QApplication::keyboardModifiers() | endKeys_) & Qt::ShiftModifier;
    list_->RenameMember(row->name, ToVString(edit->text()), shift ? 0 : 1);
  }

protected:
  // The commit of Enter comes queued: Shift counts as it was on the key.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A key other than Enter resets the record, so the Shift of a typed capital is not mistaken
      // for Shift+Enter. If editing ends by a loss of focus after such a key, the current keyboard
      // state alone decides.
      endKeys_ = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? key->modifiers() : Qt::NoModifier;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

private:
  VMembersList* list_;
  Qt::KeyboardModifiers endKeys_;
};

VMembersList::VMembersList(QWidget* parent)
    : QTreeWidget(parent),
      regular_(CreateControlFont(FaceText)),
      inheritedFont_(CreateControlFont(FaceText)),
      semibold_(CreateEmphasisFont()),
      italic_(CreateControlFont(FaceText)) {
  setObjectName(QStringLiteral("VMembersList"));
  italic_.setItalic(true);
  setFont(regular_);
  setColumnCount(3);
  setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Order")});
  headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  const int widths[] = {120, 120, 50};
  for (int i = 0; i < 3; ++i) setColumnWidth(i, VDpi::ScaleX(this, widths[i]));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setIconSize(QSize(VDpi::ScaleX(this, 18), VDpi::ScaleY(this, 18)));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Clicks and keys open no editor by themselves; EditName does it with editItem, which works
  // without triggers.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegateForColumn(0, new VMemberNameDelegate(this));
  header()->setSectionsClickable(true);
  // The tree's own sorting stays off. A header click goes to SortByColumn, which sorts once, so an
  // indicator would promise an order that later updates need not keep.
  header()->setSortIndicatorShown(false);
  connect(header(), &QHeaderView::sectionClicked, this, &VMembersList::SortByColumn);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &VMembersList::OnSelectionChanged);
  for (QTimer* timer : {&orderTimer_, &sortTimer_}) {
    // Starting a running timer restarts it, so a burst of starts less than 50 ms apart ends in one
    // pass.
    timer->setSingleShot(true);
    timer->setInterval(OrderPeriod);
  }
  // Registered on the viewport, whose coordinates are those itemAt and visualItemRect work with in
  // the drag handlers.
  dropTarget_.Register(viewport());
  connect(&orderTimer_, &QTimer::timeout, this, [this] { OnOrderTimer(false); });
  connect(&sortTimer_, &QTimer::timeout, this, [this] { OnOrderTimer(true); });
}

// Revoked here because the base destructor, which runs afterwards, destroys the viewport.
VMembersList::~VMembersList() { dropTarget_.Revoke(); }

QString VMembersList::OrderText(int order) {
  if (order > 0) return QString::number(order);
  return order == 0 ? QStringLiteral("bottom") : QString();
}

// The pointer leads into the item: it ends with the row, and filling the row again changes what it
// shows. Callers that need the old values take a copy.
const VMemberRow* VMembersList::GetRow(int index) const {
  VMemberItem* item = ItemAt(this, index);
  return item ? &item->row : nullptr;
}

int VMembersList::FindRow(const VString& name) const {
  for (int i = GetRowCount() - 1; i >= 0; --i)
    if (ItemAt(this, i)->row.name == name) return i;
  return -1;
}

QString VMembersList::GetCellText(int index, int column) const {
  QTreeWidgetItem* item = topLevelItem(index);
  return item ? item->text(column) : QString();
}

// FillItem gives the three columns the same colour and font, so column 0 speaks for the row.
QColor VMembersList::GetRowColor(int index) const {
  QTreeWidgetItem* item = topLevelItem(index);
  return item ? item->foreground(0).color() : QColor();
}

QFont VMembersList::GetRowFont(int index) const {
  QTreeWidgetItem* item = topLevelItem(index);
  return item ? item->font(0) : QFont();
}

// A null old record means a new item, and everything is written. Otherwise old must be a copy,
// since the item's record is overwritten before the comparison.
void VMembersList::FillItem(QTreeWidgetItem* item, const VMemberRow& row, const VMemberRow* old) {
  static_cast<VMemberItem*>(item)->row = row;
  if (!old || old->name != row.name || old->flags != row.flags) {
    item->setText(0, ToQString(row.name));
    const VColorRef text = GetSysColor(this, ColorWindowText);
    const VColorRef shaded = ShadeColor(text, 128);
    const bool inherited = row.flags & RowInherited, internal = row.flags & RowInternal;
    // A row with none of the flags below keeps the plain text colour and the semibold font; an
    // overridden one changes its colour and stays semibold.
    VColorRef color = text;
    const QFont* font = &semibold_;
    // The combined case comes first, or an inherited internal row would be caught by the plain
    // inherited branch and lose its italics.
    if (inherited && internal) {
      color = ShadeColor(shaded, 50);
      font = &italic_;
    } else if (inherited) {
      color = ShadeColor(shaded, 10);
      font = &inheritedFont_;
    } else if (row.flags & RowOverridden) {
      color = ShadeColor(shaded, -20);
    } else if (internal) {
      color = ShadeColor(shaded, 10);
      font = &italic_;
    }
    QColor shown = ToQColor(color);
    // These two replace the shade chosen above but not the font. With both flags set the later one
    // wins and the row is blue.
    if (row.flags & RowError) shown = QColor(240, 0, 0);
    if (row.flags & RowNotEnumerated) shown = QColor(0, 0, 240);
    for (int column = 0; column < 3; ++column) {
      item->setFont(column, *font);
      item->setForeground(column, shown);
    }
  }
  if (!old || old->kindType != row.kindType) item->setText(1, ToQString(row.kindType));
  if (!old || old->icon != row.icon) item->setIcon(0, IconOf(this, row.icon));
  item->setText(2, OrderText(row.order));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  // Without this flag editItem would open nothing. Which row may really be edited is left to the
  // delegate.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  const bool selected = row.flags & RowSelected;
  // This raises selectionChanged at once, so callers must have updating_ above 0, or the change
  // would be sent back to the model.
  if (item->isSelected() != selected) item->setSelected(selected);
}

void VMembersList::CancelNameEditor() {
  if (!IsEditingName()) return;
  // Escape to the editor ends it without a rename.
  QWidget* editor = QApplication::focusWidget();
  // The focus may lie outside the list although an editor is open; the Escape must not reach a
  // foreign widget.
  if (!editor || !isAncestorOf(editor)) return;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent, not posted: the delegate has handled the key before the caller goes on to change the
  // rows.
  QCoreApplication::sendEvent(editor, &escape);
}

// Items stay where they are and take new contents by position. Going from 5 rows to 3 deletes
// items 4 and 3 and refills 0 to 2; going from 3 to 5 refills three and appends two.
void VMembersList::ReplaceRows(const std::vector<VMemberRow>& rows) {
  ++updating_;
  if (rows.empty()) {
    clear();
  } else {
    while (GetRowCount() > static_cast<int>(rows.size())) delete takeTopLevelItem(GetRowCount() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (static_cast<int>(i) < GetRowCount()) {
        VMemberItem* item = ItemAt(this, static_cast<int>(i));
        // Copied, because FillItem overwrites the item's record before it compares.
        const VMemberRow old = item->row;
        FillItem(item, rows[i], &old);
      } else {
        CancelNameEditor();
        auto* item = new VMemberItem;
        // The item joins the tree before it is filled, since an item outside a tree can not be
        // selected.
        addTopLevelItem(item);
        FillItem(item, rows[i], nullptr);
      }
    }
  }
  --updating_;
}

void VMembersList::SetRow(int index, const VMemberRow& row) {
  VMemberItem* item = ItemAt(this, index);
  if (!item) return;
  ++updating_;
  const VMemberRow old = item->row;
  FillItem(item, row, &old);
  --updating_;
}

void VMembersList::InsertRow(int position, const VMemberRow& row) {
  CancelNameEditor();
  ++updating_;
  auto* item = new VMemberItem;
  // With 4 rows, position -1 inserts at 0 and position 9 appends at 4.
  insertTopLevelItem(std::clamp(position, 0, GetRowCount()), item);
  FillItem(item, row, nullptr);
  --updating_;
}

void VMembersList::DeleteRow(int index) {
  ++updating_;
  // An index out of range yields null, and deleting null does nothing. updating_ hides the
  // selection change that removing a selected row causes.
  delete takeTopLevelItem(index);
  --updating_;
}

// A filter with a wildcard goes to VRegExp first; if that does not match, the literal text is
// still looked for. Without wildcards "ab" matches "xAbc", as it is found at position 1.
bool VMembersList::MatchesFilter(const VString& filter, const VString& name) {
  const VString f = filter.LowerCase(), n = name.LowerCase();
  if (f.Find(u'*') >= 0 || f.Find(u'?') >= 0)
    if (VRegExp(f).DoesMatch(n)) return true;
  return n.Find(f) >= 0;
}

void VMembersList::SetFilter(const VString& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  // Taken before Rebuild, so the earlier choice can be kept if it passes the new filter.
  VString chosen = GetFirstSelected();
  Rebuild();
  // For plain text a name that begins with it beats the earlier choice: "on" over the rows
  // "button" and "onClick" picks "onClick", though both match. Failing that, the earlier choice
  // stays if it is still listed, else the first row is taken.
  if (filter_.Length() > 0 && filter_.Find(u'*') < 0 && filter_.Find(u'?') < 0) {
    const VString prefix = filter_.LowerCase();
    for (int i = 0; i < GetRowCount(); ++i)
      if (GetRow(i)->name.LowerCase().StartsWith(prefix)) {
        chosen = GetRow(i)->name;
        break;
      }
  }
  if (GetRowCount() == 0)
    chosen = VString();
  else if (FindRow(chosen) < 0)
    chosen = GetRow(0)->name;
  // Clearing the filter rebuilds the rows but leaves the selection as it is.
  if (filter_.Length() == 0) return;
  // The old selection is dropped first, so the chosen member ends up selected alone.
  SelectAll(false);
  if (chosen.Length() > 0) {
    Select(chosen, true);
    ScrollToRow(FindRow(chosen));
  }
}

bool VMembersList::IsEditingName() const { return state() == QAbstractItemView::EditingState; }

bool VMembersList::MayEditName(int index) {
  const VMemberRow* row = GetRow(index);
  // Ties the editor to the one row the selection names as rename target. The model is asked for
  // permission last, when the row already fits.
  return row && row->name.Length() > 0 && row->name == GetRenameTarget() && CanRenameTarget();
}

bool VMembersList::EditName(int index) {
  QTreeWidgetItem* item = topLevelItem(index);
  if (!item || !MayEditName(index)) return false;
  holdingName_ = false;
  editItem(item, 0);
  // Reports what really happened, as the delegate can still refuse the editor.
  return IsEditingName();
}

void VMembersList::ScrollToRow(int index) {
  if (QTreeWidgetItem* item = topLevelItem(index)) scrollToItem(item);
}

// Asks the control, in display order, while GetFirstSelected asks the model.
int VMembersList::FirstSelectedRow() const {
  for (int i = 0; i < GetRowCount(); ++i)
    if (topLevelItem(i)->isSelected()) return i;
  return -1;
}

// A click that moves the selection from row 2 to row 5 gives Select of row 2 off, then Select of
// row 5 on. The signal carries an index per column, so only column 0 is taken, one call per row.
// Rows whose flag already agrees are skipped.
void VMembersList::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (updating_) return;
  // The model decides; its events set the rows' state afterwards.
  for (const QModelIndex& index : deselected.indexes())
    if (index.column() == 0)
      if (const VMemberRow* row = GetRow(index.row()); row && (row->flags & RowSelected)) Select(row->name, false);
  for (const QModelIndex& index : selected.indexes())
    if (index.column() == 0)
      if (const VMemberRow* row = GetRow(index.row()); row && !(row->flags & RowSelected)) Select(row->name, true);
}

void VMembersList::StartOrderTimer(bool sort, const VString& pending) {
  if (sort) {
    // The member to scroll to once the rows are sorted; a later start before the timer fires
    // replaces it.
    pending_ = pending;
    sortTimer_.start();
  } else {
    orderTimer_.start();
  }
}

void VMembersList::OnOrderTimer(bool sort) {
  for (int i = 0; i < GetRowCount(); ++i) {
    VMemberRow row = *GetRow(i);
    const int order = FindOrder(row.name);
    // Rows with an unchanged order are not touched, so a pass without changes draws nothing.
    if (order == row.order) continue;
    row.order = order;
    SetRow(i, row);
  }
  if (!sort) return;
  std::vector<VMemberRow> rows;
  for (int i = 0; i < GetRowCount(); ++i) rows.push_back(*GetRow(i));
  // Highest order first: 0, 2, -1, 1 becomes 2, 1, 0, -1. Being stable, the sort leaves rows of
  // equal order, such as several at -1, in their present sequence.
  std::stable_sort(rows.begin(), rows.end(), [](const VMemberRow& a, const VMemberRow& b) { return a.order > b.order; });
  ReplaceRows(rows);
  // A pending name that is empty or filtered out gives row -1, and ScrollToRow then does nothing.
  ScrollToRow(FindRow(pending_));
  pending_ = VString();
}

void VMembersList::SortByColumn(int column) {
  std::vector<VMemberRow> rows;
  for (int i = 0; i < GetRowCount(); ++i) rows.push_back(*GetRow(i));
  if (column == 0) {
    // Clicks on the name header alternate: by name, then by inheritance. The sort is stable, so
    // the second click right after the first leaves each group in alphabetical order. A click on
    // another column starts the alternation anew.
    if (nameSort_ == 0)
      std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return CaseLess(a.name, b.name); });
    else
      std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return Inheritance(a) < Inheritance(b); });
    nameSort_ = !nameSort_;
  } else {
    if (column == 1)
      std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return CaseLess(a.kindType, b.kindType); });
    else
      std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.order > b.order; });
    nameSort_ = 0;
  }
  ReplaceRows(rows);
}

bool VMembersList::OnCommand(int id) {
  const int first = FirstSelectedRow();
  switch (id) {
    case 32798:
      DeleteSelection();
      return true;
    case 57642:
      SelectAll(true);
      return true;
    case 57634:
    case 57635: {
      VOleCourier courier(this, nullptr);
      CopySelectionToCourier(&courier);
      courier.Copy(false);
      // Cut deletes after the copy, as the courier must have collected the selection while it
      // still exists.
      if (id == 57635) DeleteSelection();
      return true;
    }
    case 57637:
      Paste(PasteCopy);
      return true;
    case 32879:
      Paste(PasteDerive);
      return true;
    case 32880:
      Paste(PasteVariant);
      return true;
    case 32878:
      Paste(PasteInstance);
      return true;
    case 32808: {
      // F2 comes here also when the selection can not be renamed: the user
      // learns why, and the name typed next is not taken for keys.
      if (first < 0 || IsEditingName()) return true;
      // The target need not be the first selected row, and it may be empty or hidden by the
      // filter. Its row is then -1, EditName returns false and the refusal below is reached.
      const VString target = GetRenameTarget();
      const int row = FindRow(target);
      // Coming from the composer, the focus may have passed the grid, which
      // describes its own row: the pane goes back to the member.
      ShowDescription(row >= 0 ? row : first);
      if (EditName(row)) return true;
      RefuseRename(target);
      // Set after the refusal: a message that takes the focus would clear the flag again in
      // focusOutEvent.
      holdingName_ = true;
      return true;
    }
    case 32887:
      if (first >= 0) OverrideMember(GetRow(first)->name);
      return true;
    case 32810:
    case 32811:
    case 32812:
    case 32813:
      // The four ids follow one another and become 0 to 3; 32812 gives 2.
      RestackSelection(id - 32810);
      return true;
    default:
      return false;
  }
}

bool VMembersList::OnUpdateCommand(VCmdUI& ui) {
  const int id = ui.GetId();
  if (id == StatusPaneId) {
    int selected = 0, total = 0;
    for (int i = 0; i < GetRowCount(); ++i) {
      selected += topLevelItem(i)->isSelected();
      // The class itself, listed after its members, is none of them: the
      // total is the members', as the composer counts them.
      total += !(GetRow(i)->flags & RowNotEnumerated);
    }
    ui.Enable(true);
    // A selection hides the total, and a list with nothing to count shows an empty pane.
    ui.SetText(selected ? QStringLiteral("%1 selected").arg(selected)
               : total  ? QStringLiteral("%1 total").arg(total)
                        : QString());
    return true;
  }
  int needed = 0;
  switch (id) {
    case 32798:
      needed = CanDelete;
      break;
    case 32808:
      // Asked of the target and not of the CanRename bit, since a property selected with its
      // accessors can be renamed although several members are selected.
      ui.Enable(!IsEditingName() && CanRenameTarget());
      return true;
    case 32887:
      needed = CanOverride;
      break;
    case 32810:
    case 32811:
    case 32812:
    case 32813:
      needed = CanRestack;
      break;
    case 57634:
      needed = CanCopy;
      break;
    case 57635:
      // Both bits are needed: 0x400 | 0x1 is 0x401, and a list with only CanCopy yields 0x400, so
      // Cut stays off.
      needed = CanCopy | CanDelete;
      break;
    case 57637:
    case 32879:
    case 32880:
    case 32878: {
      const int mode = id == 57637 ? PasteCopy : id == 32879 ? PasteDerive : id == 32880 ? PasteVariant : PasteInstance;
      ui.Enable(!IsEditingName() && CanPaste(mode));
      return true;
    }
    case 57642:
      break;
    default:
      return false;
  }
  // The mask must be covered completely. Select all leaves needed at 0 and is thus off only while
  // a name is edited, when these ids must not act on the members.
  ui.Enable(!IsEditingName() && (GetCapabilities() & needed) == needed);
  return true;
}

bool VMembersList::CanPaste(int mode) {
  if (!VOleCourier::IsOnClipboard()) return false;
  VOleCourier courier(0, 0);
  try {
    // The clipboard has to be read here, because whether it may be pasted depends on the courier's
    // contents and the mode.
    if (!courier.Paste()) return false;
  } catch (const VException&) {
    return false;
  }
  return CanDropCourier(&courier, mode);
}

void VMembersList::Paste(int mode) {
  VOleCourier courier(0, 0);
  try {
    if (!courier.Paste()) return;
  } catch (const VException&) {
    // An unreadable courier pastes nothing.
    return;
  }
  PasteCourier(&courier, mode);
}

// Dragging out

int VMembersList::StartDrag() {
  const int caps = GetCapabilities();
  if (!(caps & CanCopy)) return 0;
  VOleCourier courier(this, nullptr);
  CopySelectionToCourier(&courier);
  // Copying is allowed throughout; bit 2, the move, needs CanDelete as the members leave their
  // place. With CanCopy and CanDelete alone the result is 3.
  int allowed = 1;
  if (caps & CanDelete) allowed |= 2;
  if (caps & CanDerive) allowed |= 4 | VOleCourier::DragDerive;
  if (caps & CanVariant) allowed |= 4 | VOleCourier::DragVariant;
  if (caps & CanInstantiate) allowed |= 4 | VOleCourier::DragInstantiate;
  // Asked before the drag, since hovering over members can open others meanwhile. A null shell
  // means there is nothing to settle afterwards.
  VShell* shell = RemoveCourierMembers(nullptr, false, &courier);
  const int effect = courier.DoDragDrop(allowed, false);
  // The mask drops the mode bits: 2 is a move, but 0x16, a derive with Shift, leaves 6 and removes
  // nothing.
  if (shell) RemoveCourierMembers(shell, (effect & 7) == 2, &courier);
  return effect;
}

void VMembersList::mouseMoveEvent(QMouseEvent* event) {
  if (dragArmed_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint d = event->position().toPoint() - dragStart_;
    // The pointer must travel at least 4 pixels in one direction, so a slightly shaky click does
    // not start a drag.
    if (std::abs(d.x()) > 3 || std::abs(d.y()) > 3) {
      // Disarmed before StartDrag, so that moves arriving during the drag do not start another.
      dragArmed_ = false;
      StartDrag();
      return;
    }
  }
  QTreeWidget::mouseMoveEvent(event);
}

void VMembersList::mouseDoubleClickEvent(QMouseEvent* event) {
  doubleClick_.start();
  // The second press is treated as an ordinary one and selects the row; the opening waits for the
  // release.
  mousePressEvent(event);
}

void VMembersList::mouseReleaseEvent(QMouseEvent* event) {
  // The release that ends a double click opens the member, and nothing else.
  if (doubleClick_.isValid() && doubleClick_.elapsed() < QApplication::doubleClickInterval() / 2) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && item->isSelected()) {
      if (GetCapabilities() & CanOpen)
        OpenMember(1);
      else
        VPrompter::Current().Beep();
      doubleClick_.invalidate();
    }
    return;
  }
  doubleClick_.invalidate();
  dragArmed_ = false;
  QTreeWidget::mouseReleaseEvent(event);
}

// Dropping in

void VMembersList::SetHoverRow(int row) {
  if (row == hoverRow_) return;
  if (row >= 0) {
    ScrollToRow(row);
    // While a row is hovered the pane describes it. On leaving, the last hovered row is scrolled
    // to and described once more, if the list still has it.
    ShowDescription(row);
  } else if (hoverRow_ >= 0 && hoverRow_ < GetRowCount()) {
    ScrollToRow(hoverRow_);
    ShowDescription(hoverRow_);
  }
  hoverRow_ = row;
}

void VMembersList::OnDragEnter() {
  // A press made before must not turn into a drag of its own while another one is over the list.
  dragArmed_ = false;
  setFocus(Qt::OtherFocusReason);
}

void VMembersList::OnDragLeave() { SetHoverRow(-1); }

void VMembersList::OnDragOver(int, int x, int y) {
  QTreeWidgetItem* item = itemAt(QPoint(x, y));
  if (item) {
    SetHoverRow(indexOfTopLevelItem(item));
  } else if (y >= 0 && y < viewport()->height() && GetRowCount() > 0) {
    const QRect last = visualItemRect(topLevelItem(GetRowCount() - 1));
    const QRect first = visualItemRect(topLevelItem(0));
    // Beside the rows the hover ends. Below the last row it is left unchanged.
    if (y >= first.top() && y <= last.bottom()) SetHoverRow(-1);
  }
}

int VMembersList::DragOverFiles(const VFiles& files, int keys, int, int) {
  // Shift asks for a move elsewhere in this list, and files can only be copied.
  if (keys & KeyShift) return 0;
  return CanDropFiles(files) ? 1 : 0;
}

int VMembersList::CourierEffect(VOleCourier& courier, int keys) {
  const bool shift = keys & KeyShift, ctrl = keys & KeyCtrl, alt = keys & KeyAlt;
  const bool own = courier.IsSource(this, nullptr);
  // Within the same list a plain move means nothing, so Shift gives 0 there; from another source
  // it gives 2.
  const int base = own ? (shift ? 0 : 1) : (shift ? 2 : 1);
  auto plain = [&]() -> int {
    if (base && CanDropCourier(&courier, PasteCopy)) return base;
    // When a copy is refused but an instance is possible, the drop becomes one without special
    // keys: 0x45 is the copy bit 1 with 0x44 for the instance.
    if (base == 1 && CanDropCourier(&courier, PasteInstance)) return 0x45;
    return 0;
  };
  if (!shift) {
    if (ctrl && alt) return CanDropCourier(&courier, PasteInstance) ? base | 0x44 : 0;
    return plain();
  }
  if (ctrl) {
    // Bit 4 says that a mode bit follows, and the mode bits equal the paste modes. A foreign
    // courier with Shift, Ctrl and Alt gives 2 | 0x24, which is 0x26.
    if (alt) return CanDropCourier(&courier, PasteVariant) ? base | 0x24 : 0;
    return CanDropCourier(&courier, PasteDerive) ? base | 0x14 : 0;
  }
  return plain();
}

int VMembersList::DragOverCourier(VOleCourier& courier, int keys, int, int) { return CourierEffect(courier, keys); }

int VMembersList::DropFiles(const VFiles& files, int, int, int) {
  // A drop is no leave: the row under the drop is not described once more
  // over what the drop made.
  hoverRow_ = -1;
  return DropFilesHere(files) ? 1 : 0;
}

int VMembersList::DropCourier(VOleCourier& courier, int effect, int, int) {
  int mode = PasteCopy;
  // Reverses CourierEffect: 0x26 has bit 4 and 0x20 and pastes a variant, while 1 or 2 alone is a
  // copy.
  if (effect & 4) mode = effect & 0x10 ? PasteDerive : effect & 0x20 ? PasteVariant : effect & 0x40 ? PasteInstance : PasteCopy;
  hoverRow_ = -1;
  // A failed paste takes nothing, so that a move leaves the source alone.
  return PasteCourier(&courier, mode) ? effect : 0;
}

void VMembersList::OnDragHover(int count, int x, int y) {
  // Scrolling speeds up with the count: a few single steps up to 22, then on even counts up to 50,
  // then on every call.
  const bool scroll = count == 0 || count == 6 || count == 10 || count == 14 || count == 18 || count == 22 ||
                      (count >= 24 && count <= 50 && count % 2 == 0) || count > 50;
  if (scroll) {
    QScrollBar* bar = verticalScrollBar();
    // The upper 24 pixels scroll up and the lowest 8 scroll down; in a viewport 300 high these are
    // y below 24 and y above 292.
    if (y < 24)
      bar->setValue(bar->value() - 1);
    else if (y > viewport()->height() - 8)
      bar->setValue(bar->value() + 1);
  }
  const int row = hoverRow_;
  (void)x;
  if (row < 0 || row >= GetRowCount()) return;
  if (count == 20) {
    int selected = 0;
    for (int i = 0; i < GetRowCount(); ++i) selected += topLevelItem(i)->isSelected();
    // A hovered row that belongs to a multiple selection leaves it intact; otherwise the row
    // becomes the only one selected.
    if (!(topLevelItem(row)->isSelected() && selected > 1)) {
      SelectAll(false);
      Select(GetRow(row)->name, true);
    }
  } else if (count == 60 && (GetCapabilities() & CanEnter)) {
    // Hovering passes 0 and needs CanEnter, whereas Enter and the double click pass 1 and need
    // CanOpen.
    OpenMember(0);
  }
}

namespace {
// A key the user types into a name.
bool IsNameKey(const QKeyEvent* key) {
  if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) return true;
  // Shift is left out, as it makes capitals; with Ctrl, Alt or Meta the key is a command.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

bool EndsName(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
}

// Shift for a capital letter and the other keys pressed on their own with
// a character.
bool IsModifierKey(const QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool VMembersList::event(QEvent* event) {
  // Held, Delete and the other keys of a name are no shortcuts.
  if (event->type() == QEvent::ShortcutOverride && holdingName_) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsNameKey(key) || EndsName(key)) {
      // Once the override is accepted, Qt delivers the key as a normal press, and keyPressEvent
      // swallows it there.
      event->accept();
      return true;
    }
  }
  return QTreeWidget::event(event);
}

void VMembersList::focusOutEvent(QFocusEvent* event) {
  holdingName_ = false;
  QTreeWidget::focusOutEvent(event);
}

void VMembersList::keyPressEvent(QKeyEvent* event) {
  if (holdingName_) {
    if (EndsName(event)) {
      // The closing key is swallowed too, so the Enter after a name typed in vain does not open
      // the member.
      holdingName_ = false;
      return;
    }
    if (IsNameKey(event)) return;
    // An arrow key, for instance, ends the holding and then works as usual. A lone Shift must not
    // end it, or the capital after it would get through.
    if (!IsModifierKey(event)) holdingName_ = false;
  }
  if (!IsEditingName()) {
    const int key = event->key();
    if (key == Qt::Key_F2 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      OnCommand(32808);
      return;
    }
    // Delete and Cut come here when their commands are off.
    const bool cut = IsAcceleratorOf(57635, event);
    // When RefuseDelete has given a reason the key is used up; otherwise it takes the usual way.
    if ((cut || IsAcceleratorOf(32798, event)) && RefuseDelete(cut)) return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (!(GetCapabilities() & CanOpen))
        VPrompter::Current().Beep();
      else if (FirstSelectedRow() >= 0)
        OpenMember(1);
    } else if (key == Qt::Key_Escape) {
      SelectAll(false);
    }
  }
  QTreeWidget::keyPressEvent(event);
}

void VMembersList::mousePressEvent(QMouseEvent* event) {
  holdingName_ = false;
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  // Alt alone drags the row as a link text.
  if (event->button() == Qt::LeftButton && (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) == Qt::AltModifier) {
    if (QTreeWidgetItem* item = itemAt(at)) {
      VOleCourier courier(this, nullptr);
      CopyMemberToCourier(GetRow(indexOfTopLevelItem(item))->name, &courier);
      courier.DoDragDrop(1, true);
      return;
    }
  }
  QTreeWidget::mousePressEvent(event);
  QTreeWidgetItem* item = itemAt(at);
  // Evaluated after the base class has handled the press, because that is what selects the row;
  // before it, a first press on an unselected row would not arm the drag.
  dragArmed_ = event->button() == Qt::LeftButton && item && item->isSelected();
  dragStart_ = at;
}

void VMembersList::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  if (QWidget* parent = parentWidget()) {
    VPaneFocusedEvent notice(this);
    // sendEvent delivers at once and does not take ownership, so the notice may live on the stack.
    QCoreApplication::sendEvent(parent, &notice);
  }
}

void VMembersList::contextMenuEvent(QContextMenuEvent* event) {
  VPopupMenu menu;
  menu.setObjectName(QStringLiteral("VMembersListMenu"));
  menu.AppendMemberItems();
  menu.AppendSeparator();
  menu.AppendItem(32887, QStringLiteral("Override class &member ...\tCtrl+M"));
  menu.AppendSeparator();
  menu.AppendItems(VPopupMenu::RestackItems);
  // Greyed as the choice would be refused: the same route as the keys.
  menu.UpdateItems();
  // A menu called by key has no pointer position, so -1, -1 stands in for one.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos();
  menu.Track(this, at.x(), at.y());
}
