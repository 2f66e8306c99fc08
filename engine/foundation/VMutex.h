#pragma once

#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>

#include "foundation/VException.h"

// The lock of the engine. The anonymous form is a counter in front of a
// wait for a hand-over, so taking a free lock costs one atomic operation. Not recursive.
//
// The named form is shared by every object of that name, in this process and
// in the other processes of the user: an flock()ed lock file in
// $XDG_RUNTIME_DIR (else /tmp), which the kernel frees when its process dies,
// so a crashed holder never blocks the others. The objects of one name in a
// process share one lock, which its owning thread may take repeatedly (through
// any of them) and gives back as often.
class VMutex {
public:
  class VInvalidMutex : public VException {
  public:
    static const VString Msg;
    VInvalidMutex(const VString& message = Msg) : VException(message) {}
  };

  // Keeps a lock for the lifetime of a scope; a null lock is ignored.
  class VAutoLock {
  public:
    explicit VAutoLock(VMutex* mutex) : mutex_(mutex) {
      if (mutex_) mutex_->Reserve();
    }
    ~VAutoLock() {
      if (mutex_) mutex_->Release();
      mutex_ = nullptr;
    }
    VAutoLock(const VAutoLock&) = delete;
    VAutoLock& operator=(const VAutoLock&) = delete;

  private:
    VMutex* mutex_;
  };

  VMutex() noexcept : counter_(-1) {}
  explicit VMutex(const VString& name);
  virtual ~VMutex();
  VMutex(const VMutex&) = delete;
  VMutex& operator=(const VMutex&) = delete;

  // The anonymous lock is taken and given back inline: the string pools take
  // it for every buffer.
  void Reserve() {
    if (named_) return ReserveNamed();
    if (counter_.fetch_add(1, std::memory_order_acquire) != -1) Wait();
  }
  void Release() {
    if (named_) return ReleaseNamed();
    if (counter_.fetch_sub(1, std::memory_order_release) > 0) Wake();
  }

private:
  struct VNamedLock;

  void ReserveNamed();
  void ReleaseNamed();
  // The contended path: a hand-over permit under a plain mutex (the
  // library's semaphore could miss a wake-up and sleep for ever).
  void Wait() {
    std::unique_lock<std::mutex> guard(waitLock_);
    woken_.wait(guard, [this] { return permits_ > 0; });
    --permits_;
  }
  void Wake() {
    {
      std::lock_guard<std::mutex> guard(waitLock_);
      ++permits_;
    }
    woken_.notify_one();
  }

  std::mutex waitLock_;
  std::condition_variable woken_;
  int permits_ = 0;
  std::atomic<int> counter_;
  std::shared_ptr<VNamedLock> named_;
};
