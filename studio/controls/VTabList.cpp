/*
 * Lays out and paints a scrolling row of tabs, turns mouse input into clicks, closes, scrolling
 * and reordering, and leaves meaning and looks to virtual hooks. HitTest maps a point to one code:
 * a tab index, an arrow, a close button or -1. A press stores that code in pressed_, moves update
 * pressedInside_ and may swap tabs, and the release acts only if it ends on the same code without
 * a drag. Layout builds the row's positions afresh from the item widths and first_, and hit
 * testing, scrolling and painting all use it. Create must run first, because it sets the metrics.
 */
#include "controls/VTabList.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include "controls/DrawingHelpers.h"

namespace {
// Create and the painting code cut the arrow picture into three columns and two rows, and the
// close picture into three columns and one row.
constexpr int ArrowImageId = 245;
constexpr int CloseImageId = 246;
constexpr int RepeatMs = 50;
}  // namespace

VTabList::VTabList() {
  setObjectName(QStringLiteral("VTabList"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is down, and hover would not work.
  setMouseTracking(true);
  LoadPngResource(arrowImage_, ArrowImageId);
  LoadPngResource(closeImage_, CloseImageId);
  timer_.setInterval(RepeatMs);
  connect(&timer_, &QTimer::timeout, this, &VTabList::OnRepeatTimer);
}

VTabList::~VTabList() = default;

bool VTabList::Create(QWidget* parent, int tabHeight) {
  setParent(parent);
  // The metrics are scaled once, here; until then they are 0 and the row has no height to hit or
  // paint.
  arrowWidth_ = VDpi::ScaleX(this, arrowImage_.GetWidth() / 3);
  arrowHeight_ = VDpi::ScaleY(this, arrowImage_.GetHeight() / 2);
  closeWidth_ = VDpi::ScaleX(this, closeImage_.GetWidth() / 3);
  closeHeight_ = VDpi::ScaleY(this, closeImage_.GetHeight());
  tabHeight_ = VDpi::ScaleY(this, tabHeight);
  margin_ = VDpi::ScaleX(this, 3);
  show();
  return true;
}

// --- tabs and positions ---

int VTabList::InsertTab(VTabItem* item, int position) {
  // A position out of range appends the tab.
  if (position < 0 || position > GetCount()) position = GetCount();
  if (active_ > position) ++active_;
  if (selected_ > position) ++selected_;
  if (first_ == -1) first_ = 0;
  // The list takes ownership of the item, so the caller must not delete it.
  tabs_.insert(tabs_.begin() + position, std::unique_ptr<VTabItem>(item));
  update();
  return position;
}

bool VTabList::DeleteTab(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Deleting the active tab makes the one before it active: with tab 2 active, deleting 2 leaves
  // 1. Deleting tab 0 while it is active leaves -1, none.
  if (active_ >= index) --active_;
  if (selected_ >= index) --selected_;
  // Compared before the erase, while GetCount still includes the tab. Removing the only tab takes
  // first_ back to -1, the empty state.
  if (first_ == GetCount() - 1) --first_;
  tabs_.erase(tabs_.begin() + index);
  update();
  return true;
}

// The list keeps ownership; the pointer is valid until the tab is deleted.
VTabList::VTabItem* VTabList::GetTab(int index) const {
  return index >= 0 && index < GetCount() ? tabs_[index].get() : nullptr;
}

// Returns true only if the active tab changed; an index out of range means none. No hook is
// called.
bool VTabList::SetActiveTab(int index) {
  if (index < 0 || index >= GetCount()) index = -1;
  if (index == active_) return false;
  active_ = index;
  update();
  return true;
}

bool VTabList::SetSelectedTab(int index) {
  if (index < 0 || index >= GetCount()) index = -1;
  if (index == selected_) return false;
  selected_ = index;
  update();
  return true;
}

void VTabList::ScrollTabs(int n) {
  // A positive n scrolls toward the first tab: from first_ 3, n = 1 gives 2. The upper limit is
  // the last index, not the last useful position, so callers check LastFullyVisible before
  // scrolling on.
  const int next = std::clamp(first_ - n, 0, std::max(GetCount() - 1, 0));
  if (next == first_) return;
  first_ = next;
  update();
}

bool VTabList::EnsureVisible(int index) {
  if (index < 0 || index >= GetCount()) return false;
  const int next = Layout().FirstShowing(index);
  if (next != first_) {
    first_ = next;
    update();
  }
  return true;
}

bool VTabList::IsTabVisible(int index) const { return Layout().IsFullyVisible(index); }

// --- geometry ---

VTabRowLayout VTabList::Layout() const {
  // Built anew on each call, so a changed item width counts at once, without any cache to refresh.
  VTabRowLayout layout;
  for (const auto& tab : tabs_) layout.widths.push_back(tab->width);
  layout.first = first_;
  layout.left = margin_ + arrowWidth_;
  layout.right = width() - margin_ - arrowWidth_;
  return layout;
}

bool VTabList::LastFullyVisible() const { return Layout().IsLastVisible(); }

QRect VTabList::GetItemRect(int code) const {
  if (code == TabHitLeftArrow) return QRect(margin_, margin_, arrowWidth_, tabHeight_);
  if (code == TabHitRightArrow) return QRect(width() - margin_ - arrowWidth_, margin_, arrowWidth_, tabHeight_);
  // Close codes run downward from TabHitCloseBase, one per tab, so subtracting the code from the
  // base gives the index back.
  if (code <= TabHitCloseBase) {
    const QRect tab = GetTabRect(TabHitCloseBase - code);
    if (tab.isEmpty()) return QRect();
    return QRect(tab.x() + tab.width() - closeWidth_, tab.y(), closeWidth_, closeHeight_);
  }
  return QRect();
}

QRect VTabList::GetTabRect(int index) const {
  if (index < 0 || index >= GetCount()) return QRect();
  return QRect(Layout().TabLeft(index), margin_, tabs_[index]->width, tabHeight_);
}

QRect VTabList::GetContentRect() const {
  // The content starts below the 4-pixel band. At normal scale, with a margin of 3 and tabs 24
  // high, that is at 3 + 24 + 4 = 31.
  const int top = margin_ + tabHeight_ + VDpi::ScaleY(this, 4);
  const int left = margin_ + 1;
  const int right = width() - margin_ - 1;
  const int bottom = height() - margin_ - 1;
  return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

int VTabList::TabFromPoint(int x, int y) const {
  if (y < margin_ || y > margin_ + tabHeight_ - 1) return -1;
  return Layout().TabAt(x);
}

int VTabList::HitTest(const QPoint& point) const {
  // An arrow that cannot scroll any further answers -1, so it takes neither a press nor a repeat.
  if (GetItemRect(TabHitLeftArrow).contains(point)) return first_ > 0 ? TabHitLeftArrow : -1;
  if (GetItemRect(TabHitRightArrow).contains(point)) return !LastFullyVisible() ? TabHitRightArrow : -1;
  const VTabRowLayout layout = Layout();
  // Tabs may run on under the right arrow; only the part between the arrows can be hit.
  if (point.x() < layout.left || point.x() >= layout.right) return -1;
  const int tab = TabFromPoint(point.x(), point.y());
  if (tab < 0) return -1;
  // The close corner is tested before the tab itself. On a tab without a close button that corner
  // answers -1.
  if (GetItemRect(GetCloseCode(tab)).contains(point)) return tabs_[tab]->close ? GetCloseCode(tab) : -1;
  return tab;
}

int VTabList::GetCloseCode(int index) const {
  return index >= 0 && index < GetCount() ? TabHitCloseBase - index : -1;
}

// --- hooks ---

void VTabList::OnTabClick(int, VTabItem*) {}
void VTabList::OnTabClose(int, VTabItem*) {}
// A subclass returns true to allow the swap, and mouseMoveEvent then reorders the items. The
// refusals here turn drag reordering off.
bool VTabList::ExchangeWithPrev(int) { return false; }
bool VTabList::ExchangeWithNext(int) { return false; }
void VTabList::DrawTabContent(QPainter&, const QRect&, int, VTabItem*) {}
void VTabList::DrawTabBackground(QPainter&, const QRect&, bool, bool, bool, bool) {}
void VTabList::DrawEmptyRow(QPainter&, const QRect&) {}
void VTabList::DrawBody(QPainter&, const QRect&, bool) {}

// --- mouse ---

void VTabList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int code = HitTest(event->position().toPoint());
  if (code == -1) return;
  if (code == TabHitLeftArrow || code == TabHitRightArrow) {
    repeat_ = 0;
    timer_.start();
  }
  // pressed_ holds what the press began on, while pressedInside_ drops to -1 whenever the pointer
  // leaves it.
  pressed_ = pressedInside_ = code;
  dragged_ = 0;
  if (code >= -9) hot_ = -1;
  if (code >= 0) {
    const QRect r = GetTabRect(code);
    // The tab's edges become the limits the pointer must cross to swap it with a neighbour.
    dragLeft_ = r.x();
    dragRight_ = r.x() + r.width();
  }
  update();
}

void VTabList::Exchange(int index, int other) {
  std::swap(tabs_[index], tabs_[other]);
  if (pressedInside_ == index) pressedInside_ = other;
  if (active_ == index) active_ = other;
  else if (active_ == other) active_ = index;
  // The press follows the dragged tab to its new index, so the next move continues from there.
  pressed_ = other;
  EnsureVisible(other);
  update();
}

void VTabList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (pressed_ == -1) {
    const int code = HitTest(point);
    int hot = -1;
    // Hovering over a close button counts as hovering over its tab, so the button does not vanish
    // under the pointer.
    if (code >= 0) hot = code;
    else if (code <= TabHitCloseBase) hot = TabHitCloseBase - code;
    if (hot != hot_) {
      hot_ = hot;
      update();
    }
    return;
  }
  const int code = rect().contains(point) ? HitTest(point) : -1;
  int inside = -1;
  // A pressed tab still counts as inside over its own close button and, once dragged, wherever the
  // pointer goes.
  if (dragged_ || code == pressed_ || (pressed_ >= 0 && code == GetCloseCode(pressed_))) inside = pressed_;
  if (inside != pressedInside_) {
    pressedInside_ = inside;
    update();
  }
  // Arrows and close buttons have negative codes and cannot be dragged.
  if (pressed_ < 0) return;
  const int x = point.x();
  if (x < dragLeft_ && pressed_ > 0 && ExchangeWithPrev(pressed_)) {
    Exchange(pressed_, pressed_ - 1);
    const QRect r = GetTabRect(pressed_);
    dragLeft_ = r.x();
    // The limit is kept beyond the pointer. Suppose a 40-wide tab at 100 passes a 100-wide one at
    // 0 with the pointer at 99: its right edge is now 40, and without x + 2 = 101 the check below
    // would swap it straight back.
    dragRight_ = std::max(r.x() + r.width(), x + 2);
    dragged_ = 1;
  }
  if (x > dragRight_ && pressed_ < GetCount() - 1 && ExchangeWithNext(pressed_)) {
    Exchange(pressed_, pressed_ + 1);
    const QRect r = GetTabRect(pressed_);
    // The same guard for a drag to the right, with the left limit kept 2 pixels before the
    // pointer.
    dragLeft_ = std::min(x - 2, r.x());
    dragRight_ = r.x() + r.width();
    dragged_ = 1;
  }
}

void VTabList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPoint point = event->position().toPoint();
  const int code = rect().contains(point) ? HitTest(point) : -1;
  const int pressed = pressed_;
  const bool dragged = dragged_ != 0;
  // The press ends before any hook runs, so a hook that deletes the tab finds no pressed code and
  // a stopped timer.
  EndPress();
  if (code == -1 || code != pressed || dragged) return;
  // The release itself scrolls one tab, in addition to the steps made by the timer.
  if (code == TabHitLeftArrow) ScrollTabs(1);
  else if (code == TabHitRightArrow) ScrollTabs(-1);
  else if (code <= TabHitCloseBase) OnTabClose(TabHitCloseBase - code, GetTab(TabHitCloseBase - code));
  else if (code >= 0) OnTabClick(code, GetTab(code));
}

