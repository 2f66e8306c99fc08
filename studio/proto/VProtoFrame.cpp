/*
 * Shows a running prototype in a window, feeds it input and timer ticks, and follows the events it
 * sends back. Create() fixes the scale and the class path; AttachShell() then leads to OnAttach(),
 * which finds the VProtoIfc, starts the tick and initializes the prototype, so Create() has to
 * come first. Content pixels are prototype pixels times dpi_ / 96, and ToPrototype() is the way
 * back. The usual end comes through VOnDone: OnSavePlacement() stores the placement and deletes
 * the shell, and OnDetach() then hides the frame and disposes of it.
 */
#include "proto/VProtoFrame.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/core/ShadeColor.h"
#include "frame/VQtText.h"
#include "imaging/VDib.h"
#include "prototyper/VCallFrame.h"
#include "shells/VProtoIfc.h"
#include "shells/VShell.h"

const VString VProtoFrame::CaptionInit(u"Initializing the prototyping environment ...");
const VString VProtoFrame::CaptionPrototype(u"Prototype %0");
const VString VProtoFrame::CaptionHalted(u"Halted in '%0' at line '%1'");
const VString VProtoFrame::CaptionHaltedInit(u"Halted in initialization of '%0'");
const VString VProtoFrame::CaptionHaltedPlain(u"Halted");
const VString VProtoFrame::CaptionShutdown(u"Shutting down ...");

VProtoFrame* VProtoFrame::Current = nullptr;
// Outlives the single frame: the next one with the same screen size opens with this window
// rectangle and scroll position.
VProtoFrame::VPlacement VProtoFrame::LastPlacement;
// Shared by the frames and not reset here, so a new frame carries on with the count of the one
// before.
int32_t VProtoFrame::TickCounter = 0;

namespace {

// The Pause key as the application sees it, whichever of its windows has the focus.
class VPauseWatch : public QObject {
public:
  // Made on first use, so the QApplication has to exist by then. The filter sits on the
  // application object and therefore sees key events whichever widget they are meant for.
  static VPauseWatch& Instance() {
    static VPauseWatch* watch = [] {
      auto* w = new VPauseWatch;
      QApplication::instance()->installEventFilter(w);
      return w;
    }();
    return *watch;
  }
  bool down = false;

protected:
  // Auto-repeat is left out because Qt can report it as further releases and presses, which would
  // make `down` flicker while the key is held. The event is only watched and goes on to its
  // receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
      down = type == QEvent::KeyPress;
    return QObject::eventFilter(watched, event);
  }
};

// The 24 keys that have names under every modifier state, and the letters,
// digits and space bar that have names with Ctrl only.
const char16_t* BaseName(int key, bool withCtrl) {
  switch (key) {
    case Qt::Key_Backspace:
      return u"Backspace";
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; mapping both here lets KeyName() build "ShiftTab".
    case Qt::Key_Backtab:
      return u"Tab";
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return u"Enter";
    case Qt::Key_Escape:
      return u"Escape";
    case Qt::Key_PageUp:
      return u"PageUp";
    case Qt::Key_PageDown:
      return u"PageDown";
    case Qt::Key_End:
      return u"End";
    case Qt::Key_Home:
      return u"Home";
    case Qt::Key_Left:
      return u"Left";
    case Qt::Key_Up:
      return u"Up";
    case Qt::Key_Right:
      return u"Right";
    case Qt::Key_Down:
      return u"Down";
    case Qt::Key_Insert:
      return u"Insert";
    case Qt::Key_Delete:
      return u"Delete";
    default:
      break;
  }
  static const char16_t* const functionKeys[] = {u"F1", u"F2", u"F3", u"F4", u"F5",
                                                 u"F6", u"F7", u"F8", u"F9", u"F10"};
  if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return functionKeys[key - Qt::Key_F1];
  // Without Ctrl, letters, digits and space have no key name; they reach the prototype as
  // characters through OnChar().
  if (!withCtrl) return nullptr;
  static const char16_t* const digits[] = {u"Key0", u"Key1", u"Key2", u"Key3", u"Key4",
                                           u"Key5", u"Key6", u"Key7", u"Key8", u"Key9"};
  static const char16_t* const letters[] = {u"KeyA", u"KeyB", u"KeyC", u"KeyD", u"KeyE", u"KeyF", u"KeyG",
                                            u"KeyH", u"KeyI", u"KeyJ", u"KeyK", u"KeyL", u"KeyM", u"KeyN",
                                            u"KeyO", u"KeyP", u"KeyQ", u"KeyR", u"KeyS", u"KeyT", u"KeyU",
                                            u"KeyV", u"KeyW", u"KeyX", u"KeyY", u"KeyZ"};
  if (key == Qt::Key_Space) return u"Space";
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return digits[key - Qt::Key_0];
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return letters[key - Qt::Key_A];
  return nullptr;
}

}  // namespace

