/*
 * Keeps a vertical list of owned items of differing heights and places it by two values, the index
 * of the top item and the pixels of that item above the window. Mouse, key, wheel and bar handlers
 * turn input into a new selection or a new top, and ScrollTo then repaints, reports the distance
 * through OnScrolled and has UpdateScrollBars copy the position to the bars. The bars follow the
 * list: their actions are translated into items and the slider is put back on the resulting value.
 * Adding and deleting between BeginUpdate and EndUpdate is laid out once, at the outermost end.
 */
#include "controls/VListBox.h"

#include <algorithm>
#include <cstdlib>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Pixels the mouse may stray on either axis before a drag moves the selection; a distance of
// exactly 7 still counts as standing still.
constexpr int DragSlack = 7;
// Serves twice: as a number of items, and times the line spacing as the pixel step inside an item
// taller than the window.
constexpr int WheelItems = 3;
constexpr int HorizontalStep = 16;
}  // namespace

VListBox::VListBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("VListBox"));
  setFrameShape(QFrame::NoFrame);
  // A click does not take the focus; derived lists decide.
  setFocusPolicy(Qt::TabFocus);
  // Qt does not erase the viewport before painting, so paintEvent has to cover each exposed pixel
  // through DrawBackground and DrawItem.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // actionTriggered comes after Qt has moved the slider position but before the value follows. The
  // handlers rely on that gap: they compare the two and then overwrite the position.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &VListBox::OnVerticalAction);
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &VListBox::OnHorizontalAction);
  WatchChildren(viewport());
}

VListBox::~VListBox() {
  // Frees the items from last to first, the order DeleteAll uses too; the vector alone does not
  // promise one.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) it->reset();
}

bool VListBox::Create(QWidget* parent, int id) {
  if (!parent) return false;
  setParent(parent);
  controlId_ = id;
  setGeometry(QRect());
  // setParent() hides a widget, so it has to be shown again. The geometry is empty until the
  // caller sets one.
  show();
  return true;
}

void VListBox::SetKeepScrollBars(bool vertical, bool horizontal) {
  keepVertical_ = vertical;
  keepHorizontal_ = horizontal;
  UpdateScrollBars();
}

// Items

void VListBox::Relayout() {
  UpdateScrollBars();
  viewport()->update();
}

int VListBox::AddItem(std::unique_ptr<VListBoxItem> item, int height, bool relayout) {
  if (!item) return -1;
  // The height given here replaces the one the item was constructed with.
  item->height = height;
  items_.push_back(std::move(item));
  const int index = GetCount() - 1;
  // The first item ends the empty state, in which top_ is -1.
  if (top_ < 0) top_ = 0;
  // A request made inside an update stays pending even if later calls pass false; EndUpdate then
  // carries it out.
  relayoutPending_ = relayoutPending_ || relayout;
  if (relayoutPending_ && updateDepth_ == 0) {
    relayoutPending_ = false;
    // The bars come first because UpdateScrollBars may reset the top item, which changes the
    // rectangle RedrawItems works out.
    UpdateScrollBars();
    RedrawItems(index, index);
  }
  return index;
}

bool VListBox::ReplaceItem(int index, std::unique_ptr<VListBoxItem> item, int height, bool relayout) {
  if (index < 0 || index >= GetCount() || !items_[index] || !item) return false;
  // Must be read before the old item is destroyed. A changed height shifts all items below, so the
  // redraw then runs to the window's bottom; otherwise the one row is enough.
  const bool heightChanged = items_[index]->height != height;
  item->height = height;
  items_[index] = std::move(item);
  if (relayout && updateDepth_ == 0) {
    if (heightChanged) {
      UpdateScrollBars();
      RedrawItems(index, -1);
    } else {
      RedrawItems(index, index);
    }
  }
  return true;
}

