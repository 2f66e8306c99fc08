/*
 * Translates Qt window events into key, cursor and touch calls on a subclass, and keeps the window
 * scrolled, sized and placed. Mouse events pass through viewportEvent to the button and move
 * handlers, which drive either one captured button or a set of simulated fingers; real touches go
 * to OnTouchEvent and its slots. The state in captured_, contacts_, fingerCount_ and pressed_
 * decides which of these sources may speak at a given moment. Create sets the screen size that
 * scrolling, clamping and size limits depend on, so it comes before showing. From the Show event
 * on, moves and resizes run through CheckPlacement, which queues PlaceFrame when the window must
 * be placed again.
 */
#include "proto/VViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include "foundation/VThread.h"
#include "frame/VDockable.h"

namespace {

// Shared by all viewers. It replaces the clock of the touch rules only; window placement reads
// VThread::GetTickCount directly.
VViewer::VTickSource tickSource = nullptr;

// Mouse events that Qt makes from a touch still name the touch screen as their device. Dropping
// them keeps one contact from arriving both as a touch and as a click.
bool FromTouch(const QInputEvent* event) {
  const QInputDevice* device = event->device();
  return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

// Gives the button number that OnCursor receives and captured_ stores. The -1 for other buttons is
// also the value of captured_ when nothing is held, so callers reject it before comparing.
int ButtonIndex(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 0;
    case Qt::RightButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

void VViewer::SetTickSource(VTickSource ticks) { tickSource = ticks; }

uint32_t VViewer::Now() { return tickSource ? tickSource() : VThread::GetTickCount(); }

VViewer::VViewer(QScreen* monitor) : QAbstractScrollArea(nullptr), monitor_(monitor) {
  setObjectName("Kova_Viewer");
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  setProperty(VDockable::PlacesItself, true);
  // The window outlives a close request; closeEvent passes the request to Shutdown instead.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
  // Qt no longer clears the viewport before painting, so PaintScreen has to cover the whole
  // rectangle it is given, including any part beyond the screen.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  // Moves must arrive with no button held as well: they feed OnCursorMove and carry the armed
  // fingers along.
  viewport()->setMouseTracking(true);
  horizontalScrollBar()->setSingleStep(ScrollLine);
  verticalScrollBar()->setSingleStep(ScrollLine);
  hold_.setSingleShot(true);
  hold_.setInterval(HoldDelay);
  connect(&hold_, &QTimer::timeout, this, [this] { OnHoldTimer(); });
}

// The popup is held by a QPointer, which is null if the popup has already been deleted elsewhere,
// and deleting null does nothing.
VViewer::~VViewer() { delete holdPopup_; }

// Adds the scroll area's own border, not the window manager's frame, which GetFrameMargins
// supplies.
QSize VViewer::FramedSize(QSize client) const {
  const int frame = 2 * frameWidth();
  return client + QSize(frame, frame);
}

// Prefers the monitor given at construction, then the screen the visible window is on, then the
// primary one. The QPointer turns null when its screen is removed, so the choice falls through to
// the others.
QScreen* VViewer::PlacingScreen() const {
  return monitor_ ? monitor_.data() : isVisible() && screen() ? screen() : QGuiApplication::primaryScreen();
}

qreal VViewer::DeviceRatio(const QScreen* on) const {
  return windowHandle() ? windowHandle()->devicePixelRatio() : on ? on->devicePixelRatio() : 1.0;
}

QRect VViewer::WorkArea() const {
  QScreen* on = PlacingScreen();
  return on ? on->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The three-quarter limit applies to the client with its frame, which is why the frame is added
// before the limit and taken off after it. With a work area of 1600 by 1000 and margins adding 8
// and 32, the client is at most 1192 by 718.
QRect VViewer::CornerRect(QSize client, const QMargins& frame) const {
  const QRect work = WorkArea();
  const QSize around(frame.left() + frame.right(), frame.top() + frame.bottom());
  QSize framed = client + around;
  framed.setWidth(std::min(framed.width(), 3 * work.width() / 4));
  framed.setHeight(std::min(framed.height(), 3 * work.height() / 4));
  const QSize size = framed - around;
  // Relative to the screen's origin, where logical and device pixels meet.
  QScreen* on = PlacingScreen();
  const QPoint origin = on ? on->geometry().topLeft() : QPoint();
  const qreal ratio = DeviceRatio(on);
  const int x = LastStart(work.x() + work.width() - origin.x(), size.width(), frame.right(), ratio);
  const int y = LastStart(work.y() + work.height() - origin.y(), size.height(), frame.bottom(), ratio);
  return QRect(origin + QPoint(x, y), size);
}

// At a whole ratio plain subtraction is exact. At 1.5, an end of 1001, a length of 300 and a
// margin of 4 become 1501, 450 and 6 device pixels, so the last device start is 1045. Position 697
// would round to 1046, so the result is 696, one less than the plain difference.
int VViewer::LastStart(int end, int length, int margin, qreal ratio) {
  if (ratio == std::floor(ratio)) return end - margin - length;
  // Qt rounds the window system's device pixels to logical ones: the work
  // area's end is at least, the frame's margin at most what rounds to the
  // logical values; a logical position lands on the rounded device one.
  const int endDevice = static_cast<int>(std::ceil((end - 0.5) * ratio));
  // The largest device margin that still rounds to the logical one, so the frame is never taken to
  // be thinner than it may be.
  const int marginDevice = static_cast<int>(std::ceil((margin + 0.5) * ratio)) - 1;
  const int last = endDevice - marginDevice - qRound(length * ratio);
  // Starts one above the quotient, because rounding may admit or refuse that position, and then
  // steps down to the first one that fits.
  int start = static_cast<int>(std::floor(last / ratio)) + 1;
  while (qRound(start * ratio) > last) --start;
  return start;
}

QRect VViewer::GetInitialRect() const { return CornerRect(FramedSize(screen_), GetFrameMargins()); }

// Before the window is visible, or while the reported frame is still empty, a guess stands in.
// CheckPlacement later compares this value with placedWith_ and so notices when the real frame
// arrives.
QMargins VViewer::GetFrameMargins() const {
  if (isVisible()) {
    const QMargins frame = VDockable::FrameMargins(this);
    if (!frame.isNull()) return frame;
  }
  return VDockable::GuessFrameMargins();
}

void VViewer::PlaceFrame() {
  // In these states the geometry belongs to the window system; setting it here would disturb the
  // state.
  if (!isVisible() || isMaximized() || isMinimized() || isFullScreen()) return;
  const QMargins frame = GetFrameMargins();
  const QRect client = geometry();
  QRect target;
  if (atCorner_) {
    target = CornerRect(client.size(), frame);
  } else {
    const QRect framed = VDockable::FitOnScreen(client.marginsAdded(frame), WorkArea());
    target = framed.marginsRemoved(frame);
  }
  // Recorded even when the window does not move, so that CheckPlacement does not see the same
  // frame as a change again.
  placedWith_ = frame;
  // Geometry, never move(): a move places the frame by the frame Qt knows,
  // which is none before the window manager has told it.
  if (target != client) {
    // setGeometry can deliver move and resize events at once. Without this count CheckPlacement
    // would take them for a placement by the program and give up the corner.
    ++placing_;
    setGeometry(target);
    --placing_;
  }
}

void VViewer::CheckPlacement(const QEvent* event) {
  if (placing_ || !shown_) return;
  if (event && !event->spontaneous()) {
    // The program has placed the window: it stays there, only kept inside.
    settleUntil_ = VThread::GetTickCount();
    atCorner_ = false;
    placedWith_ = GetFrameMargins();
    return;
  }
  // The signed difference stays right when the 32-bit counter wraps: an end of 0x10 seen at
  // 0xFFFFFFF0 gives 32, so the window is still settling.
  const bool settling = static_cast<int32_t>(settleUntil_ - VThread::GetTickCount()) > 0;
  // Once settled, the user may move the window freely; only a frame different from the last one
  // used places it again.
  if (!settling && GetFrameMargins() == placedWith_) return;
  // After the window system's own handling of this change.
  QTimer::singleShot(0, this, [this] { PlaceFrame(); });
}

// Finds the smallest base from which whole steps reach the wanted device size. At ratio 1.5 the
// step is 2; a length of 302 is 453 device pixels, bases 0 and 1 (0 and 2 pixels) leave an odd
// rest, and base 2 (3 pixels) leaves 450, so the result is 2. If no candidate fits, the base is 0.
QSize VViewer::SizeStepBase(QSize framed, qreal ratio) {
  const int step = std::max(1, qRound(ratio));
  auto base = [&](int length) {
    const int wanted = qRound(length * ratio);
    for (int b = 0; b < 4 * step; ++b)
      if ((wanted - qRound(b * ratio)) % step == 0) return b;
    return 0;
  };
  return QSize(base(framed.width()), base(framed.height()));
}

void VViewer::ApplySizeSteps() {
  if (screen_.isEmpty()) return;
  // The steps are those of the screen the window is on.
  QScreen* on = isVisible() && screen() ? screen() : PlacingScreen();
  const QSize base = SizeStepBase(FramedSize(screen_), DeviceRatio(on));
  setBaseSize(base);
  // The widget hands its base size to its window only on later changes.
  if (windowHandle()) windowHandle()->setBaseSize(base);
}

// A width or height that is not positive is refused before any member changes. The window is
// prepared here but not shown.
int VViewer::Create(const QString& caption, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  caption_ = caption;
  screen_ = QSize(width, height);
  guard_ = 0;
  const QRect initial = GetInitialRect();
  QRect frame = initial;
  PreCreateWindow(frame);
  // Only an initial rectangle that PreCreateWindow left alone ties the window to the corner. A
  // changed one counts as restored, and PlaceFrame then merely keeps it inside the work area.
  atCorner_ = frame == initial;
  placedWith_ = GetFrameMargins();
  setWindowTitle(caption_);
  setMaximumSize(FramedSize(screen_));
  ApplySizeSteps();
  setGeometry(frame);
  UpdateScrollBars();
  return 1;
}

// Each direction is limited by itself. For a framed width of 800, a maximised width of 1920
// becomes 816, while one of 700 stays 700.
QSize VViewer::GetMaximisedSize(QSize maximised) const {
  const QSize framed = FramedSize(screen_);
  if (maximised.width() > framed.width()) maximised.setWidth(framed.width() + MaximisedSlack);
  if (maximised.height() > framed.height()) maximised.setHeight(framed.height() + MaximisedSlack);
  return maximised;
}

// Maximised, the window may grow past its usual limit by the slack, so that
// the frame can lie outside the work area; restored, the limit is back. The
// maximised limit goes to the window system only: resizing the widget itself
// would end the maximised state.
void VViewer::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || screen_.isEmpty() || !windowHandle()) return;
  if (isMaximized()) {
    QScreen* on = screen();
    windowHandle()->setMaximumSize(GetMaximisedSize(on ? on->availableGeometry().size() : size()));
  } else {
    setMaximumSize(FramedSize(screen_));
    // The widget's own limit did not change while maximised, so setting it again may not reach the
    // window; the window's limit is put back directly.
    windowHandle()->setMaximumSize(maximumSize());
  }
}

void VViewer::SetCaption(const QString& caption) { setWindowTitle(caption.isEmpty() ? caption_ : caption); }

QPoint VViewer::GetScrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void VViewer::UpdateScrollBars() {
  // Changing a range can show or hide a bar, which resizes the viewport and leads back here
  // through resizeEvent. The guard ends that nested call.
  if (guard_) return;
  guard_ = 1;
  // The client as it would be without bars; where the screen does not fit
  // it, both bars will show. Showing or hiding a bar on the way changes
  // nothing then, so that no bar stays for a size it has just left.
  QSize client = viewport()->size();
  const int across = verticalScrollBar()->sizeHint().width(), down = horizontalScrollBar()->sizeHint().height();
  if (verticalScrollBar()->isVisibleTo(this)) client.rwidth() += across;
  if (horizontalScrollBar()->isVisibleTo(this)) client.rheight() += down;
  // A shortage in one direction takes the room of both bars. With bars of 15, a screen of 400 by
  // 300 in a client of 390 by 300 leaves 375 by 285, so the ranges end at 25 and 15.
  if (client.width() < screen_.width() || client.height() < screen_.height()) client -= QSize(across, down);
  horizontalScrollBar()->setPageStep(client.width());
  horizontalScrollBar()->setRange(0, std::max(0, screen_.width() - client.width()));
  verticalScrollBar()->setPageStep(client.height());
  verticalScrollBar()->setRange(0, std::max(0, screen_.height() - client.height()));
  guard_ = 0;
}

void VViewer::ScrollTo(QPoint position) {
  position.setX(std::clamp(position.x(), 0, std::max(0, screen_.width() - 1)));
  position.setY(std::clamp(position.y(), 0, std::max(0, screen_.height() - 1)));
  // The bars clamp further to what the client shows; scrollContentsBy moves the picture.
  horizontalScrollBar()->setValue(position.x());
  verticalScrollBar()->setValue(position.y());
}

void VViewer::ScrollBy(int dx, int dy) { ScrollTo(GetScrollPosition() + QPoint(dx, dy)); }

void VViewer::InvalidateContent(const QRect& content) {
  viewport()->update(content.translated(-GetScrollPosition()));
}

// Moves the pixels already drawn, so that only the uncovered strip needs painting.
void VViewer::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

void VViewer::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QPoint scroll = GetScrollPosition();
  // PaintScreen draws in content pixels; both the painter and the exposed rectangle are shifted by
  // the scroll position to match.
  painter.translate(-scroll);
  PaintScreen(painter, event->rect().translated(scroll));
}

void VViewer::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  CheckPlacement(event);
}

