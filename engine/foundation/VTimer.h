#pragma once

#include <cstdint>
#include <memory>

// A timer without a window: it calls the virtual Trigger on the thread that
// started it, when that thread pumps its timer queue with ProcessTimers. An
// event loop waits for GetQueueFd to become readable and then pumps.
// A timer is started, reset and destroyed on the thread that pumps it.
class VTimer {
public:
  VTimer() = default;
  virtual ~VTimer();
  VTimer(const VTimer&) = delete;
  VTimer& operator=(const VTimer&) = delete;

  // A first delay of 0 takes the period; both 0 leave the timer stopped.
  void Start(int firstDelay, int period);
  void Reset();
  // One expiry: what the queue calls when the timer is due.
  void Expired();
  virtual void Trigger() {}

  // 0 while the timer is stopped; changes when the queue timer is re-created.
  uint32_t GetId() const { return id_; }
  int GetDelay() const { return delay_; }
  int GetPeriod() const { return period_; }
  int GetCount() const { return count_; }

  // Runs the due timers of the calling thread; returns how many expired.
  static int ProcessTimers();
  // A descriptor of the calling thread's queue, readable while one of its
  // timers is due. It stays open as long as the thread lives.
  static int GetQueueFd();

private:
  struct VQueue;
  // The calling thread's queue, made on first use; null when the host
  // refuses the descriptor.
  static std::shared_ptr<VQueue>& ThreadQueue(bool create);
  void StopQueueTimer();
  void CreateQueueTimer(int interval);

  uint32_t id_ = 0;
  int delay_ = 0;
  int period_ = 0;
  int count_ = 0;
  // The queue of the thread that started the timer; it outlives that thread
  // while the timer refers to it.
  std::shared_ptr<VQueue> queue_;
};