bool VProtoFrame::IsPauseDown() { return VPauseWatch::Instance().down; }

// Alt outranks Ctrl: Ctrl+Alt+Left is "AltLeft", and Alt+A has no name, as the letters need Ctrl
// without Alt ("CtrlKeyA"). An empty result means no name; the prefix is never returned alone.
VString VProtoFrame::KeyName(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier,
             alt = modifiers & Qt::AltModifier;
  const char16_t* prefix;
  bool setB = false;
  if (alt)
    prefix = shift ? u"AltShift" : u"Alt";
  else if (ctrl) {
    prefix = shift ? u"CtrlShift" : u"Ctrl";
    setB = true;
  } else
    prefix = shift ? u"Shift" : u"";
  const char16_t* base = BaseName(key, setB);
  return base ? VString(prefix) + base : VString();
}

VProtoFrame::VProtoFrame(int debuggerEnabled, QScreen* monitor) : VViewer(monitor), debuggerEnabled_(debuggerEnabled) {
  Current = this;
  VPauseWatch::Instance();
  tick_.setTimerType(Qt::PreciseTimer);
  tick_.setInterval(TickPeriod);
  connect(&tick_, &QTimer::timeout, this, [this] { OnTimer(TickTimer); });
}

VProtoFrame::~VProtoFrame() {
  // Set before Detach() below, which can lead back into OnDetach(): that must not delete a frame
  // already being destroyed.
  dying_ = true;
  if (Current == this) Current = nullptr;
  tick_.stop();
  // Leaves a shell that still runs; its prototype goes with the shell.
  if (GetOwner()) static_cast<VHandler*>(GetOwner())->Detach(this);
}

int VProtoFrame::GetScreenDpi() const { return std::max(VDpi::X(this), VDpi::Y(this)); }

int VProtoFrame::Create(const VPath& classPath, QSize screenSize, int pixelAccurate) {
  dpi_ = pixelAccurate ? 96 : GetScreenDpi();
  // `dpi_` is a divisor in ToPrototype() and PaintScreen(), so it must not be zero.
  if (dpi_ <= 0) dpi_ = 96;
  classPath_ = classPath;
  return VViewer::Create(ToQString(CaptionInit), MulDiv(screenSize.width(), dpi_, 96),
                         MulDiv(screenSize.height(), dpi_, 96));
}

void VProtoFrame::PreCreateWindow(QRect& frame) {
  if (GetScreenSize() == LastPlacement.screen && LastPlacement.window.isValid()) frame = LastPlacement.window;
}

namespace {
// Marks a method that still needs the frame after a call that may detach it. While the count is
// not zero, OnDetach() uses deleteLater(); a plain delete would leave the destructor here writing
// into freed memory.
struct VBusy {
  explicit VBusy(int& count) : count_(count) { ++count_; }
  ~VBusy() { --count_; }
  int& count_;
};
}  // namespace

void VProtoFrame::AttachShell(VShell* shell) {
  if (shell == shell_) return;
  VBusy busy(busy_);
  if (shell_) shell_->Detach(this);
  if (shell && FindShellIfc<VProtoIfc>(shell)) shell->Attach(this);
}

void VProtoFrame::OnAttach(VHandler* owner) {
  VHandler::OnAttach(owner);
  shell_ = dynamic_cast<VShell*>(owner);
  proto_ = shell_ ? FindShellIfc<VProtoIfc>(shell_) : nullptr;
  tick_.start();
  if (proto_) proto_->Init(classPath_);
}

