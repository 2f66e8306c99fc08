#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VException.h"
#include "foundation/VHandleTable.h"
#include "model/VPath.h"
#include "prototyper/VMachine.h"

class VPrototyper;

// The timers of a running prototype. The program creates, starts and stops
// them through six intrinsics; the studio asks periodically which are due
// (Process) and then fires them (Expire), each by the "Trigger" method of the
// object that created it. A program holds a timer as a 32-bit id from the
// timer's own table, never as an address.
class VCoreTimer {
public:
  V_EXCEPTION_DEFAULT(VInvalidTimer);

  struct VTimer {
    VTimer* next = nullptr;      // older
    VTimer* previous = nullptr;  // newer
    int period = 0;              // 0: one-shot
    int expired = 0;
    uint32_t due = 0;            // tick of the next expiry; 0: stopped
    VPath owner;
    uint32_t id = 0;
  };

  // Registers the timer intrinsics with the prototyper; a timer made later
  // over the same prototyper takes them over.
  explicit VCoreTimer(VPrototyper* prototyper);
  VCoreTimer(const VCoreTimer&) = delete;
  VCoreTimer& operator=(const VCoreTimer&) = delete;
  virtual ~VCoreTimer();

  uint32_t Create(const VPath& owner);
  void Destroy(uint32_t handle);
  void Reset(uint32_t handle);
  void Start(uint32_t handle, int32_t initial, int32_t repeat);
  // Marks the due timers as expired; their number.
  int Process();
  // Fires the expired timers, newest first; 0 once a "Trigger" failed, after
  // which the rest are cleared unfired.
  int Expire();

  // The tick counter in milliseconds; tests replace the monotonic clock.
  uint32_t GetTicks() const { return ticks_(); }
  void SetTickSource(VMachine::VTickSource ticks) { ticks_ = ticks ? ticks : &VThread::GetTickCount; }
  // Seconds since 1970 in local wall-clock time.
  static int64_t GetLocalTime();

  VPrototyper* GetPrototyper() const { return prototyper_; }
  VTimer* GetHead() const { return head_; }
  VTimer* Find(uint32_t handle) const;

protected:
  VTimer* FindExpired() const;
  VTimer* Get(uint32_t handle) const;

private:
  class VIntrinsicEntry;

  VPrototyper* prototyper_;
  VTimer* head_ = nullptr;
  VHandleTable ids_;
  VMachine::VTickSource ticks_ = &VThread::GetTickCount;
  // Shared with the registered intrinsics, which outlive a deleted timer.
  std::shared_ptr<VCoreTimer*> link_;
};
