#include "frame/VDockable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/DrawingHelpers.h"
#include "frame/VMainFrame.h"
#include "imaging/VBitmap.h"

#ifdef KORVANE_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Loaded once by the first tool window, kept for the process.
struct CaptionPictures {
  VBitmap vertical, horizontal, buttons;
  CaptionPictures() {
    LoadPngResource(vertical, 1102);
    LoadPngResource(horizontal, 1103);
    LoadPngResource(buttons, 243);
  }
};

const CaptionPictures& Pictures() {
  static const CaptionPictures pictures;
  return pictures;
}

// At 96 DPI: the room a docked window gets where the panes beside it
// cannot give it its own size.
constexpr int DockRoomWidth = 320, DockRoomHeight = 240;

QColor Face(const QWidget* widget) { return ToQColor(GetSysColor(widget, ColorButtonFace)); }

// The main window a window belongs to: itself, or the one a floating tool
// window docks into.
const QWidget* FrameOf(const QWidget* widget) {
  const QWidget* window = widget->window();
  if (qobject_cast<const QDockWidget*>(window) && window->parentWidget()) return window->parentWidget()->window();
  return window;
}

}  // namespace

VDockable::VDockable(const QString& className, const QString& title, int controlId, QWidget* parent)
    : QDockWidget(title, parent), controlId_(controlId) {
  setObjectName(className);
  Pictures();
  inside_ = new QWidget(this);
  inside_->setObjectName(className + "Content");
  auto* layout = new QVBoxLayout(inside_);
  layout->setContentsMargins(0, 0, 0, 0);
  setWidget(inside_);
  setTitleBarWidget(new VDockCaption(this));
  dock_ = std::make_unique<VDockContext>(this);
  repaint_.setSingleShot(true);
  repaint_.setInterval(RepaintDelay);
  connect(&repaint_, &QTimer::timeout, this, [this] { repaint(); });
  settle_.setSingleShot(true);
  settle_.setInterval(SettleDelay);
  connect(&settle_, &QTimer::timeout, this, [this] {
    if (isFloating() && !(dock_ && dock_->IsDragging()) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
      rest_ = geometry();
  });
  connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    if (floating && dock_) dock_->KeepDockedSize();
    if (!floating) {
      settle_.stop();
      restoreRest_ = rest_.isValid();
    }
    UpdateLook();
  });
  connect(this, &QDockWidget::dockLocationChanged, this, [this] { UpdateLook(); });
  UpdateLook();
}

VDockable::~VDockable() = default;

void VDockable::SetContent(QWidget* content) {
  if (content_) delete content_;
  content_ = content;
  if (content) {
    content->setParent(inside_);
    inside_->layout()->addWidget(content);
    if (!focusProxy()) SetFocusChild(content);
  }
}

void VDockable::SetFocusChild(QWidget* child) {
  setFocusProxy(child);
  inside_->setFocusProxy(child);
}

bool VDockable::IsHorizontal() const {
  auto* frame = qobject_cast<QMainWindow*>(parentWidget());
  if (!frame || isFloating()) return false;
  const Qt::DockWidgetArea area = frame->dockWidgetArea(const_cast<VDockable*>(this));
  return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

QMargins VDockable::CalcInsideMargins(bool floating, bool horizontal, int dpiX, int dpiY) {
  const int x = MulDiv(Margin, dpiX, 96), y = MulDiv(Margin, dpiY, 96);
  // The caption strip itself is the title bar; the content keeps its margins.
  // Floating, the strip lies on top, and the margins are the window's frame,
  // where it is taken for sizing.
  return horizontal && !floating ? QMargins(0, y, x, y) : QMargins(x, 0, x, y);
}

QRect VDockable::GetInsideRect() const { return inside_->geometry().marginsRemoved(inside_->contentsMargins()); }

void VDockable::UpdateLook() {
  if (dock_ && dock_->IsDragging()) return;
  const bool floating = isFloating();
  const bool horizontal = IsHorizontal();
  setFeatures(horizontal ? features() | DockWidgetVerticalTitleBar : features() & ~DockWidgetVerticalTitleBar);
  inside_->setContentsMargins(CalcInsideMargins(floating, horizontal, VDpi::X(this), VDpi::Y(this)));
  if (QWidget* caption = titleBarWidget()) caption->updateGeometry();
  // The strip turns at once: a window docked back by a double click on its
  // caption may have no layout pending that would turn it later.
  if (QLayout* own = layout()) {
    own->invalidate();
    own->activate();
  }
  update();
}

void VDockable::DragEnded() {
  UpdateLook();
  // Its moves during the drag were no rest.
  if (isFloating()) settle_.start();
}

Qt::WindowFlags VDockable::FloatingFlags() {
  // A frame of the window manager's would keep the drags of the caption to
  // itself, and its minimize would take the main window along.
  return Qt::Tool | Qt::FramelessWindowHint;
}

namespace {
#ifdef KORVANE_HAS_XCB
// The Motif hints: flags, functions, decorations, input mode, status.
constexpr uint32_t MwmFunctions = 1, MwmDecorations = 2;
constexpr uint32_t MwmResize = 2, MwmMove = 4, MwmClose = 32;

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}
#endif
}  // namespace

