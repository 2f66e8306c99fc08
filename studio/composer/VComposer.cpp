/*
 * Shows a zoomable, scrollable canvas and turns Qt's input events into numbered messages for the
 * current state object, which decides what a click, drag or key does. Mouse events go through
 * RouteMessage and keys through HandleKey; both count their nesting, so that a state replaced from
 * its own handler is freed after the outermost call returns. Points come as client pixels,
 * scrolled pixels (client plus scroll_) or canvas units, which GetScale relates to scrolled
 * pixels. ScrollTo changes scroll_ and the bars follow it. Create installs the first state, and
 * without a state input is not routed.
 */
#include "composer/VComposer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "composer/VComposerStates.h"
#include "controls/DrawingHelpers.h"
#include "foundation/VThread.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VMenuTable.h"
#include "frame/VPrompter.h"
#include "frame/VStatusBar.h"

const VRect VComposer::Workspace{-8192, -8192, 8192, 8192};
// Must stay in rising order: NextZoomStep takes the first larger entry and PreviousZoomStep
// searches back from index 14.
const float VComposer::ZoomSteps[15] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f,
                                        2.5f,  3.0f, 4.0f,  5.0f, 6.0f,  7.0f, 8.0f};

namespace {

// The whole-number ratio search shared by the scale and ApproximateRatio.
void FindRatio(float x, int& numerator, int& denominator) {
  // Both sides start with x as their quotient and the larger at 1, then grow together by 1 percent
  // until the quotient of their whole parts is close enough. For 1.25 they start at 1 and 0.8 and
  // stop near 5.01 and 4.01, giving 5 / 4.
  float a = 1, b = 1;
  if (x > 1)
    b = 1 / x;
  else if (x > 0 && x < 1)
    a = x;
  if (x > 0) {
    // Far more steps than any zoom needs; it only guards the float range.
    for (int i = 0; i < 4000; ++i) {
      if (std::fabs(x - std::floor(a) / std::floor(b)) <= 0.001f) break;
      a *= 1.01f;
      b *= 1.01f;
    }
  }
  numerator = static_cast<int>(std::floor(a));
  denominator = static_cast<int>(std::floor(b));
  // Covers a tiny ratio such as 0.0005, which matches at once as 0 / 1 and would make the scale
  // zero.
  if (numerator <= 0 || denominator <= 0) numerator = denominator = 1;
}

// The search can take hundreds of steps, so the last answer is kept for as long as the same value
// is asked for. The valid flag marks the unfilled cache, whose x of 0 could otherwise match a real
// request.
struct VRatioCache {
  bool valid = false;
  float x = 0;
  int numerator = 1, denominator = 1;

  void Get(float value, int& n, int& d) {
    if (!valid || value != x) {
      FindRatio(value, numerator, denominator);
      x = value;
      valid = true;
    }
    n = numerator;
    d = denominator;
  }
};


}  // namespace

