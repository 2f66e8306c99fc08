#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VGeometry.h"
#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "imaging/VUpdateHistory.h"
#include "model/VPath.h"
#include "prototyper/VCoreTimer.h"
#include "prototyper/VMachineFiber.h"

class VBitmap;
class VCallFrame;
class VDib;
class VEntity;
class VPrototyper;
class VShell;
class VStatisticList;

// The studio's handle on one running prototype: an instance of one group
// class of the project, run by the interpreter of a prototyper on this
// object's fiber. A shell derives from it and passes itself: every event
// goes out through that shell, and the prototype takes its storage, profile,
// language, styles and log from it. Without a handler the prototype runs in
// composer mode and a stop is never shown.
//
// Every request that runs code is one task on the fiber while the caller
// waits; a request made while a task runs or is suspended at a stop is
// dropped. Live edits, ForceUpdate, GetViewShape and the touch markers run at
// once on the calling fiber.
class VProtoIfc : public VMachineFiber {
public:
  static const VString MsgNotViewable;
  static const VString MsgPrototype;
  static const VString MsgReload;
  static const VString MsgConversionFailed;
  static const VString MsgTaskFailed;
  static const VString MsgStillSuspended;

  // The markers are round, m x m pixels, side by side for the fingers 0 to 4.
  static constexpr int MarkerCount = 5;
  static constexpr int MarkerSize = 31;

  class VOnInit : public VEvent {
  public:
    VOnInit() : VEvent(0) {}
  };
  class VOnPreDone : public VEvent {
  public:
    VOnPreDone() : VEvent(0) {}
  };
  class VOnDone : public VEvent {
  public:
    VOnDone() : VEvent(0) {}
  };

  // After every garbage collection: the per-class statistics (not owned),
  // the memory figures in the order of the profiler's summary and the
  // collection counter.
  class VOnGCDone : public VEvent {
  public:
    VOnGCDone() : VEvent(0) {}
    const VStatisticList* statistics = nullptr;
    int32_t strings = 0;
    int32_t stringBytes = 0;
    int32_t objects[2] = {};
    int32_t objectBytes[2] = {};
    int32_t signals[2] = {};
    int32_t observers[2] = {};
    int32_t signalBytes[2] = {};
    int32_t observerBytes[2] = {};
    int32_t bitmapBytes[2] = {};
    int32_t glyphBytes[2] = {};
    int32_t otherBytes[2] = {};
    int32_t decompressStrings = 0;
    int32_t decompressOther = 0;
    int32_t glyphWidth = 0;
    int32_t glyphHeight = 0;
    int32_t issueTasks = 0;
    int32_t gcCounter = 0;
  };

  // At a stop all three are set (the frame may be null); at the resumption all are null.
  class VOnMonitor : public VEvent {
  public:
    VOnMonitor(VMachineFiber* fiber, VPrototyper* prototyper, VCallFrame* frame)
        : VEvent(0), fiber(fiber), prototyper(prototyper), frame(frame) {}
    VMachineFiber* fiber;
    VPrototyper* prototyper;
    VCallFrame* frame;
  };

  // An area of the frame buffer changed; the whole area when the picture goes.
  class VOnUpdateArea : public VEvent {
  public:
    explicit VOnUpdateArea(const VRect& area) : VEvent(0), area(area) {}
    VRect area;
  };

  // The primary object's bounds changed: at the origin, the larger of the old
  // and new size in each dimension.
  class VOnUpdateBounds : public VEvent {
  public:
    explicit VOnUpdateBounds(const VRect& bounds) : VEvent(0), bounds(bounds) {}
    VRect bounds;
  };

  // Around a change of a view's "Bounds" or point property.
  class VOnPreUpdateShape : public VEvent {
  public:
    explicit VOnPreUpdateShape(const VString& view) : VEvent(0), view(view) {}
    VString view;
  };
  class VOnUpdateShape : public VEvent {
  public:
    explicit VOnUpdateShape(const VString& view) : VEvent(0), view(view) {}
    VString view;
  };

