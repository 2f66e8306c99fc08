#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/VThread.h"

class VStopThread;

// The visible part of a long run: the host shows something the user can
// click to stop the run and calls RequestStop on the thread. Both calls come
// from the stop thread. The base shows nothing, for headless runs and tests.
class VStopSurface {
public:
  virtual ~VStopSurface() = default;
  virtual void Show(VStopThread* thread);
  virtual void Hide();
  // The surface used when the host supplies none.
  static VStopSurface& None();
};

// The watchdog of a run that has lasted 3 seconds: shows the stop surface
// until it is terminated and carries the user's stop request to the
// interpreter, which polls it. Its owner deletes it after Terminate.
class VStopThread : public VThread {
public:
  // Starts the thread at once.
  explicit VStopThread(VStopSurface* surface);
  // Ends the thread and waits for it.
  ~VStopThread() override;

  // Never blocks on the thread's readiness: a thread that has not yet shown
  // anything just skips showing.
  void Terminate();
  void RequestStop() { stopRequested_.store(1); }
  int IsStopRequested() const { return stopRequested_.load(); }
  int IsLoopRunning() const { return loopRunning_.load(); }
  std::thread::id GetGuiThreadId() const { return guiThread_; }

protected:
  void Run() override;

private:
  VStopSurface* surface_;
  std::thread::id guiThread_;
  std::atomic<int> loopRunning_{0};
  std::atomic<int> stopRequested_{0};
  int terminateCount_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool finished_ = false;
};