VComposer::VComposer(QWidget* parent) : QAbstractScrollArea(parent), dropTarget_(this, 200, 30) {
  setObjectName(QStringLiteral("VComposer"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is held, and the cursor could not
  // follow what lies under the mouse.
  viewport()->setMouseTracking(true);
  // Every pixel comes from the back buffer.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
    QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    bar->setSingleStep(LineStep);
    // Qt emits this after the slider position is set but before the value follows, which lets
    // OnScrollAction put in another position.
    connect(bar, &QScrollBar::actionTriggered, this, [this, o](int action) { OnScrollAction(o, action); });
  }
}

VComposer::~VComposer() {
  // The editor normally destroys the window first; here only what needs no
  // model is left to do.
  dropTarget_.Revoke();
  delete state_;
  state_ = nullptr;
}

bool VComposer::Create(QWidget* parent, const VRect& rect) {
  if (created_) return false;
  setParent(parent);
  setGeometry(ToQRect(rect));
  SetState(new VDefault);
  dropTarget_.Register(viewport());
  created_ = true;
  UpdateScrollRanges();
  show();
  return true;
}

void VComposer::DestroyWindow() {
  if (!created_) return;
  created_ = false;
  dropTarget_.Revoke();
  if (VState* old = state_) {
    state_ = nullptr;
    old->Leave();
    Retire(old);
  }
  lastPointValid_ = false;
  ShowHint(IdleMessageId);
}

// ---- coordinates

double VComposer::GetScale() const {
  // Separate from the cache in ApproximateRatio, so calls there with other ratios do not push out
  // the current scale. The result is the ratio's quotient, not the raw product: a scale of 1.75 is
  // handled as 7 / 4.
  static VRatioCache cache;
  int n, d;
  cache.Get(dpiScale_ * zoom_, n, d);
  return static_cast<double>(n) / d;
}

void VComposer::ApproximateRatio(float x, int& numerator, int& denominator) {
  static VRatioCache cache;
  cache.Get(x, numerator, denominator);
}

VRect VComposer::GetClientRect() const { return {0, 0, viewport()->width(), viewport()->height()}; }

VRect VComposer::GetVisibleArea() const { return ToCanvas(GetClientRect() + scroll_); }

// ---- viewing settings

float VComposer::NextZoomStep(float zoom) {
  for (float step : ZoomSteps)
    if (step > zoom) return step;
  return 8.0f;
}

float VComposer::PreviousZoomStep(float zoom) {
  for (int i = 14; i >= 0; --i)
    if (ZoomSteps[i] < zoom) return ZoomSteps[i];
  return 0.25f;
}

void VComposer::ZoomIn() { SetZoom(NextZoomStep(zoom_)); }

void VComposer::ZoomOut() { SetZoom(PreviousZoomStep(zoom_)); }

void VComposer::SetZoom(float x) {
  x = std::clamp(x, 0.25f, 8.0f);
  if (x == zoom_) return;
  const VPoint clientCentre = GetClientRect().Center();
  const VPoint centre = scroll_ + clientCentre;
  // Keeps the canvas point in the middle of the view where it is. Going from zoom 1 to 2 with a
  // scroll of 100 and a view 400 wide, the centre 300 becomes 600 and the new scroll 400.
  const VPoint newCentre(static_cast<int>(centre.x * x / zoom_), static_cast<int>(centre.y * x / zoom_));
  const VPoint old = scroll_;
  zoom_ = x;
  // The bars need the range of the new zoom before ScrollTo sets their values, or Qt would cut the
  // values to the old range.
  UpdateScrollRanges();
  VPoint position = newCentre - clientCentre;
  // The origin view (scrolled to the canvas corner) stays at the corner.
  if (old.x == -7) position.x = -7;
  if (old.y == -7) position.y = -7;
  ScrollTo(position, true);
}

int VComposer::GetScrollMax() const { return VPoint(ScrollLimit, ScrollLimit).Scale(GetScale(), 1).x; }

void VComposer::UpdateScrollRanges() {
  const int max = GetScrollMax();
  const VRect client = GetClientRect();
  // Changing a bar makes Qt call scrollContentsBy, which would copy half-updated bar values back
  // into scroll_ if this flag did not stop it.
  settingBars_ = true;
  horizontalScrollBar()->setRange(-ScrollLimit, max);
  horizontalScrollBar()->setPageStep(std::max(1, client.Width()));
  verticalScrollBar()->setRange(-ScrollLimit, max);
  verticalScrollBar()->setPageStep(std::max(1, client.Height()));
  horizontalScrollBar()->setValue(scroll_.x);
  verticalScrollBar()->setValue(scroll_.y);
  settingBars_ = false;
}

void VComposer::ScrollTo(const VPoint& point, bool repaint) {
  const int max = GetScrollMax();
  const VPoint position(std::clamp(point.x, -ScrollLimit, max), std::clamp(point.y, -ScrollLimit, max));
  const VPoint old = scroll_;
  scroll_ = position;
  settingBars_ = true;
  horizontalScrollBar()->setValue(position.x);
  verticalScrollBar()->setValue(position.y);
  settingBars_ = false;
  // A full repaint is for changes that touch the whole picture, such as a new zoom. A plain scroll
  // shifts the pixels already there, and Qt repaints just the uncovered strip.
  if (repaint)
    viewport()->update();
  else if (!(old == position))
    viewport()->scroll(old.x - position.x, old.y - position.y);
}

void VComposer::scrollContentsBy(int, int) {
  if (settingBars_) return;
  ScrollTo({horizontalScrollBar()->value(), verticalScrollBar()->value()}, false);
}

// Replaces Qt's targets for the two end commands, which would be the ends of the range. With a
// maximum of 1000 and a page of 400 the bottom position is 601.
void VComposer::OnScrollAction(Qt::Orientation orientation, int action) {
  QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  // The top of a bar is the canvas origin, its bottom the last position its page allows.
  if (action == QAbstractSlider::SliderToMinimum)
    bar->setSliderPosition(0);
  else if (action == QAbstractSlider::SliderToMaximum)
    bar->setSliderPosition(std::max(bar->minimum(), bar->maximum() - bar->pageStep() + 1));
}

void VComposer::EnsureVisible(const VRect& rect, bool slow) {
  const VRect visible = GetClientRect() + scroll_;
  if (!(rect & visible).IsEmpty()) return;
  // The union sticks out of the view on the side where the rectangle lies, and that overhang is
  // the distance to scroll. A view from 0 to 400 and a rectangle from 500 to 600 give 200, which
  // brings the right edges together; if it sticks out on both sides, left and top win.
  const VRect u = rect | visible;
  const int left = u.left - visible.left, right = u.right - visible.right;
  const int top = u.top - visible.top, bottom = u.bottom - visible.bottom;
  int dx = left != 0 ? left : right;
  int dy = top != 0 ? top : bottom;
  if (slow) dx /= 10, dy /= 10;
  ScrollTo(scroll_ + VPoint(dx, dy), false);
}

VPoint VComposer::GetGridOffset(const VShape& shape) const {
  if (gridSize_ == 1 || !gridShown_) return {};
  const int g = gridSize_, half = g / 2;
  auto offset = [g, half](int v) {
    // Distance from v to a neighbouring grid line. With g = 8, 13 gives -5 and then 3 (to 16), 10
    // gives -2 (to 8), and the halfway 12 passes both corrections and ends at -4.
    int h = -(v % g);
    if (h <= -half) h += g;
    if (h >= half) h -= g;
    return h;
  };
  VPoint best;
  // A nearer point weighs more, up to g for one on a line, and -1 lets the first point in. The
  // axes are judged apart, so x and y may come from different points.
  int weightX = -1, weightY = -1;
  for (int i = 0; i < shape.GetCount(); ++i) {
    const VPoint p = shape.Get(i);
    const int hx = offset(p.x), hy = offset(p.y);
    // A later point wins a tie.
    if (g - std::abs(hx) >= weightX) weightX = g - std::abs(hx), best.x = hx;
    if (g - std::abs(hy) >= weightY) weightY = g - std::abs(hy), best.y = hy;
  }
  return best;
}

void VComposer::SetPrototypeValid(bool on) {
  if (on == protoValid_) return;
  protoValid_ = on;
  viewport()->update();
}

void VComposer::SetGridShown(bool on) {
  if (on == gridShown_) return;
  gridShown_ = on;
  viewport()->update();
}

void VComposer::SetOutlineMode(bool on) {
  if (on == outlineMode_) return;
  outlineMode_ = on;
  viewport()->update();
}

void VComposer::SetGridSize(int n) {
  n = std::clamp(n, 1, 32);
  if (n == gridSize_) return;
  gridSize_ = n;
  viewport()->update();
}

void VComposer::SetPixelAccurate(bool on) {
  if (on == pixelAccurate_) return;
  pixelAccurate_ = on;
  // When off, the canvas follows the screen's density: 144 dpi gives 1.5. The larger of the two
  // axes counts for both.
  dpiScale_ = on ? 1.0f : static_cast<float>(std::max(VDpi::X(this), VDpi::Y(this))) / 96.0f;
  UpdateScrollRanges();
  viewport()->update();
}

// ---- states

void VComposer::SetState(VState* state) {
  if (state == state_) return;
  if (VState* old = state_) {
    // No state is current from here until Enter has returned, so messages that arrive during Leave
    // or Enter go to neither object.
    state_ = nullptr;
    old->Leave();
    old->owner_ = nullptr;
    Retire(old);
  }
  if (state) {
    state->owner_ = this;
    state->Enter();
  }
  state_ = state;
  // HandleKey replays the last mouse point on Shift or Ctrl; a new state must not get a point that
  // was meant for the old one.
  lastPointValid_ = false;
  ShowHint(state && state->GetHintId() ? state->GetHintId() : IdleMessageId);
}

void VComposer::Retire(VState* state) {
  // A state usually replaces itself from its own handler: it is freed once
  // the routing that called it has returned.
  if (routing_ > 0)
    retired_.emplace_back(state);
  else
    delete state;
}

void VComposer::ResetState() {
  if (IsIdle()) SetState(new VDefault);
}

bool VComposer::IsIdle() const { return dynamic_cast<VDefault*>(state_) != nullptr; }

bool VComposer::IsRubberBand() const { return dynamic_cast<VSelecting*>(state_) != nullptr; }

QCursor VComposer::StudioCursor(int id) {
  // Pictures of 32 x 32 with the hot spot in the middle.
  static const int ids[] = {173, 175, 177, 178, 179, 180, 181, 182, 183, 184};
  if (std::find(std::begin(ids), std::end(ids), id) == std::end(ids)) return QCursor(Qt::ArrowCursor);
  const QPixmap pixmap(QString(":/composer/Cursor%1.png").arg(id));
  if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(pixmap, 16, 16);
}

void VComposer::UpdateCursor() {
  const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
  if (!viewport()->rect().contains(pos)) return;
  const int id = state_ ? state_->GetCursor(ToVPoint(pos) + scroll_) : 0;
  viewport()->setCursor(StudioCursor(id));
}

void VComposer::InvalidateShape(const VShape& shape) {
  VRect r = shape.GetOutline();
  r.Grow({10, 10});
  viewport()->update(ToQRect(r - scroll_));
}

void VComposer::MoveCursorTo(const VPoint& point) {
  const VPoint client = point - scroll_;
  QCursor::setPos(viewport()->mapToGlobal(QPoint(client.x, client.y)));
}

int VComposer::RouteMessage(unsigned message, int key, const VPoint& clientPoint, Qt::KeyboardModifiers modifiers) {
  if (!state_) return 0;
  if (message >= MsgMouseMove && message <= MsgRButtonUp) modifiers_ = modifiers;
  // A handler can cause further messages; the count tells the outermost call, which frees the
  // retired states.
  ++routing_;
  int answer = 0;
  switch (message) {
    case MsgLButtonDblClk:
      // Zero means no double click is pending, so a tick count of 0 is raised to 1. The state then
      // sees the second click as a plain press.
      dblClickTick_ = std::max<uint32_t>(1, VThread::GetTickCount());
      message = MsgLButtonDown;
      [[fallthrough]];
    case MsgMouseMove:
    case MsgLButtonDown:
      lastPointValid_ = true;
      lastPoint_ = clientPoint + scroll_;
      answer = state_->HandleMessage(message, 0, lastPoint_);
      UpdateCursor();
      break;
    case MsgLButtonUp: {
      answer = state_ ? state_->HandleMessage(message, 0, clientPoint + scroll_) : 0;
      UpdateCursor();
      if (dblClickTick_) {
        const uint32_t elapsed = VThread::GetTickCount() - dblClickTick_;
        dblClickTick_ = 0;
        // After a double click the member opens on release, and only on a quick one: with an
        // interval of 400 ms the button must be up in less than 200. The unsigned difference also
        // holds when the tick counter wraps.
        if (elapsed < static_cast<uint32_t>(QApplication::doubleClickInterval()) / 2) {
          if (!(GetCapabilities() & 0x100) || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
            Beep();
          else
            OpenMember(1);
        }
      }
      break;
    }
    case MsgRButtonDown:
    case MsgRButtonUp:
      answer = state_->HandleMessage(message, 0, clientPoint + scroll_);
      if (answer) UpdateCursor();
      break;
    case MsgCaptureChanged:
      answer = state_->HandleMessage(message, 0, VPoint());
      UpdateCursor();
      break;
    default:
      answer = state_->HandleMessage(message, key, clientPoint);
      break;
  }
  if (--routing_ == 0) retired_.clear();
  return answer;
}

// ---- input

int VComposer::VirtualKey(const QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyReturn;
    case Qt::Key_Shift: return KeyShift;
    case Qt::Key_Control: return KeyControl;
    case Qt::Key_Alt: return KeyAlt;
    case Qt::Key_Escape: return KeyEscape;
    case Qt::Key_Space: return KeySpace;
    case Qt::Key_PageUp: return KeyPageUp;
    case Qt::Key_PageDown: return KeyPageDown;
    case Qt::Key_End: return KeyEnd;
    case Qt::Key_Home: return KeyHome;
    case Qt::Key_Left: return KeyLeft;
    case Qt::Key_Up: return KeyUp;
    case Qt::Key_Right: return KeyRight;
    case Qt::Key_Down: return KeyDown;
    case Qt::Key_Delete: return KeyDelete;
    default: return 0;
  }
}

bool VComposer::HandleKey(QKeyEvent* event, bool down) {
  if (!state_) return false;
  const int key = VirtualKey(event);
  // A modifier's own event may not carry its bit yet (or still carry it).
  modifiers_ = event->modifiers();
  const auto bit = key == KeyShift ? Qt::ShiftModifier
                   : key == KeyControl ? Qt::ControlModifier
                   : key == KeyAlt   ? Qt::AltModifier
                                       : Qt::NoModifier;
  if (bit != Qt::NoModifier) modifiers_.setFlag(bit, down);
  // Auto-repeat sends release and press pairs on some platforms, which would make a held space bar
  // seem to flicker.
  if (key == KeySpace && !event->isAutoRepeat()) spaceDown_ = down;
  ++routing_;
  bool handled = true;
  if (key == KeyAlt || (event->modifiers() & Qt::AltModifier)) {
    // System keys: a drag sees the new modifier at once, then the default.
    if (key == KeyAlt && lastPointValid_) state_->HandleMessage(MsgMouseMove, 0, lastPoint_);
    handled = false;
  } else if (down && key == KeyReturn && (GetCapabilities() & 0x100) && IsIdle()) {
    OpenMember(1);
  } else {
    if (down && key == 'E' && protoValid_) SetOutlineMode(!outlineMode_);
    if (down && key == KeyReturn) Beep();
    // Pressing or releasing Shift or Ctrl can change what a drag does, so the last mouse point is
    // sent again without waiting for a move.
    if ((key == KeyShift || key == KeyControl) && lastPointValid_)
      state_->HandleMessage(MsgMouseMove, 0, lastPoint_);
    // Checked again because the replayed move may have ended in DestroyWindow, which leaves no
    // state.
    if (state_) state_->HandleMessage(down ? MsgKeyDown : MsgKeyUp, key, VPoint());
    UpdateCursor();
  }
  if (--routing_ == 0) retired_.clear();
  return handled;
}

void VComposer::keyPressEvent(QKeyEvent* event) {
  // F2 comes here when its command is off, for a selection that can not be
  // renamed as it is: the Inspector renames what it can or says why not, and
  // keeps the name typed next from the canvas's keys.
  const auto keys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  if (event->key() == Qt::Key_F2 && !(event->modifiers() & keys) && IsIdle()) {
    int total = 0, selected = 0;
    GetMemberCounts(total, selected);
    if (selected > 0) {
      Rename();
      return;
    }
  }
  // Delete and Cut come here when their commands are off.
  const bool cut = IsAcceleratorOf(57635, event);
  if ((cut || IsAcceleratorOf(32798, event)) && IsIdle() && RefuseDelete(cut)) return;
  if (!HandleKey(event, true)) QAbstractScrollArea::keyPressEvent(event);
}

void VComposer::keyReleaseEvent(QKeyEvent* event) {
  if (!HandleKey(event, false)) QAbstractScrollArea::keyReleaseEvent(event);
}

void VComposer::mouseMoveEvent(QMouseEvent* event) {
  RouteMessage(MsgMouseMove, 0, ToVPoint(event->position().toPoint()), event->modifiers());
}

void VComposer::mousePressEvent(QMouseEvent* event) {
  const VPoint p = ToVPoint(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    RouteMessage(MsgLButtonDown, 0, p, event->modifiers());
  } else if (event->button() == Qt::RightButton) {
    // Unhandled, the context menu follows.
    rightHandled_ = RouteMessage(MsgRButtonDown, 0, p, event->modifiers()) != 0;
  }
}

void VComposer::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    RouteMessage(MsgLButtonDblClk, 0, ToVPoint(event->position().toPoint()), event->modifiers());
  else
    mousePressEvent(event);
}

