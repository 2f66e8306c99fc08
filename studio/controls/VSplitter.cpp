/*
 * Stacks up to three panes: pane 2 at the top, pane 0 in the middle, pane 1 at the bottom, with a
 * draggable bar beside each open side pane and optional caption strips at the outer edges that
 * fold or open it. panes_ holds the state, and the caption, content, pane and bar rectangles are
 * worked out from it on demand, so layout, painting and hit tests agree. Relayout then moves the
 * child windows to match. active_ names the active pane; SetActivePane moves the focus, while
 * OnPaneFocused catches up after the focus has moved by itself.
 */
#include "controls/VSplitter.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/core/ShadeColor.h"

namespace {

constexpr double MinRatio = 0.05;
constexpr double MaxRatio = 0.95;
constexpr int HoverDelay = 500;
constexpr int CaptionPicture = 249;

}  // namespace

VSplitter::VSplitter(QWidget* parent) : QWidget(parent), target_(this, 500, 100) {
  setObjectName("VSplitter");
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a pressed button are needed for the cursor over a bar.
  setMouseTracking(true);
  font_ = CreateControlFont(FaceText);
  LoadPngResource(image_, CaptionPicture);
  hoverTimer_.setSingleShot(true);
  connect(&hoverTimer_, &QTimer::timeout, this, [this] { Trigger(); });
  target_.Register(this);
}

VSplitter::~VSplitter() {
  hoverTimer_.stop();
  target_.Revoke();
}

int VSplitter::CellSize() const {
  int cell = image_.GetWidth() > 0 ? image_.GetWidth() / 3 : 11;
  return VDpi::ScaleX(this, cell);
}

void VSplitter::SetPane(int index, QWidget* window, int borders, QColor borderColor, int noCopy) {
  if (index < 0 || index > 2 || panes_[index].window == window) return;
  Pane& pane = panes_[index];
  // Taken before the fields change, since removing an open pane must also relayout the others.
  bool wasVisible = IsOpen(index) || !pane.caption.isEmpty();
  pane.window = window;
  pane.borders = window ? borders : 0;
  pane.borderColor = borderColor;
  pane.noCopy = noCopy;
  pane.shown = pane.tabStop = window ? 1 : 0;
  // A side pane starts folded and without a share; when it is opened, ExpandPane raises the 0 to
  // MinRatio if the other pane leaves room.
  pane.ratio = 0;
  pane.expanded = index == 0 && window ? 1 : 0;
  pane.autoExpanded = 0;
  pane.caption.clear();
  if (window && window->parentWidget() != this) window->setParent(this);
  if (window) window->show();
  if (wasVisible || IsOpen(index)) Relayout();
}

void VSplitter::SetPaneRatio(int index, double ratio) {
  if (!IsSide(index)) return;
  // Comparing after the clamp makes a drag beyond the limit cost no relayout. The ratio of a
  // folded pane is kept for when it opens.
  ratio = ClampRatio(index, ratio);
  if (ratio == panes_[index].ratio) return;
  panes_[index].ratio = ratio;
  if (panes_[index].shown && panes_[index].expanded) Relayout();
}

void VSplitter::SetPaneCaption(int index, const QString& caption) {
  if (!IsSide(index) || panes_[index].caption == caption) return;
  panes_[index].caption = caption;
  Relayout();
}

void VSplitter::ShowPane(int index, int show) {
  if (!IsSide(index)) return;
  Pane& pane = panes_[index];
  if ((pane.shown != 0) != (show != 0)) {
    pane.shown = show ? 1 : 0;
    if (pane.expanded) {
      pane.ratio = ClampRatio(index, pane.ratio);
      Relayout();
    }
  }
  update(GetCaptionRect(index));
}

void VSplitter::ExpandPane(int index, int expand) {
  if (index != 1 && index != 2) return;
  Pane& pane = panes_[index];
  if (!pane.window && pane.shown) return;
  // The focus leaves a pane before it folds. active_ is already 0 when the focus moves, so a focus
  // notice from pane 0 finds nothing to change.
  if (!expand && active_ == index) {
    active_ = 0;
    if (panes_[0].window) panes_[0].window->setFocus();
  }
  if ((pane.expanded != 0) == (expand != 0)) return;
  pane.expanded = expand ? 1 : 0;
  if (pane.shown) {
    pane.ratio = ClampRatio(index, pane.ratio);
    Relayout();
  }
}