void VViewer::moveEvent(QMoveEvent* event) {
  QAbstractScrollArea::moveEvent(event);
  CheckPlacement(event);
}

// --- Keyboard ------------------------------------------------------------------

bool VViewer::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Every key belongs to the prototype, none to the studio's shortcuts.
      event->accept();
      return true;
    case QEvent::KeyPress:
      // Tab and Backtab too, which would move the focus.
      keyPressEvent(static_cast<QKeyEvent*>(event));
      return true;
    case QEvent::WindowDeactivate:
      // The release of a held button may go to another window after this, so the button or the
      // pressed fingers are let go now.
      ReleaseCapture();
      break;
    case QEvent::Show:
      // The window manager frames the window some time after it shows, and
      // may move it then: every change in that time places it again, as do
      // these checks and any later change of the frame.
      shown_ = true;
      // The native window exists by the time it shows, so the size steps can now reach it with its
      // real pixel ratio.
      ApplySizeSteps();
      settleUntil_ = VThread::GetTickCount() + SettleTime;
      for (int delay : {0, 250, SettleTime, 2 * SettleTime})
        QTimer::singleShot(delay, this, [this] { CheckPlacement(nullptr); });
      break;
    case QEvent::Hide:
      shown_ = false;
      break;
    case QEvent::ScreenChangeInternal:
      ApplySizeSteps();
      break;
    default:
      break;
  }
  return QAbstractScrollArea::event(event);
}