void VComposer::mouseReleaseEvent(QMouseEvent* event) {
  const VPoint p = ToVPoint(event->position().toPoint());
  // A handled release sets the flag but an unhandled one does not clear it, so a press that was
  // handled still suppresses the menu.
  if (event->button() == Qt::LeftButton)
    RouteMessage(MsgLButtonUp, 0, p, event->modifiers());
  else if (event->button() == Qt::RightButton && RouteMessage(MsgRButtonUp, 0, p, event->modifiers()))
    rightHandled_ = true;
}

void VComposer::focusOutEvent(QFocusEvent* event) {
  // A drag that loses the mouse to another window ends.
  if (QWidget::mouseGrabber() == viewport() || QWidget::mouseGrabber() == this) {
    releaseMouse();
    viewport()->releaseMouse();
  }
  // Losing focus, the window's deactivation and a lost grab can all report the end of one drag;
  // the IsIdle test makes the later ones do nothing once the first has brought back the default
  // state.
  if (state_ && !IsIdle()) RouteMessage(MsgCaptureChanged, 0, VPoint());
  QAbstractScrollArea::focusOutEvent(event);
}

bool VComposer::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && state_ && !IsIdle()) RouteMessage(MsgCaptureChanged, 0, VPoint());
  return QAbstractScrollArea::event(event);
}

