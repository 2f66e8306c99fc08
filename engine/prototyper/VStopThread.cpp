#include "prototyper/VStopThread.h"

#include <chrono>

void VStopSurface::Show(VStopThread*) {}
void VStopSurface::Hide() {}

VStopSurface& VStopSurface::None() {
  static VStopSurface none;
  return none;
}

VStopThread::VStopThread(VStopSurface* surface)
    : surface_(surface ? surface : &VStopSurface::None()), guiThread_(std::this_thread::get_id()) {
  Resume();
}

VStopThread::~VStopThread() {
  Terminate();
  // Run uses the members destroyed here; VThread's destructor joins only later.
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return finished_; });
}

void VStopThread::Terminate() {
  if (terminateCount_++ > 0) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

void VStopThread::Run() {
  loopRunning_.store(1);
  std::unique_lock lock(mutex_);
  if (!quit_) {
    lock.unlock();
    surface_->Show(this);
    lock.lock();
    // The surface follows its windows on the host's side; the thread only waits.
    while (!quit_) wake_.wait_for(lock, std::chrono::milliseconds(100));
    lock.unlock();
    surface_->Hide();
    lock.lock();
  }
  finished_ = true;
  wake_.notify_all();
}
