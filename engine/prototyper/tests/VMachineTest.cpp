/*
 * Checks method calls as a whole: their results, argument binding, traps and recursion limit, the
 * call frames, stops for a monitor, and the reuse of looked-up methods. Tests add methods to the
 * model, start them with Call on a view and then read the returned text, the runtime messages and
 * context.calls. An empty VString means that the call ended without completing. Call sites keep a
 * method only under the current context.cacheEpoch, so a test that changes the model needs a new
 * epoch before a bound site sees the change.
 */
#include "MachineTesting.h"

TEST_F(MachineTest, EndlessRecursionTrapsAtTheLimitAndEndsTheOutermostCall) {
  model.Method(u"Core::View.Loop", u"var int32 a = 1;\nLoop();");
  EXPECT_EQ(Call(view, u"Loop"), VString());
  std::vector<LoggedItem> items = Runtime();
  // All 256 running calls end together with one message; the trap is not reported again for each
  // level.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, VMachine::MsgEndlessRecursion.ToUtf8());
  EXPECT_EQ(items[0].line, 1);
  EXPECT_EQ(items[0].path, "Core::View.Loop");
  // The 257th call traps before its method is looked up.
  EXPECT_EQ(std::count(context.calls.begin(), context.calls.end(), "Loop"), 256);
}