  // The request records, freed by their tasks.
  struct VCursorState {
    int32_t finger;
    VPoint position;
  };
  struct VTouchState {
    int32_t pressed;
    int32_t moved;
    int32_t released;
    int32_t finger;
    VPoint position;
  };

  VProtoIfc(VShell* shell, VHandler* handler, int colorStatistic, int trackUpdates, int classLoading);
  VProtoIfc(const VProtoIfc&) = delete;
  VProtoIfc& operator=(const VProtoIfc&) = delete;
  // Ends a prototype that the deriving shell left running without a word:
  // the shell is half gone, so no event goes out.
  ~VProtoIfc() noexcept override;

  // --- Life ---
  void Init(const VPath& cls);
  // 1 when the prototype ended; 0 without one, or when the stopped task
  // stopped once more on its way out.
  int Done();
  void Reload();
  void Restart();
  void Halt();
  void CollectGarbage();
  void AdjustSize();
  int IsValid() const { return frameBuffer_ ? 1 : 0; }
  VRect GetBounds();
  VPoint EstimateScreenSize();
  int GetMemoryUsageIncrease();
  void RemoveAllBreakpoints();
  int UpdateBreakpoints(const VString& method);

  // --- Input, timers and the picture ---
  void KeyEvent(const VString& key, int pressed);
  void KeyEvent(char16_t code, int pressed);
  void CursorEvent(int pressed, int finger, const VPoint& position);
  void CursorMoveEvent(const VPoint& position);
  void TouchEvent(int pressed, int moved, int released, int finger, const VPoint& position);
  void ProcessTimers();
  // The clock of the prototype's timers in milliseconds; null for the
  // monotonic clock.
  void SetTickSource(VMachine::VTickSource ticks);
  // The update requests left after the update; 0 when refused.
  int ProcessUpdate();
  int ForceUpdate();
  void TrackUpdates(int track) { trackUpdates_ = track; }
  // Not the caller's.
  VDib* GetBufferData() const { return frameBuffer_.get(); }
  VPoint GetBufferSize() const;
  void ShowTouchMarker(int finger, const VPoint& centre);
  void HideTouchMarker(int finger);

  // --- Live edits of the primary object's views ---
  int InsertView(VEntity* view, int position);
  int RemoveView(const VString& name);
  int RenameView(const VString& oldName, const VString& newName);
  int RestackView(const VString& name, int distance);
  int SetProperty(const VString& member, const VString& property, const VString& value);
  virtual VShape GetViewShape(const VString& name);

  // The device key at the place of a studio key; any other name unchanged.
  static VString TranslateKeyName(const VString& key);

  VShell* GetShell() const { return shell_; }
  VHandler* GetHandler() const { return handler_; }
  VPrototyper* GetPrototyper() const { return prototyper_.get(); }
  const VString& GetRootObject() const { return rootObject_; }
  const VString& GetPrimaryObject() const { return primaryObject_; }
  const VPath& GetClassPath() const { return classPath_; }
  int GetUpdateRequests() const { return updateRequests_; }
  int GetColorStatistic() const { return colorStatistic_; }
  int GetTrackUpdates() const { return trackUpdates_; }
  int GetClassLoading() const { return classLoading_; }

  void OnPreChangeProperty(const VPath& object, const VString& property) override;
  void OnChangeProperty(const VPath& object, const VString& property) override;

protected:
  void OnBreak() override;
  void OnContinue() override;

  int InitPrototyper();
  int InitObjects();
  int InitFrameBuffer();
  void DoneObjects();
  void DonePrototyper();
  void DoneFrameBuffer();
  int UpdateFrameBuffer();

