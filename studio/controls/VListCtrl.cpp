/*
 * Shows a table that stores no cell texts: the model knows the columns and a row count, and asks
 * the list's GetItemInfo for a text when one is needed. Rows are painted whole, by drawRow calling
 * DrawItem on an off-screen image, and the header asks its parent list which column is sorted.
 * Mouse presses bypass the tree view: a point becomes a row, SetCurSel selects it and the
 * selection model's signal leads to OnSelect. A double click or Enter leads to OnOpen. An in-place
 * editor stretches itself to the edge of the first column.
 */
#include "controls/VListCtrl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "controls/DrawingHelpers.h"
#include "controls/EditContextMenu.h"

// A flat table model with the list as its QObject parent, so Qt deletes it with the list and list_
// needs no ownership.
class VListModel : public QAbstractTableModel {
public:
  explicit VListModel(VListCtrl* list) : QAbstractTableModel(list), list_(list) {}

  // A valid parent has no rows, which keeps the tree view flat.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : captions_.size(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    QString text;
    int indent = 0;
    // GetItemInfo hands out text and indent together; the indent is not used here.
    list_->GetItemInfo(index.row(), index.column(), &text, &indent);
    return text;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size()) return {};
    if (role == Qt::DisplayRole) return captions_[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_[section]);
    return {};
  }
  void SetCount(int count) {
    // A reset makes the views drop selection and current row, so row numbers held from before must
    // be selected again.
    beginResetModel();
    count_ = count < 0 ? 0 : count;
    endResetModel();
  }
  void InsertColumn(int column, const QString& caption, Qt::Alignment alignment) {
    // Clamped before the views are told, so that the announced column is the real one: with 3
    // columns, 9 becomes 3 and appends.
    column = std::clamp(column, 0, static_cast<int>(captions_.size()));
    beginInsertColumns({}, column, column);
    captions_.insert(column, caption);
    alignments_.insert(column, alignment);
    endInsertColumns();
  }
  int Count() const { return count_; }

private:
  VListCtrl* list_;
  QStringList captions_;
  // Runs parallel to captions_: both must get their entry at the same index, as headerData checks
  // the section against captions_ alone.
  QList<Qt::Alignment> alignments_;
  int count_ = 0;
};

VHeaderCtrl::VHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), normalFont_(CreateControlFont(FaceText)),
      sortFont_(CreateControlFont(FaceEmphasis)) {
  setObjectName(QStringLiteral("VHeaderCtrl"));
  setSectionsClickable(true);
  setHighlightSections(false);
  setFont(normalFont_);
}

void VHeaderCtrl::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  // The rest of the header beyond the last column.
  QPainter painter(viewport());
  // Where the last column ends in the window: columns of 300 in total, unscrolled in a window of
  // 400, leave 100 pixels to fill.
  const int end = length() - offset();
  if (end < viewport()->width()) {
    const QRect rest(end, 0, viewport()->width() - end, viewport()->height());
    painter.fillRect(rest, ToQColor(GetSysColor(this, ColorButtonFace)));
    painter.fillRect(QRect(rest.left(), rest.bottom(), rest.width(), 1),
                     ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), -32)));
  }
}

void VHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef text = GetSysColor(this, ColorButtonText);
  VColorRef background = face;
  VColorRef caption = ShadeColor(text, 64);
  QFont font = normalFont_;
  // Works only while the list is the header's parent widget; under another parent no column is
  // shown as sorted.
  const auto* list = qobject_cast<const VListCtrl*>(parentWidget());
  // The pressed look comes before the sorted one and needs the mouse over the section, so dragging
  // off drops it while pressed_ remembers the column.
  if (logicalIndex == pressed_ && logicalIndex == hot_) {
    background = ShadeColor(face, -20);
    caption = text;
  } else if (list != nullptr && list->IsColumnSorted(logicalIndex)) {
    background = ShadeColor(face, -20);
    caption = text;
    font = sortFont_;
  }
  painter->save();
  painter->fillRect(rect, ToQColor(background));
  const QColor line = ToQColor(ShadeColor(face, -32));
  painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), line);
  painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), line);
  painter->setFont(font);
  painter->setPen(ToQColor(caption));
  const QRect box = rect.adjusted(4, 1, -4, -2);
  const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString().left(64) : QString();
  const QVariant align = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
  // Only the horizontal part of the column's alignment is used; the caption is always centred
  // vertically.
  const Qt::Alignment horizontal = align.isValid() ? align.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask
                                                   : Qt::Alignment(Qt::AlignHCenter);
  painter->drawText(box, horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(title, Qt::ElideRight, box.width()));
  painter->restore();
}

void VHeaderCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  for (int visual = 0; visual < count(); ++visual) {
    // Sections are walked by their place on screen, while widths, captions and pressed_ go by
    // logical column.
    const int column = logicalIndex(visual);
    const QRect rect(sectionViewportPosition(column), 0, sectionSize(column), height());
    // Near a divider the press starts a resize, not a pressed look.
    if (rect.adjusted(8, 0, -8, 0).contains(at)) {
      pressed_ = hot_ = column;
      viewport()->update();
      break;
    }
  }
  // The base class gets the press in either case, since it does the resizing and the clicks.
  QHeaderView::mousePressEvent(event);
}

void VHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ >= 0) {
    const QRect rect(sectionViewportPosition(pressed_), 0, sectionSize(pressed_), height());
    // Leaving the pressed section sets -1 and coming back restores it; a repaint is asked for only
    // when that changes.
    const int hot = rect.contains(event->position().toPoint()) ? pressed_ : -1;
    if (hot != hot_) {
      hot_ = hot;
      viewport()->update(rect);
    }
  }
  QHeaderView::mouseMoveEvent(event);
}

void VHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed look ends before the base class handles the release, so code answering its click
  // signal finds the header back to normal.
  EndPress();
  QHeaderView::mouseReleaseEvent(event);
}

void VHeaderCtrl::EndPress() {
  if (pressed_ >= 0) viewport()->update();
  pressed_ = hot_ = -1;
}

VListCtrl::VListCtrl(QWidget* parent, bool showHeader, bool fullRow, int iconWidth, int iconHeight)
    : QTreeView(parent), model_(new VListModel(this)), fullRow_(fullRow) {
  setObjectName(QStringLiteral("VListCtrl"));
  iconSize_ = QSize(VDpi::ScaleX(this, iconWidth), VDpi::ScaleY(this, iconHeight));
  setFont(CreateControlFont(FaceText));
  setHeader(new VHeaderCtrl(this));
  setModel(model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // ItemFromPoint divides by the height of one row and relies on this.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);
  setIconSize(iconSize_);
  header()->setStretchLastSection(false);
  header()->setVisible(showHeader);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, ToQColor(GetSysColor(this, ColorWindow)));
  setPalette(colours);
  // Has to come after setModel(), which creates a new selection model; a connection made earlier
  // would hang on the old one.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            // Clearing the selection does not reach OnSelect, as nothing was newly selected.
            // mousePressEvent reports that case itself.
            if (!selected.isEmpty() && !selected.indexes().isEmpty()) OnSelect(selected.indexes().first().row());
          });
}

VListCtrl::~VListCtrl() = default;

void VListCtrl::InsertColumn(int column, const QString& caption, int width, Qt::Alignment alignment) {
  model_->InsertColumn(column, caption, alignment);
  // Finds the column the model chose: the count has already grown, so with 3 columns before, 9 is
  // clamped to 4 - 1 = 3.
  setColumnWidth(std::clamp(column, 0, model_->columnCount({}) - 1), width);
}

void VListCtrl::SetItemCount(int count) {
  // Without scrolling: the top row stays where it was.
  const int top = verticalScrollBar()->value();
  model_->SetCount(count);
  verticalScrollBar()->setValue(top);
  emit TotalChanged(GetTotalText());
}

int VListCtrl::GetItemCount() const { return model_->Count(); }

int VListCtrl::GetSelectedItem() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void VListCtrl::SetCurSel(int row) {
  // Any row outside the list clears both the selection and the current row, so -1 means none.
  if (row >= 0 && row < GetItemCount()) {
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  }
}

// Counts rows from the first visible one. If row 10 starts at -5 and rows are 20 high, y = 30
// gives 10 + 35 / 20 = 11. Points right of the last column miss, even when rows are drawn over the
// full width.
int VListCtrl::ItemFromPoint(int x, int y) const {
  const int count = GetItemCount();
  if (count == 0) return -1;
  int top = indexAt(QPoint(0, 0)).row();
  if (top < 0) top = 0;
  const QRect first = visualRect(model_->index(top, 0));
  const int height = first.height();
  if (height <= 0) return -1;
  const int right = header()->length() - header()->offset();
  if (x < 0 || x > right || y < first.top()) return -1;
  const int row = top + (y - first.top()) / height;
  return row < count ? row : -1;
}

QString VListCtrl::GetTotalText() const {
  const int count = GetItemCount();
  return count > 0 ? QStringLiteral("%1 total").arg(count) : QString();
}

void VListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int row = index.row();
  // The left edge moves with the horizontal scroll: offset 30 and columns of 500 give -30 to 469,
  // and column 0 starts at that edge.
  QRect bounds(-header()->offset(), option.rect.top(), header()->length(), option.rect.height());
  if (fullRow_) bounds.setRight(viewport()->width() - 1);
  if (bounds.height() <= 0 || viewport()->width() <= 0) return;
  QPixmap surface(viewport()->width(), bounds.height());
  surface.fill(ToQColor(GetSysColor(this, ColorWindow)));
  {
    QPainter offscreen(&surface);
    offscreen.setFont(font());
    const bool selected = GetSelectedItem() == row;
    const bool focused = selected && hasFocus();
    // drawRow is const but DrawItem is not, hence the cast. The rectangle is moved to y = 0
    // because the image holds this one row.
    const_cast<VListCtrl*>(this)->DrawItem(row, offscreen, bounds.translated(0, -bounds.top()), focused, selected);
  }
  painter->drawPixmap(QPoint(0, bounds.top()), surface, QRect(0, 0, bounds.width(), bounds.height()));
}

void VListCtrl::paintEvent(QPaintEvent* event) {
  // The rows paint themselves; only the areas around them are erased here.
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), ToQColor(GetSysColor(this, ColorWindow)));
  // Must end before the base class paints, as a widget takes one active painter at a time.
  painter.end();
  QTreeView::paintEvent(event);
}

void VListCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int row = ItemFromPoint(at.x(), at.y());
  // The base class is not called for a press, so the focus is taken by hand.
  setFocus(Qt::MouseFocusReason);
  menuAtPress_ = false;
  if (event->button() == Qt::RightButton) {
    // The row is selected before the menu is asked for, so the menu concerns the row under the
    // mouse; beside the rows the selection stays.
    if (row >= 0) SetCurSel(row);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
    QApplication::sendEvent(viewport(), &menu);
    // Set after the event is sent: viewportEvent would otherwise swallow this very request.
    menuAtPress_ = true;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  SetCurSel(row);
  // Called directly because clearing the selection gives no OnSelect through the signal.
  if (row < 0) OnSelect(-1);
}

void VListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int row = ItemFromPoint(at.x(), at.y());
  setFocus(Qt::MouseFocusReason);
  if (row >= 0) {
    // Selects first, so OnOpen finds its row already selected.
    SetCurSel(row);
    OnOpen(row);
  }
}

void VListCtrl::OpenSelected() {
  const int row = GetSelectedItem();
  if (row >= 0) OnOpen(row);
}

void VListCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter is used up here even with no row selected, when nothing opens.
    OpenSelected();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

bool VListCtrl::viewportEvent(QEvent* event) {
  // The system asks for the menu of the same click once more, at the press
  // or at the release: the menu came already, and after a choice it would
  // open again.
  if (event->type() == QEvent::ContextMenu && menuAtPress_ &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
    // One request is swallowed for each press; a menu asked for by the keyboard passes through.
    menuAtPress_ = false;
    event->accept();
    return true;
  }
  return QTreeView::viewportEvent(event);
}

bool VListCtrl::event(QEvent* event) {
  // Enter belongs to the list, not to a dialog's default button.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Accepting the override makes Qt deliver Enter as an ordinary key press, which
      // keyPressEvent turns into OpenSelected.
      event->accept();
      return true;
    }
  }
  return QTreeView::event(event);
}

VInplaceEdit::VInplaceEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("VInplaceEdit"));
}

// Looks up the parents for the nearest list, as the editor need not be its direct child; without
// one the size stays.
void VInplaceEdit::Widen() {
  const VListCtrl* list = nullptr;
  for (QWidget* w = parentWidget(); w != nullptr && list == nullptr; w = w->parentWidget())
    list = qobject_cast<const VListCtrl*>(w);
  if (list == nullptr) return;
  const int edge = list->columnWidth(0);
  // Grows but does not shrink: with an edge of 200, an editor at 30 that is 100 wide becomes 170.
  // resize() leads back here through resizeEvent, where the right side now equals the edge and the
  // calls end.
  if (x() + width() <= edge && x() + width() != edge) resize(edge - x(), height());
}

void VInplaceEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  // A move shifts the right side too, so the width is worked out again here as after a resize.
  Widen();
}

void VInplaceEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  Widen();
}

void VInplaceEdit::contextMenuEvent(QContextMenuEvent* event) { ShowEditContextMenu(this, event->globalPos()); }
