#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "foundation/VException.h"

// A thread that runs the virtual Run of an object. It is created suspended:
// the first Resume starts Run. The owner destroys the object only after Run
// has returned (or before the first Resume).
class VThread {
public:
  V_EXCEPTION_DEFAULT(VInvalidThread);

  VThread();
  virtual ~VThread();
  VThread(const VThread&) = delete;
  VThread& operator=(const VThread&) = delete;

  // Suspensions count: each Suspend needs its Resume.
  void Resume();
  // A thread suspends itself at once; another thread stops at its next
  // Sleep, because stopping it at an arbitrary point could leave it holding
  // a lock that everybody else then waits for.
  void Suspend();

  // Puts the calling thread to sleep.
  static void Sleep(unsigned int milliseconds);
  // Milliseconds of the monotonic clock, wrapping at 32 bits.
  static uint32_t GetTickCount();

protected:
  virtual void Run() {}
  // Lets a thread that never started end, then waits for the thread; for a
  // derived destructor whose members Run still uses. Not from Run itself.
  void Join();
  static void EntryPoint(VThread* thread);

private:
  void WaitWhileSuspended();

  std::thread thread_;
  std::mutex gate_;
  std::condition_variable resumed_;
  int suspendCount_ = 1;
  bool closing_ = false;
};