void VProtoFrame::OnDetach(VHandler* owner) {
  VHandler::OnDetach(owner);
  shell_ = nullptr;
  proto_ = nullptr;
  tick_.stop();
  if (dying_) return;
  // A prototype ended by the studio rather than by this window is placed too.
  if (done_ && !placed_) StorePlacement();
  hide();
  if (Current == this) Current = nullptr;
  if (busy_)
    deleteLater();
  else
    delete this;
}

// --- Painting ------------------------------------------------------------------

void VProtoFrame::PaintScreen(QPainter& painter, const QRect& content) {
  const int x = content.x(), y = content.y(), w = content.width(), h = content.height();
  if (w <= 0 || h <= 0) return;
  VDib dib(w, h);
  // Squares of 5 pixels whose phase follows the content, so scrolling keeps them in place.
  uint8_t* pixels = dib.GetPixel();
  const int stride = dib.GetStride();
  for (int row = 0; row < h; ++row) {
    uint8_t* line = pixels + static_cast<ptrdiff_t>(h - 1 - row) * stride;
    // The + 10 and second % 10 bring negative positions into 0..9, as C++ keeps the sign: -3 % 10
    // is -3, which becomes 7.
    const bool upper = ((y + row) % 10 + 10) % 10 < 5;
    for (int column = 0; column < w; ++column) {
      const bool left = ((x + column) % 10 + 10) % 10 < 5;
      const uint8_t shade = left != upper ? 0xdd : 0xbb;
      line[column * 3] = line[column * 3 + 1] = line[column * 3 + 2] = shade;
    }
  }
  if (const VDib* buffer = proto_ ? proto_->GetBufferData() : nullptr) {
    if (dpi_ == 96) {
      dib.DrawDib(*buffer, 0, 0, x, y, w, h);
    } else {
      int left = x, top = y, right = x + w, bottom = y + h;
      // At 144 dpi, 144 content pixels are exactly 96 prototype pixels. A request for x = 100, w =
      // 50 grows to 0..288, which maps to 0..192 without a remainder; the last DrawDib() then cuts
      // out the part from 100 on.
      if (dpi_ > 96) {
        // Whole source pixels only, so that neighbouring updates stretch alike.
        left -= left % dpi_;
        top -= top % dpi_;
        right += dpi_ - right % dpi_;
        bottom += dpi_ - bottom % dpi_;
      }
      const int sl = left * 96 / dpi_, st = top * 96 / dpi_, sr = right * 96 / dpi_, sb = bottom * 96 / dpi_;
      if (sr > sl && sb > st) {
        VDib source(sr - sl, sb - st);
        source.CopyDib(*buffer, 0, 0, sl, st, sr - sl, sb - st);
        VDib stretched(right - left, bottom - top);
        stretched.StretchDib(source);
        dib.DrawDib(stretched, 0, 0, x - left, y - top, w, h);
      }
    }
  }
  painter.drawImage(QPoint(x, y), ToQImage(dib));
}

// --- Input ---------------------------------------------------------------------

VPoint VProtoFrame::ToPrototype(QPoint point) const {
  return VPoint(MulDiv(point.x(), 96, dpi_), MulDiv(point.y(), 96, dpi_));
}

// Lets the prototype see one key or character held at a time. Holding Ctrl+Left sends "CtrlLeft"
// down, and letting go of either key ends it, since any release counts. A repeated press of the
// same name sends down again without a release between.
void VProtoFrame::OnKey(int key, int down, Qt::KeyboardModifiers modifiers) {
  // The release of a key whose press went to the studio (F5 continuing a
  // halted prototype) stays with the studio.
  if (down) resumes_ = 0;
  if (resumes_ != 0) return;
  const VString name = KeyName(key, modifiers);
  if (heldKey_.Length() && (!down || (name.Length() && name != heldKey_))) {
    SendKey(heldKey_, 0);
    heldKey_ = VString();
  }
  if (heldChar_) {
    // The character that follows this press keeps it held.
    if (down && !name.Length()) return;
    SendChar(heldChar_, 0);
    heldChar_ = 0;
  }
  if (down && name.Length()) {
    heldKey_ = name;
    SendKey(name, 1);
  }
}

