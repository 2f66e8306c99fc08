#pragma once

#include <cstdint>

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPointer>
#include <QTimer>

class QPainter;
class QScreen;
class QTouchEvent;

// The prototyper's window without the engine: a free-floating, always-on-top
// window with scroll bars over a screen of a fixed size, and the raw input
// handling (keys, mouse, wheel, real touch and a touch simulator driven by
// the mouse with Alt). Everything that concerns the prototype goes to the
// pure virtual operations; the points they get are content pixels (client
// pixels plus the scroll position).
class VViewer : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr int MaxFingers = 5;
  static constexpr int TouchSlots = 10;
  // Mouse input this soon after touch input comes from the touch itself.
  static constexpr uint32_t TouchQuiet = 500;
  static constexpr int HoldTimer = 6, HoldDelay = 1000;
  static constexpr int ScrollLine = 32, WheelStep = 16;
  // How much a maximised window may exceed the screen with its frame.
  static constexpr int MaximisedSlack = 16;
  // How long (ms) after showing the window manager may still frame or move
  // the window.
  static constexpr int SettleTime = 1000;

  // The screen whose work area places the window; the primary one when null.
  explicit VViewer(QScreen* monitor = nullptr);
  ~VViewer() override;

  // Creates the window with the caption and the screen size in device
  // pixels; 1 on success.
  int Create(const QString& caption, int width, int height);
  // An empty caption shows the default one.
  void SetCaption(const QString& caption);
  QSize GetScreenSize() const { return screen_; }
  void ScrollTo(QPoint position);
  QPoint GetScrollPosition() const;
  void InvalidateContent(const QRect& content);
  void UpdateScrollBars();
  // The client rectangle of a new window: the screen with the window's frame
  // around it, at most three quarters of the work area, the frame's
  // bottom-right corner on the work area's.
  QRect GetInitialRect() const;
  // The window manager's frame around the window as known now: the frame
  // the window system reports once it has framed the window, before that
  // the frame of the application's other windows.
  virtual QMargins GetFrameMargins() const;
  // Puts the framed window where it belongs with the frame as known now: a
  // new window at the work area's bottom-right corner, a restored one inside
  // the work area. The frame may arrive late or change; the window is placed
  // again then.
  void PlaceFrame();
  // The base size of the window system's size steps that lets a window of
  // the framed size reach it exactly: at a fractional device pixel ratio a
  // window grows in steps of more than one device pixel.
  static QSize SizeStepBase(QSize framed, qreal ratio);
  // The last start (logical pixels from the screen's origin) of an extent
  // of this length whose frame margin still ends by the end, in the device
  // pixels of the window system whatever Qt rounded at a fractional ratio.
  static int LastStart(int end, int length, int margin, qreal ratio);

  // The simulated fingers, for the cursor shape and for tests.
  int GetFingerCount() const { return fingerCount_; }
  bool AreFingersArmed() const { return armed_; }
  bool AreFingersPressed() const { return pressed_; }
  QPoint GetFingerPosition(int index) const { return fingers_[index].current; }
  int GetCapturedButton() const { return captured_; }
  int GetRealContacts() const { return contacts_; }
  QWidget* GetHoldPopup() const { return holdPopup_; }

  // The cursors over the client area while simulated fingers are placed and
  // while they follow the mouse.
  static const QCursor& PlacingCursor();
  static const QCursor& ArmedCursor();
  // The largest size of the maximised window, from the size it would take:
  // a little larger than the screen with its frame, never more.
  QSize GetMaximisedSize(QSize maximised) const;

  // The clock of the touch rules in milliseconds; null for the monotonic one.
  using VTickSource = uint32_t (*)();
  static void SetTickSource(VTickSource ticks);
  static uint32_t Now();

protected:
  virtual void PaintScreen(QPainter& painter, const QRect& content) = 0;
  virtual void OnKey(int key, int down, Qt::KeyboardModifiers modifiers) = 0;
  virtual void OnChar(char16_t character, int down) = 0;
  virtual void OnCursor(int button, int down, QPoint point) = 0;
  virtual void OnCursorMove(QPoint point) = 0;
  virtual void OnTouch(int down, int move, int up, int finger, QPoint point) = 0;
  virtual void ShowTouchMarker(int show, int finger, QPoint point) = 0;
  virtual void OnFocus(int gained) = 0;
  virtual void Shutdown() = 0;
  virtual QWidget* CreateHoldPopup() = 0;
  // Before the window shows: the frame may move the initial rectangle.
  virtual void PreCreateWindow(QRect& frame) { (void)frame; }

  // The window frame around a client area of this size.
  QSize FramedSize(QSize client) const;

  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

private:
  struct Finger {
    QPoint start, current;
  };
  struct Slot {
    int active = 0;
    int contact = 0;
    QPoint release;
    uint32_t released = 0;
  };

  QPoint ToContent(QPoint client) const { return client + GetScrollPosition(); }
  void OnButtonDown(Qt::MouseButton button, QPoint client, Qt::KeyboardModifiers modifiers);
  void OnButtonUp(Qt::MouseButton button, QPoint client);
  void OnMouseMove(QPoint client, Qt::KeyboardModifiers modifiers);
  void OnMouseLeave();
  // The loss of the mouse capture: the pressed fingers lift, else the
  // captured button is released.
  void OnCaptureLost();
  void ReleaseCapture();
  void RemoveFingers();
  void MoveFingers(QPoint client, Qt::KeyboardModifiers modifiers);
  void OnAltUp();
  bool OnTouchEvent(QTouchEvent* event);
  void OnHoldTimer();
  void StopHold();
  void ScrollBy(int dx, int dy);
  void UpdateCursorShape();
  // The screen whose work area places the window, and the device pixel
  // ratio of the window (of the screen before the window has one).
  QScreen* PlacingScreen() const;
  qreal DeviceRatio(const QScreen* on) const;
  QRect WorkArea() const;
  // The client rectangle whose frame has its bottom-right corner on the work
  // area's, no larger than three quarters of it.
  QRect CornerRect(QSize client, const QMargins& frame) const;
  // After the window system moved or resized the window, or at a check
  // (null): placed again while the window is new or when its frame has
  // changed since it was placed. A move by the program keeps its place.
  void CheckPlacement(const QEvent* event);
  void ApplySizeSteps();

  QPointer<QScreen> monitor_;
  QString caption_;
  QSize screen_;
  int guard_ = 0;
  QPointer<QWidget> holdPopup_;
  QTimer hold_;
  QPoint mouse_{-1, -1};
  int captured_ = -1;
  int contacts_ = 0;
  Slot slots_[TouchSlots];
  uint32_t lastTouch_ = 0;
  bool touched_ = false;
  int fingerCount_ = 0;
  Finger fingers_[MaxFingers];
  bool armed_ = false;
  bool pressed_ = false;
  QPoint gestureStart_;
  bool gestureShift_ = false;
  bool tracking_ = false;
  // Whether the window belongs at the work area's corner (it was not
  // restored elsewhere), the frame it was last placed with, and until when
  // (ms) a new window is placed again whatever moved it.
  bool atCorner_ = true;
  QMargins placedWith_;
  uint32_t settleUntil_ = 0;
  int placing_ = 0;
  bool shown_ = false;
};
