#pragma once

#include <atomic>
#include <semaphore>

#include "foundation/VException.h"

// The lock of the engine. The anonymous form is a counter in front of a
// semaphore, so taking a free lock costs one atomic operation. Not recursive.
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

  VMutex() noexcept : semaphore_(0), counter_(-1) {}
  virtual ~VMutex();
  VMutex(const VMutex&) = delete;
  VMutex& operator=(const VMutex&) = delete;

  void Reserve();
  void Release();

private:
  std::binary_semaphore semaphore_;
  std::atomic<int> counter_;
};
