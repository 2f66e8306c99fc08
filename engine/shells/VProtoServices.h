#pragma once

#include "foundation/VString.h"
#include "model/VPath.h"

class VEntity;
class VPrototyper;
class VStatisticList;

// The prototyper's services that the prototype interface calls around a
// running prototype and that the prototyper does not keep yet: signal queues
// and observers, the garbage collector with its figures, the on-demand class
// loader, object renaming and breakpoints. Each answers as a prototyper
// without any of them would: nothing pending, nothing to collect.
namespace VProtoServices {

// 1 when every pending slot ran (also when none was pending).
int ProcessSignals(VPrototyper* prototyper);
int AnyPendingSignals(VPrototyper* prototyper);
void CancelSignals(VPrototyper* prototyper);
void CancelObservers(VPrototyper* prototyper);
// An empty root disposes of every object of the heap.
void StartGC(VPrototyper* prototyper, const VPath& root);
// The per-class statistics of the last collection; null while none are kept.
const VStatisticList* GetStatistic(VPrototyper* prototyper);
// The memory figures of the last collection in the order of the profiler's
// summary (25 of them); zeros while none are kept.
void GetMemorySummary(VPrototyper* prototyper, int32_t* figures);
// The class or class variant, loaded on demand; null otherwise.
VEntity* LoadClass(VPrototyper* prototyper, const VPath& cls, int flag);
int RenameObject(VPrototyper* prototyper, const VPath& oldPath, const VPath& newPath);
void RemoveAllBreakpoints(VPrototyper* prototyper);
int UpdateBreakpoints(VPrototyper* prototyper, const VString& method);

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

private:
  VPrototyper* prototyper_;
};
