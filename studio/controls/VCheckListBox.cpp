/*
 * Draws a list of check items and a combo box in the studio's own look. Each control installs a
 * small delegate that hands painting and measuring straight back to the control, so the virtual
 * hooks of a derived class decide what a row looks like. The check list keeps its marks as item
 * check states and finds the clicked row by its own arithmetic, which depends on equal row heights
 * and on scrolling by whole items. The combo box lets Qt paint first and then covers the result
 * with a flat frame, an arrow and the current item.
 */
#include "controls/VCheckListBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include "controls/DrawingHelpers.h"
#include "controls/core/StaticImages.h"

namespace {
constexpr int CheckCell = 13;
constexpr int ArrowCell = 11;

// The list is both parent and target, so the pointer stays valid as long as the delegate lives.
class VCheckListDelegate : public QStyledItemDelegate {
public:
  explicit VCheckListDelegate(VCheckListBox* list) : QStyledItemDelegate(list), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    list_->DrawCheckItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // The width is only a placeholder: a list view stretches its rows across the viewport, and 1
    // keeps a horizontal scroll bar from appearing.
    return QSize(1, list_->GetItemHeight(index.row()));
  }
  // The list toggles marks itself, by its own geometry.
  bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
    // The base class would toggle a checkable item on the mouse release, undoing the change
    // mousePressEvent has just made.
    return false;
  }

private:
  VCheckListBox* list_;
};

// Sends the drop-down's rows through VComboBox::DrawItem, the routine that also paints the closed
// box.
class VComboDelegate : public QStyledItemDelegate {
public:
  explicit VComboDelegate(VComboBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    box_->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                   option.state & QStyle::State_Enabled);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(1, box_->MeasureItem());
  }

private:
  VComboBox* box_;
};

int TextFlags() { return Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignVCenter; }
}  // namespace

// Check list

VCheckListBox::VCheckListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("VCheckListBox"));
  LoadPngResource(marks_, PictureCheckListMarks);
  setItemDelegate(new VCheckListDelegate(this));
  // CheckFromPoint takes the height of row 0 for every row, so the rows must stay equally high.
  setUniformItemSizes(true);
  // Makes the scroll bar count items instead of pixels; GetTopIndex returns its value as a row
  // number.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int VCheckListBox::AddString(const QString& text) {
  // Constructing the item with the list as parent appends it, which is why count() - 1 is its
  // index.
  auto* item = new QListWidgetItem(text, this);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  return count() - 1;
}

int VCheckListBox::GetCheck(int index) const {
  const QListWidgetItem* it = item(index);
  // An index out of range has no item and reads as 0; a partly checked item reads as 1.
  return it && it->checkState() != Qt::Unchecked ? 1 : 0;
}

void VCheckListBox::SetCheck(int index, int check) {
  QListWidgetItem* it = item(index);
  if (!it) return;
  it->setCheckState(check ? Qt::Checked : Qt::Unchecked);
  InvalidateCheck(index);
}

int VCheckListBox::GetTopIndex() const { return count() > 0 ? verticalScrollBar()->value() : -1; }

// The taller of the mark and one line of text: at 96 DPI a line of 16 gives 16, a line of 11 gives
// 13. The sample has a descender and accented capitals, so such letters fit too.
int VCheckListBox::GetItemHeight(int) const {
  const int h = VDpi::ScaleY(this, CheckCell);
  const int text = fontMetrics().size(Qt::TextSingleLine, QString::fromUtf16(u"YyÄä")).height();
  return text > h ? text : h;
}

// Qt's popup container is a private class, so it can only be recognised by its name among the
// ancestors.
bool VCheckListBox::IsComboDropDown() const {
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (w->inherits("QComboBoxPrivateContainer")) return true;
  return false;
}

void VCheckListBox::DrawCheckItem(QPainter& painter, const QRect& r, int index, bool selected) const {
  if (index < 0) return;
  // The focus may lie outside the list while it is open in a combo box, so there the selection
  // alone is enough.
  const bool highlighted = selected && (hasFocus() || IsComboDropDown());
  const int s1 = VDpi::ScaleX(this, 1);
  const int w = VDpi::ScaleX(this, CheckCell), h = VDpi::ScaleY(this, CheckCell);
  const QRect check(r.left() + s1, r.top(), w, r.height());
  // At 96 DPI, in a row 100 wide, the mark takes x 1 to 13 and the band 15 to 99. After the
  // adjustment below, the text has 21 to 97, while the highlight keeps the full band.
  QRect band(QPoint(check.left() + w + s1, r.top()), QPoint(r.right(), r.bottom()));
  const VColorRef window = GetSysColor(this, ColorWindow);
  painter.fillRect(check, ToQColor(window));
  painter.fillRect(band, ToQColor(highlighted ? GetSysColor(this, ColorHighlight) : window));
  band.adjust(VDpi::ScaleX(this, 6), 0, -VDpi::ScaleX(this, 2), 0);
  DrawPictureCell(painter, this, marks_, GetCheck(index) ? 1 : 0, 0, CheckCell, CheckCell, window,
                  QPoint(check.left(), r.top() + (r.height() - h) / 2));
  DrawItemText(painter, band, index, highlighted);
}

void VCheckListBox::DrawItemText(QPainter& painter, QRect& rect, int index, bool highlighted) const {
  const QListWidgetItem* it = item(index);
  const QString text = it ? it->text() : QString();
  painter.setFont(font());
  painter.setPen(ToQColor(GetSysColor(this, highlighted ? ColorHighlightText : ColorWindowText)));
  const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, TextFlags(), shown);
  // An override can call this and then use the rectangle to place something right after the text.
  rect.setWidth(fontMetrics().horizontalAdvance(shown));
}