void VDockable::OfferOnlyMoveSizeClose(QWidget* window) {
#ifdef KORVANE_HAS_XCB
  xcb_connection_t* c = X11Connection();
  if (!c || !window->isWindow() || !window->internalWinId()) return;
  const auto id = xcb_window_t(window->internalWinId());
  // Qt restricts only the decorations of a frameless window and leaves it
  // every function of the window manager's.
  if (const xcb_atom_t motif = Atom(c, "_MOTIF_WM_HINTS"); motif != XCB_ATOM_NONE) {
    const uint32_t hints[5] = {MwmFunctions | MwmDecorations, MwmResize | MwmMove | MwmClose, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);
  }
  // Some window managers keep minimize and maximize whatever the Motif
  // hints say, but offer neither for a toolbar torn off the main window,
  // which a floating tool window is; the others see what Qt names it.
  const xcb_atom_t types[] = {Atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"), Atom(c, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"),
                              Atom(c, "_NET_WM_WINDOW_TYPE_UTILITY")};
  if (const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE"); type != XCB_ATOM_NONE)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 3, types);
  xcb_flush(c);
#else
  (void)window;
#endif
}

int VDockable::OfferedFunctions(const QWidget* window) {
#ifdef KORVANE_HAS_XCB
  xcb_connection_t* c = X11Connection();
  if (!c || !window->internalWinId()) return -1;
  const xcb_atom_t atom = Atom(c, "_MOTIF_WM_HINTS");
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window->internalWinId()), atom, atom, 0, 5), nullptr);
  int functions = -1;
  if (reply && xcb_get_property_value_length(reply) >= int(2 * sizeof(uint32_t))) {
    const auto* hints = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    if ((hints[0] & MwmFunctions) && !(hints[1] & 1)) functions = int(hints[1]);
  }
  free(reply);
  return functions;
#else
  (void)window;
  return -1;
#endif
}

bool VDockable::CanDock() const {
  const Qt::DockWidgetAreas areas = dock_ ? dock_->GetAreas() : allowedAreas();
  return areas != Qt::NoDockWidgetArea && (features() & DockWidgetFloatable) &&
         qobject_cast<QMainWindow*>(parentWidget());
}

void VDockable::setVisible(bool visible) {
  deferred_ = false;
  if (visible && isWindow() && isHidden()) {
    // Shown before its main window, a floating window would have no owner
    // for the window manager, which then lets the main window cover it: it
    // shows when the main window does.
    if (QWidget* owner = parentWidget(); owner && !owner->isVisible()) {
      deferred_ = true;
      return;
    }
    // A window being dragged stays outside the window manager's care until
    // it is dropped. Flags change only while the window is hidden, so that
    // it maps once, and where it is: the change would take its place for
    // the place of the window manager's frame.
    if (!(windowFlags() & Qt::X11BypassWindowManagerHint) && windowFlags() != FloatingFlags()) {
      const QRect placed = geometry();
      setWindowFlags(FloatingFlags());
      setGeometry(placed);
    }
    // Floated again after it docked back: where it rested.
    if (restoreRest_ && !(dock_ && dock_->IsDragging())) setGeometry(rest_);
    restoreRest_ = false;
    UpdateLook();
  }
  QDockWidget::setVisible(visible);
}

void VDockable::ShowDeferred() {
  if (!deferred_) return;
  show();
  raise();
}