// One press can give two calls: the letter a sends OnKey and then OnChar, while Return sends OnKey
// alone because its text is a control character. Control and Shift are not passed on as keys; they
// appear in the modifiers of other keys.
void VViewer::keyPressEvent(QKeyEvent* event) {
  event->accept();
  const int key = event->key();
  // Escape puts away simulated fingers that are not pressed, and this press does not reach the
  // prototype.
  if (key == Qt::Key_Escape && fingerCount_ > 0 && !pressed_) {
    RemoveFingers();
    return;
  }
  if (key == Qt::Key_Control) {
    // Auto-repeat must not restart the timer, or a held Control key would keep pushing the popup
    // back.
    if (!event->isAutoRepeat()) hold_.start();
    return;
  }
  if (key == Qt::Key_Shift) return;
  // Another key means that Control is part of a combination, not held for the popup.
  hold_.stop();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  OnKey(key, 1, modifiers);
  const QString text = event->text();
  // Control characters and the delete code come as named keys only.
  if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127 &&
      !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
    OnChar(text[0].unicode(), 1);
}

void VViewer::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  // X11 repeats a held key as release and press pairs; only the presses count.
  if (event->isAutoRepeat()) return;
  const int key = event->key();
  if (key == Qt::Key_Control) {
    StopHold();
    return;
  }
  if (key == Qt::Key_Shift) return;
  // Releasing Alt works on the simulated fingers first and is then sent to the prototype like
  // other keys.
  if (key == Qt::Key_Alt) OnAltUp();
  OnKey(key, 0, event->modifiers());
}

