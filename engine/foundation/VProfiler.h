#pragma once

#include <cstdint>

#include "foundation/VString.h"

class VLogSink;

// A named stopwatch on the monotonic high-resolution clock. Nested Start/Stop
// pairs measure only the outermost interval.
class VProfiler {
public:
  // Starts the profiler for the lifetime of a scope.
  class VCounter {
  public:
    explicit VCounter(VProfiler* profiler) : profiler_(profiler) { profiler_->Start(); }
    ~VCounter() { profiler_->Stop(); }
    VCounter(const VCounter&) = delete;
    VCounter& operator=(const VCounter&) = delete;

  private:
    VProfiler* profiler_;
  };

  explicit VProfiler(const VString& name = VString::Empty) : name_(name) {}

  void Start();
  void Stop();
  void Reset();
  double Seconds() const;
  VString Format() const;
  void Log(VLogSink* sink) const;

  // Ticks of the counter per second.
  static int64_t Frequency();

private:
  VString name_;
  int level_ = 0;
  int64_t start_ = 0;
  int64_t total_ = 0;
};