bool VComposer::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::UngrabMouse && state_ && !IsIdle()) RouteMessage(MsgCaptureChanged, 0, VPoint());
  return QAbstractScrollArea::viewportEvent(event);
}

bool VComposer::IsKeyDown(int key) const {
  switch (key) {
    case KeyShift: return modifiers_ & Qt::ShiftModifier;
    case KeyControl: return modifiers_ & Qt::ControlModifier;
    case KeyAlt: return modifiers_ & Qt::AltModifier;
    case KeySpace: return spaceDown_;
    default: return false;
  }
}

int VComposer::GetSnapDistance() const {
  const double scale = GetScale();
  // Ten screen pixels in canvas units: 5 at a scale of 2, 20 at 0.5, so snapping feels the same at
  // any zoom.
  return scale > 0 ? static_cast<int>(10.0 / scale) : 0;
}

int VComposer::DragCourier(VOleCourier& courier, int allowed, bool textsOnly) {
  return courier.DoDragDrop(allowed, textsOnly);
}

void VComposer::contextMenuEvent(QContextMenuEvent* event) {
  const bool fromMouse = event->reason() == QContextMenuEvent::Mouse;
  // The press or release was used by a state, so this one menu is dropped and the flag is used up.
  if (fromMouse && rightHandled_) {
    rightHandled_ = false;
    return;
  }
  rightHandled_ = false;
  setFocus(Qt::MouseFocusReason);
  ShowContextMenu(fromMouse ? event->globalPos() : QPoint(-1, -1));
}

