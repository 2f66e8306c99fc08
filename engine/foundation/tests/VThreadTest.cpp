#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/Foundation.h"

namespace {

// Waits for a condition that another thread makes true; the limit only
// ends a wait that would never end.
template <class Condition>
bool WaitFor(Condition condition, unsigned int limit = 60000) {
  uint32_t start = VThread::GetTickCount();
  while (!condition()) {
    if (VThread::GetTickCount() - start > limit) return false;
    VThread::Sleep(1);
  }
  return true;
}

class Counter : public VThread {
public:
  std::atomic<int> steps{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};

protected:
  void Run() override {
    while (!stop) {
      ++steps;
      Sleep(1);
    }
    done = true;
  }
};

TEST(VThread, RunStartsAtTheFirstResume) {
  Counter thread;
  VThread::Sleep(20);
  EXPECT_EQ(thread.steps, 0);
  thread.Resume();
  EXPECT_TRUE(WaitFor([&] { return thread.steps > 0; }));
  thread.stop = true;
  EXPECT_TRUE(WaitFor([&] { return thread.done.load(); }));
  thread.Resume();  // more Resumes than Suspends do no harm
}

TEST(VThread, NeverResumedThreadNeverRuns) {
  auto* thread = new Counter;
  VThread::Sleep(5);
  delete thread;  // must not hang or run
}

// A second thread that steps on meanwhile shows that the threads had their
// turns, which a fixed time does not on a loaded machine.
TEST(VThread, SuspensionsCountAndStopAtTheNextSleep) {
  Counter thread, witness;
  thread.Resume();
  witness.Resume();
  ASSERT_TRUE(WaitFor([&] { return thread.steps > 0; }));
  auto turns = [&] {
    const int from = witness.steps;
    return WaitFor([&] { return witness.steps >= from + 20; });
  };
  thread.Suspend();
  thread.Suspend();
  // At most the step it was in when asked.
  const int asked = thread.steps;
  ASSERT_TRUE(turns());
  const int held = thread.steps;
  EXPECT_LE(held, asked + 1);
  ASSERT_TRUE(turns());
  EXPECT_EQ(thread.steps, held);
  thread.Resume();
  ASSERT_TRUE(turns());
  EXPECT_EQ(thread.steps, held);
  thread.Resume();
  EXPECT_TRUE(WaitFor([&] { return thread.steps > held; }));
  for (Counter* t : {&thread, &witness}) {
    t->stop = true;
    EXPECT_TRUE(WaitFor([&] { return t->done.load(); }));
  }
}

TEST(VThread, ThreadSuspendsItselfUntilResumed) {
  struct Self : VThread {
    std::atomic<int> stage{0};
    void Run() override {
      stage = 1;
      Suspend();
      stage = 2;
    }
  } thread;
  thread.Resume();
  ASSERT_TRUE(WaitFor([&] { return thread.stage == 1; }));
  VThread::Sleep(20);
  EXPECT_EQ(thread.stage, 1);
  thread.Resume();
  EXPECT_TRUE(WaitFor([&] { return thread.stage == 2; }));
}

TEST(VThread, RunMayDeleteItsOwnObject) {
  static std::atomic<bool> finished{false};
  struct Orphan : VThread {
    void Run() override {
      delete this;
      finished = true;
    }
  };
  (new Orphan)->Resume();
  EXPECT_TRUE(WaitFor([] { return finished.load(); }));
  VThread::Sleep(5);  // lets the thread end before the test does
}

// Against the steady clock read around it, not a bound on the time a
// loaded machine takes.
TEST(VThread, TickCountFollowsTheClock) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  const Clock::time_point outerStart = Clock::now();
  const uint32_t before = VThread::GetTickCount();
  const Clock::time_point innerStart = Clock::now();
  VThread::Sleep(20);
  const Clock::time_point innerEnd = Clock::now();
  const uint32_t elapsed = VThread::GetTickCount() - before;
  const Clock::time_point outerEnd = Clock::now();
  EXPECT_GE(elapsed, 20u);
  // Whole milliseconds: each reading may lose up to one.
  EXPECT_LE(elapsed, ms(outerEnd - outerStart) + 1);
  EXPECT_GE(elapsed + 1, ms(innerEnd - innerStart));
}

// ---- timers

class Probe : public VTimer {
public:
  void Trigger() override {
    ++triggers;
    ids.push_back(GetId());
    counts.push_back(GetCount());
    thread = std::this_thread::get_id();
  }
  int triggers = 0;
  std::vector<uint32_t> ids;
  std::vector<int> counts;
  std::thread::id thread;
};

bool QueueReadable(int waitMs) {
  pollfd p{VTimer::GetQueueFd(), POLLIN, 0};
  return poll(&p, 1, waitMs) == 1;
}