void VSplitter::SetPaneTabStop(int index, int tabStop) {
  if (index == 1 || index == 2) panes_[index].tabStop = tabStop ? 1 : 0;
}

void VSplitter::SetActivePane(int index) {
  if (index < 0 || index > 2 || !panes_[index].window || !panes_[index].shown || index == active_) return;
  // A pane opened merely by activation folds when another takes over. Folding it makes pane 0
  // active for a moment, so active_ is set afterwards.
  Pane& previous = panes_[active_];
  if (previous.autoExpanded) {
    previous.autoExpanded = 0;
    ExpandPane(active_, 0);
  }
  active_ = index;
  if (!panes_[index].expanded) {
    ExpandPane(index, 1);
    panes_[index].autoExpanded = 1;
  }
  panes_[index].window->setFocus();
}

void VSplitter::ActivateStep(int step) {
  // Adding 3 keeps the index from going negative: from pane 0, step -1 gives 2 and then 1. The
  // loop ends back at the active pane, changing nothing if no other pane qualifies.
  for (int i = (active_ + step + 3) % 3; i != active_; i = (i + step + 3) % 3) {
    const Pane& pane = panes_[i];
    if (pane.window && pane.shown && (i == 0 || pane.tabStop)) {
      SetActivePane(i);
      return;
    }
  }
}

void VSplitter::ActivateNextPane() { ActivateStep(1); }
void VSplitter::ActivatePrevPane() { ActivateStep(-1); }

// The focus has already moved here, so this updates active_ and folds an automatically opened pane
// without calling setFocus.
void VSplitter::OnPaneFocused(QWidget* window) {
  for (int i = 0; i < 3; ++i) {
    if (!window || panes_[i].window != window || i == active_) continue;
    int previous = active_;
    active_ = i;
    Pane& old = panes_[previous];
    if (old.autoExpanded) {
      old.autoExpanded = 0;
      old.expanded = 0;
      if (old.shown) {
        old.ratio = ClampRatio(previous, old.ratio);
        Relayout();
      }
    }
    break;
  }
  if (parentWidget()) {
    // The news climbs to the enclosing window.
    VPaneFocusedEvent notice(this);
    // The notice carries this splitter, so an enclosing splitter can find it among its own panes.
    QApplication::sendEvent(parentWidget(), &notice);
  }
}

double VSplitter::ClampRatio(int index, double value) const {
  if (index == 0) return value;
  // With both side panes open and the other at 0.6, the limit is 0.35, so 0.5 becomes 0.35. The
  // upper limit is applied last and wins over MinRatio: with the other at 0.95 the result is 0.
  double upper = MaxRatio;
  int other = index == 1 ? 2 : 1;
  if (IsOpen(index) && IsOpen(other)) upper = std::max(0.0, MaxRatio - panes_[other].ratio);
  if (value < MinRatio) value = MinRatio;
  if (value > upper) value = upper;
  return value;
}

QRect VSplitter::GetCaptionRect(int index) const {
  if ((index != 1 && index != 2) || panes_[index].caption.isEmpty()) return {};
  int cell = CellSize();
  // Without scaling, a width of 200 and a cell of 11 leave 172 for the text. The strip grows with
  // the wrapped lines, so a narrower splitter may get higher captions.
  int textWidth = std::max(1, width() - VDpi::ScaleX(this, 8) - VDpi::ScaleX(this, 5) - cell - VDpi::ScaleX(this, 4));
  QRect text = QFontMetrics(font_).boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap,
                                                panes_[index].caption);
  int height = std::max(text.height(), VDpi::ScaleY(this, image_.GetHeight() > 0 ? image_.GetHeight() / 2 : 11)) +
               2 * VDpi::ScaleY(this, 4);
  return index == 1 ? QRect(0, this->height() - height, width(), height) : QRect(0, 0, width(), height);
}

QRect VSplitter::GetCaptionButtonRect(int index) const {
  QRect bar = GetCaptionRect(index);
  if (bar.isEmpty()) return {};
  int cell = CellSize();
  // QRect's right edge is inclusive, hence the + 1: without scaling, a strip 200 wide puts a cell
  // of 11 at x 184.
  int right = bar.right() + 1 - VDpi::ScaleX(this, 5);
  return QRect(std::max(1, right - cell), bar.top() + (bar.height() - cell) / 2, cell, cell);
}