void VComposer::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (delta.y() != 0) {
    if (event->modifiers() & Qt::ControlModifier) {
      // One step per message, however far the wheel turned.
      if (delta.y() > 0)
        ZoomIn();
      else
        ZoomOut();
    } else {
      // Shift turns the wheel's main axis sideways; for a tilt it does the reverse.
      ScrollByWheel(delta.y(), !shift);
    }
  } else if (delta.x() != 0) {
    ScrollByWheel(delta.x(), shift);
  }
  event->accept();
}

void VComposer::ScrollByWheel(int delta, bool vertical) {
  const VRect client = GetClientRect();
  // A negative line count asks for a whole page. Otherwise a line is 16 pixels, so one notch of
  // 120 at 3 lines scrolls 48.
  const int lines = QApplication::wheelScrollLines();
  int amount;
  if (lines < 0)
    amount = vertical ? client.Height() : client.Width();
  else
    amount = std::abs(static_cast<int16_t>(lines * delta) / 120) * 16;
  // A positive rotation scrolls up or left.
  if (delta > 0) amount = -amount;
  ScrollTo(scroll_ + (vertical ? VPoint(0, amount) : VPoint(amount, 0)), false);
}

void VComposer::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void VComposer::Beep() { VPrompter::Current().Beep(); }