void VTabList::EndPress() {
  pressed_ = pressedInside_ = -1;
  timer_.stop();
  update();
}

void VTabList::leaveEvent(QEvent*) {
  hot_ = -1;
  update();
}

void VTabList::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta < 0 && !LastFullyVisible()) ScrollTabs(-1);
  else if (delta > 0 && first_ > 0) ScrollTabs(1);
  // Accepted even at either end of the row, so that the wheel does not go on to scroll the parent.
  event->accept();
}

void VTabList::OnRepeatTimer() {
  // The timer keeps running while the pointer is off the arrow, but the count restarts, so coming
  // back begins a new repeat.
  if (pressedInside_ == -1) {
    repeat_ = 0;
    return;
  }
  const bool left = pressed_ == TabHitLeftArrow;
  if (left ? first_ <= 0 : LastFullyVisible()) return;
  // The tick count decides which ticks scroll; it does not advance while the row is at its end.
  if (TabRepeatScrolls(repeat_)) ScrollTabs(left ? 1 : -1);
  ++repeat_;
}

// --- painting ---

void VTabList::DrawCloseButton(QPainter& painter, int index) {
  if (!tabs_[index]->close) return;
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  VColorRef back = face;
  // The order matters: an active tab keeps its darker shade even when hovered.
  if (index == active_) back = ShadeColor(face, -20);
  else if (index == hot_) back = ShadeColor(face, -10);
  else if (index == selected_ || index == pressedInside_) back = ShadeColor(face, -20);
  const QRect r = GetItemRect(GetCloseCode(index));
  const int column = pressedInside_ == GetCloseCode(index) && pressed_ == GetCloseCode(index) ? 2 : 1;
  DrawPictureCell(painter, this, closeImage_, column, 0, closeImage_.GetWidth() / 3, closeImage_.GetHeight(), back,
                  r.topLeft());
}

