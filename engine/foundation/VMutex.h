#pragma once

#include <atomic>
#include <memory>

#include "foundation/VException.h"

// The lock of the engine. The anonymous form is one word: taking a free lock
// costs one atomic operation; a taken one is waited for briefly, then asleep
// on the word. A release hands nothing over: whoever comes first takes the
// lock, so short holds under contention do not queue behind sleeping threads.
// Not recursive.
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

  VMutex() noexcept : state_(kFree) {}
  explicit VMutex(const VString& name);
  virtual ~VMutex();
  VMutex(const VMutex&) = delete;
  VMutex& operator=(const VMutex&) = delete;

  // The anonymous lock is taken and given back inline: the string pools take
  // it for every buffer.
  void Reserve() {
    if (named_) return ReserveNamed();
    int free = kFree;
    if (!state_.compare_exchange_strong(free, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) Wait();
  }
  void Release() {
    if (named_) return ReleaseNamed();
    if (state_.exchange(kFree, std::memory_order_release) == kWaited) Wake();
  }

private:
  struct VNamedLock;

  void ReserveNamed();
  void ReleaseNamed();
  // The states of the word; kWaited: taken, and a thread may sleep on it.
  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;
  static constexpr int kWaited = 2;
  // The contended paths.
  void Wait();
  void Wake();

  std::atomic<int> state_;
  std::shared_ptr<VNamedLock> named_;
};