void VDockable::BringToView() {
  if (isFloating()) {
    QWindow* handle = windowHandle();
    if (isMinimized()) {
      setWindowState(windowState() & ~Qt::WindowMinimized);
    } else if (isVisible() && handle && !handle->isExposed() && shown_.isValid() && shown_.elapsed() > MapGrace) {
      // Still shown for Qt but withdrawn by the window manager: mapped anew,
      // once the window manager has seen it go. A window shown a moment ago
      // may simply not be mapped yet.
      hide();
      QTimer::singleShot(MapGrace, this, [this] { BringToView(); });
      return;
    }
    if (isHidden()) show();
    KeepOnScreen(this);
    raise();
    activateWindow();
  } else {
    if (isHidden()) show();
    raise();
  }
  setFocus(Qt::OtherFocusReason);
}

void VDockable::KeepOnScreen(QWidget* window) {
  QScreen* on = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!on || window->isMaximized() || window->isFullScreen()) return;
  const QRect work = on->availableGeometry();
  QRect frame = window->frameGeometry();
  const QSize fitted = FitOnScreen(frame, work).size();
  if (fitted != frame.size()) {
    window->resize(window->size() - (frame.size() - fitted));
    frame = window->frameGeometry();
  }
  QPoint shift = PlaceOnScreen(frame, work).topLeft() - frame.topLeft();
  shift += DeviceShift(window->geometry().translated(shift), FrameMargins(window), work, on->geometry().topLeft(),
                       window->devicePixelRatio());
  // The client moves by the shift: move() would place the frame by the frame
  // Qt knows, which is none until the window manager has told it.
  if (!shift.isNull()) window->setGeometry(window->geometry().translated(shift));
}

namespace {
// One axis of a window in device pixels, as the windowing system maps
// logical ones: each of position and size rounded on its own, the frame's
// margins at the most they can be for their rounded logical size.
struct DeviceAxis {
  double scale;
  int Round(double value) const { return int(std::lround(value * scale)); }
  int Margin(int logical) const { return logical > 0 ? int(std::floor((logical + 0.5) * scale)) : 0; }
  // The shift that keeps [start - before, start + size + after) inside the
  // work area [low, high), all relative to the screen's origin.
  int Shift(int start, int size, int before, int after, int low, int high) const {
    // The work area's device edges are known to half a logical pixel; the
    // screen's own origin exactly.
    const int first = low == 0 ? 0 : int(std::floor((low + 0.5) * scale));
    const int last = int(std::ceil((high - (low == 0 ? 0.5 : 1.0)) * scale));
    int shift = 0;
    for (int i = 0; i < 4 && Round(start + shift) + Round(size) + Margin(after) > last; ++i) --shift;
    for (int i = 0; i < 4 && Round(start + shift) - Margin(before) < first; ++i) ++shift;
    return shift;
  }
};
}  // namespace

QPoint VDockable::DeviceShift(const QRect& client, const QMargins& frame, const QRect& work, const QPoint& origin,
                              double ratio) {
  // At whole scales a logical pixel is whole device pixels.
  if (ratio <= 0 || ratio == std::floor(ratio)) return QPoint();
  const DeviceAxis axis{ratio};
  const QRect c = client.translated(-origin), w = work.translated(-origin);
  return QPoint(axis.Shift(c.left(), c.width(), frame.left(), frame.right(), w.left(), w.left() + w.width()),
                axis.Shift(c.top(), c.height(), frame.top(), frame.bottom(), w.top(), w.top() + w.height()));
}

void VDockable::FocusControl(QWidget* control) {
  if (!control) return;
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (auto* bar = qobject_cast<VDockable*>(w)) {
      if (bar->isHidden()) bar->show();
      bar->raise();
      break;
    }
  // Between the main window and its floating tool windows the keys go with
  // the control; otherwise they stay in the window the user typed in, and
  // the control only becomes the focus of a window in the background.
  // Another window (the prototyper) keeps the keys.
  QWidget* active = QApplication::activeWindow();
  if (active && control->window() != active && FrameOf(active) == FrameOf(control)) control->window()->activateWindow();
  control->setFocus(Qt::OtherFocusReason);
}

QRect VDockable::FitOnScreen(const QRect& window, const QRect& work) {
  return PlaceOnScreen(QRect(window.topLeft(), window.size().boundedTo(work.size())), work);
}

