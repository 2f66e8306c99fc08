/*
 * Runs short method bodies through the machine and checks the text of the resulting value, the
 * methods that were called on the way and the runtime messages. The fixture fills the model with
 * small methods, a constant and an enumeration; Run and Call execute a body, while context and log
 * keep the records the tests read afterwards. A body that traps yields an empty VString, whereas
 * one that completes without a value yields the text "void". Tests clear context.calls between
 * runs where they compare each run on its own.
 */
#include <sys/resource.h>

#include <chrono>

#include "MachineTesting.h"

namespace {

struct ExpressionTest : MachineTest {
  ExpressionTest() {
    // Yes and No have fixed results, so the recorded calls alone tell which operands of a logic
    // operator were evaluated.
    model.Method(u"Core::View.Yes", u"return true;", u"bool");
    model.Method(u"Core::View.No", u"return false;", u"bool");
    model.Method(u"Core::View.Check", u"return true;", u"bool");
    // A string value travels as text that includes its quotes, so results are compared with the
    // quotes in place.
    model.Method(u"Core::View.Text", u"return \"abc\";", u"string");
    model.Method(u"Core::View.Num", u"return 2;", u"int32");
    model.Add(u"Core::Title", tokConstant, u"string").values = {u"\"Hi\""};
    model.Add(u"Core::Color", tokEnum, u"Core::Color");
    model.Add(u"Core::Color.Red", tokEnumItem).values = {u"0"};
    // 2147483648 is one above the largest int32 and 4294967295 is the 32-bit pattern of -1, so
    // casts of these items show whether the number is taken as signed or unsigned.
    model.Add(u"Core::Color.High", tokEnumItem).values = {u"2147483648"};
    model.Add(u"Core::Color.Last", tokEnumItem).values = {u"4294967295"};
  }
  // The methods called besides the test bodies, in order.
  std::vector<std::string> Called() const {
    std::vector<std::string> called;
    // Run places its body in a method whose name begins with "Test"; a helper method named with
    // that prefix would be dropped here as well.
    for (const std::string& name : context.calls)
      if (!name.starts_with("Test")) called.push_back(name);
    return called;
  }
};

}  // namespace

TEST_F(ExpressionTest, LogicOperatorsShortCircuit) {
  struct Case {
    const char16_t* expression;
    const char* result;
    std::vector<std::string> called;
  };
  // The operators bind as usual: in "No() && Check() || Yes() && Yes()" the No skips only Check,
  // and the right side still runs both calls. In "Yes() || Check() && Check()" the whole right
  // side belongs to the "||" and is skipped.
  for (const Case& c : {Case{u"Yes() || Check()", "true", {"Yes"}},
                        Case{u"No() || Check()", "true", {"No", "Check"}},
                        Case{u"No() && Check()", "false", {"No"}},
                        Case{u"Yes() && Check()", "true", {"Yes", "Check"}},
                        // Chains are worked from their innermost operator out.
                        Case{u"No() || No() || Yes() || Check()", "true", {"No", "No", "Yes"}},
                        Case{u"Yes() && Yes() && No() && Check()", "false", {"Yes", "Yes", "No"}},
                        Case{u"No() && Check() || Yes() && Yes()", "true", {"No", "Yes", "Yes"}},
                        Case{u"Yes() || Check() && Check()", "true", {"Yes"}},
                        Case{u"Yes() ? Num() : 5", "2", {"Yes", "Num"}},
                        Case{u"No() ? 5 : Num()", "2", {"No", "Num"}}}) {
    context.calls.clear();
    // The conditional cases yield the number 2 and the others a truth value, so the presence of
    // "?" decides the declared result type.
    VString type = VString(c.expression).Find(u'?') >= 0 ? u"int32" : u"bool";
    EXPECT_EQ(Run(VString(u"return ") + c.expression + u";", type).ToUtf8(), c.result);
    EXPECT_EQ(Called(), c.called) << VString(c.expression).ToUtf8();
  }
}

TEST_F(ExpressionTest, MemberAccessThroughTheReceiver) {
  // Values are put straight into the object's storage, so this preparation calls no accessor.
  // Reading Count then calls none either, while reading Width goes through OnGetWidth.
  model.objects[0].values[u"Count"] = u"3";
  EXPECT_EQ(Run(u"return Count;", u"int32"), VString(u"3"));
  model.objects[0].values[u"Width"] = u"9";
  EXPECT_EQ(Run(u"return Width;", u"int32"), VString(u"9"));
  EXPECT_EQ(Called(), (std::vector<std::string>{"OnGetWidth"}));
  EXPECT_TRUE(Runtime().empty());
  model.objects[0].values[u"Owner"] = u"null";
  EXPECT_EQ(Run(u"var int32 a = 1;\nreturn a + Owner.Width;", u"int32"), VString());
  // Lines count from zero, so 1 is the second line of the body.
  ExpectOneMessage("'Width' in scope of a 'null' object.", 1);
}