void VTabList::paintEvent(QPaintEvent* event) {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  QPainter painter(this);
  const QRect content = GetContentRect();
  const QRect row(0, margin_, width(), tabHeight_);
  // Margins around the row and the content, then the band under the row.
  QRegion margins(rect());
  // Only what neither the content nor the row covers is filled here, since those parts are painted
  // further down.
  margins -= QRegion(content);
  margins -= QRegion(row.adjusted(margin_, 0, -margin_, 0));
  for (const QRect& r : margins) painter.fillRect(r, ToQColor(face));
  const int band = VDpi::ScaleY(this, 4);
  painter.fillRect(QRect(margin_, margin_ + tabHeight_, width() - 2 * margin_, band),
                   ToQColor(ShadeColor(ShadeColor(face, -20), -16)));
  DrawBody(painter, content, tabs_.empty());

  const QRect area = event->rect() & row.adjusted(margin_, 0, -margin_, 0);
  // If only the body needs painting, the row is skipped.
  if (area.isEmpty()) return;
  QPixmap off(area.size());
  off.fill(ToQColor(face));
  {
    QPainter p(&off);
    // Lets the drawing code use widget coordinates although the pixmap begins at the corner of the
    // area.
    p.translate(-area.topLeft());
    const VTabRowLayout layout = Layout();
    if (!tabs_.empty()) {
      int from = layout.TabAt(area.left());
      int to = layout.TabAt(area.right());
      // The edge of the area may lie on no tab, for instance under an arrow; painting then runs
      // from the first shown tab or up to the last.
      if (from < 0) from = std::max(first_, 0);
      if (to < 0) to = GetCount() - 1;
      for (int i = from; i <= to; ++i) {
        const QRect r = GetTabRect(i);
        // Keeps a tab that is cut off at the edge, and whatever a hook draws, out of the arrows.
        p.setClipRect(QRect(layout.left, margin_, layout.right - layout.left, tabHeight_));
        DrawTabBackground(p, r, i == hot_, i == selected_, i == active_, i == pressedInside_);
        DrawTabContent(p, r, i, tabs_[i].get());
        if (i == hot_ || i == pressedInside_ || i == active_) DrawCloseButton(p, i);
        p.setClipping(false);
      }
    } else {
      DrawEmptyRow(p, QRect(layout.left, margin_, layout.right - layout.left, tabHeight_));
    }
    const int cellW = arrowImage_.GetWidth() / 3;
    const int cellH = arrowImage_.GetHeight() / 2;
    // Column 0 is used exactly when HitTest would refuse the arrow, so the picture and the
    // behaviour agree.
    const int leftColumn = first_ > 0 ? (pressedInside_ == TabHitLeftArrow ? 2 : 1) : 0;
    const int rightColumn = !tabs_.empty() && !LastFullyVisible() ? (pressedInside_ == TabHitRightArrow ? 2 : 1) : 0;
    DrawPictureCell(p, this, arrowImage_, leftColumn, 0, cellW, cellH, face, GetItemRect(TabHitLeftArrow).topLeft());
    DrawPictureCell(p, this, arrowImage_, rightColumn, 1, cellW, cellH, face,
                    GetItemRect(TabHitRightArrow).topLeft());
  }
  // The finished row is copied in one go, so its layers do not flicker.
  painter.drawPixmap(area.topLeft(), off);
}