void VComposer::ShowHint(int id) {
  VApplication* app = VApplication::Instance();
  VMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (frame && frame->GetStatusBar()) frame->GetStatusBar()->SetPaneText(0, GetHintText(id));
}

QString VComposer::GetHintText(int id) {
  static const char* const texts[] = {
      "Scaling selected members. Use the cursor keys UP, DOWN, LEFT and RIGHT",
      "Moving selected members. To control magnetic snapping or grid alignment, use the key SHIFT",
      "Reshaping selected members. To control magnetic snapping or grid alignment, use the key SHIFT",
      "Reshaping selected members. To control magnetic snapping or grid alignment, use the key SHIFT. To keep the "
      "aspect ratio, press the CTRL key. To resize around center hold down ALT key before clicking with the mouse",
      "Reshaping selected members. To control magnetic snapping or grid alignment, use the key SHIFT. To keep the "
      "aspect ratio, press the CTRL key",
      "Reshaping selected members. To control magnetic snapping or grid alignment, use the key SHIFT. To keep the "
      "aspect ratio, press the CTRL key. To resize around center hold down ALT key before clicking with the mouse",
      "Reshaping selected members. To control magnetic snapping or grid alignment, use the key SHIFT",
      "Resizing the canvas area. To control magnetic snapping, use the key SHIFT. To keep the aspect ratio, press the "
      "CTRL key",
      "Resizing the canvas area. To control magnetic snapping, use the key SHIFT. To keep the aspect ratio, press the "
      "CTRL key",
  };
  // The id is the index into the table, counted from 33180; a new text needs the bounds here to
  // follow, and any other id reads as Ready.
  if (id >= 33180 && id <= 33188) return QString::fromLatin1(texts[id - 33180]);
  return QStringLiteral("Ready");
}

int VComposer::CoreId(const VCore* core) {
  if (!core) return 0;
  static std::map<const VCore*, int> ids;
  // The size is read before the insertion, so the first core gets 1 and 0 stays free for null. For
  // a known address emplace changes nothing and returns the number given before.
  auto [it, added] = ids.emplace(core, static_cast<int>(ids.size()) + 1);
  return it->second;
}