namespace {
// Watches every window that shows; the window manager frames a window some
// time after it shows, and may place it anew then.
class VScreenKeeper : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow() || window->property(VDockable::PlacesItself).toBool()) return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SubWindow) return false;
    for (int delay : {0, 250, 1000})
      QTimer::singleShot(delay, window, [window] { VDockable::KeepOnScreen(window); });
    return false;
  }
};
}  // namespace

void VDockable::KeepWindowsOnScreen() {
  static VScreenKeeper* keeper = nullptr;
  if (keeper || !QApplication::instance()) return;
  keeper = new VScreenKeeper(QApplication::instance());
  QApplication::instance()->installEventFilter(keeper);
}

QMargins VDockable::FrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry(), client = window->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

QMargins VDockable::GuessFrameMargins() {
  QMargins guess;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Only windows decorated as a normal window is: no tool windows, no
    // frameless ones.
    const Qt::WindowType type = window->windowType();
    if (!window->isVisible() || (type != Qt::Window && type != Qt::Dialog) ||
        (window->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)))
      continue;
    const QMargins margins = FrameMargins(window);
    if (margins.isNull()) continue;
    if (qobject_cast<QMainWindow*>(window)) return margins;
    if (guess.isNull()) guess = margins;
  }
  return guess;
}

QRect VDockable::PlaceOnScreen(const QRect& window, const QRect& work) {
  const int left = std::max(work.left(), std::min(window.left(), work.left() + work.width() - window.width()));
  const int top = std::max(work.top(), std::min(window.top(), work.top() + work.height() - window.height()));
  return QRect(QPoint(left, top), window.size());
}

void VDockBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  if (element == PE_IndicatorDockWidgetResizeHandle) {
    painter->fillRect(option->rect, widget ? Face(widget) : option->palette.button().color());
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

bool VDockable::event(QEvent* event) {
  // The main window's menu of bars does not open over a tool window.
  if (event->type() == QEvent::ContextMenu) {
    event->accept();
    return true;
  }
  // The focus goes back to this window's control when the studio is
  // activated again.
  if (event->type() == QEvent::WindowDeactivate && isFloating())
    if (auto* frame = qobject_cast<VMainFrame*>(parentWidget())) frame->RememberFocus();
  // Where a floating window rests once the user or the window manager has
  // done moving and sizing it.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isFloating()) settle_.start();
  // A floating window shows whole, also once the window manager has framed it.
  if (event->type() == QEvent::Show && isFloating()) {
    // Set before the window maps, where the window manager reads it; Qt
    // writes its own hints whenever the flags change.
    OfferOnlyMoveSizeClose(this);
    shown_.start();
    QTimer::singleShot(0, this, [this] { if (isFloating()) KeepOnScreen(this); });
    QTimer::singleShot(250, this, [this] { if (isFloating()) KeepOnScreen(this); });
  }
  return QDockWidget::event(event);
}

void VDockable::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  repaint_.start();
}

void VDockable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Face(this));
  // The outer line of a floating window's frame.
  if (isFloating()) {
    painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), -60)));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  // A thin line over the content when the bar sits in the main window.
  auto* frame = qobject_cast<QMainWindow*>(parentWidget());
  if (frame && frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QRect inside = GetInsideRect();
    painter.fillRect(QRect(inside.left(), inside.top(), inside.width(), 1),
                     ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), -10)));
  }
}

VDockCaption::VDockCaption(VDockable* bar) : QWidget(bar), bar_(bar) { setObjectName("VDockCaption"); }

QSize VDockCaption::sizeHint() const {
  const int w = VDpi::ScaleX(this, VDockable::CaptionSize), h = VDpi::ScaleY(this, VDockable::CaptionSize);
  // Floating, the strip carries the title as well.
  if (bar_->isFloating())
    return QSize(4 * w, std::max(VDpi::ScaleY(this, VDockable::CaptionSize + 4),
                                 fontMetrics().height() + VDpi::ScaleY(this, 4)));
  return QSize(w, h);
}

QRect VDockCaption::GetButtonRect() const {
  const int mx = VDpi::ScaleX(this, VDockable::Margin), my = VDpi::ScaleY(this, VDockable::Margin);
  if (bar_->IsHorizontal()) {
    const int side = width();
    return QRect(0, my, side, side);
  }
  const int side = height();
  return QRect(width() - mx - side, 0, side, side);
}

void VDockCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  const CaptionPictures& pictures = Pictures();
  const bool horizontal = bar_->IsHorizontal();
  const int mx = VDpi::ScaleX(this, VDockable::Margin), my = VDpi::ScaleY(this, VDockable::Margin);
  const QRect button = GetButtonRect();
  // The strip without its cut ends and the button square.
  QRect strip = horizontal ? QRect(0, button.bottom() + 1, width(), height() - button.bottom() - 1 - my)
                           : QRect(mx, 0, button.left() - mx, height());
  // Floating, the title comes first and the grip fills the rest.
  if (bar_->isFloating()) {
    const int pad = VDpi::ScaleX(this, 4);
    const QRect room(strip.left() + pad, 0, std::max(0, strip.width() - 2 * pad), height());
    const QString title =
        fontMetrics().elidedText(bar_->windowTitle(), Qt::ElideRight, room.width(), Qt::TextSingleLine);
    painter.setPen(ToQColor(GetSysColor(this, ColorButtonText)));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    strip.setLeft(room.left() + fontMetrics().horizontalAdvance(title) + pad);
  }
  const VBitmap& texture = horizontal ? pictures.horizontal : pictures.vertical;
  const int tw = VDpi::ScaleX(this, texture.GetWidth()), th = VDpi::ScaleY(this, texture.GetHeight());
  if (tw > 0 && th > 0) {
    if (horizontal)
      for (int y = strip.bottom() + 1 - th; y >= strip.top(); y -= th)
        DrawPictureCell(painter, this, texture, 0, 0, texture.GetWidth(), texture.GetHeight(), face,
                        QPoint(strip.left() + (strip.width() - tw) / 2, y));
    else
      for (int x = strip.right() + 1 - tw; x >= strip.left(); x -= tw)
        DrawPictureCell(painter, this, texture, 0, 0, texture.GetWidth(), texture.GetHeight(), face,
                        QPoint(x, strip.top() + (strip.height() - th) / 2));
  }
  const VBitmap& buttons = pictures.buttons;
  const int cw = buttons.GetWidth() / 9, ch = buttons.GetHeight() / 2;
  if (cw > 0 && ch > 0) {
    const int sw = VDpi::ScaleX(this, cw), sh = VDpi::ScaleY(this, ch);
    DrawPictureCell(painter, this, buttons, closing_ ? 1 : 2, horizontal ? 0 : 1, cw, ch, face,
                    QPoint(button.left() + (button.width() - sw) / 2, button.top() + (button.height() - sh) / 2));
  }
}

void VDockCaption::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && GetButtonRect().contains(event->position().toPoint())) {
    closing_ = true;
    update();
    event->accept();
    return;
  }
  // Everywhere else the press starts the tool window's drag.
  event->ignore();
}

void VDockCaption::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && GetButtonRect().contains(event->position().toPoint()))
    return mousePressEvent(event);
  // Elsewhere the dock widget docks or floats the window; one that cannot
  // dock keeps floating.
  if (bar_->isFloating() && !bar_->CanDock()) return event->accept();
  event->ignore();
}

void VDockCaption::mouseReleaseEvent(QMouseEvent* event) {
  if (!closing_) return event->ignore();
  closing_ = false;
  update();
  if (GetButtonRect().contains(event->position().toPoint())) bar_->close();
}

VDockContext::VDockContext(VDockable* bar) : bar_(bar), areas_(bar->allowedAreas()) {
  bar->installEventFilter(this);
}

VDockContext::~VDockContext() {
  if (dragging_) qApp->removeEventFilter(this);
}

Qt::DockWidgetAreas VDockContext::GetAreas() const { return dragging_ ? areas_ : bar_->allowedAreas(); }

QMainWindow* VDockContext::Frame() const { return qobject_cast<QMainWindow*>(bar_->parentWidget()); }

void VDockContext::StartDrag(bool ctrl) {
  dragging_ = true;
  floatByDefault_ = !bar_->isFloating();
  areas_ = bar_->allowedAreas();
  ownMinimum_ = bar_->minimumSize();
  docked_ = floatByDefault_ ? bar_->size() : QSize();
  drop_ = VDropPlace();
  // Ctrl changes only matter while the drag lasts.
  qApp->installEventFilter(this);
  ApplyCtrl(ctrl);
}