void VProtoFrame::OnChar(char16_t character, int down) {
  (void)down;
  // Ctrl+Backspace also types the delete code.
  if (character == 127 && heldKey_ == VString(u"CtrlBackspace")) return;
  if (!proto_) return;
  // A press can yield both a name and a character; the name is released first, so the two are not
  // down together.
  if (heldKey_.Length()) {
    SendKey(heldKey_, 0);
    heldKey_ = VString();
  }
  if (heldChar_) {
    if (heldChar_ == character) {
      SendChar(character, 1);
      return;
    }
    SendChar(heldChar_, 0);
  }
  heldChar_ = character;
  SendChar(character, 1);
}

void VProtoFrame::SendKey(const VString& name, int down) {
  if (proto_) proto_->KeyEvent(name, down);
}

void VProtoFrame::SendChar(char16_t character, int down) {
  if (proto_) proto_->KeyEvent(character, down);
}

void VProtoFrame::ReleaseHeld() {
  if (heldKey_.Length()) {
    SendKey(heldKey_, 0);
    heldKey_ = VString();
  }
  if (heldChar_) {
    SendChar(heldChar_, 0);
    heldChar_ = 0;
  }
}

// The release of a held key would go to whichever window has the focus next, so it is sent here;
// otherwise the prototype would see the key stay down.
void VProtoFrame::OnFocus(int gained) {
  if (!gained) ReleaseHeld();
}

void VProtoFrame::OnCursor(int button, int down, QPoint point) {
  if (proto_) proto_->CursorEvent(down, button, ToPrototype(point));
}

void VProtoFrame::OnCursorMove(QPoint point) {
  if (!proto_) return;
  // A negative x is passed on as the fixed point -1, -1 instead of being scaled; y is not looked
  // at.
  proto_->CursorMoveEvent(point.x() < 0 ? VPoint(-1, -1) : ToPrototype(point));
  ProcessLateTimers();
}

void VProtoFrame::OnTouch(int down, int move, int up, int finger, QPoint point) {
  if (!proto_) return;
  proto_->TouchEvent(down, move, up, finger, ToPrototype(point));
  ProcessLateTimers();
}

void VProtoFrame::ShowTouchMarker(int show, int finger, QPoint point) {
  if (!proto_) return;
  if (show)
    proto_->ShowTouchMarker(finger, ToPrototype(point));
  else
    proto_->HideTouchMarker(finger);
}

void VProtoFrame::ProcessLateTimers() {
  // Input floods keep the timer from firing; a tick that is due runs the timers here.
  if (proto_ && Now() - lastTimers_ >= TickPeriod) {
    // Stamped before the call, so the run time of the timers counts towards the period. OnTimer()
    // stamps the same field, so this route stays idle while the tick keeps up.
    lastTimers_ = Now();
    proto_->ProcessTimers();
  }
}

// --- The tick ------------------------------------------------------------------

void VProtoFrame::OnTimer(int id) {
  if (!proto_) return;
  if (IsPauseDown()) proto_->Halt();
  if (id != TickTimer || !proto_) return;
  const int32_t t = TickCounter++;
  // Each tick whose count is a multiple of CheckEvery looks at memory instead of running timers
  // and updates; as the count starts at 0, the very first tick does.
  if (t % CheckEvery != 0) {
    lastTimers_ = Now();
    proto_->ProcessTimers();
    if (proto_) proto_->ProcessUpdate();
    return;
  }
  if (collection_.Check(proto_->GetMemoryUsageIncrease())) proto_->CollectGarbage();
}

bool VCollectionPolicy::Check(int32_t increase) {
  const int32_t k = checks;
  checks = k + 1;
  // The growth needed falls with each check since the last collection: 40 * 64 = 2560 at k = 0, 64
  // at k = 39. From k = 41 it is negative, so even an unchanged value asks for a collection.
  if (increase - lastIncrease > (40 - k) * 64) ++requests;
  if (requests <= 0) return false;
  lastIncrease = increase;
  checks = 0;
  requests = 0;
  return true;
}

// --- Events of the prototype ---------------------------------------------------

