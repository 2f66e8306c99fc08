#include "foundation/VThread.h"

#include <time.h>

#include <system_error>

constinit const VString VThread::VInvalidThread::Msg{u"Can not create thread"};

namespace {
// The VThread whose Run the calling thread executes, for Sleep's suspension point.
thread_local VThread* current = nullptr;
}  // namespace

VThread::VThread() {
  try {
    thread_ = std::thread(EntryPoint, this);
  } catch (const std::system_error&) {
    throw VInvalidThread();
  }
}

void VThread::Join() {
  {
    std::lock_guard lock(gate_);
    closing_ = true;
  }
  resumed_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

VThread::~VThread() {
  {
    std::lock_guard lock(gate_);
    closing_ = true;
  }
  resumed_.notify_all();
  if (!thread_.joinable()) return;
  // A Run that deletes its own object cannot wait for itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    current = nullptr;
  } else {
    thread_.join();
  }
}

void VThread::EntryPoint(VThread* thread) {
  thread->WaitWhileSuspended();
  {
    std::lock_guard lock(thread->gate_);
    if (thread->closing_) return;
  }
  current = thread;
  thread->Run();
  // Run may have deleted the object: touch nothing of it any more.
  current = nullptr;
}

void VThread::WaitWhileSuspended() {
  std::unique_lock lock(gate_);
  resumed_.wait(lock, [this] { return suspendCount_ <= 0 || closing_; });
}

void VThread::Resume() {
  // Notified under the lock: once it is released the thread may run, and a
  // Run that deletes its object takes the condition variable with it.
  std::lock_guard lock(gate_);
  if (suspendCount_ > 0) --suspendCount_;
  if (suspendCount_ == 0) resumed_.notify_all();
}

void VThread::Suspend() {
  {
    std::lock_guard lock(gate_);
    ++suspendCount_;
  }
  if (current == this) WaitWhileSuspended();
}

void VThread::Sleep(unsigned int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  if (current) current->WaitWhileSuspended();
}

uint32_t VThread::GetTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}