TEST_F(ExpressionTest, CompoundAssignmentOfAMemberLeavesOtherHoldersOfItsText) {
  // With the member located once per epoch, its stored text may be written
  // over in place; a text read before the assignment must keep its value.
  context.cacheEpoch = VMachine::NewEpoch();
  // 4998 and 4999 both have four digits, so the new text would fit exactly over the old one; held
  // is the other holder that must not change with it.
  model.objects[0].values[u"Count"] = FromInt32(4998);
  VString held = model.objects[0].values[u"Count"];
  EXPECT_EQ(Run(u"Count += 1;\nreturn Count;", u"int32"), VString(u"4999"));
  EXPECT_EQ(held, VString(u"4998"));
  // The first run left 4999, so old is 4999 and Count becomes 5000: 4999 * 10000 + 5000 =
  // 49995000. An old that followed the assignment would give 50005000.
  EXPECT_EQ(Run(u"var int32 old = Count;\nCount += 1;\nreturn old * 10000 + Count;", u"int32"),
            VString(u"49995000"));
  // Across a change of length, and back into the shared small numbers.
  EXPECT_EQ(Run(u"Count += 5002;\nCount -= 1;\nreturn Count;", u"int32"), VString(u"10001"));
  EXPECT_EQ(Run(u"Count -= 9000;\nreturn Count;", u"int32"), VString(u"1001"));
  EXPECT_EQ(Run(u"Count += 1;\nreturn Count;", u"int32"), VString(u"1002"));
  // Count held 1001 just before the last addition. Had that addition written over a shared text,
  // 1001 would now read as 1002 everywhere.
  EXPECT_EQ(FromInt32(1001), VString(u"1001"));
  EXPECT_EQ(model.objects[0].values[u"Count"], VString(u"1002"));
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(ExpressionTest, UninitialisedMembersTrap) {
  // Nothing has stored a value for Count in this test, so the read itself traps.
  EXPECT_EQ(Run(u"return Count;", u"int32"), VString());
  std::vector<LoggedItem> items = Runtime();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Access to a non initialized variable 'Count'.");
}

TEST_F(ExpressionTest, InstantMethodEvaluatesArgumentsBeforeReceiver) {
  EXPECT_EQ(Run(u"return Text().left( Num());", u"string"), VString(u"\"ab\""));
  // Num is the argument and Text the receiver, so the argument's call comes first although it
  // stands later in the source.
  EXPECT_EQ(Called(), (std::vector<std::string>{"Num", "Text"}));
}

TEST_F(ExpressionTest, EveryStringLiteralAndConstantIsCollected) {
  model.Method(u"Core::View.Take", u"", VString(), {u"s"}, {u"string"});
  EXPECT_EQ(Run(u"Take( \"x\");\nTake( \"x\");\nTake( Core::Title);"), VString(u"void"));
  // A literal used twice is listed twice, and the constant contributes the text of its value, not
  // its name.
  EXPECT_EQ(context.constStrings, (std::vector<std::string>{"\"x\"", "\"x\"", "\"Hi\""}));
}

TEST_F(ExpressionTest, OperatorErrorTrapsAtTheInnermostNode) {
  model.Method(u"Core::View.Calc", u"var int32 b = 1;\nreturn b + a * 2;", u"int32", {u"a"}, {u"int32"});
  // The text x is no number, so multiplying it fails; the sum around it never gets its second
  // operand.
  EXPECT_EQ(Call(view, u"Calc", VStringVector(u"x")), VString());
  VStatement* tree = context.GetSyntaxTree(u"Core::View.Calc");
  // The last statement is the return. Its expression is the sum, whose first argument is b and
  // whose second, reached through Next, is the product.
  VExpression* sum = tree->FindLast()->Expression;
  ASSERT_EQ(sum->Token, tokBinaryOperator);
  VExpression* product = sum->Arguments->Next;
  ASSERT_EQ(product->Token, tokBinaryOperator);
  std::vector<LoggedItem> items = Runtime();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].text.starts_with("Runtime error. ")) << items[0].text;
  EXPECT_TRUE(items[0].text.ends_with(".")) << items[0].text;
  // The message carries the column of the product, the node that failed, and not that of the sum
  // enclosing it.
  EXPECT_EQ(items[0].column, product->Cursor.GetColumn());
  EXPECT_EQ(items[0].line, 1);
  EXPECT_EQ(items[0].path, "Core::View.Calc");
}

