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
  // The frame rectangle of a new window: the screen expanded by the window
  // frame, at most three quarters of the work area, at its bottom right.
  QRect GetInitialRect() const;
  // Moves the window, frame and all, into the work area of its screen; the
  // window manager's frame is known only once the window is shown.
  void KeepFrameOnScreen();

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
};
