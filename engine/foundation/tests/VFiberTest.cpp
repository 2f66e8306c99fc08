/*
 * Checks how VFiber passes control between a scheduler and a task. Schedule with a function starts
 * a task, Break inside it returns control to the scheduler, and Schedule without arguments resumes
 * behind that Break. Schedule gives 0 when the task broke off and 1 when it ended. Tasks and hooks
 * write to one shared event list, so its order shows the path control took.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Thrown.h"
#include "foundation/Foundation.h"

namespace {

using Events = std::vector<std::string>;

// Records the hooks next to what the tasks write, so the order shows.
class VRecordingFiber : public VFiber {
public:
  // The list stays the caller's and must outlive the fiber's last hook.
  explicit VRecordingFiber(Events* events, size_t stackSize = DefaultStackSize)
      : VFiber(stackSize), events_(events) {}

protected:
  void OnBreak() override { events_->push_back("OnBreak"); }
  void OnContinue() override { events_->push_back("OnContinue"); }

private:
  Events* events_;
};

struct TaskState {
  VFiber* fiber;
  Events* events;
};

// The text is only read, which is why the tests may cast away the const of a literal.
void Add(void* events, void* text) { static_cast<Events*>(events)->push_back(static_cast<const char*>(text)); }

// Needs three Schedule calls to finish, which return 0, 0 and 1.
void BreakTwice(void* state, void*) {
  auto* s = static_cast<TaskState*>(state);
  s->events->push_back("start");
  s->fiber->Break();
  s->events->push_back("second");
  s->fiber->Break();
  s->events->push_back("end");
}

class VFiberTest : public ::testing::Test {
protected:
  // Prepares the thread that runs the test; a test that starts its own threads has to call
  // InitFibers on each of them.
  void SetUp() override { VFiber::InitFibers(); }
};

TEST_F(VFiberTest, TaskThatReturnsAtOnceEndsWithoutHooks) {
  Events events;
  VRecordingFiber fiber(&events);
  EXPECT_EQ(fiber.IsReady(), 1);
  EXPECT_EQ(fiber.Schedule(Add, &events, const_cast<char*>("ran")), 1);
  EXPECT_EQ(fiber.IsReady(), 1);
  EXPECT_EQ(events, Events{"ran"});
}

TEST_F(VFiberTest, BrokenOffTaskResumesBehindItsBreakWithHooksInOrder) {
  Events events;
  VRecordingFiber fiber(&events);
  TaskState state{&fiber, &events};
  EXPECT_EQ(fiber.Schedule(BreakTwice, &state, nullptr), 0);
  EXPECT_EQ(fiber.IsReady(), 0);
  EXPECT_EQ(events, (Events{"start", "OnBreak"}));
  EXPECT_EQ(fiber.Schedule(), 0);
  EXPECT_EQ(events, (Events{"start", "OnBreak", "OnContinue", "second", "OnBreak"}));
  EXPECT_EQ(fiber.Schedule(), 1);
  EXPECT_EQ(events, (Events{"start", "OnBreak", "OnContinue", "second", "OnBreak", "OnContinue", "end"}));
  EXPECT_EQ(fiber.IsReady(), 1);

  // The fiber takes the next task after the first one ended.
  EXPECT_EQ(fiber.Schedule(Add, &events, const_cast<char*>("next")), 1);
  EXPECT_EQ(events.back(), "next");
}

TEST_F(VFiberTest, BusyAndIdleFibersRefuseWithTheirMessages) {
  Events events;
  VRecordingFiber fiber(&events);
  // Resuming needs a task that broke off; a new fiber has none.
  EXPECT_EQ(Thrown<VFiber::VFiberError>([&] { fiber.Schedule(); }), VString(u"No tasks pending in the fiber"));
  TaskState state{&fiber, &events};
  ASSERT_EQ(fiber.Schedule(BreakTwice, &state, nullptr), 0);
  EXPECT_EQ(Thrown<VFiber::VFiberError>([&] { fiber.Schedule(Add, &events, const_cast<char*>("x")); }),
            VString(u"The fiber is still active"));
  // The refused task left the pending one alone.
  EXPECT_EQ(fiber.Schedule(), 0);
  EXPECT_EQ(fiber.Schedule(), 1);
  EXPECT_EQ(events.back(), "end");
}

TEST_F(VFiberTest, ExceptionsOfTheTaskStayOnTheFiber) {
  VFiber fiber;
  auto throwsEngineError = [](void*, void*) { throw VException(u"task failed"); };
  auto throwsAnything = [](void*, void*) { throw 42; };
  // An exception ends the task like a return: Schedule gives 1 and the fiber is ready for the next
  // task. The second lambda throws an int, so this is not limited to the engine's exception class.
  EXPECT_EQ(fiber.Schedule(throwsEngineError, nullptr, nullptr), 1);
  EXPECT_EQ(fiber.IsReady(), 1);
  EXPECT_EQ(fiber.Schedule(throwsAnything, nullptr, nullptr), 1);
  Events events;
  EXPECT_EQ(fiber.Schedule(Add, &events, const_cast<char*>("after")), 1);
  EXPECT_EQ(events, Events{"after"});
}

TEST_F(VFiberTest, BreakOutsideTheTaskDoesNothing) {
  Events events;
  VRecordingFiber fiber(&events);
  // Called from the thread while no task runs, so there is nothing to switch away from and no hook
  // is recorded.
  fiber.Break();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(fiber.IsReady(), 1);
}

TEST_F(VFiberTest, TaskOnAFiberSchedulesAnotherFiber) {
  Events events;
  VRecordingFiber outer(&events), inner(&events);
  TaskState innerState{&inner, &events};
  struct Both {
    VFiber* outer;
    VFiber* inner;
    TaskState* innerState;
    Events* events;
  } both{&outer, &inner, &innerState, &events};
  auto outerTask = [](void* p, void*) {
    auto* b = static_cast<Both*>(p);
    // Schedule returns here, on the outer fiber, at the first break of the inner task; the outer
    // task then breaks off itself, which adds the second OnBreak.
    b->events->push_back(b->inner->Schedule(BreakTwice, b->innerState, nullptr) == 0 ? "inner broke" : "?");
    b->outer->Break();
    b->events->push_back(b->inner->Schedule() == 0 ? "inner broke again" : "?");
  };
  // The inner break returns to the outer task, not to the thread.
  EXPECT_EQ(outer.Schedule(outerTask, &both, nullptr), 0);
  EXPECT_EQ(events, (Events{"start", "OnBreak", "inner broke", "OnBreak"}));
  events.clear();
  EXPECT_EQ(outer.Schedule(), 1);
  // The first OnContinue belongs to the outer fiber, the second to the inner one that the outer
  // task resumes. The outer task then ends while the inner one still waits at its second break.
  EXPECT_EQ(events, (Events{"OnContinue", "OnContinue", "second", "OnBreak", "inner broke again"}));
  // The thread can finish the inner task itself.
  events.clear();
  EXPECT_EQ(inner.Schedule(), 1);
  EXPECT_EQ(events, (Events{"OnContinue", "end"}));
}

TEST_F(VFiberTest, TaskHasALargeStackOfItsOwn) {
  VFiber fiber;
  size_t filled = 0;
  auto bigFrame = [](void* out, void*) {
    char buffer[4 * 1024 * 1024];
    std::memset(buffer, 1, sizeof buffer);
    size_t sum = 0;
    // Reads one byte in every 4096: 4194304 / 4096 = 1024 reads of value 1, hence the expected
    // sum. The frame only works if the default stack holds more than 4 MiB.
    for (size_t i = 0; i < sizeof buffer; i += 4096) sum += static_cast<unsigned char>(buffer[i]);
    *static_cast<size_t*>(out) = sum;
  };
  EXPECT_EQ(fiber.Schedule(bigFrame, &filled, nullptr), 1);
  EXPECT_EQ(filled, 1024u);
}

TEST_F(VFiberTest, DestroyingAFiberWithAPendingTaskThrows) {
  Events events;
  // Made with new so that the destructor runs inside the lambda below, where its exception can be
  // caught.
  auto* fiber = new VRecordingFiber(&events, 64 * 1024);
  TaskState state{fiber, &events};
  ASSERT_EQ(fiber->Schedule(BreakTwice, &state, nullptr), 0);
  EXPECT_EQ(Thrown<VFiber::VFiberError>([&] { delete fiber; }), VString(u"The fiber is still active"));
}

TEST_F(VFiberTest, EachThreadSchedulesItsOwnFibers) {
  // Everything but the counter is local to the thread, and each thread gets a counter of its own
  // that is read only after join, so no lock is needed.
  auto run = [](int* ended) {
    VFiber::InitFibers();
    Events events;
    VRecordingFiber fiber(&events, 256 * 1024);
    TaskState state{&fiber, &events};
    for (int i = 0; i < 50; ++i) {
      // The && chain keeps the calls in order and counts a round only if it gave 0, 0 and 1; the
      // fiber is then free for the next round.
      if (fiber.Schedule(BreakTwice, &state, nullptr) == 0 && fiber.Schedule() == 0 && fiber.Schedule() == 1) ++*ended;
    }
  };
  int a = 0, b = 0;
  std::thread first(run, &a), second(run, &b);
  first.join();
  second.join();
  EXPECT_EQ(a, 50);
  EXPECT_EQ(b, 50);
}

}  // namespace