// A typed count far beyond any string is neither folded nor allocated: the run
// stops with a runtime error at once, and the process's peak memory stays put.
TEST_F(ExpressionTest, ARepeatBeyondTheLongestStringIsARuntimeError) {
  // Both counts end in the same message because the second wraps to 32 bits: 18888888888 - 4 *
  // 4294967296 = 1709019704.
  for (const char16_t* count : {u"1709019704", u"18888888888"}) {
    // Each pass expects exactly one message, so the one from the pass before has to go first.
    log.Clear(0);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(Run(VString(u"var string s = string( 'n', ") + count + u" );\nreturn s.length;", u"int32"), VString());
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The time the process itself spent: other work on the machine does not
    // add to it.
    auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    const auto elapsed = micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime) - micros(before.ru_stime);
    ExpectOneMessage("Runtime error. The resulting string would have 1709019704 characters, more than the 16777216 "
                     "a string can hold.",
                     0);
    EXPECT_LT(elapsed, std::chrono::seconds(1));
    // ru_maxrss is a peak that does not fall again, so the difference is the growth during the
    // run. Allocating 1709019704 characters would exceed the 64 MB bound many times over.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024) << "kB";
  }
}

TEST_F(ExpressionTest, EnumerationCasts) {
  struct Case {
    const char16_t* body;
    const char16_t* type;
    const char* result;
  };
  // The int32 -1 becomes 4294967295 and thereby finds Last. In the other direction High keeps its
  // value as int64 and uint32, but wraps to -2147483648 as int32.
  for (const Case& c : {Case{u"var int32 n = -1;\nreturn ( Core::Color ) n;", u"Core::Color", "Last"},
                        Case{u"var Core::Color c = Core::Color.High;\nreturn ( int32 ) c;", u"int32", "-2147483648"},
                        Case{u"var Core::Color c = Core::Color.High;\nreturn ( int64 ) c;", u"int64", "2147483648"},
                        Case{u"var Core::Color c = Core::Color.High;\nreturn ( uint32 ) c;", u"uint32",
                             "2147483648"}}) {
    EXPECT_EQ(Run(c.body, c.type).ToUtf8(), c.result) << VString(c.body).ToUtf8();
  }
  // Only the cast from a number to the enumeration looks up an item, and it does so with the
  // unsigned form of -1.
  EXPECT_EQ(context.lookedUp, std::vector<std::string>{"4294967295"});
  // The streamed text is evaluated only when the check fails, that is when there is at least one
  // item to index.
  EXPECT_TRUE(Runtime().empty()) << Runtime()[0].text;
}

TEST_F(ExpressionTest, EnumerationCastWithoutItemTrapsAtTheOperand) {
  EXPECT_EQ(Run(u"var int32 n = 7;\nreturn ( Core::Color )  n;", u"Core::Color"), VString());
  std::vector<LoggedItem> items = Runtime();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text,
            "Can not convert the number '7' to an operand of the enumeration 'Core::Color'. There is no item within "
            "the 'enum' definition, which would correspond to the given number.");
  // Columns count from zero: the opening parenthesis is at 7, the closing one at 21, and the two
  // blanks after it put n at 24.
  EXPECT_EQ(items[0].column, 24);
}

TEST_F(ExpressionTest, ObjectCastFollowsTheClassChain) {
  VPath root = model.NewObject(u"Core::Root");
  model.Method(u"Core::View.AsView", u"return ( Core::View ) r;", u"Core::View", {u"r"}, {u"Core::Root"});
  // An object of the base class is no View, so the cast gives null without a message; a view
  // passes unchanged and null stays null.
  EXPECT_EQ(Call(view, u"AsView", VStringVector(root)), VString(u"null"));
  EXPECT_EQ(Call(view, u"AsView", VStringVector(view)), VString(view));
  EXPECT_EQ(Call(view, u"AsView", VStringVector(u"null")), VString(u"null"));
  EXPECT_TRUE(Runtime().empty());
}

TEST_F(ExpressionTest, NewOfNullClassLogsAndGivesNull) {
  // The missing class is logged but does not trap: the body runs on and returns the text "null"
  // instead of an empty VString.
  EXPECT_EQ(Run(u"var Core::Root r = null;\nvar object o = new classof r;\nreturn o;", u"object").ToUtf8(),
            "null");
  EXPECT_EQ(Run(u"return new Core::View;", u"object").ToUtf8(), "@00000002");
  ExpectOneMessage(VMachine::MsgNewNullClass.ToUtf8(), 1);
  // The entry names the creating method. Test2 belongs to the second run, so the first one created
  // nothing.
  EXPECT_EQ(context.created, (std::vector<std::string>{"Core::View in Core::View.Test2"}));
}

// A sum far longer than the deepest nesting the parser takes is no nesting:
// it is copied, verified and run without a call level per operand.
TEST_F(ExpressionTest, LongFlatSumsRun) {
  std::u16string body = u"var int32 x = 1; return x";
  // The body already holds one x, so 99999 more make 100000 operands of value 1 and the result
  // equals their number.
  for (int i = 1; i < 100000; ++i) body += u" + x";
  body += u";";
  EXPECT_EQ(Run(VString(body.c_str(), 0), u"int32"), VString(u"100000"));
}
