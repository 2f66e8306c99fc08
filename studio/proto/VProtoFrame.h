#pragma once

#include <cstdint>

#include <QRect>
#include <QTimer>

#include "foundation/VGeometry.h"
#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "model/VPath.h"
#include "proto/VViewer.h"

class VProtoIfc;
class VShell;

// When the prototype's garbage is collected: at a check, on request or when
// the memory grew by more than a threshold that starts at 2560 after a
// collection and falls by 64 at every check, so that it turns negative at
// the 42nd check.
struct VCollectionPolicy {
  int32_t requests = 0;
  int32_t checks = 0;
  int32_t lastIncrease = 0;
  // One check with the prototype's memory increase; true when it collects
  // now (the state is then reset).
  bool Check(int32_t increase);
};

// The prototyper window: runs the application class through the engine's
// prototype interface, shows its frame buffer at the display's resolution,
// turns the user's input into the prototype's input, paces it with a 15 ms
// timer and decides when its garbage collector runs. It lives by itself
// once attached: when the prototype has ended it remembers its placement,
// deletes the prototyper shell and goes with its window.
class VProtoFrame : public VViewer, public VHandler {
  Q_OBJECT

public:
  static constexpr int TickTimer = 2003, TickPeriod = 15;
  // Every 16th tick checks whether to collect garbage instead.
  static constexpr int CheckEvery = 16;
  static constexpr uint32_t LightSquare = 0xffddddddu, DarkSquare = 0xffbbbbbbu;
  static const VString CaptionInit, CaptionPrototype, CaptionHalted, CaptionHaltedInit, CaptionHaltedPlain,
      CaptionShutdown;

  struct VPlacement {
    QSize screen;
    QRect window;
    QPoint scroll;
  };
  // The live frame, or none.
  static VProtoFrame* Current;
  // The last prototyper window that closed.
  static VPlacement LastPlacement;
  // The ticks of timer 2003 seen with a prototype, over all frames.
  static int32_t TickCounter;

  VProtoFrame(int debuggerEnabled, QScreen* monitor = nullptr);
  ~VProtoFrame() override;

  // Scales the screen size (at 96 DPI) to the display unless pixel
  // accurate, and creates the window; 1 on success.
  int Create(const VPath& classPath, QSize screenSize, int pixelAccurate);
  void AttachShell(VShell* shell);
  void RequestGarbageCollection() { ++collection_.requests; }

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;

  VShell* GetShell() const { return shell_; }
  VProtoIfc* GetProtoIfc() const { return proto_; }
  const VPath& GetClassPath() const { return classPath_; }
  int GetDpi() const { return dpi_; }
  bool IsHalted() const { return halted_ != 0; }
  int GetCollectionRequests() const { return collection_.requests; }
  const VString& GetHeldKey() const { return heldKey_; }
  char16_t GetHeldChar() const { return heldChar_; }

  // The name the prototype knows the key by under these modifiers; empty
  // when it has none.
  static VString KeyName(int key, Qt::KeyboardModifiers modifiers);
  // The timer tick: pause check, timers and update, or a collection check.
  void OnTimer(int id);
  // The Pause key, polled at each tick wherever the focus is.
  static bool IsPauseDown();

protected:
  void PaintScreen(QPainter& painter, const QRect& content) override;
  void OnKey(int key, int down, Qt::KeyboardModifiers modifiers) override;
  void OnChar(char16_t character, int down) override;
  void OnCursor(int button, int down, QPoint point) override;
  void OnCursorMove(QPoint point) override;
  void OnTouch(int down, int move, int up, int finger, QPoint point) override;
  void ShowTouchMarker(int show, int finger, QPoint point) override;
  void OnFocus(int gained) override;
  void Shutdown() override;
  QWidget* CreateHoldPopup() override { return nullptr; }
  void PreCreateWindow(QRect& frame) override;
  // The display's resolution: the larger of its logical DPIs.
  virtual int GetScreenDpi() const;

  void OnSavePlacement();
  void OnBringToFront();
  // Every key and character that goes to the prototype.
  virtual void SendKey(const VString& name, int down);
  virtual void SendChar(char16_t character, int down);

private:
  VPoint ToPrototype(QPoint point) const;
  void UpdateCaption(const class VCallFrame* frame, int halted);
  // The prototype's timers, when mouse or touch input kept them waiting.
  void ProcessLateTimers();
  void ReleaseHeld();
  void StorePlacement();

  VShell* shell_ = nullptr;
  VProtoIfc* proto_ = nullptr;
  VPath classPath_;
  int dpi_ = 96;
  int initialized_ = 0;
  int shuttingDown_ = 0;
  int halted_ = 0;
  int resumes_ = 1;
  VString heldKey_;
  char16_t heldChar_ = 0;
  int refocus_ = 0;
  int debuggerEnabled_;
  VCollectionPolicy collection_;
  bool dying_ = false;
  // Inside a call of its own that may lose the shell: the frame then goes later.
  int busy_ = 0;
  bool done_ = false;
  bool placed_ = false;
  uint32_t lastTimers_ = 0;
  QTimer tick_;
};