bool VListBox::DeleteItem(int index, bool relayout) {
  if (index < 0 || index >= GetCount()) return false;
  // Deselects while the item still exists, so that OnDeselectItem gets a live pointer and the old
  // index.
  if (index == selection_) SetCurSel(-1);
  items_.erase(items_.begin() + index);
  // Keep the selection and the top on the items they named.
  if (selection_ > index) --selection_;
  // The hidden pixels belonged to the deleted item; the one that moves up into its index starts
  // from its own top.
  if (top_ == index) within_ = 0;
  if (top_ > index) --top_;
  // Matters when the top item was the last one. With nothing left this gives -1, the mark of an
  // empty list.
  top_ = std::min(top_, GetCount() - 1);
  relayoutPending_ = relayoutPending_ || relayout;
  if (relayoutPending_ && updateDepth_ == 0) {
    relayoutPending_ = false;
    UpdateScrollBars();
    RedrawItems(index, -1);
  }
  return true;
}

void VListBox::DeleteAll(bool relayout) {
  if (items_.empty()) return;
  // As in DeleteItem, the hook must see the selected item before it is destroyed. An already empty
  // list returns above and asks for no layout.
  SetCurSel(-1);
  top_ = -1;
  within_ = 0;
  while (!items_.empty()) items_.pop_back();
  relayoutPending_ = relayoutPending_ || relayout;
  if (relayoutPending_ && updateDepth_ == 0) {
    relayoutPending_ = false;
    Relayout();
  }
}