void VDockContext::KeepDockedSize() {
  // Qt tears it off a separator narrower than it was docked; docked back,
  // it would then take less room than it left.
  if (dragging_ && docked_.isValid()) bar_->resize(docked_.expandedTo(bar_->minimumSize()));
  docked_ = QSize();
}

const char* VDockContext::Hint() const {
  if (floatByDefault_) return ctrl_ ? ReleaseToPreventHint : AllowHint;
  return ctrl_ ? ReleaseToAllowHint : PreventHint;
}

void VDockContext::NoteDropPlace() {
  drop_ = VDropPlace();
  QMainWindow* frame = Frame();
  if (!frame) return;
  for (const QRubberBand* band : frame->findChildren<QRubberBand*>())
    if (band->isVisible()) drop_.place = QRect(band->parentWidget()->mapTo(frame, band->pos()), band->size());
  if (!drop_.place.isValid()) return;
  for (QDockWidget* pane : frame->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (pane != bar_ && pane->isVisible() && !pane->isFloating()) drop_.panes.emplace_back(pane, pane->size());
}

void VDockContext::EndDrag() {
  dragging_ = false;
  armed_ = false;
  qApp->removeEventFilter(this);
  bar_->setAllowedAreas(areas_);
  bar_->setMinimumSize(ownMinimum_);
  if (QMainWindow* frame = Frame()) frame->statusBar()->clearMessage();
  bar_->DragEnded();
}

void VDockContext::ApplyCtrl(bool ctrl) {
  ctrl_ = ctrl;
  // The status bar says what the key does now.
  if (QMainWindow* frame = Frame()) frame->statusBar()->showMessage(Hint());
  const bool dock = floatByDefault_ ? ctrl : !ctrl;
  bar_->setAllowedAreas(dock ? areas_ : Qt::NoDockWidgetArea);
  // Where the panes beside the drop place cannot give the window its own
  // size, the main window opens it its least size: that least is the
  // default room of a docked pane, a third of the main window at most,
  // taken from those panes in proportion. The place shown is the room it
  // gets.
  // The main window offers no drop place where its panes would not keep
  // their least sizes, so the room is no more than they can spare.
  QSize least = ownMinimum_;
  if (QMainWindow* frame = Frame(); frame && dock && frame->layout()) {
    const int gap = frame->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, frame);
    const QSize spare = frame->size() - frame->layout()->minimumSize() - QSize(gap, gap);
    const QSize room(std::min(VDpi::ScaleX(bar_, DockRoomWidth), frame->width() / 3),
                     std::min(VDpi::ScaleY(bar_, DockRoomHeight), frame->height() / 3));
    least = room.boundedTo(spare).boundedTo(bar_->size()).expandedTo(ownMinimum_);
  }
  bar_->setMinimumSize(least);
}

bool VDockContext::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (dragging_ && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Control && !key->isAutoRepeat()) {
      ApplyCtrl(type == QEvent::KeyPress);
      // The main window takes the new rule at the next move.
      QMouseEvent move(QEvent::MouseMove, bar_->mapFromGlobal(last_), last_, Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(bar_, &move);
    }
    return false;
  }
  if (watched != bar_) return false;
  switch (type) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      armed_ = true;
      drop_ = VDropPlace();
      pressed_ = last_ = mouse->globalPosition().toPoint();
      ctrl_ = mouse->modifiers() & Qt::ControlModifier;
      // The dock widget's own Ctrl rule would keep it from docking at all.
      if (mouse->modifiers() & Qt::ControlModifier) {
        QMouseEvent plain(mouse->type(), mouse->position(), mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers() & ~Qt::ControlModifier);
        QApplication::sendEvent(bar_, &plain);
        mouse->setAccepted(plain.isAccepted());
        ctrl_ = true;
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      last_ = mouse->globalPosition().toPoint();
      if (armed_ && !dragging_ && (mouse->buttons() & Qt::LeftButton) &&
          (last_ - pressed_).manhattanLength() > QApplication::startDragDistance())
        StartDrag(ctrl_);
      break;
    }
    case QEvent::MouseButtonRelease:
      if (dragging_) {
        // Before the main window docks the window and hides its drop place.
        NoteDropPlace();
        // Let the dock widget plug or float first, then restore its areas.
        QMetaObject::invokeMethod(this, [this] { EndDrag(); }, Qt::QueuedConnection);
      }
      armed_ = false;
      break;
    default:
      break;
  }
  return false;
}
