#pragma once

#include <cstdint>

#include "foundation/VHandler.h"

class VCallFrame;
class VMachineFiber;
class VPrototyper;
class VShell;
class VStatisticList;

// The studio's handle on one running prototype, as far as the shells use it
// so far: the construction, the end of a prototype and the events the
// memory monitor follows. What runs the prototype is plugged in as a runner;
// without one no prototype runs.
class VProtoIfc {
public:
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

  // A stop of the prototype (fiber, prototyper and stopped frame set; the
  // frame may be null) or its resumption (all three null).
  class VOnMonitor : public VEvent {
  public:
    VOnMonitor(VMachineFiber* fiber, VPrototyper* prototyper, VCallFrame* frame)
        : VEvent(0), fiber(fiber), prototyper(prototyper), frame(frame) {}
    VMachineFiber* fiber;
    VPrototyper* prototyper;
    VCallFrame* frame;
  };

  // Runs the prototype of one interface; the interface does not own it.
  class VRunner {
  public:
    // Ends the running prototype, its events going out through the shell;
    // 0 when none runs.
    virtual int Done(VProtoIfc* proto) = 0;

  protected:
    ~VRunner() = default;
  };

  VProtoIfc(VShell* shell, VHandler* handler, int colorStatistic, int trackUpdates, int classLoading)
      : shell(shell), handler(handler), colorStatistic(colorStatistic), trackUpdates(trackUpdates),
        classLoading(classLoading) {}
  VProtoIfc(const VProtoIfc&) = delete;
  VProtoIfc& operator=(const VProtoIfc&) = delete;
  // Ends a prototype still running.
  virtual ~VProtoIfc() { Done(); }

  int Done() { return runner ? runner->Done(this) : 0; }
  void SetRunner(VRunner* run) { runner = run; }

  VShell* GetShell() const { return shell; }
  VHandler* GetHandler() const { return handler; }
  int GetColorStatistic() const { return colorStatistic; }
  int GetTrackUpdates() const { return trackUpdates; }
  int GetClassLoading() const { return classLoading; }

protected:
  VShell* shell;
  VHandler* handler;
  int32_t colorStatistic;
  int32_t trackUpdates;
  int32_t classLoading;
  VRunner* runner = nullptr;
};
