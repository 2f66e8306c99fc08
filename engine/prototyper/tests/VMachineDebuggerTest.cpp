/*
 * Breaks off and steps through running methods, by a stop request during a long run and by a
 * debugger's answers at breakpoints. Time comes from a fake clock in two globals, which RunTimed
 * sets before it builds a machine with that clock and a surface that requests the stop as soon as
 * it is shown. The stepping test feeds a list of answers to the machine and compares the places
 * where it stopped. The last test runs the machine in a fiber, which hands control back at a stop
 * and is resumed from outside.
 */
#include <atomic>

#include "MachineTesting.h"

namespace {

// A clock that moves by a fixed step at every reading.
std::atomic<uint32_t> now{0};
std::atomic<uint32_t> step{0};
// Returns the time before the step is added, so the first reading is the start value: 1000 with a
// step of 500 gives 1000, 1500, 2000. The sum wraps at 32 bits.
uint32_t Ticks() { return now.fetch_add(step.load()); }

// A user who clicks as soon as the surface shows.
struct ClickingSurface : VStopSurface {
  std::atomic<int> shown{0};
  std::atomic<int> hidden{0};
  void Show(VStopThread* thread) override {
    ++shown;
    thread->RequestStop();
  }
  void Hide() override { ++hidden; }
};

struct DebuggerTest : MachineTest {
  ClickingSurface surface;