TEST_F(MachineTest, ResultsOfMethods) {
  struct Case {
    const char16_t* body;
    const char16_t* type;
    const char16_t* result;
  };
  // Reaching the end, a bare return and an empty body all yield "void", which keeps them apart
  // from a call that was ended and yields an empty VString.
  for (const Case& c : {Case{u"var int32 a = 2;", u"", u"void"}, Case{u"return;", u"", u"void"},
                        Case{u"return 6 * 7;", u"int32", u"42"}, Case{u"return \"a\";", u"string", u"\"a\""},
                        Case{u"", u"", u"void"}}) {
    EXPECT_EQ(Run(c.body, c.type), VString(c.result)) << VString(c.body).ToUtf8();
  }
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(MachineTest, MethodWithoutTreeGivesNothingAndLogsNothing) {
  // The unknown x keeps the body from being translated, and the complaint goes to translationLog.
  // The machine's own log stays empty for this method and for one that does not exist.
  model.Method(u"Core::View.Broken", u"return x;", u"int32");
  EXPECT_EQ(Call(view, u"Broken"), VString());
  EXPECT_EQ(Call(view, u"Missing"), VString());
  EXPECT_GT(context.translationLog.GetCount(0), 0);
  EXPECT_EQ(log.GetCount(0), 0);
  EXPECT_EQ(log.GetCount(2), 0);
}

TEST_F(MachineTest, EmptyScopeTakesTheNameAsMethodPath) {
  model.Method(u"Core::Root.Answer", u"return 7;", u"int32");
  EXPECT_EQ(Call(view, u"Core::Root.Answer", VStringVector(), VPath()), VString(u"7"));
  // The full path identifies the method, so no lookup by name is recorded.
  EXPECT_TRUE(context.calls.empty());
}

TEST_F(MachineTest, AutomaticAccessorsReadAndWriteTheStoredValue) {
  // Nothing is stored yet, so the getter has no result; unlike a body reading an uninitialised
  // member, it logs no message.
  EXPECT_EQ(Call(view, u"OnGetWidth"), VString());
  EXPECT_EQ(Call(view, u"OnSetWidth", VStringVector(u"12")), VString(u"void"));
  EXPECT_EQ(Call(view, u"OnGetWidth"), VString(u"12"));
  // Without its argument the setter ends the call and stores nothing.
  EXPECT_EQ(Call(view, u"OnSetWidth"), VString());
  EXPECT_EQ(Call(view, u"OnGetWidth"), VString(u"12"));
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(MachineTest, ArgumentsBecomeParameters) {
  model.Method(u"Core::View.Sum", u"return a + b;", u"int32", {u"a", u"b"}, {u"int32", u"int32"});
  EXPECT_EQ(Call(view, u"Sum", VStringVector(u"2", u"3")), VString(u"5"));
  // Surplus arguments are ignored, but a missing one ends the call without a result and without a
  // message.
  EXPECT_EQ(Call(view, u"Sum", VStringVector(u"2", u"3", u"4")), VString(u"5"));
  EXPECT_EQ(Call(view, u"Sum", VStringVector(u"2")), VString());
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(MachineTest, TrapsEndTheCallWithoutLogSink) {
  // The trap must not depend on a sink: the call still ends with an empty result, only the message
  // is dropped.
  machineLog = nullptr;
  model.Method(u"Core::View.Fail", u"return Count;", u"int32");
  EXPECT_EQ(Call(view, u"Fail"), VString());
  EXPECT_EQ(log.GetCount(0), 0);
}

TEST(CallFrame, LogCallFrameListsTheCallAndInitialisedLocals) {
  struct Case {
    VStringVector arguments;
    const char* expected;
  };
  // The first line is built from the arguments of the call, not from the parameter symbol, so p
  // with its value 1 does not appear. Of the locals only x is listed: y has no value, and the
  // array z is left out although it has one.
  for (const Case& c : {Case{VStringVector(u"1", u"\"a\""),
                             "Callstack backtrace level #3\n@00000001.M( 1, \"a\" )\nvar int32 x = 5"},
                        Case{VStringVector(), "Callstack backtrace level #3\n@00000001.M()\nvar int32 x = 5"}}) {
    VCallFrame frame(u"Core::View.M", u"@00000001", nullptr, c.arguments, nullptr);
    frame.Position = VStringCursor(4, 2, -1);
    frame.Symbols.Add(new VSymbol(tokParameter, u"p", u"int32", u"1"));
    frame.Symbols.Add(new VSymbol(tokLocalVariable, u"x", u"int32", u"5"));
    frame.Symbols.Add(new VSymbol(tokLocalVariable, u"y", u"int32"));
    frame.Symbols.Add(new VSymbol(tokLocalArray, u"z", u"int32", VIndexVector(2), u"0"));
    VLogSink log;
    // The level is just the number to print; the frame does not count it.
    frame.LogCallFrame(&log, 3);
    std::vector<LoggedItem> items = Items(log, 2);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, c.expected);
    EXPECT_EQ(items[0].path, "Core::View.M");
    EXPECT_EQ(items[0].line, 4);
  }
}

TEST(CallFrame, LocationPathNamesTheInitialisedMember) {
  VStringVector none;
  VCallFrame frame(u"Core::View._Init", u"@00000001", nullptr, none, nullptr);
  EXPECT_EQ(frame.GetLocationPath(), VPath(u"Core::View._Init"));
  frame.InitializedMember = u"Caption";
  // With the member set, its name replaces "_Init", so a message from an initialiser leads to the
  // member concerned.
  EXPECT_EQ(frame.GetLocationPath(), VPath(u"Core::View.Caption"));
}

namespace {

// Answers every stop with one status and records where it stopped.
struct RecordingMonitor : VMachine::VMonitor {
  VStatus answer = stStepIn;
  std::vector<std::string> stops;

  VStatus OnMonitor(VCallFrame* frame, int reason) override {
    // Each stop reads as method, line and reason, for example "Outer:1:0"; the line is that of the
    // frame's current statement, counted from zero.
    stops.push_back(frame->MethodName.ToUtf8() + ":" + std::to_string(frame->Current->Cursor.GetLine()) + ":" +
                    std::to_string(reason));
    // The returned status decides how the machine goes on after the stop: stepping in, continuing
    // or resetting.
    return answer;
  }
};

}  // namespace

TEST_F(MachineTest, SteppingStopsAtStatementsAndAtMethodEnds) {
  model.Method(u"Core::View.Inner", u"return 4;", u"int32");
  model.Method(u"Core::View.Outer", u"var int32 a = Inner();\nreturn a;", u"int32");
  // An outermost call does not step by itself, so a breakpoint on the first statement is needed to
  // reach the monitor at all.
  context.GetSyntaxTree(u"Core::View.Outer")->Breakpoint = 1;
  RecordingMonitor recorder;
  monitor = &recorder;
  EXPECT_EQ(Call(view, u"Outer"), VString(u"4"));
  // The breakpoint gives the first stop. Stepping then enters Inner for its return and stops again
  // at its end, and does the same for the return and the end of Outer.
  EXPECT_EQ(recorder.stops, (std::vector<std::string>{"Outer:0:0", "Inner:0:0", "Inner:0:0", "Outer:1:0",
                                                       "Outer:1:0"}));
  // A new outermost call starts without stepping; a reset ends it silently.
  recorder.stops.clear();
  recorder.answer = VMachine::VMonitor::stReset;
  EXPECT_EQ(Call(view, u"Outer"), VString());
  EXPECT_EQ(recorder.stops, std::vector<std::string>{"Outer:0:0"});
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(MachineTest, TrapShowsTheFaultingStatementToTheMonitor) {
  RecordingMonitor recorder;
  recorder.answer = VMachine::VMonitor::stContinue;
  monitor = &recorder;
  model.Method(u"Core::View.Fail", u"var int32 a = 1;\nreturn a + Count;", u"int32");
  EXPECT_EQ(Call(view, u"Fail"), VString());
  // No breakpoint is set and the monitor does not ask for stepping, so this single stop comes from
  // the trap, while the failing statement is still current.
  EXPECT_EQ(recorder.stops, std::vector<std::string>{"Fail:1:0"});
  ASSERT_EQ(Runtime().size(), 1u);
  EXPECT_EQ(Runtime()[0].text, "Access to a non initialized variable 'Count'.");
}

TEST_F(MachineTest, CallSitesKeepTheirMethodWhileTheCacheEpochHolds) {
  model.Method(u"Core::Root.Target", u"return 1;", u"int32");
  // Each pass appends one digit, so the result shows which Target every pass reached: 111 for the
  // one in Root, 222 for the one in View.
  model.Method(u"Core::View.Caller", u"var int32 s = 0;\nvar int32 i;\nfor ( i = 0; i < 3; i++ )\ns = s * 10 + Target();\nreturn s;",
               u"int32");
  model.Method(u"Core::View.Pick", u"return o.Target();", u"int32", {u"o"}, {u"Core::Root"});
  // Counting also clears the record, so each use reports the lookups since the one before.
  auto lookups = [this] {
    int n = static_cast<int>(std::count(context.calls.begin(), context.calls.end(), "Target"));
    context.calls.clear();
    return n;
  };
  // Without an epoch every call looks its method up.
  EXPECT_EQ(Call(view, u"Caller"), VString(u"111"));
  EXPECT_EQ(lookups(), 3);
  context.cacheEpoch = VMachine::NewEpoch();
  EXPECT_EQ(Call(view, u"Caller"), VString(u"111"));
  // The first pass binds the call site and the other two reuse it.
  EXPECT_EQ(lookups(), 1);
  // An override that appears while the epoch holds is not seen; a new epoch sees it.
  model.Method(u"Core::View.Target", u"return 2;", u"int32");
  EXPECT_EQ(Call(view, u"Caller"), VString(u"111"));
  EXPECT_EQ(lookups(), 0);
  context.cacheEpoch = VMachine::NewEpoch();
  EXPECT_EQ(Call(view, u"Caller"), VString(u"222"));
  EXPECT_EQ(lookups(), 1);
  // Another receiver class at the same site is looked up again.
  VPath root = model.NewObject(u"Core::Root");
  EXPECT_EQ(Call(view, u"Pick", VStringVector(root)), VString(u"1"));
  EXPECT_EQ(Call(view, u"Pick", VStringVector(view)), VString(u"2"));
  EXPECT_EQ(Call(view, u"Pick", VStringVector(view)), VString(u"2"));
  // The root object causes one lookup and the first view another, because the class at the site
  // has changed; the second view finds the site already bound to its class.
  EXPECT_EQ(lookups(), 2);
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(MachineTest, CallsAtOneDepthBindTheirOwnParametersAndLocals) {
  // Callees of one depth whose parameters share names in another order or
  // with another type, with and without locals, called in turn from a loop.
  model.Method(u"Core::View.Pick", u"return a * 10 + b;", u"int32", {u"a", u"b"}, {u"int32", u"int32"});
  // The names are exchanged but the body is the same, so Swap( i, 2 ) gives 2 * 10 + i while Pick(
  // i, 2 ) gives i * 10 + 2. A parameter left bound as in the previous callee would alter the
  // digits.
  model.Method(u"Core::View.Swap", u"return a * 10 + b;", u"int32", {u"b", u"a"}, {u"int32", u"int32"});
  model.Method(u"Core::View.Len", u"return a.length;", u"int32", {u"a"}, {u"string"});
  model.Method(u"Core::View.One", u"var int32 c = a + 1;\nreturn c;", u"int32", {u"a"}, {u"int32"});
  model.Method(u"Core::View.Mix",
               u"var int32 s = 0;\nvar int32 i;\nfor ( i = 1; i < 4; i++ )\n"
               u"s = s * 1000 + Pick( i, 2 ) * 10 + Swap( i, 2 ) + Len( \"abcd\" ) + One( i );\nreturn s;",
               u"int32");
  int32_t expected = 0;
  // The passes give 147, 249 and 351. Each stays below 1000, so the total 147249351 keeps them in
  // separate groups of digits and fits an int32.
  for (int32_t i = 1; i < 4; ++i) expected = expected * 1000 + (i * 10 + 2) * 10 + (2 * 10 + i) + 4 + (i + 1);
  const VString text = VString::Int(expected);
  EXPECT_EQ(Call(view, u"Mix"), text);
  // With call sites bound, and from a caller outside the machine in between.
  context.cacheEpoch = VMachine::NewEpoch();
  EXPECT_EQ(Call(view, u"Mix"), text);
  // The arguments bind in declared order, b = 3 and a = 4, hence 43.
  EXPECT_EQ(Call(view, u"Swap", VStringVector(u"3", u"4")), VString(u"43"));
  EXPECT_EQ(Call(view, u"Mix"), text);
  EXPECT_TRUE(Runtime().empty());
}
