#include "foundation/VTimer.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

uint64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

// The timers of one thread, by identifier. Expiries look their timer up by
// identifier, so a timer stopped or destroyed meanwhile is simply not found.
struct VTimer::VQueue {
  struct Entry {
    VTimer* timer;
    uint64_t interval;  // ns
    uint64_t due;       // ns of the monotonic clock
  };

  ~VQueue() {
    if (fd >= 0) close(fd);
  }

  // Sets the descriptor to the earliest due time; the lock is held.
  void Arm() {
    itimerspec spec{};
    if (!timers.empty()) {
      uint64_t due = std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
                       return a.second.due < b.second.due;
                     })->second.due;
      spec.it_value.tv_sec = static_cast<time_t>(due / 1000000000u);
      spec.it_value.tv_nsec = static_cast<long>(due % 1000000000u);
      if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;  // 0 would disarm
    }
    timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr);
  }

  std::mutex lock;
  std::unordered_map<uint32_t, Entry> timers;
  uint32_t lastId = 0;
  int fd = -1;
};

std::shared_ptr<VTimer::VQueue>& VTimer::ThreadQueue(bool create) {
  thread_local std::shared_ptr<VQueue> queue;
  if (!queue && create) {
    auto q = std::make_shared<VQueue>();
    q->fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (q->fd >= 0) queue = std::move(q);
  }
  return queue;
}

VTimer::~VTimer() { Reset(); }

void VTimer::Start(int firstDelay, int period) {
  Reset();
  if (firstDelay == 0) {
    if (period == 0) return;
    firstDelay = period;
  }
  delay_ = firstDelay;
  period_ = period;
  count_ = 0;
  CreateQueueTimer(firstDelay);
}

void VTimer::Reset() {
  StopQueueTimer();
  delay_ = period_ = count_ = 0;
}

void VTimer::Expired() {
  if (period_ == 0) {
    // A single expiry leaves every field 0 before Trigger runs, so Trigger
    // may start the timer again.
    Reset();
    Trigger();
    return;
  }
  if (count_ == 0 && period_ != delay_) {
    StopQueueTimer();
    CreateQueueTimer(period_);
  }
  ++count_;
  Trigger();
}

void VTimer::StopQueueTimer() {
  if (queue_) {
    std::lock_guard lock(queue_->lock);
    if (queue_->timers.erase(id_) != 0) queue_->Arm();
  }
  queue_.reset();
  id_ = 0;
}

void VTimer::CreateQueueTimer(int interval) {
  std::shared_ptr<VQueue> queue = ThreadQueue(true);
  if (!queue) return;  // the timer stays stopped
  // Below 1 ms a periodic timer would keep the queue permanently due.
  uint64_t ns = static_cast<uint64_t>(std::max(interval, 1)) * 1000000u;
  std::lock_guard lock(queue->lock);
  uint32_t id = queue->lastId;
  do {
    ++id;
  } while (id == 0 || queue->timers.count(id) != 0);
  queue->lastId = id;
  queue->timers.emplace(id, VQueue::Entry{this, ns, NowNs() + ns});
  queue->Arm();
  id_ = id;
  queue_ = std::move(queue);
}

int VTimer::ProcessTimers() {
  std::shared_ptr<VQueue> queue = ThreadQueue(false);
  if (!queue) return 0;
  uint64_t ticks;
  while (read(queue->fd, &ticks, sizeof ticks) == -1 && errno == EINTR) {
  }
  uint64_t now = NowNs();
  std::vector<std::pair<uint64_t, uint32_t>> due;
  {
    std::lock_guard lock(queue->lock);
    for (const auto& [id, entry] : queue->timers)
      if (entry.due <= now) due.emplace_back(entry.due, id);
  }
  std::sort(due.begin(), due.end());
  // Each timer expires at most once per call; one that a Trigger stopped,
  // restarted or destroyed meanwhile is no longer found under its identifier.
  int expired = 0;
  for (const auto& [when, id] : due) {
    VTimer* timer = nullptr;
    {
      std::lock_guard lock(queue->lock);
      auto it = queue->timers.find(id);
      if (it == queue->timers.end() || it->second.due > now) continue;
      it->second.due = now + it->second.interval;
      timer = it->second.timer;
    }
    timer->Expired();
    ++expired;
  }
  std::lock_guard lock(queue->lock);
  queue->Arm();
  return expired;
}

int VTimer::GetQueueFd() {
  std::shared_ptr<VQueue>& queue = ThreadQueue(true);
  return queue ? queue->fd : -1;
}
