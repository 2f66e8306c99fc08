/*
 * Checks how the machine executes statements: loops, switches, throw, trace, signals, and
 * assignments to properties and array elements, along with the proxy for the style list. The
 * fixture gives View a slot, an array and a point property, and the bodies run through Run or
 * Call. Afterwards the tests compare the returned text with what context, log and an optional
 * monitor have recorded.
 */
#include "MachineTesting.h"
#include "prototyper/VMachineProxies.h"

namespace {

struct StatementTest : MachineTest {
  StatementTest() {
    model.Method(u"Core::View.Num", u"return 2;", u"int32");
    model.Add(u"Core::View.Changed", tokSlot);
    // The slot leaves a trace in Count, so a body can tell from that member whether the slot has
    // already run.
    model.Method(u"Core::View.Changed", u"Count = 1;", VString(), {u"sender"}, {u"object"}, tokSlot);
    model.Add(u"Core::View.Items", tokArray, u"int32").dimensions = {4};
    model.Add(u"Core::View.Pos", tokProperty, u"point");
    // "pure" reaches the stored value without going through an accessor, so the getter and setter
    // do not call themselves.
    model.Method(u"Core::View.OnGetPos", u"return pure Pos;", u"point", {}, {}, tokOnGet).autoCoded = 1;
    model.Method(u"Core::View.OnSetPos", u"pure Pos = value;", VString(), {u"value"}, {u"point"}, tokOnSet)
        .autoCoded = 1;
  }
  std::vector<std::string> Accessors() const {
    std::vector<std::string> called;
    for (const std::string& name : context.calls)
      if (name.starts_with("On")) called.push_back(name);
    return called;
  }
};

// Records the property notifications around OnSet.
struct ChangeMonitor : VMachine::VMonitor {
  // The list belongs to the test and must outlive the monitor, which only appends to it.
  std::vector<std::string>* calls;
  explicit ChangeMonitor(std::vector<std::string>* c) : calls(c) {}
  void OnPreChangeProperty(const VPath&, const VString& property) override {
    calls->push_back("pre " + property.ToUtf8());
  }
  void OnChangeProperty(const VPath&, const VString& property) override {
    calls->push_back("post " + property.ToUtf8());
  }
};

}  // namespace

TEST_F(StatementTest, LoopsAndSwitches) {
  struct Case {
    const char16_t* body;
    const char* result;
  };
  // In the first case continue skips the addition but not i++, so the sum is 0 + 1 + 2 + 4 = 7.
  // The do loop tests after its body and passes 2, 4 and 6 before it ends at 8. The re-declared k
  // gives 10 + 11 + 12 = 33.
  for (const Case& c : {
           Case{u"var int32 s = 0;\nvar int32 i;\nfor ( i = 0; i < 5; i++ ) {\nif ( i == 3 ) continue;\ns += i;\n}\n"
                u"return s;",
                "7"},
           Case{u"var int32 i = 0;\nwhile ( i < 100 ) {\ni++;\nif ( i == 4 ) break;\n}\nreturn i;", "4"},
           Case{u"var int32 i = 0;\ndo\ni += 2;\nwhile ( i < 7 );\nreturn i;", "8"},
           // A break in a switch ends the enclosing loop.
           Case{u"var int32 i = 0;\nwhile ( i < 10 ) {\ni++;\nswitch ( i ) {\ncase 3: break;\ndefault: i += 0;\n}\n}\n"
                u"return i;",
                "3"},
           // A re-declared variable starts each pass with its initial value.
           Case{u"var int32 s = 0;\nvar int32 i;\nfor ( i = 0; i < 3; i++ ) {\nvar int32 k = 10;\nk += i;\ns += k;\n}\n"
                u"return s;",
                "33"},
           Case{u"var int32 i = 0;\nfor ( ;; ) {\ni++;\nif ( i > 5 ) return i;\n}", "6"},
       }) {
    EXPECT_EQ(Run(c.body, u"int32").ToUtf8(), c.result) << VString(c.body).ToUtf8();
  }
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(StatementTest, FallThroughFromTheLastCaseRunsTheEarlierDefault) {
  model.Method(u"Core::View.Pick",
               u"var int32 s = 0;\nswitch ( n ) {\ndefault: s += 100;\ncase 1: {\ns += 1;\nfallthrough;\n}\n"
               u"case 2: {\ns += 2;\nfallthrough;\n}\n}\nreturn s;",
               u"int32", {u"n"}, {u"int32"});
  // The value 1 adds 1, falls into case 2 for another 2 and from there into default for 100,
  // giving 103. The value 2 skips the first step and gives 102. The value 7 gives just 100,
  // because default does not run on into case 1 below it.
  for (auto [n, result] : {std::pair{u"1", u"103"}, std::pair{u"2", u"102"}, std::pair{u"7", u"100"}})
    EXPECT_EQ(Call(view, u"Pick", VStringVector(n)), VString(result)) << VString(n).ToUtf8();
  EXPECT_EQ(TranslationErrors(), "");
}

TEST_F(StatementTest, ThrowTrapsWithTheMessage) {
  // A throw ends the call like a trap, so the result is empty and not "void"; the message shows
  // the string without its quotes.
  EXPECT_EQ(Run(u"var int32 a = 1;\nthrow \"x\";"), VString());
  ExpectOneMessage("Tulan exception: 'x'.", 1);
}

TEST_F(StatementTest, TraceEvaluatesItsValuesWithAndWithoutLog) {
  EXPECT_EQ(Run(u"trace Num(), \"a\";"), VString(u"void"));
  std::vector<LoggedItem> traces = Items(log, 2);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].text, "trace: 2, \"a\".");
  // Without a sink there is nowhere to write the trace, yet its values must still be evaluated,
  // since their calls may have effects.
  machineLog = nullptr;
  context.calls.clear();
  EXPECT_EQ(Run(u"trace Num();"), VString(u"void"));
  EXPECT_EQ(std::count(context.calls.begin(), context.calls.end(), "Num"), 1);
}

