/*
 * Sums monotonic-clock nanoseconds over outermost Start/Stop intervals, and renders the total as
 * text in a unit chosen by its size, which Log hands to a sink.
 */
#include "foundation/VProfiler.h"

#include <time.h>

#include <memory>

#include "foundation/VLogSink.h"

namespace {
int64_t Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

int64_t VProfiler::Frequency() { return 1000000000; }

void VProfiler::Start() {
  if (level_++ == 0) start_ = Now();
}

void VProfiler::Stop() {
  if (level_-- == 1) total_ += Now() - start_;
}

void VProfiler::Reset() {
  level_ = 0;
  start_ = 0;
  total_ = 0;
}

// An interval still running is not in total_ until its outermost Stop.
double VProfiler::Seconds() const { return static_cast<double>(total_) / static_cast<double>(Frequency()); }

VString VProfiler::Format() const {
  double s = Seconds();
  const char16_t* templ;
  double value;
  if (s >= 1) {
    templ = u"%0 : %1 seconds";
    value = s;
  } else if (s >= 0.001) {
    templ = u"%0 : %1 milli seconds";
    value = s * 1000;
  } else if (s >= 1e-7) {
    // Reaches below one micro second: 5e-7 s gives 0.5 here, while 5e-8 s falls through to 50 nano
    // seconds.
    templ = u"%0 : %1 micro seconds";
    value = s * 1e6;
  } else {
    templ = u"%0 : %1 nano seconds";
    value = s * 1e9;
  }
  VString number;
  number.PrintF(u"%f", value);
  return VString(templ).Format(name_.Length() ? name_ : VString(u"<unnamed>"), number);
}

void VProfiler::Log(VLogSink* sink) const {
  if (!sink) return;
  auto item = std::make_unique<VLogRuntime>(Format());
  sink->Add(item.get(), -1);
  // Given up only after Add returns, so an exception from Add still frees the item.
  item.release();
}