QRect VSplitter::GetContentRect() const {
  QRect content = rect();
  QRect bottom = GetCaptionRect(1), top = GetCaptionRect(2);
  if (!bottom.isEmpty()) content.setBottom(bottom.top() - 1);
  if (!top.isEmpty()) content.setTop(top.bottom() + 1);
  return content;
}

QRect VSplitter::GetPaneRect(int index) const {
  if (index < 0 || index > 2 || !IsOpen(index)) return {};
  QRect content = GetContentRect();
  int h = content.height();
  // a and b include the bar. With a content height of 400 and a ratio of 0.25, pane 1 gets 100
  // pixels and pane 0 loses those and BarHeight. Truncated fractions fall to pane 0, so panes and
  // bars together fill the height.
  int a = IsOpen(1) ? static_cast<int>(h * panes_[1].ratio) + BarHeight : 0;
  int b = IsOpen(2) ? static_cast<int>(h * panes_[2].ratio) + BarHeight : 0;
  int top = content.top(), bottom = content.top() + h;
  switch (index) {
    case 0:
      return QRect(content.left(), top + b, content.width(), h - a - b);
    case 1:
      return QRect(content.left(), bottom - a + BarHeight, content.width(), a - BarHeight);
    default:
      return QRect(content.left(), top, content.width(), b - BarHeight);
  }
}

QRect VSplitter::GetBarRect(int index) const {
  QRect pane = GetPaneRect(index);
  if (pane.isNull() || index == 0) return {};
  return index == 1 ? QRect(pane.left(), pane.top() - BarHeight, pane.width(), BarHeight)
                    : QRect(pane.left(), pane.top() + pane.height(), pane.width(), BarHeight);
}

void VSplitter::Relayout() {
  for (int i = 0; i < 3; ++i) {
    Pane& pane = panes_[i];
    if (!pane.window) continue;
    QRect r = GetPaneRect(i);
    // A closed pane keeps its null rectangle; insetting it would make it no longer null. The inset
    // leaves one pixel uncovered for the border lines drawn in paintEvent.
    if (!r.isNull()) {
      if (pane.borders & BorderLeft) r.setLeft(r.left() + 1);
      if (pane.borders & BorderRight) r.setRight(r.right() - 1);
      if (pane.borders & BorderTop) r.setTop(r.top() + 1);
      if (pane.borders & BorderBottom) r.setBottom(r.bottom() - 1);
    }
    if (r.isNull()) r = QRect();
    if (pane.window->geometry() != r) pane.window->setGeometry(r);
    pane.window->setVisible(!r.isEmpty());
  }
  update();
}

bool VSplitter::event(QEvent* event) {
  // Ctrl+Tab is taken before QWidget can treat it as a focus key. Accepting ShortcutOverride keeps
  // shortcuts from using it, and the switch waits for the KeyPress, so one stroke does not step
  // twice.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool back = key->key() == Qt::Key_Backtab;
    if ((key->key() == Qt::Key_Tab || back) && (key->modifiers() & Qt::ControlModifier)) {
      if (event->type() == QEvent::KeyPress) {
        if (back || (key->modifiers() & Qt::ShiftModifier)) ActivatePrevPane();
        else ActivateNextPane();
      }
      event->accept();
      return true;
    }
  }
  if (event->type() == VPaneFocusedEvent::Type) {
    if (auto* notice = dynamic_cast<VPaneFocusedEvent*>(event)) OnPaneFocused(notice->GetWindow());
    return true;
  }
  return QWidget::event(event);
}