bool VListBox::SetItemHeight(int index, int height, bool relayout) {
  if (index < -1 || index >= GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if ((index == -1 || i == index) && items_[i]) items_[i]->height = height;
  relayoutPending_ = relayoutPending_ || relayout;
  if (relayoutPending_ && updateDepth_ == 0) viewport()->update();
  return true;
}

void VListBox::SetItemState(int index, unsigned int state) {
  VListBoxItem* item = GetItem(index);
  if (!item || item->state == state) return;
  item->state = state;
  // The hook runs with the new state already stored and before the repaint is requested; setting
  // the same state again does not call it.
  OnItemStateChanged(index, item);
  RedrawItems(index, index);
}

unsigned int VListBox::GetItemState(int index) const {
  const VListBoxItem* item = GetItem(index);
  return item ? item->state : 0;
}

// The list keeps ownership: the pointer is good until the item is replaced or deleted. An index
// out of range gives null.
VListBox::VListBoxItem* VListBox::GetItem(int index) const {
  return index >= 0 && index < GetCount() ? items_[index].get() : nullptr;
}

// Updates nest. The outermost call forgets older requests, and the matching EndUpdate does the
// layout if one was asked for in between.
int VListBox::BeginUpdate() {
  if (updateDepth_ == 0) relayoutPending_ = false;
  return ++updateDepth_;
}

void VListBox::EndUpdate() {
  if (updateDepth_ > 0) --updateDepth_;
  if (updateDepth_ == 0 && relayoutPending_) {
    relayoutPending_ = false;
    Relayout();
  }
}

// Geometry

int VListBox::HeightsBetween(int from, int to) const {
  int sum = 0;
  if (from < to) {
    for (int i = std::max(from, 0); i < to && i < GetCount(); ++i) sum += items_[i]->height;
  } else {
    for (int i = std::max(to, 0); i < from && i < GetCount(); ++i) sum -= items_[i]->height;
  }
  return sum;
}

int VListBox::Overflow(int index) const {
  const VListBoxItem* item = GetItem(index);
  // An item of 250 pixels in a window of 200 overflows by 50; one that fits, or a bad index, gives
  // 0.
  return item ? std::max(0, item->height - viewport()->height()) : 0;
}

// Clamped at each reading because within_ can be out of date: a window that grows or an item that
// shrinks leaves less to hide.
int VListBox::Within() const { return std::clamp(within_, 0, Overflow(top_)); }

// In viewport coordinates, also for items out of sight: with 20-pixel items and top item 2, item 0
// lies at -40. The horizontal offset is not included; paintEvent applies it.
QRect VListBox::GetItemRect(int index) const {
  if (index < 0 || index >= GetCount()) return QRect();
  const QRect client = viewport()->rect();
  const int top = client.top() + HeightsBetween(top_, index) - Within();
  return QRect(client.left(), top, client.width(), items_[index]->height);
}

// Walks from the top item, down or up, so points above and below the window find items too; paging
// and dragging depend on that. With 20-pixel items and top item 2, y = 45 leaves 25, 5, then -15
// and gives item 4, while y = -5 gives item 1. An item of no height is not hit.
int VListBox::ItemFromPoint(const QPoint& point) const {
  const QRect client = viewport()->rect();
  if (point.x() < 0 || point.x() >= client.right() + 1 || top_ < 0) return -1;
  int y = point.y() + Within();
  if (y >= 0) {
    for (int i = top_; i < GetCount(); ++i) {
      y -= items_[i]->height;
      if (y < 0) return i;
    }
    return -1;
  }
  for (int i = top_ - 1; i >= 0; --i) {
    y += items_[i]->height;
    if (y >= 0) return i;
  }
  return -1;
}

bool VListBox::IsItemFullyVisible(int index) const {
  const QRect r = GetItemRect(index);
  if (r.isNull()) return false;
  // Tests the item's last pixel, so a tall top item scrolled to its end passes although its
  // beginning lies above the window.
  return viewport()->rect().contains(QPoint(r.left() + r.width() - 1, r.top() + r.height() - 1));
}

// An index out of range stands for the window's edge: -1 as last redraws down to the bottom. After
// the last item is deleted its old index is out of range as well, and the whole window is redrawn.
void VListBox::RedrawItems(int first, int last) {
  const QRect client = viewport()->rect();
  const int top = first >= 0 && first < GetCount() ? GetItemRect(first).top() : client.top();
  const QRect lastRect = GetItemRect(last);
  const int bottom = last >= 0 && last < GetCount() ? lastRect.top() + lastRect.height() : client.bottom() + 1;
  viewport()->update(QRect(client.left(), top, client.width(), bottom - top));
}

// Selection and scrolling

bool VListBox::SetCurSel(int index) {
  // Any index outside the list means no selection, so callers may pass count - 1 for an empty
  // list.
  if (index < 0 || index >= GetCount()) index = -1;
  if (index == selection_) return false;
  if (selection_ >= 0) {
    const int old = selection_;
    // During this hook GetCurSel() still gives the old index; during OnSelectItem it gives the new
    // one.
    OnDeselectItem(old, GetItem(old));
    RedrawItems(old, old);
  } else {
    OnDeselectItem(-1, nullptr);
  }
  selection_ = index;
  if (index < 0) {
    OnSelectItem(-1, nullptr);
  } else {
    // Scrolls before OnSelectItem, so the hook finds the item at its final place.
    EnsureVisible(index);
    RedrawItems(index, index);
    OnSelectItem(index, GetItem(index));
  }
  return true;
}

bool VListBox::EnsureVisible(int index) {
  if (index < 0 || index >= GetCount()) return false;
  if (IsItemFullyVisible(index)) return true;
  if (index < top_) {
    // An item above the window becomes the top item.
    ScrollBy(top_ - index);
    return true;
  }
  const QRect r = GetItemRect(index);
  // Where the item ends once the top item shows from its top again.
  int bottom = r.top() + r.height() + Within();
  const int clientBottom = viewport()->rect().bottom() + 1;
  // An item taller than the window becomes the top item, its top in view.
  int n = 0;
  while (bottom > clientBottom && top_ + n < index) bottom -= items_[top_ + n++]->height;
  // With 40-pixel items, a window of 100 and top item 0, item 3 ends at 160. Dropping two items
  // brings that to 120, then 80, so n is 2 and item 2 becomes the top.
  ScrollBy(-n);
  return true;
}

// Positive moves towards the start of the list, the reverse of ScrollItems: from top item 5,
// ScrollBy(2) gives 3. If the clamped top is the same item, its hidden pixels stay as they are.
void VListBox::ScrollBy(int items) {
  if (top_ < 0) return;
  const int newTop = std::clamp(top_ - items, 0, GetCount() - 1);
  if (newTop != top_) ScrollTo(newTop, 0);
}

void VListBox::ScrollTo(int top, int within) {
  if (top_ < 0) return;
  top = std::clamp(top, 0, GetCount() - 1);
  within = std::clamp(within, 0, Overflow(top));
  const int old = Within();
  if (top == top_ && within == old) return;
  // Has to be worked out before top_ changes. Going from item 1 to item 3 with 50-pixel items
  // gives 100: the content moved up by that much.
  const int moved = HeightsBetween(top_, top) + within - old;
  top_ = top;
  within_ = within;
  viewport()->update();
  OnScrolled(moved);
  UpdateScrollBars();
}

bool VListBox::ScrollWithin(int pixels) {
  const int within = Within();
  // False tells the caller to step by items instead. An item that fits has no overflow and fails
  // in both directions at once.
  if (pixels > 0 ? within >= Overflow(top_) : within <= 0) return false;
  // ScrollTo cuts the step at the item's end: at 180 of 200 hidden pixels, a step of 50 stops at
  // 200.
  ScrollTo(top_, within + pixels);
  return true;
}

void VListBox::ScrollItems(int items) {
  if (top_ < 0 || items == 0) return;
  // A message taller than the window stops the step: shown from its top
  // going down and from its end going up.
  const int step = items > 0 ? 1 : -1;
  int top = top_;
  for (int i = 0; i < std::abs(items) && top + step >= 0 && top + step < GetCount(); ++i) {
    top += step;
    if (Overflow(top) > 0) break;
  }
  if (top != top_) ScrollTo(top, items > 0 ? 0 : Overflow(top));
}

void VListBox::ScrollToFill() {
  if (top_ < 0) return;
  const QRect last = GetItemRect(GetCount() - 1);
  // Free space below the last item. Earlier items are pulled in until it is used up, so the last
  // one may end below the window: 50 pixels of space with 30-pixel items takes two and overshoots
  // by 10.
  int space = viewport()->rect().bottom() + 1 - (last.top() + last.height());
  int newTop = top_;
  while (newTop > 0 && space > 0) space -= items_[--newTop]->height;
  ScrollBy(top_ - newTop);
}

void VListBox::SetOffset(int offset) {
  // The order matters: range_ is negative when all items are narrower than the page, and taking
  // the maximum last still ends at 0.
  offset = std::min(offset, range_);
  offset_ = std::max(offset, 0);
}

// Positive moves towards the left edge, which is why the Left key passes a positive step.
void VListBox::ScrollHorizontally(int pixels) {
  SetOffset(offset_ - pixels);
  viewport()->update();
  UpdateScrollBars();
}

void VListBox::UpdateScrollBars() {
  // Bars that come or go resize the viewport, which asks again; the page does
  // not depend on them, so the outer call does it all.
  if (updatingBars_) return;
  // Also holds for calls made from the OnScrolled hook below. A return added before the end must
  // clear the flag, or the bars stop following the list.
  updatingBars_ = true;
  // The page is the outer rectangle, so it does not change as bars come and go.
  const QSize page = size();
  const int content = HeightsBetween(0, GetCount());
  // When everything fits, the list goes back to its first item. OnScrolled is called here even if
  // nothing moved, with 0.
  if (page.height() >= content && top_ != -1) {
    const int old = top_, oldWithin = Within();
    top_ = 0;
    within_ = 0;
    viewport()->update();
    OnScrolled(HeightsBetween(old, 0) - oldWithin);
  }
  QScrollBar* v = verticalScrollBar();
  const bool needV = content > page.height();
  // The bar counts content pixels: 1000 pixels of items on a page of 300 give 0 to 700, and with
  // 40-pixel items top item 3 stands at 120.
  v->setRange(0, std::max(0, content - page.height()));
  v->setPageStep(std::max(page.height(), 1));
  v->setValue(HeightsBetween(0, std::max(top_, 0)) + (top_ >= 0 ? Within() : 0));
  v->setEnabled(needV);
  const Qt::ScrollBarPolicy vPolicy = keepVertical_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  if (verticalScrollBarPolicy() != vPolicy) setVerticalScrollBarPolicy(vPolicy);

  int widest = 0;
  for (const auto& item : items_) widest = std::max(widest, item->width);
  range_ = widest - page.width();
  // Brings the offset back into the new range after the widest item has gone or the window has
  // grown.
  SetOffset(offset_);
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, range_));
  h->setPageStep(std::max(page.width(), 1));
  h->setValue(offset_);
  h->setEnabled(range_ > 0);
  const Qt::ScrollBarPolicy hPolicy = keepHorizontal_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  if (horizontalScrollBarPolicy() != hPolicy) setHorizontalScrollBarPolicy(hPolicy);
  updatingBars_ = false;
}