void VViewer::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  OnFocus(1);
}

void VViewer::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Control may be released while another window has the focus, and that release would not arrive
  // here.
  StopHold();
  OnFocus(0);
}

// Runs after Control was held for HoldDelay. A subclass may return null from CreateHoldPopup, as
// VProtoFrame does, and then no popup is shown.
void VViewer::OnHoldTimer() {
  hold_.stop();
  QWidget* popup = CreateHoldPopup();
  if (popup) {
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    popup->show();
    // The keyboard stays with the viewer, so that the release of Control arrives here and StopHold
    // removes the popup.
    setFocus(Qt::OtherFocusReason);
  }
  // The subclass may return the popup that is already held, which must then survive.
  if (holdPopup_ && holdPopup_ != popup) delete holdPopup_;
  holdPopup_ = popup;
}

void VViewer::StopHold() {
  hold_.stop();
  delete holdPopup_;
}

void VViewer::closeEvent(QCloseEvent* event) {
  // The window goes when the prototype has ended, not before.
  event->ignore();
  Shutdown();
}

// --- Wheel ---------------------------------------------------------------------

void VViewer::wheelEvent(QWheelEvent* event) {
  event->accept();
  const int lines = QApplication::wheelScrollLines();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const QSize client = viewport()->size();
  // A negative line setting means a whole page. Otherwise each line is WheelStep pixels: a delta
  // of 120 at 3 lines gives 3 times 16, or 48 pixels.
  auto distance = [&](int delta, int page) {
    if (lines < 0) return page;
    const int n = static_cast<int16_t>(delta * lines) / 120;
    return std::abs(n) * WheelStep;
  };
  // Turning the wheel away from the user gives a positive delta and scrolls back, towards the
  // start. Shift turns the vertical wheel sideways, and the page length follows the axis that
  // scrolls.
  if (const int delta = event->angleDelta().y()) {
    const bool horizontal = shift;
    const int d = distance(delta, horizontal ? client.width() : client.height());
    const int n = lines < 0 ? delta : static_cast<int16_t>(delta * lines) / 120;
    const int step = n < 0 ? d : -d;
    horizontal ? ScrollBy(step, 0) : ScrollBy(0, step);
  }
  if (const int delta = event->angleDelta().x()) {
    const bool horizontal = !shift;
    const int d = distance(delta, horizontal ? client.height() : client.width());
    const int n = lines < 0 ? delta : static_cast<int16_t>(delta * lines) / 120;
    const int step = n > 0 ? d : -d;
    horizontal ? ScrollBy(step, 0) : ScrollBy(0, step);
  }
}