TEST_F(StatementTest, SignalsCallTheSlotOrPostIt) {
  // A signal runs the slot before the next statement, so the return already sees Count as 1.
  EXPECT_EQ(Run(u"signal Changed;\nreturn Count;", u"int32"), VString(u"1"));
  // Zero makes the context refuse the posted signal. The refusal is logged together with a
  // backtrace but does not trap, so the body still returns 5.
  context.postResult = 0;
  EXPECT_EQ(Run(u"postsignal Changed;\nreturn 5;", u"int32"), VString(u"5"));
  EXPECT_EQ(context.posted, std::vector<std::string>{"@00000001.Changed @00000001 0"});
  std::vector<LoggedItem> items = Runtime();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, VMachine::MsgSignalInProgress.Format(u"@00000001.Changed").ToUtf8());
  ASSERT_EQ(Items(log, 2).size(), 1u);
  EXPECT_TRUE(Items(log, 2)[0].text.starts_with("Callstack backtrace level #0\n@00000001.Test"));
}

TEST_F(StatementTest, PropertyWritesCallTheAccessorsOnce) {
  model.objects[0].values[u"Width"] = u"5";
  // The compound assignment reads and writes through the accessors once each, and the pure read
  // adds no call.
  EXPECT_EQ(Run(u"Width += 2;\nreturn pure Width;", u"int32"), VString(u"7"));
  EXPECT_EQ(Accessors(), (std::vector<std::string>{"OnGetWidth", "OnSetWidth"}));
  context.calls.clear();
  EXPECT_EQ(Run(u"++Width;\nreturn pure Width;", u"int32"), VString(u"8"));
  EXPECT_EQ(Accessors(), (std::vector<std::string>{"OnGetWidth", "OnSetWidth"}));
  context.calls.clear();
  EXPECT_EQ(Run(u"return ++Width;", u"int32"), VString(u"9"));
  // Used as a value, the increment reads the property again after writing it, hence the second
  // OnGetWidth.
  EXPECT_EQ(Accessors(), (std::vector<std::string>{"OnGetWidth", "OnSetWidth", "OnGetWidth"}));
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(StatementTest, CoordinateOfAPointPropertyIsWrittenBack) {
  model.objects[0].values[u"Pos"] = FromPoint(3, 4);
  std::vector<std::string> events;
  ChangeMonitor changes(&events);
  monitor = &changes;
  // The whole point is read through OnGetPos, its x replaced and the result passed to OnSetPos, so
  // y keeps its 4.
  EXPECT_EQ(Run(u"Pos.x = 1;\nreturn pure Pos;", u"point"), FromPoint(1, 4));
  // The accessor calls are appended only after the run, so the expected list holds the
  // notifications first and says nothing about how the two interleave.
  for (const std::string& name : context.calls)
    if (name.starts_with("On")) events.push_back(name);
  EXPECT_EQ(events, (std::vector<std::string>{"pre Pos", "post Pos", "OnGetPos", "OnSetPos"}));
}

TEST_F(StatementTest, RefusedArrayIndexTraps) {
  EXPECT_EQ(Run(u"var int32 i = 2;\nItems[i] = 1;\nreturn Items[i];", u"int32"), VString(u"1"));
  // The array has four elements, so 2 is accepted and 12 is refused.
  EXPECT_EQ(Run(u"var int32 i = 12;\nItems[i] = 1;"), VString());
  ExpectOneMessage("Index '12' out of range in access to the array 'Items'.", 1);
}

TEST_F(StatementTest, StylesKeepTheBlankAfterEachComma) {
  VMachine::VStylesProxy styles(&context);
  styles.Write(u"[A, B ]");
  // The text is split at the comma alone: the blank after it stays with B, while the one before
  // the bracket is dropped. Reading joins with a bare comma, so that blank is not doubled.
  EXPECT_EQ(context.styles, VStringVector(u"A", u" B"));
  EXPECT_EQ(styles.Read(), VString(u"[A, B]"));
}