void VSplitter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void VSplitter::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QColor face = ToQColor(GetSysColor(this, ColorButtonFace));
  // Whatever the panes leave uncovered (a pane without a background of its
  // own, the pixels a fractional scale rounds away) is drawn too: nothing
  // else erases it.
  painter.fillRect(event->rect(), face);
  for (int i : {2, 1})
    if (!panes_[i].caption.isEmpty()) DrawCaption(painter, i);
  for (int i = 0; i < 3; ++i) {
    const Pane& pane = panes_[i];
    QRect r = GetPaneRect(i);
    if (!pane.borders || r.isEmpty()) continue;
    painter.setPen(pane.borderColor);
    if (pane.borders & BorderTop) painter.drawLine(r.topLeft(), r.topRight());
    if (pane.borders & BorderRight) painter.drawLine(r.topRight(), r.bottomRight());
    if (pane.borders & BorderBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (pane.borders & BorderLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
  }
}

void VSplitter::DrawCaption(QPainter& painter, int index) {
  QRect bar = GetCaptionRect(index);
  VColorRef background = ShadeColor(GetSysColor(this, ColorButtonFace), hovered_ == index ? 16 : 8);
  painter.fillRect(bar, ToQColor(background));
  painter.setFont(font_);
  painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 64)));
  int cell = CellSize();
  QRect text = bar.adjusted(VDpi::ScaleX(this, 8), VDpi::ScaleY(this, 4),
                            -(VDpi::ScaleX(this, 5) + cell + VDpi::ScaleX(this, 4)), -VDpi::ScaleY(this, 4));
  // Three text widths, 516 pixels at a width of 172, allow about three wrapped lines before the
  // text is elided.
  painter.drawText(text, Qt::TextWordWrap,
                   QFontMetrics(font_).elidedText(panes_[index].caption, Qt::ElideRight, text.width() * 3));
  const Pane& pane = panes_[index];
  if (!pane.shown || image_.GetWidth() == 0) return;
  // Pane 2 points up while open, pane 1 down while open.
  int row = index == 2 ? (pane.expanded ? 0 : 1) : (pane.expanded ? 1 : 0);
  int side = image_.GetWidth() / 3;
  DrawPictureCell(painter, this, image_, 1, row, side, image_.GetHeight() / 2, background,
                  GetCaptionButtonRect(index).topLeft());
}

void VSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  QPoint at = event->position().toPoint();
  for (int i : {1, 2}) {
    if (GetCaptionButtonRect(i).contains(at)) {
      ExpandPane(i, !panes_[i].expanded);
      return;
    }
  }
  for (int i : {1, 2}) {
    if (GetBarRect(i).contains(at)) {
      dragPane_ = i;
      dragStart_ = at;
      // The drag is measured from the ratio and point at its start, so clamped steps leave no
      // drift.
      dragRatio_ = panes_[i].ratio;
      setCursor(Qt::SplitVCursor);
      grabMouse();
      return;
    }
  }
}

void VSplitter::EndDrag() {
  if (!dragPane_) return;
  dragPane_ = 0;
  dragStart_ = {};
  dragRatio_ = 0;
  releaseMouse();
}

void VSplitter::mouseReleaseEvent(QMouseEvent*) { EndDrag(); }

void VSplitter::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  for (int i : {1, 2}) {
    if (GetCaptionRect(i).contains(at)) {
      ExpandPane(i, !panes_[i].expanded);
      return;
    }
  }
}

void VSplitter::mouseMoveEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  if (!dragPane_) {
    if (GetBarRect(1).contains(at) || GetBarRect(2).contains(at)) setCursor(Qt::SplitVCursor);
    else unsetCursor();
    return;
  }
  int h = GetContentRect().height();
  // An empty content area has no share to move.
  if (h <= 0) return;
  double dy = at.y() - dragStart_.y();
  // At a height of 400, a move up by 40 takes pane 1 from 0.25 to 0.35, but pane 2 from 0.25 to
  // 0.15.
  SetPaneRatio(dragPane_, dragPane_ == 1 ? dragRatio_ - dy / h : dragRatio_ + dy / h);
}

void VSplitter::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (IsOpen(active_)) panes_[active_].window->setFocus();
}

int VSplitter::DragOverCourier(VOleCourier&, int, int x, int y) {
  QPoint at(x, y);
  int hovered = GetCaptionRect(2).contains(at) ? 2 : GetCaptionRect(1).contains(at) ? 1 : 0;
  if (hovered != hovered_) {
    update(GetCaptionRect(hovered_));
    hovered_ = hovered;
    update(GetCaptionRect(hovered_));
  }
  // The timer restarts only when the point differs, so repeated calls at a resting pointer do not
  // put off Trigger, which comes after 500 ms of stillness.
  if (at != lastDrag_) {
    lastDrag_ = at;
    hoverTimer_.start(HoverDelay);
  }
  return 0;
}

void VSplitter::OnDragLeave() {
  hoverTimer_.stop();
  update(GetCaptionRect(hovered_));
  hovered_ = 0;
}

void VSplitter::Trigger() {
  if (hovered_) {
    // Resting on a caption folds an open pane; a folded one opens through SetActivePane and so
    // folds again when another pane is activated.
    if (panes_[hovered_].expanded) ExpandPane(hovered_, 0);
    else SetActivePane(hovered_);
  }
  update(GetCaptionRect(hovered_));
  hovered_ = 0;
}