// --- Mouse ---------------------------------------------------------------------

bool VViewer::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a double click by this type instead of a press; treating both
    // alike keeps every down paired with its release.
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FromTouch(mouse)) OnButtonDown(mouse->button(), mouse->position().toPoint(), mouse->modifiers());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FromTouch(mouse)) OnButtonUp(mouse->button(), mouse->position().toPoint());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FromTouch(mouse)) OnMouseMove(mouse->position().toPoint(), mouse->modifiers());
      return true;
    }
    case QEvent::Leave:
      OnMouseLeave();
      break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      // A refused touch goes on to the base class.
      if (OnTouchEvent(static_cast<QTouchEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void VViewer::OnButtonDown(Qt::MouseButton button, QPoint client, Qt::KeyboardModifiers modifiers) {
  const int index = ButtonIndex(button);
  // One button at a time: a second press is ignored while another button is captured or a real
  // finger is down.
  if (index < 0 || captured_ != -1 || contacts_ > 0) return;
  // The touched_ flag matters while the clock is low: at tick 300 with no touch so far, the
  // difference to the initial 0 would be under 500 and a real click would be lost.
  if (touched_ && Now() - lastTouch_ < TouchQuiet) return;
  if (index != 0) {
    if (fingerCount_ > 0) return;
    OnCursor(index, 1, ToContent(client));
    mouse_ = client;
    captured_ = index;
    return;
  }
  mouse_ = client;
  gestureStart_ = client;
  // With Alt a left click places a finger; without it, a click while fingers exist presses all of
  // them at once. Neither captures the button, so captured_ stays -1 throughout the simulated
  // touch.
  if ((modifiers & Qt::AltModifier) || fingerCount_ > 0) {
    if (modifiers & Qt::AltModifier) {
      // Fingers already following the mouse are a finished set, so an Alt click then begins a new
      // one. In an unfinished set, clicks beyond MaxFingers add nothing.
      if (armed_) RemoveFingers();
      if (fingerCount_ < MaxFingers) {
        Finger& finger = fingers_[fingerCount_];
        finger.start = finger.current = ToContent(client);
        ShowTouchMarker(1, fingerCount_, finger.current);
        ++fingerCount_;
      }
    } else {
      for (int i = 0; i < fingerCount_; ++i) {
        fingers_[i].start = fingers_[i].current;
        OnTouch(1, 0, 0, i, fingers_[i].current);
      }
      // Fingers still unarmed here have not seen Alt being released through OnAltUp, so the press
      // arms them itself.
      pressed_ = armed_ = true;
    }
    UpdateCursorShape();
    return;
  }
  OnCursor(0, 1, ToContent(client));
  captured_ = 0;
}

void VViewer::OnButtonUp(Qt::MouseButton button, QPoint client) {
  const int index = ButtonIndex(button);
  // Without this test an unknown button would equal a captured_ of -1 below.
  if (index < 0) return;
  if (index == 0) {
    mouse_ = client;
    if (pressed_) {
      for (int i = 0; i < fingerCount_; ++i) OnTouch(0, 0, 1, i, fingers_[i].current);
      // Cleared before ReleaseCapture, which would otherwise lift the fingers a second time. They
      // stay armed, so the next click can press them again.
      pressed_ = false;
      ReleaseCapture();
    } else if (fingerCount_ == 0 && captured_ == 0 && contacts_ == 0) {
      ReleaseCapture();
    }
    return;
  }
  if (index == captured_) {
    // OnCaptureLost reports the release at mouse_, so the position has to be current first.
    mouse_ = client;
    ReleaseCapture();
  }
}

void VViewer::ReleaseCapture() {
  if (pressed_ || captured_ != -1) OnCaptureLost();
}

void VViewer::OnCaptureLost() {
  if (pressed_) {
    for (int i = 0; i < fingerCount_; ++i) {
      fingers_[i].start = fingers_[i].current;
      OnTouch(0, 0, 1, i, fingers_[i].current);
    }
    // Finger positions and mouse position are taken as the new start together, so that the armed
    // fingers do not jump at the next move.
    gestureStart_ = mouse_;
    pressed_ = false;
  } else if (contacts_ == 0 && captured_ != -1) {
    OnCursor(captured_, 0, ToContent(mouse_));
  }
  captured_ = -1;
}

void VViewer::OnMouseMove(QPoint client, Qt::KeyboardModifiers modifiers) {
  // Must run before mouse_ changes: when Shift changes, MoveFingers restarts the gesture from the
  // previous mouse position.
  MoveFingers(client, modifiers);
  mouse_ = client;
  if (fingerCount_ == 0 && contacts_ == 0) OnCursorMove(ToContent(client));
}

void VViewer::OnMouseLeave() {
  // The point (-1, -1) lies outside the content and tells the prototype that the cursor has gone.
  // A captured button suppresses it, since the drag continues outside the window.
  if (captured_ == -1 && fingerCount_ == 0 && contacts_ == 0) OnCursorMove(QPoint(-1, -1));
}

// Hides the markers without sending any lift, so pressed fingers have to be lifted beforehand.
void VViewer::RemoveFingers() {
  for (int i = 0; i < fingerCount_; ++i) ShowTouchMarker(0, i, fingers_[i].current);
  fingerCount_ = 0;
  armed_ = false;
  UpdateCursorShape();
}

// The first release of Alt after placing fingers arms them to follow the mouse. A later one
// removes them, unless they are pressed.
void VViewer::OnAltUp() {
  if (fingerCount_ > 0 && !armed_) {
    armed_ = true;
    gestureStart_ = mouse_;
  } else if (!pressed_) {
    RemoveFingers();
  }
  UpdateCursorShape();
}

// Positions are computed from where the gesture started rather than from the last move, so
// rounding does not add up. Plain moves shift all fingers alike; with Shift they turn and scale
// about their centre.
void VViewer::MoveFingers(QPoint client, Qt::KeyboardModifiers modifiers) {
  if (!armed_ || fingerCount_ == 0) return;
  const bool shift = modifiers & Qt::ShiftModifier;
  // Switching between shifting and turning starts a new gesture at the present positions;
  // otherwise the fingers would jump to where the other mode puts them.
  if (shift != gestureShift_) {
    for (int i = 0; i < fingerCount_; ++i) fingers_[i].start = fingers_[i].current;
    gestureStart_ = mouse_;
    gestureShift_ = shift;
  }
  const QPoint offset = client - gestureStart_;
  QPoint target[MaxFingers];
  if (!shift) {
    for (int i = 0; i < fingerCount_; ++i) target[i] = fingers_[i].start + offset;
  } else {
    QPoint sum;
    for (int i = 0; i < fingerCount_; ++i) sum += fingers_[i].start;
    const QPoint centre(sum.x() / fingerCount_, sum.y() / fingerCount_);
    const QPoint s = ToContent(gestureStart_) - centre;
    const QPoint m = ToContent(client) - centre;
    const double sLength = std::hypot(s.x(), s.y()), mLength = std::hypot(m.x(), m.y());
    // This close to the centre the scale could divide by zero and the angle would mean little, so
    // the fingers wait.
    if (sLength <= 1 || mLength <= 1) return;
    auto angle = [](QPoint v, double r) {
      const double a = std::acos(v.x() / r);
      return v.y() > 0 ? 6.2832 - a : a;
    };
    const double scale = mLength / sLength;
    // Angles grow anticlockwise on the screen, hence start minus current. From (10, 0) to (0, -20)
    // about the centre, the scale is 2 and the turn about -1.57, taking a finger at (5, 0) to
    // about (0, -10).
    const double turn = angle(s, sLength) - angle(m, mLength);
    const double c = std::cos(turn), sn = std::sin(turn);
    for (int i = 0; i < fingerCount_; ++i) {
      const QPoint p = fingers_[i].start - centre;
      target[i] = centre + QPoint(static_cast<int>((p.x() * c - p.y() * sn) * scale),
                                  static_cast<int>((p.y() * c + p.x() * sn) * scale));
    }
  }
  for (int i = 0; i < fingerCount_; ++i) {
    // Each finger is held inside the screen by itself, which can squeeze the group at an edge. The
    // start positions are untouched, so moving back restores its shape.
    QPoint p(std::clamp(target[i].x(), 0, std::max(0, screen_.width() - 1)),
             std::clamp(target[i].y(), 0, std::max(0, screen_.height() - 1)));
    if (p == fingers_[i].current) continue;
    // Unpressed fingers only move their markers; the prototype hears of moves between press and
    // lift.
    if (pressed_) OnTouch(0, 1, 0, i, p);
    fingers_[i].current = p;
    ShowTouchMarker(1, i, p);
  }
}

void VViewer::UpdateCursorShape() {
  if (fingerCount_ == 0)
    viewport()->unsetCursor();
  else
    viewport()->setCursor(armed_ ? ArmedCursor() : PlacingCursor());
}

// --- Real touch ----------------------------------------------------------------

bool VViewer::OnTouchEvent(QTouchEvent* event) {
  if (captured_ != -1 && fingerCount_ > 0) return false;
  const uint32_t now = Now();
  lastTouch_ = now;
  touched_ = true;
  for (const QEventPoint& point : event->points()) {
    const QPoint content = ToContent(point.position().toPoint());
    const int id = point.id();
    // The slot number is the finger index the prototype sees. The search tries the active slot
    // with this contact's id, then one released nearby within TouchQuiet, then the first free one;
    // a contact that finds none is dropped.
    int slot = -1;
    for (int i = 0; i < TouchSlots && slot < 0; ++i)
      if (slots_[i].active && slots_[i].contact == id) slot = i;
    if (slot < 0) {
      // A finger put down again near its release keeps its index.
      for (int i = 0; i < TouchSlots; ++i) {
        const Slot& s = slots_[i];
        if (s.active || s.released == 0 || now - s.released >= TouchQuiet) continue;
        // Reaches 16 pixels left and up and 32 right and down. A finger lifted at (100, 100) and
        // put down at (110, 95) is found, as the square spans 94 to 142 and 79 to 127.
        const QRect near(content.x() - 16, content.y() - 16, 49, 49);
        if (near.contains(s.release)) slot = i;
      }
    }
    for (int i = 0; i < TouchSlots && slot < 0; ++i)
      if (!slots_[i].active) slot = i;
    if (slot < 0) continue;
    Slot& s = slots_[slot];
    switch (point.state()) {
      case QEventPoint::Pressed:
        if (s.active) break;
        s.active = 1;
        s.contact = id;
        ++contacts_;
        OnTouch(1, 0, 0, slot, content);
        break;
      case QEventPoint::Updated:
        if (s.active) OnTouch(0, 1, 0, slot, content);
        break;
      case QEventPoint::Released:
        if (!s.active) break;
        s.release = content;
        // Zero marks a slot that was never released, so a release at tick 0 is stored as 1.
        s.released = now ? now : 1;
        s.active = 0;
        --contacts_;
        OnTouch(0, 0, 1, slot, content);
        break;
      default:
        break;
    }
  }
  // Qt sends the updates and the end of a touch to the widget that accepted its beginning.
  event->accept();
  return true;
}
