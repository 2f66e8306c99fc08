// The statement walk of the verifier: control flow, declarations and the
// other statements.
#include "VerifierTesting.h"

namespace {

using Strings = std::vector<std::string>;
using Kinds = std::vector<VToken>;

std::string U(const VString& s) { return s.ToUtf8(); }

// Several tests below expect this text, alone or among other warnings.
const char* const kUnreachable = "Unreachable code detected and eliminated.";

// --- Branches, unreachable code and definite assignment ---

TEST_F(VerifierTest, ConstantIfKeepsTheTakenBranchAndDropsTheOther) {
  // x is assigned in the else branch and nowhere else, so dropping that branch also changes what
  // is known about x at the final trace.
  auto v = ExpectTree(u"var int32 x;\nif (true) {\n  trace 1;\n} else {\n  x = 1;\n  trace 2;\n}\ntrace x;");
  EXPECT_EQ(v->Warnings(),
            (Strings{"The expression is always 'true' in the condition of the 'if' statement.", kUnreachable}));
  // Lines count from 0. The warning points at 'x = 1', the first statement inside the dropped
  // block, and not at the else before it.
  EXPECT_EQ(v->Where(1).GetLine(), 4);
  // A block keeps the marker of its closing brace, so it stays a block.
  EXPECT_EQ(v->Kinds(), (Kinds{tokDeclareVariable, tokNOP, tokCompoundStatement, tokTraceStatement}));
  // x was assigned only on the dropped branch: it is read unassigned.
  ASSERT_NE(v->tree->Declaration->Arguments, nullptr);
  // The source gives no initial value; the verifier has added the 0 to the declaration itself.
  EXPECT_EQ(U(v->tree->Declaration->Arguments->Value), "0");
}

TEST_F(VerifierTest, LocalsReadBeforeEveryPathAssignedThemGetAZero) {
  member = u"Core::View.Draw";
  // Only the path with aFlag set assigns s. That is not enough, so the declaration receives the
  // default of its type, for a string the empty literal with its quotes.
  auto one = ExpectTree(u"var string s;\nif (aFlag) s = aText;\ntrace s;");
  ASSERT_NE(one->tree->Declaration->Arguments, nullptr);
  EXPECT_EQ(U(one->tree->Declaration->Arguments->Value), "\"\"");
  EXPECT_EQ(U(one->tree->Declaration->Arguments->Cast), "string");
  auto both = ExpectTree(u"var string s;\nif (aFlag) s = aText; else s = \"\";\ntrace s;");
  // With an else that assigns s as well, no path reaches the trace without a value and the
  // declaration is left alone.
  EXPECT_EQ(both->tree->Declaration->Arguments, nullptr);
}

TEST_F(VerifierTest, UnusedLocalsDisappearWithTheirInitialisers) {
  // The call of Foo goes away together with y, including whatever it would have done, which is why
  // the initialiser gets a warning of its own besides the one for the variable.
  auto v = ExpectTree(u"var int32 y = Foo(1, 2);\narray int8 a[2];\n;");
  EXPECT_EQ(v->Warnings(),
            (Strings{"The local variable 'y' is not used in the body of the method.",
                     "The expression in the initialization of the local variable 'y' has been eliminated because "
                     "'y' is not used in the body of the method.",
                     "The local array 'a' is not used in the body of the method."}));
  // Removed declarations turn into tokNOP and keep their place in the chain, so the statements
  // after them are still reached through Next.
  EXPECT_EQ(v->tree->Token, tokNOP);
  EXPECT_EQ(v->tree->Declaration, nullptr);
  EXPECT_EQ(v->tree->Next->Token, tokNOP);
}

// --- Loops ---

TEST_F(VerifierTest, EndlessLoops) {
  ExpectError(u"while (true) {}", u"Endless 'while' loop.");
  ExpectError(u"do {} while (true);", u"Endless 'do-while' loop.");
  // The leading line break and the indentation give the loop a position other than the start of
  // the text. Line and column both count from 0, hence 1 and 2.
  auto endless = Verify(u"\n  for (;;) {}");
  EXPECT_EQ(endless->FirstError(), "Endless 'for' loop.");
  EXPECT_EQ(endless->Where(0).GetLine(), 1);
  EXPECT_EQ(endless->Where(0).GetColumn(), 2);
  // A break on some condition leaves the loop: what follows is reachable.
  member = u"Core::View.Draw";
  // The constant condition draws no warning here, unlike in an 'if' statement: a loop written with
  // 'true' is accepted as long as something leaves it.
  EXPECT_TRUE(ExpectTree(u"while (true) {\n  if (aFlag) break;\n}\ntrace aText;")->Warnings().empty());
  // A return leaves it too, but what follows is dead.
  auto returns = ExpectTree(u"while (true) {\n  return;\n}\ntrace aText, aFlag;");
  EXPECT_EQ(returns->Warnings(), Strings{kUnreachable});
  EXPECT_EQ(returns->Where(0).GetLine(), 3);
}

TEST_F(VerifierTest, LoopsWithConstantFalseConditions) {
  // The start expression of a 'for' loop runs before the first test, so 'i = 0' survives as a
  // statement of its own and i stays declared, while body and increment are dropped.
  auto loop = ExpectTree(u"var int32 i;\nfor (i = 0; false; i++) {\n  trace i;\n}");
  EXPECT_EQ(loop->Warnings(),
            (Strings{"The expression is always 'false' in the condition of the 'for' loop.",
                     "The increment expression in the 'for' loop is never evaluated.", kUnreachable}));
  // The kinds are asserted first, since the next line follows Next to the second statement.
  ASSERT_EQ(loop->Kinds(), (Kinds{tokDeclareVariable, tokExpressionStatement}));
  EXPECT_EQ(U(Sketch(loop->tree->Next->Expression)), "Assignment(LocalVariable i, Value 0)");
  // A body that runs once is all that is left of a do loop.
  auto once = ExpectTree(u"do {\n  trace 1;\n} while (false);");
  EXPECT_EQ(once->Kinds(), Kinds{tokCompoundStatement});
  // The statements inside a block hang on its True link.
  EXPECT_EQ(once->tree->True->Token, tokTraceStatement);
  auto never = ExpectTree(u"while (false) {\n  trace 1;\n}\ntrace 2;");
  // The loop leaves a tokNOP in its place, and the trace after it is untouched.
  EXPECT_EQ(never->Kinds(), (Kinds{tokNOP, tokTraceStatement}));
}

TEST_F(VerifierTest, JumpsOutsideTheirConstructs) {
  member = u"Core::View.Draw";
  // Unlike in C, 'break' belongs to loops alone. A case ends by itself, so a 'break' in a switch
  // outside of a loop is an error.
  ExpectError(u"switch (aFlag) {\n  case true: break;\n  default: trace aText;\n}",
              u"Unexpected 'break' statement. 'break' statement may only be used within a loop.");
  // The gap after the first 'continue' is a tab and part of the expected message.
  ExpectError(u"continue;", u"Unexpected 'continue'\tstatement. 'continue' statement may only be used within a loop.");
  ExpectError(u"fallthrough;",
              u"Unexpected 'fallthrough' statement. 'fallthrough' statement may only be used within a switch/case "
              u"statement.");
  // The last case has nothing to fall into, because the switch has no default either.
  ExpectError(u"switch (aFlag) {\n  case true: trace aText;\n  case false: fallthrough;\n}",
              u"'fallthrough' without following 'case' or 'default' statement.");
  // Inside 'default' the statement is refused for that reason alone, even though a case follows
  // it.
  ExpectError(u"switch (aFlag) {\n  default: fallthrough;\n  case true: trace aText;\n}",
              u"Unexpected 'fallthrough' statement. 'fallthrough' statement may not be used within 'default' "
              u"statement.");
  // The last case may fall through although nothing comes after it in the source: a default
  // exists, and it counts wherever it stands in the switch.
  auto afterDefault = ExpectTree(u"switch (aFlag) {\n  default: trace aText;\n  case true: fallthrough;\n}");
  EXPECT_EQ(afterDefault->Warnings().size(), 1u);
}

// --- switch ---

TEST_F(VerifierTest, SwitchComparesThroughThePromotedType) {
  // The declaration comes first, so the switch is the second statement. The int8 selector is
  // promoted, and both the comparison operator and the condition show int32.
  auto small = ExpectTree(u"var int8 n = 3;\nswitch (n) {\n  case 1, 2: trace 1;\n  default: trace 2;\n}");
  const VStatement* s = small->tree->Next;
  ASSERT_NE(s->Expression, nullptr);
  ASSERT_NE(s->Expression->Operator, nullptr);
  EXPECT_EQ(U(s->Expression->Operator->GetName()), "==(int32,int32)");
  EXPECT_EQ(U(s->Condition->Cast), "int32");
  auto enumeration =
      ExpectTree(u"var Core::Color c = Core::Color.Red;\nswitch (c) {\n  case Core::Color.Green: trace 1;\n}");
  s = enumeration->tree->Next;
  // Enumerations share one general comparison operator, while the condition keeps the exact type
  // Core::Color.
  EXPECT_EQ(U(s->Expression->Operator->GetName()), "==(enum,enum)");
  EXPECT_EQ(U(s->Condition->Cast), "Core::Color");
  EXPECT_EQ(enumeration->Warnings(),
            Strings{"'switch' statement without 'default' statement. 'switch' should be exhaustive. To avoid this "
                    "warning add an empty 'default:;' statement."});
}

TEST_F(VerifierTest, SwitchCasesMustBeDistinctConstants) {
  const VString head = u"var int32 n = 3;\nvar int32 m = 1;\nswitch (n) {\n";
  // Cases are compared by value and not by spelling: 0x2 is 2, which the first case already lists.
  ExpectError(head + u"  case 1, 2: trace 1;\n  case 0x2: trace 2;\n}",
              u"The constant expression is already defined in the 'switch' statement.");
  // m starts with a constant but is still a variable, and its initial value is not used to fold
  // the label.
  ExpectError(head + u"  case m: trace 1;\n}", u"Expected constant expression in the 'case' statement.");
  // A constant with several variants has no single value to compare with, so it can't serve as a
  // label even though it is a constant.
  ExpectError(head + u"  case Core::Size: trace 1;\n}",
              u"The constant 'Core::Size' in the 'case' statement has multiple variant values. No multi-variant "
              u"constants are allowed here.");
  ExpectError(head + u"  default: trace 1;\n  default: trace 2;\n}",
              u"A second 'default' statement found in the 'switch' statement.");
  // The type of the selector is checked for itself: the error comes although there is no case to
  // compare the string with.
  ExpectError(u"switch (\"a\") {\n  default: trace 1;\n}",
              u"'switch' statement does not accept expressions of type 'string'. The expression must evaluate to "
              u"one of the following types: 'int32', 'uint32, 'int64', 'uint64', 'bool', 'char', 'language', or an "
              u"user defined enumeration.");
}

// --- Declarations, return and throw ---

TEST_F(VerifierTest, ArraySizes) {
  // 1048576 is 1024 * 1024 and is the largest size accepted; one item more fails below.
  EXPECT_NE(ExpectTree(u"array int8 a[1048576];\ntrace a[0];")->tree, nullptr);
  // The two sizes lie right outside the accepted ones, 0 below the smallest size 1 and 1048577
  // above the largest.
  for (const char16_t* size : {u"0", u"1048577"})
    ExpectError(VString(u"array int8 a[") + size + u"];\ntrace a[0];",
                VString(u"Can not declare array 'a' of size '") + size +
                    u"'. The constant expression used to declare an array must be an integral value in range 0 .. "
                    u"1048576.");
  // As with case labels, a variable is not a constant expression, even when it is initialised with
  // one.
  ExpectError(u"var int32 n = 2;\narray int8 a[n];",
              u"Expected constant expression in the declaration of the array 'a'. The constant expression used to "
              u"declare an array must be an integral type greater than zero.");
}

TEST_F(VerifierTest, DeclarationErrors) {
  member = u"Core::View.Draw";
  ExpectError(u"var any x;",
              u"Can not declare the variable 'x' with the type 'any'. The type 'any' is not allowed "
              u"in declarations of variables.");
  // Parameters and local variables share one set of names within a method, and the differing type
  // int32 makes no difference.
  ExpectError(u"var int32 aText;",
              u"Redefinition of method parameter 'aText' in the declaration of the variable "
              u"'aText'. The name of the variable must be unique in the methods body.");
  // The name alone decides: the second x is refused although its type is bool and not int32.
  ExpectError(u"var int32 x;\nvar bool x;", u"The local identifier 'x' is already defined.");
}

TEST_F(VerifierTest, ReturnValuesMatchTheMethod) {
  member = u"Core::View.Text";
  ExpectError(u"return;",
              u"Missing expression in the 'return' statement. The method must return a value of type "
              u"'string'.");
  // Text returns a string and Run returns nothing, so switching member turns the same kind of
  // statement from lacking a value into having one too many.
  member = u"Core::View.Run";
  ExpectError(u"return 1;",
              u"Returning a value in a 'void' method 'Core::View.Run()'. A method declared as 'void' "
              u"can not return values.");
  member = u"Core::View.Text";
  // The body has no 'return' although Text must return a string, and it is accepted: 'throw' ends
  // the only path through it.
  auto v = ExpectTree(u"throw \"failed\";");
  ASSERT_NE(v->tree->Declaration, nullptr);
  EXPECT_EQ(static_cast<int>(v->tree->Declaration->Token), 93);
  // The thrown value is kept under Declaration and has the type string.
  EXPECT_EQ(U(v->tree->Declaration->Cast), "string");
}

// --- Expression, signal, native and initialisation statements ---

TEST_F(VerifierTest, StatementsWithoutEffectDisappear) {
  member = u"Core::View.Draw";
  // The first two statements read a value and drop it. They vanish without a warning; the two that
  // follow are reported when they are removed.
  auto v = ExpectTree(u"aText;\naFlag;\ntracestack\nnative { }");
  EXPECT_EQ(v->Warnings(),
            (Strings{"The statement 'tracestack' has been eliminated. This statement is for prototyping purpose only "
                     "and can not be used in the target system.",
                     "The statement 'native' has been eliminated. This statement contains only an empty native code "
                     "block."}));
  EXPECT_EQ(v->Kinds(), (Kinds{tokNOP, tokNOP, tokNOP, tokNOP}));
  context.prototyper = 1;
  auto prototyped = ExpectTree(u"tracestack;\naText;\naFlag;");
  // In prototyping mode 'tracestack' has a use and stays in the tree. The statements without
  // effect still cause no warning.
  EXPECT_EQ(prototyped->tree->Token, tokTraceStackStatement);
  EXPECT_TRUE(prototyped->Warnings().empty());
}

TEST_F(VerifierTest, SignalsMakeTheBodyUnsafe) {
  auto v = ExpectTree(u"postsignal Changed;");
  EXPECT_EQ(v->compliance, -1);
  // A second node follows the signal in Expression: an object converted to an ancestor type.
  EXPECT_EQ(v->tree->Expression->Next->Token, tokObjectDownCast);
  // An immediate signal counts like a method call with 0, and it is the delayed form that pulls
  // the body down to -1.
  EXPECT_EQ(ExpectTree(u"signal Changed;")->compliance, 0);
  member = u"Core::View.Done";
  inDestructor = 1;
  // What merely lowers the compliance in an ordinary method becomes an error once the body belongs
  // to the destructor.
  ExpectError(u"postsignal Changed;",
              u"Unsafe usage of 'postsignal' statement within the 'Done()' destructor. It is not allowed to post "
              u"signals during an active garbage collection.");
}

TEST_F(VerifierTest, InitialisationStatements) {
  member = u"Core::View.Init";
  auto v = Verify(u"_pi_ Level = 0;\n_pi_ Caption = \"Hi\";\n", 1, 1);
  // Ends the test before the tree is used, and prints the verifier's own message as the reason.
  ASSERT_NE(v->tree, nullptr) << v->FirstError();
  // Objects start zeroed: only the non-zero value stays, stored past OnSet.
  ASSERT_EQ(v->Kinds(), (Kinds{tokAutoCoded, tokInit}));
  EXPECT_EQ(v->tree->Next->Expression->Token, tokPure);
  // An initialiser may read Count but not change it, so the error comes from the '++' and not from
  // Level.
  auto bad = Verify(u"_pi_ Level = Count++;\n", 1, 1);
  EXPECT_EQ(bad->FirstError(),
            "Unexpected increment operator '++' found in the initialization 'Level'. The initialization expression "
            "may not perform any operations affecting the involved operands.");
  // Messages point at the member being initialised.
  EXPECT_EQ(bad->PathOf(0), VPath(u"Core::View.Level"));
  // Without the auto-coded head nothing may be left: the body is then empty.
  auto zeros = Verify(u"_pi_ Level = 0;\n");
  ASSERT_NE(zeros->tree, nullptr) << zeros->FirstError();
  EXPECT_EQ(zeros->Kinds(), (Kinds{tokEmptyMethod}));
  // Changed is a signal, as the test above uses it, and a signal holds no value that could be
  // initialised.
  EXPECT_EQ(Verify(u"_pi_ Changed = null;\n", 1, 1)->FirstError(),
            "Can not initialize 'Changed'. 'Changed' is neither a variable, a property nor an array element.");
}

}  // namespace

