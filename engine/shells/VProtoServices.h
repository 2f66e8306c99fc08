#pragma once

#include <cstdint>

#include "model/VPath.h"

class VPrototyper;
class VStatisticList;

// The prototyper's services that the prototype interface calls around a
// running prototype and that the prototyper does not keep yet: the garbage
// collector with its figures, and the timers. Each answers as a prototyper
// without them would: nothing is collected, no timer is ever due.
namespace VProtoServices {

// An empty root disposes of every object of the heap.
void StartGC(VPrototyper* prototyper, const VPath& root);
// The per-class statistics of the last collection; null while none are kept.
const VStatisticList* GetStatistic(VPrototyper* prototyper);
// The memory figures of the last collection in the order of the profiler's
// summary (25 of them); zeros while none are kept.
void GetMemorySummary(VPrototyper* prototyper, int32_t* figures);

}  // namespace VProtoServices

// The prototype's timers: which are due, and firing them.
class VProtoTimers {
public:
  explicit VProtoTimers(VPrototyper* prototyper) : prototyper_(prototyper) {}
  virtual ~VProtoTimers() = default;

  // Marks the due timers; their number.
  int Process();
  // Fires the marked timers; 0 when one of them failed.
  int Expire();
  VPrototyper* GetPrototyper() const { return prototyper_; }

private:
  VPrototyper* prototyper_;
};
