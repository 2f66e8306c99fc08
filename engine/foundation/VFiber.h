#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/VException.h"

// A coroutine that runs one task at a time on a stack of its own. The thread
// that schedules a task switches into the fiber; the task runs until it
// returns or breaks off with Break, which switches back. Scheduling again
// resumes a broken-off task just behind its Break call.
//
// A fiber is scheduled from one thread only. No exception ever crosses a
// switch: whatever escapes a task is dropped on the fiber.
class VFiber {
public:
  V_EXCEPTION_BEGIN(VFiberError)
    static const VString Msg1, Msg2, Msg3;
  V_EXCEPTION_END;

  using VTask = void (*)(void* first, void* second);

  // Stack space only costs memory where a task touches it.
  static constexpr size_t DefaultStackSize = 16 * 1024 * 1024;

  // Makes the calling thread a fiber that can schedule tasks; repeating it is harmless.
  static void InitFibers();

  explicit VFiber(size_t stackSize = DefaultStackSize);
  // Throws Msg2 while a task is pending; that fiber's stack is then kept, not freed.
  virtual ~VFiber() noexcept(false);
  VFiber(const VFiber&) = delete;
  VFiber& operator=(const VFiber&) = delete;

  // Starts a task; 1 when it ended, 0 when it broke off.
  int Schedule(VTask task, void* first, void* second);
  // Resumes the broken-off task; 1 when it ended, 0 when it broke off again.
  int Schedule();
  // Called by the task on this fiber: switches back to the scheduler.
  void Break();
  int IsReady() const { return task_ == nullptr; }

protected:
  static void EntryPoint(void* fiber);
  [[noreturn]] void TaskLoop();
  // Gives up a broken-off task for good: its stack stays mapped, and the
  // destructor neither frees it nor throws.
  void Abandon();
  // Both run on the scheduling thread, outside the fiber.
  virtual void OnBreak() {}
  virtual void OnContinue() {}

private:
  struct Context;
  struct Thread;
  static Thread& ThisThread();
  static void Switch(Context* from, Context* to);
  static void Arrived(void* fakeStack);
  static void Start(unsigned int high, unsigned int low);

  // Lives at the top of the fiber's own stack mapping; freed with it.
  Context* fiber_;
  Context* caller_ = nullptr;
  VTask task_ = nullptr;
  void* first_ = nullptr;
  void* second_ = nullptr;
  int32_t broken_ = 0;
  int32_t abandoned_ = 0;
};