// Each path ends by putting the slider on the bar's value, which UpdateScrollBars has set by then.
// Without that Qt would go on to apply its own move, and the thumb would leave the item the list
// shows.
void VListBox::OnVerticalAction(int action) {
  QScrollBar* v = verticalScrollBar();
  const int clientHeight = viewport()->height();
  int n = 0;
  // Inside a message taller than the window the bar moves by pixels.
  const int line = fontMetrics().lineSpacing();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      if (ScrollWithin(-line)) return v->setSliderPosition(v->value());
      ScrollItems(-1);
      return v->setSliderPosition(v->value());
    case QAbstractSlider::SliderSingleStepAdd:
      if (ScrollWithin(line)) return v->setSliderPosition(v->value());
      n = 1;
      break;
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderPageStepAdd: {
      const bool up = action == QAbstractSlider::SliderPageStepSub;
      if (ScrollWithin(up ? -clientHeight : clientHeight)) return v->setSliderPosition(v->value());
      // Looks for the item one window height away from the window's top: with 50-pixel items and a
      // height of 200 that is four items on.
      int found = ItemFromPoint(QPoint(0, up ? -clientHeight : clientHeight));
      if (found < 0) found = up ? 0 : GetCount() - 1;
      n = found - top_;
      break;
    }
    case QAbstractSlider::SliderMove: {
      const int track = v->sliderPosition();
      // The drag as a viewport coordinate. With 40-pixel items at value 120, a track of 210 gives
      // y = 90 and finds item 5, two below top item 3.
      const int y = track - v->value();
      int found = ItemFromPoint(QPoint(0, y));
      if (found < 0) found = y < 0 ? 0 : GetCount() - 1;
      if (Overflow(found) > 0) {
        // A tall item follows the thumb by pixels: what remains of the track after the items
        // before it is the hidden part.
        ScrollTo(found, track - HeightsBetween(0, found));
        return v->setSliderPosition(v->value());
      }
      n = found - top_;
      // At the end of the track one more item is dropped, or the last would stay cut off. With
      // 1000 pixels of 40-pixel items and a window of 300, track 700 finds item 17, which shows up
      // to 980; item 18 shows up to 1020.
      if (track + clientHeight > v->maximum() + v->pageStep() - 1) ++n;
      break;
    }
    default: break;
  }
  const int lastIndex = GetCount() - 1;
  const QRect last = GetItemRect(lastIndex);
  const int lastHeight = lastIndex >= 0 ? items_[lastIndex]->height : 0;
  const int below = last.top() + last.height() - (viewport()->rect().bottom() + 1);
  // An item of no height moves nothing.
  const int limit = below < 0 || lastHeight <= 0 ? 0 : (below + lastHeight - 1) / lastHeight;
  // Limits downward moves to what brings the last item into view, rounded up: 90 pixels below the
  // window and a last item of 40 allow 3. Upward moves are negative and pass unchanged.
  n = std::min(n, limit);
  if (lastHeight <= 0) n = 0;
  if (n != 0) ScrollBy(-n);
  v->setSliderPosition(v->value());
}

