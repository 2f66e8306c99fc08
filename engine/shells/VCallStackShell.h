#pragma once

#include <cstdint>

#include "foundation/VString.h"
#include "shells/VShell.h"

class VCallFrame;
class VLocator;
class VPrototyper;

// What a prototype event tells the debugger's lists: a stop with its
// prototyper and frame, or a resumption. The one place that reads the
// prototype interface's monitor event.
struct VDebugStop {
  // Read from an event: monitor is 1 for a monitor event, stopped 1 for a stop.
  static VDebugStop Read(VEvent* event);

  int monitor = 0;
  int stopped = 0;
  VPrototyper* prototyper = nullptr;
  VCallFrame* frame = nullptr;
};

// The method path of a call frame and its argument values.
class VCallFrameDescr {
public:
  VCallFrameDescr() = default;
  VCallFrameDescr(const VString& method, const VString& arguments) : method(method), arguments(arguments) {}

  VString method;
  VString arguments;
};

// The model of the call stack monitor: the frames of the stopped
// interpreter from the innermost outwards, without the frames of auto-coded
// bodies. The frames belong to the interpreter and are forgotten when the
// prototype resumes; the focused frame's identity stays, so the next stop
// can tell whether the same frame is focused again.
class VCallStackShell : public VShell {
public:
  class VOnRefresh : public VEvent {
  public:
    VOnRefresh() : VEvent(0) {}
  };

  class VOnFocus : public VEvent {
  public:
    VOnFocus(VCallFrame* frame, VPrototyper* prototyper, int changed)
        : VEvent(0), frame(frame), prototyper(prototyper), changed(changed) {}
    VCallFrame* frame;
    VPrototyper* prototyper;
    int32_t changed;
  };

  VCallStackShell() = default;

  // A stop rebuilds the list (handlers hear VOnRefresh before the stop
  // itself); a resumption forgets the frames.
  int OnEvent(VEvent* event) override;
  // Announces the frame at the index; changed is 0 only when it is the same
  // frame as at the last focus, in the same stack depth.
  void Focus(int index) override;

  void Monitor(VCallFrame* top, VPrototyper* prototyper);
  void Monitor();

  int GetCount() const { return count_; }
  VPrototyper* GetPrototyper() const { return prototyper_; }
  // Index 0 is the innermost shown frame; null past the last.
  VCallFrame* GetCallFrame(int index);
  VCallFrameDescr GetFrameDescr(int index);
  // A new locator at the frame's current place, owned by the caller; null
  // without a frame.
  VLocator* GetLocator(int index);
  // The path of the framework member the frame's method stands for, or empty.
  void GetHelpContext(int index, VString& out);

private:
  VCallFrame* top_ = nullptr;
  VPrototyper* prototyper_ = nullptr;
  int32_t count_ = 0;
  VCallFrame* cursorFrame_ = nullptr;
  int32_t cursorIndex_ = -1;
  int32_t focusedCount_ = 0;
  int32_t focusedIndex_ = 0;
  VString focusedMethod_;
  VString focusedObject_;
};