void VProtoFrame::UpdateCaption(const VCallFrame* frame, int halted) {
  VString caption;
  if (halted) {
    if (!frame)
      caption = CaptionHaltedPlain;
    else if (frame->InitializedMember.Length())
      caption = CaptionHaltedInit.Format(frame->GetLocationPath());
    else
      caption = CaptionHalted.Format(frame->GetLocationPath(), VString::Int(frame->Position.GetLine() + 1));
  } else if (shuttingDown_) {
    caption = CaptionShutdown;
  } else if (initialized_) {
    caption = CaptionPrototype.Format(classPath_);
  } else {
    caption = CaptionInit;
  }
  SetCaption(ToQString(caption));
}

int VProtoFrame::OnEvent(VEvent* event) {
  if (auto* area = dynamic_cast<VProtoIfc::VOnUpdateArea*>(event)) {
    const VRect& a = area->area;
    // One pixel more on each side covers the rounding of the scaled edges. At 144 dpi an area from
    // 10 to 20 scales to 15 and 30 and is widened to 14 and 31; QRect takes the last pixel inside,
    // hence 30.
    const int left = MulDiv(a.left, dpi_, 96) - 1, top = MulDiv(a.top, dpi_, 96) - 1;
    const int right = MulDiv(a.right, dpi_, 96) + 1, bottom = MulDiv(a.bottom, dpi_, 96) + 1;
    InvalidateContent(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  } else if (auto* monitor = dynamic_cast<VProtoIfc::VOnMonitor*>(event)) {
    const int halted = monitor->fiber && debuggerEnabled_;
    UpdateCaption(monitor->frame, halted);
    // Remembers at the halt whether this window was active, and brings it to the front again when
    // the prototype goes on.
    if (halted)
      refocus_ = isActiveWindow() ? 1 : 0;
    else if (refocus_)
      QMetaObject::invokeMethod(this, [this] { OnBringToFront(); }, Qt::QueuedConnection);
    halted_ = halted;
    if (!monitor->fiber) ++resumes_;
  } else if (dynamic_cast<VShell::VOnUpdate*>(event)) {
    viewport()->update();
  } else if (dynamic_cast<VProtoIfc::VOnInit*>(event)) {
    initialized_ = 1;
    if (GetScreenSize() == LastPlacement.screen) ScrollTo(LastPlacement.scroll);
    SetCaption(ToQString(CaptionPrototype.Format(classPath_)));
  } else if (dynamic_cast<VProtoIfc::VOnPreDone*>(event)) {
    shuttingDown_ = 1;
    SetCaption(ToQString(CaptionShutdown));
  } else if (dynamic_cast<VProtoIfc::VOnDone*>(event)) {
    done_ = true;
    // Queued, because OnSavePlacement() deletes the shell, which must not happen while its event
    // is still being handled.
    QMetaObject::invokeMethod(this, [this] { OnSavePlacement(); }, Qt::QueuedConnection);
  }
  return VHandler::OnEvent(event);
}

void VProtoFrame::OnBringToFront() {
  // The call was queued; if the prototype has halted again meanwhile, this window stays back and
  // refocus_ keeps what the new halt stored.
  if (halted_) return;
  raise();
  activateWindow();
  setFocus(Qt::OtherFocusReason);
  refocus_ = 0;
}

void VProtoFrame::StorePlacement() {
  LastPlacement.window = geometry();
  // A size of 0 x 0 keeps PreCreateWindow() from reusing the geometry of a minimized window.
  LastPlacement.screen = isMinimized() ? QSize(0, 0) : GetScreenSize();
  LastPlacement.scroll = GetScrollPosition();
  placed_ = true;
}

void VProtoFrame::OnSavePlacement() {
  VBusy busy(busy_);
  StorePlacement();
  // The shell detaches this frame as it goes, which ends the frame too.
  if (VShell* shell = shell_) {
    delete shell;
  } else {
    OnDetach(nullptr);
  }
}

void VProtoFrame::Shutdown() {
  VBusy busy(busy_);
  if (proto_) {
    // The frame stays until VOnDone arrives and OnSavePlacement() ends it.
    proto_->Done();
    return;
  }
  // Nothing would ever end a frame without a prototype: it goes at once.
  if (shell_) shell_->Detach(this);
  else OnDetach(nullptr);
}