void VListBox::OnHorizontalAction(int action) {
  QScrollBar* h = horizontalScrollBar();
  int amount = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: amount = -HorizontalStep; break;
    case QAbstractSlider::SliderSingleStepAdd: amount = HorizontalStep; break;
    case QAbstractSlider::SliderPageStepSub: amount = -viewport()->width(); break;
    case QAbstractSlider::SliderPageStepAdd: amount = viewport()->width(); break;
    // The value has not followed the thumb yet, so the difference is the distance dragged.
    case QAbstractSlider::SliderMove: amount = h->sliderPosition() - h->value(); break;
    default: break;
  }
  if (amount != 0) {
    SetOffset(offset_ + amount);
    viewport()->update();
    UpdateScrollBars();
  }
  h->setSliderPosition(h->value());
}

void VListBox::scrollContentsBy(int, int) {
  // The list positions its content itself.
}

// Painting

void VListBox::paintEvent(QPaintEvent* event) {
  QPainter screen(viewport());
  const QRect client = viewport()->rect();
  QRect dirty = event->rect();
  const QRect lastRect = GetItemRect(GetCount() - 1);
  // For an empty list the background starts at the window's top and covers all of it.
  const int backTop = GetCount() > 0 ? lastRect.top() + lastRect.height() : client.top();
  const QRect back(client.left(), backTop, client.width(), client.bottom() + 1 - backTop);
  if (back.height() > 0 && back.width() > 0) DrawBackground(screen, back);

  const int first = ItemFromPoint(dirty.topLeft());
  int last = ItemFromPoint(dirty.bottomRight());
  if (last < 0) last = GetCount() - 1;
  // The exposed part starts below the last item, so the background already drawn is all it needs.
  if (first < 0 || last < first) return;
  // Cut to the rows, or copying the image would cover the background drawn above.
  dirty &= GetItemRect(first).united(GetItemRect(last));
  if (dirty.isEmpty()) return;

  const qreal ratio = viewport()->devicePixelRatioF();
  // The image is sized in device pixels; with the ratio set, the hooks go on painting in logical
  // units.
  QPixmap image(dirty.size() * ratio);
  image.setDevicePixelRatio(ratio);
  {
    QPainter memory(&image);
    memory.translate(-dirty.topLeft());
    int top = GetItemRect(first).top();
    for (int i = first; i <= last; ++i) {
      // Starts left of the window by the offset and ends at its right edge: offset 30 in a window
      // of 200 gives a rectangle from -30 to 199.
      const QRect r(QPoint(client.left() - offset_, top), QPoint(client.right(), top + items_[i]->height - 1));
      DrawItem(memory, r, i, items_[i].get(), i == selection_);
      top += items_[i]->height;
    }
  }
  screen.drawPixmap(dirty.topLeft(), image);
}

void VListBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Mouse and keys

void VListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  const int hit = ItemFromPoint(at);
  // A press below the last item selects the last one; in an empty list this is -1 and changes
  // nothing.
  SetCurSel(hit >= 0 ? hit : GetCount() - 1);
  lastMouse_ = at;
  tracking_ = true;
}

void VListBox::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  const QPoint at = event->position().toPoint();
  if (std::abs(at.x() - lastMouse_.x()) <= DragSlack && std::abs(at.y() - lastMouse_.y()) <= DragSlack) return;
  // Dragging above or below the window still finds items there, and SetCurSel scrolls them into
  // view.
  int hit = ItemFromPoint(at);
  if (hit < 0) hit = at.y() < viewport()->rect().top() ? 0 : GetCount() - 1;
  if (hit != selection_) SetCurSel(hit);
  lastMouse_ = at;
}

void VListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tracking_ = false;
}

void VListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int hit = ItemFromPoint(event->position().toPoint());
  // Unlike a press, a double click below the last item does nothing.
  if (hit >= 0) OnOpenItem(hit, GetItem(hit));
}

void VListBox::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  const int lines = WheelItems * fontMetrics().lineSpacing();
  // Only the sign of the delta counts; its size does not change the step.
  if (delta > 0) {
    if (!ScrollWithin(-lines)) ScrollItems(-WheelItems);
  } else if (delta < 0 && !ScrollWithin(lines)) {
    const QRect last = GetItemRect(GetCount() - 1);
    const bool lastShown =
        GetCount() > 0 && viewport()->rect().contains(QPoint(last.right(), last.top() + last.height() - 1));
    if (!lastShown) ScrollItems(WheelItems);
  }
  event->accept();
}