void VCheckListBox::InvalidateCheck(int index) {
  // An index that is not in the model gives an empty rectangle, and nothing is repainted.
  const QRect r = visualRect(model()->index(index, 0));
  if (r.isEmpty()) return;
  const int left = r.left() + VDpi::ScaleX(this, 1);
  viewport()->update(QRect(left, r.top(), VDpi::ScaleX(this, CheckCell), r.height()));
  viewport()->update(r);
}

int VCheckListBox::CheckFromPoint(const QPoint& point, bool& onCheck) const {
  onCheck = false;
  const int h = count() > 0 ? GetItemHeight(0) : 0;
  const int n = count();
  if (h <= 0 || point.y() < 0 || point.y() >= n * h) return -1;
  // With rows 16 high and row 5 at the top, y = 40 gives 5 + 40 / 16 = 7.
  const int index = GetTopIndex() + point.y() / h;
  // In a scrolled list a point below the last item names no item.
  if (index >= n) return -1;
  const int s1 = VDpi::ScaleX(this, 1);
  // The whole height of the row counts, not just the mark: at 96 DPI x from 1 to 13.
  onCheck = point.x() >= s1 && point.x() < s1 + VDpi::ScaleX(this, CheckCell);
  return index;
}

void VCheckListBox::mousePressEvent(QMouseEvent* event) {
  bool onCheck = false;
  // Looked up before the base class runs, since its selection change may scroll the list and move
  // another row under the point.
  const int index = CheckFromPoint(event->position().toPoint(), onCheck);
  QListWidget::mousePressEvent(event);
  if (index >= 0 && onCheck && event->button() == Qt::LeftButton) SetCheck(index, GetCheck(index) ? 0 : 1);
}

void VCheckListBox::keyPressEvent(QKeyEvent* event) {
  // Space is used up here and does not reach the base class, which has its own use for the key.
  if (event->key() == Qt::Key_Space && currentRow() >= 0) {
    SetCheck(currentRow(), GetCheck(currentRow()) ? 0 : 1);
    return;
  }
  QListWidget::keyPressEvent(event);
}

// With uniform sizes the view remembers one row size; a new layout makes it ask the delegate
// again.
void VCheckListBox::changeEvent(QEvent* event) {
  // Heights follow the font.
  if (event->type() == QEvent::FontChange) doItemsLayout();
  QListWidget::changeEvent(event);
}

// Combo box

VComboBox::VComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("VComboBox"));
  LoadPngResource(arrow_, PictureComboArrow);
  setFont(CreateControlFont(FaceText));
  setItemDelegate(new VComboDelegate(this));
}

// Second step after the constructor; without a parent nothing changes and the result is false.
// setParent hides a widget, so show() has to follow it.
bool VComboBox::Create(const QRect& rect, QWidget* parent, int id) {
  if (!parent) return false;
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  setFont(CreateControlFont(FaceText));
  show();
  return true;
}

int VComboBox::MeasureItem() const {
  return QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("XYy")).height();
}

void VComboBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected, bool enabled) const {
  VColorRef text = GetSysColor(this, ColorWindowText), back = GetSysColor(this, ColorWindow);
  if (!enabled) {
    text = ShadeColor(GetSysColor(this, ColorButtonText), 128);
    back = GetSysColor(this, ColorButtonFace);
  }
  // Tested last, so the highlight colours also replace the disabled ones.
  if (selected) {
    text = GetSysColor(this, ColorHighlightText);
    back = GetSysColor(this, ColorHighlight);
  }
  painter.fillRect(rect, ToQColor(back));
  // The background is already filled, so a box without a current item (index -1) still shows a
  // plain field.
  if (index < 0 || index >= count()) return;
  const QRect band = rect.adjusted(2, 0, -2, 0);
  painter.setFont(font());
  painter.setPen(ToQColor(text));
  painter.drawText(band, TextFlags(), QFontMetrics(font()).elidedText(itemText(index), Qt::ElideRight, band.width()));
}

void VComboBox::paintEvent(QPaintEvent* event) {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect itemArea = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  const QRect button = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  const bool pressed = (option.state & QStyle::State_Sunken) || view()->isVisible();
  // The base class paints everything first; the clip below then protects the item area, so an
  // editable box keeps what was painted there.
  QComboBox::paintEvent(event);

  QPainter painter(this);
  QRegion outside(rect());
  outside -= itemArea;
  painter.setClipRegion(outside);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef back = isEnabled() ? GetSysColor(this, ColorWindow) : face;
  painter.fillRect(rect(), ToQColor(ShadeColor(face, -20)));
  painter.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(back));
  // An open list counts as pressed, so the arrow keeps that look until the list closes.
  const int column = !isEnabled() ? 0 : pressed ? 2 : 1;
  const QPoint at(button.left() + (button.width() - VDpi::ScaleX(this, ArrowCell)) / 2,
                  button.top() + (button.height() - VDpi::ScaleY(this, ArrowCell)) / 2);
  DrawPictureCell(painter, this, arrow_, column, 1, ArrowCell, ArrowCell, back, at);
  // The item area shows the current item as the list draws it.
  if (!isEditable()) {
    // The clip excludes exactly the area DrawItem is about to fill, so it must be lifted first.
    painter.setClipping(false);
    DrawItem(painter, itemArea, currentIndex(), false, isEnabled());
  }
}