namespace {

TEST_F(VerifierTest, AssignmentsInConditionsWarnUnlessCompared) {
  member = u"Core::View.Draw";
  const char* const kAssign =
      "Assignment operator '=' found within a conditional expression. Is that intended? Or "
      "should it be a '==', '!=', '>=' or '<=' compare operator?";
  // The first condition is the assignment itself and warns. In the second the result of the
  // assignment is compared with true, which shows that it is meant, so a single warning remains.
  auto v = ExpectTree(u"var bool b;\nif (b = aFlag) trace aText;\nif ((b = aFlag) == true) trace b;");
  EXPECT_EQ(v->Warnings(), Strings{kAssign});
  // The innermost operand of a long flat chain is reached without one call
  // level per operand.
  std::u16string chain = u"var bool b;\nvar bool c;\nif ((b = aFlag)";
  // '&&' groups to the left, so the assignment ends up below 30000 operators. Code that descends
  // with one call per operator could exhaust the stack on such a tree; keep the chain long, or the
  // test loses its point.
  for (int i = 0; i < 30000; ++i) chain += u" && c";
  chain += u") trace aText;";
  EXPECT_EQ(ExpectTree(VString(chain.c_str(), 0))->Warnings(), Strings{kAssign});
}

TEST_F(VerifierTest, DoLoopsWhoseConditionIsNeverReached) {
  // Each pass either breaks or returns before it gets to 'while': i becomes 1, 'i > 3' fails and
  // the return follows. The condition 'i < 9' is therefore out of reach.
  auto v = ExpectTree(u"var int32 i = 0;\ndo {\n  i++;\n  if (i > 3) break;\n  return;\n} while (i < 9);");
  EXPECT_EQ(v->Warnings(), Strings{"The expression in the condition of the 'do-while' loop in never evaluated."});
  // The unreachable condition is replaced with the constant false, so the loop in the tree doesn't
  // repeat.
  EXPECT_EQ(U(v->tree->Next->Condition->Value), "false");
}

}  // namespace