bool VListBox::OnKeyDown(QKeyEvent* event) {
  const int count = GetCount();
  // Other keys with Ctrl are refused, so keyPressEvent passes them on to the parent.
  if (event->modifiers() & Qt::ControlModifier) {
    if (event->key() == Qt::Key_Home) {
      if (selection_ > 0) SetCurSel(0);
      return true;
    }
    if (event->key() == Qt::Key_End) {
      if (selection_ < count - 1) SetCurSel(count - 1);
      return true;
    }
    return false;
  }
  const int clientHeight = viewport()->height();
  switch (event->key()) {
    case Qt::Key_Up:
      if (selection_ > 0) SetCurSel(selection_ - 1);
      return true;
    case Qt::Key_Down:
      if (selection_ < 0) SetCurSel(0);
      else if (selection_ < count - 1) SetCurSel(selection_ + 1);
      return true;
    case Qt::Key_PageUp: {
      const QRect r = GetItemRect(selection_);
      // The point one window height above the selection's end. With no selection x is -1, nothing
      // is found and the first item is taken.
      const int found = ItemFromPoint(QPoint(r.left() + r.width() - 1, r.top() + r.height() - clientHeight));
      SetCurSel(found >= 0 ? found : 0);
      return true;
    }
    case Qt::Key_PageDown: {
      const QRect r = GetItemRect(selection_);
      // With no selection the rectangle is null, so this finds the item at the window's bottom.
      const int found = ItemFromPoint(QPoint(r.left(), r.top() + clientHeight - 1));
      SetCurSel(found >= 0 ? found : count - 1);
      return true;
    }
    case Qt::Key_Left:
      if (range_ == 0) return false;
      ScrollHorizontally(HorizontalStep);
      return true;
    case Qt::Key_Right:
      if (range_ == 0) return false;
      ScrollHorizontally(-HorizontalStep);
      return true;
    // Taken without effect; the jumps need Ctrl.
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

void VListBox::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown(event)) event->accept();
  else event->ignore();
}

void VListBox::WatchChildren(QObject* object) {
  // Covers the children present now; eventFilter adds the ones that come later.
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) WatchChildren(child);
}

bool VListBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) WatchChildren(child);
  } else if (event->type() == QEvent::KeyPress && watched != viewport()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        !(key->modifiers() & Qt::ControlModifier)) {
      // The child does not see the key, so an editor cannot move its cursor with it. With Ctrl
      // held the key stays with the child.
      OnKeyDown(key);
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void VListBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void VListBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // The release may go to another window, so the drag ends here.
  tracking_ = false;
  viewport()->update();
}

// Hooks

void VListBox::OnSelectItem(int, VListBoxItem*) {}
void VListBox::OnDeselectItem(int, VListBoxItem*) {}
void VListBox::OnItemStateChanged(int, VListBoxItem*) {}
// An override must fill the whole rectangle: the image it paints into starts with undefined
// content.
void VListBox::DrawItem(QPainter&, const QRect&, int, VListBoxItem*, bool) {}
void VListBox::DrawBackground(QPainter&, const QRect&) {}
void VListBox::OnScrolled(int) {}
void VListBox::OnOpenItem(int, VListBoxItem*) {}