  // Runs the body on a machine with the injected clock.
  VString RunTimed(const VString& body, uint32_t start, uint32_t stepBy) {
    model.Method(u"Core::View.Long", body);
    now = start;
    step = stepBy;
    VMachine machine(&context, monitor, &operators, &log);
    machine.SetTickSource(&Ticks);
    machine.SetStopSurface(&surface);
    VString result = machine.Invoke(view, u"Long", u"Core::View", VStringVector(), 0, 0);
    EXPECT_EQ(TranslationErrors(), "");
    // However the run ended, the machine must not keep a stop thread beyond Invoke.
    EXPECT_EQ(machine.GetStopThread(), nullptr);
    return result;
  }
};

// Answers the stops from a script and records where they happened.
struct ScriptedMonitor : VMachine::VMonitor {
  std::vector<VStatus> answers;
  std::vector<std::string> stops;
  VStatus OnMonitor(VCallFrame* frame, int) override {
    stops.push_back(frame->MethodName.ToUtf8() + ":" + std::to_string(frame->Current->Cursor.GetLine()));
    // Once the script is used up the program runs on, so a list that is too short shows as extra
    // stops and not as a hang.
    if (answers.empty()) return stContinue;
    VStatus answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

}  // namespace

TEST_F(DebuggerTest, ShortRunStartsNoWatchdog) {
  // A finished method without a return type gives "void"; an interrupted one gives an empty
  // string, as the next test shows.
  EXPECT_EQ(RunTimed(u"var int32 i = 0;\nwhile ( i < 20 ) i++;", 1000, 100), VString(u"void"));
  EXPECT_EQ(surface.shown, 0);
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(DebuggerTest, StopRequestInterruptsALongRun) {
  // The second start lies 256 below the 32-bit wrap, so with a step of 500 the next reading is
  // 244. An unsigned difference still gives 500 there, while comparing the plain values would see
  // time run backwards.
  for (uint32_t start : {1000u, 0xFFFFFF00u}) {
    log.Clear(0);
    log.Clear(2);
    surface.shown = 0;
    surface.hidden = 0;
    EXPECT_EQ(RunTimed(u"var int32 i = 0;\nwhile ( i >= 0 ) i++;", start, 500), VString()) << start;
    EXPECT_EQ(surface.shown, 1) << start;
    EXPECT_EQ(surface.hidden, surface.shown);
    ASSERT_EQ(Runtime().size(), 1u);
    EXPECT_EQ(Runtime()[0].text, "Execution interrupted by the user.");
    ASSERT_EQ(Items(log, 2).size(), 1u);
    EXPECT_TRUE(Items(log, 2)[0].text.starts_with("Callstack backtrace level #0\n@00000001.Long()"));
  }
}

TEST_F(DebuggerTest, InterruptionStopsInTheMonitorWithReasonOne) {
  struct Interrupted : VMachine::VMonitor {
    int reason = -1;
    VStatus OnMonitor(VCallFrame*, int r) override {
      reason = r;
      return stReset;
    }
  } interrupted;
  monitor = &interrupted;
  EXPECT_EQ(RunTimed(u"var int32 i = 0;\nwhile ( i >= 0 ) i++;", 1000, 500), VString());
  EXPECT_EQ(interrupted.reason, 1);
  // With a monitor the stop goes to the debugger, and no call stack is written to the trace list.
  EXPECT_TRUE(Items(log, 2).empty());
}

TEST(StopThread, TerminateReturnsAtOnceWhenNothingWasShown) {
  // Repeated because the outcome depends on how far the new thread has come when Terminate is
  // called. The second call must find nothing left to wait for.
  for (int i = 0; i < 20; ++i) {
    VStopThread thread(nullptr);
    thread.Terminate();
    thread.Terminate();
  }
  VStopThread requested(nullptr);
  requested.RequestStop();
  EXPECT_EQ(requested.IsStopRequested(), 1);
  EXPECT_EQ(requested.GetGuiThreadId(), std::this_thread::get_id());
}

TEST_F(MachineTest, StepOverStepOutAndStepThrough) {
  model.Method(u"Core::View.Inner", u"var int32 a = 1;\nreturn a;", u"int32");
  model.Method(u"Core::View.Outer", u"var int32 b = Inner();\nreturn b;", u"int32");
  model.Method(u"Core::View.Helper", u"var int32 c = 3;\nreturn c;", u"int32").autoCoded = 1;
  model.Method(u"Core::View.Caller", u"var int32 d = Helper();\nreturn d;", u"int32");
  ScriptedMonitor script;
  monitor = &script;
  using S = VMachine::VMonitor;
  context.GetSyntaxTree(u"Core::View.Inner")->Breakpoint = 1;
  // Step over from the last statement stops at the method end, then in the caller.
  script.answers = {S::stStepOver, S::stStepOver, S::stStepOver, S::stContinue};
  EXPECT_EQ(Call(view, u"Outer"), VString(u"1"));
  EXPECT_EQ(script.stops, (std::vector<std::string>{"Inner:0", "Inner:1", "Inner:1", "Outer:1"}));
  // Step out from the outermost method runs to completion.
  context.GetSyntaxTree(u"Core::View.Inner")->Breakpoint = 0;
  context.GetSyntaxTree(u"Core::View.Outer")->Breakpoint = 1;
  script.stops.clear();
  script.answers = {S::stStepOut};
  EXPECT_EQ(Call(view, u"Outer"), VString(u"1"));
  EXPECT_EQ(script.stops, std::vector<std::string>{"Outer:0"});
  // Step through skips auto-coded bodies but stops at their breakpoints.
  context.GetSyntaxTree(u"Core::View.Caller")->Breakpoint = 1;
  script.stops.clear();
  // Three stops use three answers: the last step through leaves Caller, the outermost method, so
  // the final stContinue is not used.
  script.answers = {S::stStepThrough, S::stStepThrough, S::stStepThrough, S::stContinue};
  EXPECT_EQ(Call(view, u"Caller"), VString(u"3"));
  EXPECT_EQ(script.stops, (std::vector<std::string>{"Caller:0", "Caller:1", "Caller:1"}));
  VStatement* helper = context.GetSyntaxTree(u"Core::View.Helper");
  ASSERT_EQ(helper->Token, tokAutoCoded);
  helper->Next->Next->Breakpoint = 1;
  script.stops.clear();
  script.answers = {S::stStepThrough, S::stContinue};
  EXPECT_EQ(Call(view, u"Caller"), VString(u"3"));
  EXPECT_EQ(script.stops, (std::vector<std::string>{"Caller:0", "Helper:1"}));
}

TEST_F(MachineTest, MachineFiberBreaksOffAtStopsAndResumes) {
  model.Method(u"Core::View.Two", u"var int32 a = 1;\nreturn a + 1;", u"int32");
  context.GetSyntaxTree(u"Core::View.Two")->Breakpoint = 1;
  VFiber::InitFibers();
  VMachineFiber fiber;
  // The fiber is also the monitor of the machine, which is how a stop inside Invoke can switch
  // back to the test.
  VMachine machine(&context, &fiber, &operators, &log);
  struct Task {
    VMachine* machine;
    VPath object;
    VString result;
  } task{&machine, view, VString(u"(running)")};
  auto run = [](void* first, void*) {
    auto* t = static_cast<Task*>(first);
    t->result = t->machine->Invoke(t->object, u"Two", u"Core::View", VStringVector(), 0, 0);
  };
  // Schedule, StepOver and Continue return 0 when the method has stopped again and 1 when it has
  // run to its end.
  EXPECT_EQ(fiber.Schedule(run, &task, nullptr), 0);
  ASSERT_NE(fiber.GetStoppedFrame(), nullptr);
  EXPECT_EQ(fiber.GetStoppedFrame()->Current->Cursor.GetLine(), 0);
  EXPECT_EQ(fiber.StepOver(), 0);
  EXPECT_EQ(fiber.GetStoppedFrame()->Current->Cursor.GetLine(), 1);
  EXPECT_EQ(fiber.Continue(), 1);
  EXPECT_EQ(task.result, VString(u"2"));
  EXPECT_EQ(fiber.Schedule(run, &task, nullptr), 0);
  // Invoke still returns on a reset, with an empty string, so the body of the fiber runs to its
  // end and replaces the earlier "2".
  EXPECT_EQ(fiber.Reset(), 1);
  EXPECT_EQ(task.result, VString());
}