namespace {

TEST_F(VerifierTest, SwitchDepthsAreTheInnermostSwitchs) {
  member = u"Core::View.Draw";
  // The inner case has a following case although the outer case is the last one.
  auto v = ExpectTree(
      u"switch (aFlag) {\n  case false: ;\n  case true:\n    switch (aFlag) {\n"
      u"      case true: fallthrough;\n      case false: ;\n      default: trace aText;\n    }\n}");
  // The one warning stems from the outer switch, which has no default. The inner one has a
  // default, and its 'fallthrough' is accepted because a case follows within the same switch.
  EXPECT_EQ(v->Warnings(), Strings{"'switch' statement without 'default' statement. 'switch' should be exhaustive. "
                                   "To avoid this warning add an empty 'default:;' statement."});
}

TEST_F(VerifierTest, BreakLeavesTheLoopNotTheSwitch) {
  member = u"Core::View.Draw";
  auto v = ExpectTree(
      u"while (true) {\n  switch (aFlag) {\n    case true: break;\n    default: ;\n  }\n}\n"
      u"trace aText;");
  // The 'break' in the case is counted as a way out of the 'while' loop. If it ended just the
  // switch, the loop would be endless and the trace behind it could not be reached.
  EXPECT_TRUE(v->Warnings().empty());
}

TEST_F(VerifierTest, ConstantLanguageVariantsNeedConstants) {
  member = u"Core::View.Title";
  // The body starts with the type of the constant, followed by one assignment per language
  // variant.
  auto v = Verify(u"_ci_ string\nGerman = \"Hallo\";\nDefault = \"Hello\";\n", 1, 1);
  ASSERT_NE(v->tree, nullptr) << v->FirstError();
  // German has a constant value and passes. Level has to be read when the program runs, so the
  // error names Default.
  auto bad = Verify(u"_ci_ int32\nGerman = 1;\nDefault = Level;\n", 1, 1);
  EXPECT_EQ(bad->FirstError(),
            "The initialization of the constant language variant 'Default' expects a constant "
            "value, or an expression which evaluates to a constant.");
  // The path combines the class with the name of the variant, not with Title, the member being
  // verified.
  EXPECT_EQ(bad->PathOf(0), VPath(u"Core::View.Default"));
}

}  // namespace