// Pumps the calling thread's queue as an event loop would, for a while or
// until the condition holds.
template <class Condition>
bool Pump(unsigned int limit, Condition condition) {
  uint32_t start = VThread::GetTickCount();
  for (;;) {
    if (condition()) return true;
    uint32_t spent = VThread::GetTickCount() - start;
    if (spent >= limit) return false;
    if (QueueReadable(static_cast<int>(limit - spent))) VTimer::ProcessTimers();
  }
}

void PumpFor(unsigned int ms) {
  Pump(ms, [] { return false; });
}

TEST(VTimer, StartWithoutDelayOrPeriodStaysStopped) {
  Probe timer;
  timer.Start(0, 0);
  EXPECT_EQ(timer.GetId(), 0u);
  PumpFor(20);
  EXPECT_EQ(timer.triggers, 0);
}

TEST(VTimer, SingleExpiryTriggersOnceAndClearsTheTimer) {
  Probe timer;
  uint32_t start = VThread::GetTickCount();
  timer.Start(50, 0);
  EXPECT_NE(timer.GetId(), 0u);
  EXPECT_EQ(timer.GetDelay(), 50);
  EXPECT_FALSE(QueueReadable(0));
  ASSERT_TRUE(Pump(60000, [&] { return timer.triggers == 1; }));
  EXPECT_GE(VThread::GetTickCount() - start, 50u);
  EXPECT_EQ(timer.GetId(), 0u);
  EXPECT_EQ(timer.GetDelay(), 0);
  EXPECT_EQ(timer.GetPeriod(), 0);
  EXPECT_EQ(timer.GetCount(), 0);
  PumpFor(80);
  EXPECT_EQ(timer.triggers, 1);
}

TEST(VTimer, QueueTimerIsRecreatedOnlyWhenThePeriodDiffers) {
  Probe same, other, periodOnly;
  same.Start(20, 20);
  other.Start(10, 30);
  periodOnly.Start(0, 15);
  EXPECT_EQ(periodOnly.GetDelay(), 15);
  EXPECT_EQ(periodOnly.GetPeriod(), 15);
  uint32_t sameId = same.GetId(), otherId = other.GetId();
  ASSERT_TRUE(Pump(60000, [&] { return same.triggers >= 3 && other.triggers >= 3 && periodOnly.triggers >= 2; }));
  EXPECT_EQ(same.ids[0], sameId);
  EXPECT_EQ(same.ids[2], sameId);
  EXPECT_NE(other.ids[0], otherId);
  EXPECT_EQ(other.ids[2], other.ids[0]);
  EXPECT_EQ(same.counts[0], 1);
  EXPECT_EQ(same.counts[2], 3);
  same.Reset();
  EXPECT_EQ(same.GetId(), 0u);
  EXPECT_EQ(same.GetCount(), 0);
  int before = same.triggers;
  PumpFor(50);
  EXPECT_EQ(same.triggers, before);
}

TEST(VTimer, DestroyedOrResetTimerNeverTriggers) {
  int triggers = 0;
  struct Counting : VTimer {
    int* n;
    explicit Counting(int* n) : n(n) {}
    void Trigger() override { ++*n; }
  };
  auto* timer = new Counting(&triggers);
  timer->Start(5, 5);
  Counting restarted(&triggers);
  restarted.Start(5, 0);
  restarted.Start(600000, 0);  // a restart drops the earlier expiry
  VThread::Sleep(20);
  delete timer;
  VTimer::ProcessTimers();
  EXPECT_EQ(triggers, 0);
}

TEST(VTimer, TriggerMayRestartOrDeleteItsTimer) {
  struct Again : VTimer {
    int n = 0;
    void Trigger() override {
      if (++n < 3) Start(5, 0);
    }
  } again;
  again.Start(5, 0);
  EXPECT_TRUE(Pump(60000, [&] { return again.n == 3; }));

  // Static for the destructor; set afresh so that repeated runs wait again.
  static bool gone;
  gone = false;
  struct Once : VTimer {
    ~Once() override { gone = true; }
    void Trigger() override { delete this; }
  };
  (new Once)->Start(5, 5);
  EXPECT_TRUE(Pump(60000, [] { return gone; }));
}

TEST(VTimer, ExpiriesArriveOnTheStartingThread) {
  Probe timer;
  std::thread worker([&] {
    timer.Start(10, 0);
    Pump(60000, [&] { return timer.triggers == 1; });
  });
  worker.join();
  EXPECT_EQ(timer.triggers, 1);
  EXPECT_NE(timer.thread, std::this_thread::get_id());

  // The main thread's queue does not see a worker's timer.
  Probe elsewhere;
  std::thread starter([&] { elsewhere.Start(5, 5); });
  starter.join();
  VThread::Sleep(15);
  EXPECT_EQ(VTimer::ProcessTimers(), 0);
  EXPECT_EQ(elsewhere.triggers, 0);
  elsewhere.Reset();  // the starting thread is gone; its queue is still safe to leave
}

}  // namespace