  static void InitTask(void* self, void* argument);
  static void DoneTask(void* self, void* argument);
  static void ReloadTask(void* self, void* argument);
  static void RestartTask(void* self, void* argument);
  static void HaltTask(void* self, void* argument);
  static void CollectGarbageTask(void* self, void* argument);
  static void AdjustSizeTask(void* self, void* argument);
  static void KeyDownTask(void* self, void* argument);
  static void KeyUpTask(void* self, void* argument);
  static void CharDownTask(void* self, void* argument);
  static void CharUpTask(void* self, void* argument);
  static void CursorDownTask(void* self, void* argument);
  static void CursorUpTask(void* self, void* argument);
  static void CursorMoveTask(void* self, void* argument);
  static void TouchTask(void* self, void* argument);
  static void ExpireTimersTask(void* self, void* argument);
  static void ProcessUpdateTask(void* self, void* argument);

private:
  using VBody = void (VProtoIfc::*)(void* argument);

  // Schedules the task; 1 when it ended, 0 when it is suspended.
  int Run(VTask task, void* argument);
  // The body of a task: an escaping exception is logged as a fatal error,
  // and with a closing flag the prototype ends in the same task.
  static void Guarded(void* self, void* argument, VBody body, int closing);
  template <class Record>
  static void Owned(void* self, void* argument, VBody body);
  void Raise(VEvent* event);
  void RaiseGCDone();
  void LogFatal(const VString& message);
  int Idle() const { return IsReady(); }
  // "" after a failed or abandoned call.
  VString Call(const VString& object, const VString& method, const VStringVector& arguments);
  VPoint ClampedSize(const VPoint& size) const;
  VPoint FittedScreenSize();
  // 0 when the canvas has no bitmap.
  uint32_t CanvasHandle();
  void DrawMarkers(const VRect& area);
  // Redraws the area from the canvas with the markers over it (ShowTouchMarker, HideTouchMarker).
  void RedrawArea(VRect area);
  VRect MarkerSquare(const VPoint& centre) const;
  int LiveEdit();
  int Execute(const VString& code);
  // After a failed property edit: the literal reader's message about a value
  // that is neither code nor a literal of the property's type.
  void ExplainValue(const VString& member, const VString& property, const VString& value);
  void KeyBody(void* argument, int pressed);
  void CharBody(void* argument, int pressed);

  void InitBody(void*);
  void DoneBody(void*);
  void ReloadBody(void* restart);
  void HaltBody(void*);
  void CollectGarbageBody(void*);
  void AdjustSizeBody(void*);
  void KeyDownBody(void* argument) { KeyBody(argument, 1); }
  void KeyUpBody(void* argument) { KeyBody(argument, 0); }
  void CharDownBody(void* argument) { CharBody(argument, 1); }
  void CharUpBody(void* argument) { CharBody(argument, 0); }
  void CursorBody(void* argument, int kind);
  void CursorDownBody(void* argument) { CursorBody(argument, 1); }
  void CursorUpBody(void* argument) { CursorBody(argument, 0); }
  void CursorMoveBody(void* argument) { CursorBody(argument, 2); }
  void TouchBody(void* argument);
  void ExpireTimersBody(void*);
  void ProcessUpdateBody(void*);

  VShell* shell_;
  VHandler* handler_;
  std::unique_ptr<VDib> frameBuffer_;
  // Before the prototyper: timer objects still on its heap release their
  // timers while it goes.
  std::unique_ptr<VCoreTimer> coreTimer_;
  std::unique_ptr<VPrototyper> prototyper_;
  VMachine::VTickSource tickSource_ = nullptr;
  int32_t colorStatistic_;
  VString rootObject_;
  VPath classPath_;
  VString primaryObject_;
  VRect boundsCache_;
  int32_t cursorDown_ = 0;
  VString lastKey_;
  int32_t liveEdits_ = 0;
  int32_t shuttingDown_ = 0;
  VUpdateHistory updateHistory_;
  int32_t trackUpdates_;
  int32_t classLoading_;
  uint32_t lastUpdateTick_ = 0;
  std::unique_ptr<VBitmap> markerPicture_;
  int32_t markerShown_[MarkerCount] = {};
  VPoint markerPosition_[MarkerCount];
  int32_t updateRequests_ = 0;
  // Set for the destructor: the deriving shell is gone, so nothing is raised.
  int32_t silent_ = 0;
};
