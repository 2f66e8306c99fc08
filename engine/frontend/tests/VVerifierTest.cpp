// The verifier's frame, operators, types and constant folding.
#include "VerifierTesting.h"

namespace {

using Strings = std::vector<std::string>;

std::string U(const VString& s) { return s.ToUtf8(); }

// `x`, `y` and `z` are all undeclared, yet only one error is expected: verification stops at the
// first instead of collecting the rest.
TEST_F(VerifierTest, TheFirstErrorEndsTheBodyAndKeepsTheCallersCompliance) {
  auto v = Verify(u"x = 1;\ny = 2;\nz = 3;");
  EXPECT_EQ(v->tree, nullptr);
  EXPECT_EQ(v->Errors(), Strings{"Unknown identifier 'x' found."});
  // 99 is the value `Verified` starts with, so finding it again proves that a failed pass leaves
  // the caller's variable unwritten.
  EXPECT_EQ(v->compliance, 99);
  // Without a log the result is the same, and nothing is recorded.
  auto quiet = Verify(u"x = 1;", 0);
  EXPECT_EQ(quiet->tree, nullptr);
  EXPECT_EQ(quiet->log.GetCount(0), 0);
}

// The lone literal is eliminated from the body, but the pass still returns a tree, so null stands
// for failure and not for an emptied body. The starting 99 is replaced by 1.
TEST_F(VerifierTest, WarningsOnlyGiveATreeAndWriteTheCompliance) {
  auto v = ExpectTree(u"1;");
  EXPECT_EQ(v->Warnings(), Strings{"Constant expression statement detected and eliminated."});
  EXPECT_EQ(v->compliance, 1);
}

TEST_F(VerifierTest, TheCallersTreeIsNeverChanged) {
  VMemoryStream stream;
  stream.WriteString(u"trace 1 + 2;");
  stream.SetPosition(0);
  VLogSink log;
  VParser parser(&log);
  std::unique_ptr<VStatement> parsed(parser.Pass(&stream, member, 0));
  VString before = Printed(parsed.get());
  VVerifier verifier(&context, &operators, &log);
  int compliance = 0;
  std::unique_ptr<VStatement> tree(verifier.Pass(parsed.get(), member, owner, 0, compliance));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Printed(parsed.get()), before);
  // The result must differ, since `1 + 2` has been folded; otherwise a verifier that changed
  // nothing at all would satisfy the check above as well.
  EXPECT_NE(Printed(tree.get()), before);
}

TEST_F(VerifierTest, InternalFailuresAreFatalErrorsAtTheMember) {
  // An unknown statement kind.
  VLogSink log;
  std::unique_ptr<VStatement> bogus(new VStatement(tokCaseStatement, VStringCursor(0, 0, 0)));
  VVerifier verifier(&context, &operators, &log);
  int compliance = 7;
  EXPECT_EQ(verifier.Pass(bogus.get(), member, owner, 0, compliance), nullptr);
  ASSERT_EQ(log.GetCount(0), 1);
  EXPECT_EQ(log.At(0, 0)->GetLogClass(), VLogFatalError::logClass);
  EXPECT_EQ(U(log.At(0, 0)->GetMsg()), "Internal error : 'VVerifier::Statement()'");
  // Any other failure inside is no longer swallowed silently.
  context.failInGetType = 1;
  // `GetType` of the model now throws `std::bad_alloc`. The pass catches it and logs its text as a
  // fatal error instead of letting it reach the test.
  auto v = Verify(u"trace 1;");
  EXPECT_EQ(v->tree, nullptr);
  EXPECT_EQ(v->Messages(VLogFatalError::logClass), Strings{"Internal error : 'std::bad_alloc'"});
  EXPECT_EQ(v->PathOf(0), member);
  EXPECT_EQ(compliance, 7);
}

// The operands of `trace` hang on one `Next` chain, so each step along it is the next operand.
// Constants take a narrow type that holds them: 3 fits int8, while 200 exceeds 127 and becomes
// uint8. `7 / 2` is integer division and gives 3.
TEST_F(VerifierTest, ConstantsFoldAndNarrow) {
  auto v = ExpectTree(u"trace 1 + 2, 200, 2.50, 7 / 2;");
  const VExpression* e = v->Last();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(U(Sketch(e)), "Value 3");
  EXPECT_EQ(U(e->Cast), "int8");
  EXPECT_EQ(U(e->Next->Cast), "uint8");
  EXPECT_EQ(U(e->Next->Next->Value), "2.5");
  EXPECT_EQ(U(e->Next->Next->Next->Value), "3");
}

TEST_F(VerifierTest, DivisionByZero) {
  ExpectError(u"trace 1 / 0;", u"Division by zero");
  // A variable divided by zero is left to run time.
  auto v = ExpectTree(u"var int32 i = 1;\ntrace i / 0;");
  EXPECT_EQ(v->Last()->Token, tokBinaryOperator);
  EXPECT_EQ(U(v->Last()->Name), "/(int32,int32)");
}

TEST_F(VerifierTest, LongStringsAreLeftToRunTime) {
  auto v = ExpectTree(u"trace string( 'n', 1048576), string( 'n', 1048577), string( 'n', 1709019704);");
  const VExpression* e = v->Last();
  EXPECT_EQ(e->Token, tokValue);
  // 1048576 characters plus the two quotes that a string value keeps around its text make 1048578.
  EXPECT_EQ(e->Value.Length(), 1048578);
  // One character more, 1048577, is already too long to fold. These calls keep their operator
  // name, but their type is still resolved to string.
  for (e = e->Next; e; e = e->Next) {
    EXPECT_NE(e->Token, tokValue);
    EXPECT_EQ(U(e->Name), "string(char,#1)");
    EXPECT_EQ(U(e->Cast), "string");
  }
  EXPECT_TRUE(v->Errors().empty());
}

// What one body folds into strings is bounded as a whole: once three of these
// literals are made, the same repetition is left to run time, as is the rest
// of a long chain of concatenations.
TEST_F(VerifierTest, FoldedStringsOfABodyAreBoundedTogether) {
  std::u16string body;
  for (int i = 0; i < 5; ++i) body += u"trace string('n', 1048576);\n";
  auto v = ExpectTree(VString(body.c_str(), 0));
  std::vector<VToken> kinds;
  for (const VStatement* s = v->tree.get(); s; s = s->Next) kinds.push_back(s->Expression->Token);
  EXPECT_EQ(kinds, (std::vector<VToken>{tokValue, tokValue, tokValue, tokInstantConstructor, tokInstantConstructor}));
  std::u16string chain = u"trace \"abcdefgh\"";
  // The finished text would have just 3000 * 8 = 24000 characters, far below the limit for one
  // string. Folding pair by pair, however, builds strings of 16, 24, 32 and so on up to 24000
  // characters, about 36 million together, which exhausts the allowance of the body.
  for (int i = 1; i < 3000; ++i) chain += u" + \"abcdefgh\"";
  chain += u";";
  auto c = ExpectTree(VString(chain.c_str(), 0));
  EXPECT_NE(c->Last()->Token, tokValue);
  EXPECT_TRUE(c->Errors().empty());
}

TEST_F(VerifierTest, UnaryMinusOnUnsignedWarnsAndStaysUnsigned) {
  auto v = ExpectTree(u"var uint32 u = 1;\ntrace -u;");
  EXPECT_EQ(U(v->Last()->Name), "-(uint32)");
  EXPECT_EQ(U(v->Last()->Cast), "uint32");
  ASSERT_EQ(v->Warnings().size(), 1u);
  // `rfind` with position 0 can match only at the start, so this tests a prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(v->Warnings()[0].rfind("Unary minus operator applied on unsigned operand 'uint32'.", 0), 0u);
  ExpectError(u"trace -\"a\";",
              u"Bad operand right to the unary operator '-'. The given unary operator was used "
              u"with an illegal operand type 'string'.");
}

TEST_F(VerifierTest, EnumerationsAgainstIntegers) {
  const VString local = u"var Core::Color c = Core::Color.Red;\n";
  auto v = ExpectTree(local + u"trace c == 1;");
  EXPECT_EQ(U(v->Last()->Name), "==(int32,int32)");
  // Equality with an integer works by wrapping the enumeration operand in a cast to int32; the
  // literal 1, an int8, is promoted to the same type.
  EXPECT_EQ(v->Last()->Arguments->Token, tokEnumToInt32Cast);
  ExpectError(local + u"trace c == Core::Align.Left;",
              u"Bad operands combination in expression with the operator '=='. Combination of two different "
              u"enumeration types 'Core::Color' and 'Core::Align'.");
  ExpectError(local + u"trace c < 1;",
              u"Bad operands combination in expression with the operator '<'. The given operator was used with "
              u"illegal operands of type 'Core::Color' and 'int8'.");
}

// In the model Button derives from View, and Other has no super class. `v == b` is therefore
// accepted through the generic object operator, while `v == o` has no relation to rest on.
TEST_F(VerifierTest, ObjectsCompareOnlyWhenRelated) {
  const VString locals = u"var Core::View v = null;\nvar Core::Other o = null;\nvar Core::Button b = null;\n";
  ExpectError(locals + u"trace v == o, b;",
              u"Bad operands combination in expression with the operator '=='. Combination of two objects of non "
              u"related classes 'Core::View' and 'Core::Other'.");
  auto v = ExpectTree(locals + u"trace v == b, o;");
  EXPECT_EQ(U(v->Last()->Name), "==(object,object)");
}

TEST_F(VerifierTest, ConditionalOperatorTypes) {
  const VString locals = u"var bool c = aFlag;\nvar int8 a = 1;\nvar uint32 b = 2;\n";
  // `aFlag` and `aText` resolve only as parameters of `Draw`. `aText` is traced first, which puts
  // the conditional at `Last()->Next`.
  member = u"Core::View.Draw";
  struct Case {
    const char16_t* expression;
    const char* type;
    VToken token;
  };
  // Mixed branches take a common type: int8 and float give float, int8 and uint32 give int64, as
  // neither of the two holds the values of both. With a constant condition the node disappears and
  // the chosen branch stays as it is, so `a` remains an int8 variable.
  for (const Case& c :
       {Case{u"c ? 1 : 2.5", "float", tokConditionalExp}, Case{u"c ? a : b", "int64", tokConditionalExp},
        Case{u"true ? a : 2.5", "int8", tokLocalVariable}}) {
    auto v = ExpectTree(locals + u"trace aText, " + c.expression + u";");
    ASSERT_NE(v->tree, nullptr);
    const VExpression* e = v->Last()->Next;
    EXPECT_EQ(U(e->Cast), c.type) << U(c.expression);
    EXPECT_EQ(e->Token, c.token) << U(c.expression);
  }
}

// `x += 1` adds in int32, so the result has to be brought back to the int8 of `x`. The node holds
// both steps: `Name` joins the two operator names with a colon, `Cast` is the type of the
// addition, and `SecondOperator` is the conversion back.
TEST_F(VerifierTest, CompoundAssignmentsCastTheResultBack) {
  auto v = ExpectTree(u"var int8 x = 1;\nx += 1;\ntrace x;");
  const VExpression* e = v->tree->Next->Expression;
  EXPECT_EQ(U(e->Name), "+(int32,int32):int8(int32)");
  EXPECT_EQ(U(e->Cast), "int32");
  ASSERT_NE(e->SecondOperator, nullptr);
  EXPECT_EQ(U(e->SecondOperator->GetName()), "int8(int32)");
  ExpectError(u"var string s = \"\";\ns += 1;\ntrace s;",
              u"Bad operands combination in expression with the compound assignment operator '+='. The assignment "
              u"was used with illegal operands of type 'string' and 'int8'. No matching '+' operator found able to "
              u"combine the both operands.");
}

TEST_F(VerifierTest, IncrementAndAssignmentChecks) {
  ExpectError(u"1 = 2;",
              u"Invalid assignment. The operand left to the assignment operator '=' can not receive a value.");
  ExpectError(u"\"a\"++;", u"The operand left to the '++' increment operator can not be modified.");
  // A prefix operator before a sign reaches the verifier without an operand.
  ExpectError(u"var int32 x = 1;\ntrace ++-x;",
              u"The operand right to the '++' increment operator can not be modified.");
  ExpectError(u"var bool b = true;\n--b;",
              u"The 'bool' operand right to the '--' decrement operator can not be decremented. The decrement "
              u"operation can be applied on integer (e.g. 'int32'), 'float' and 'char' operands only.");
}

TEST_F(VerifierTest, ModifiedOperandsUsedTwiceWarn) {
  // Only `i = i++` warns, and once; `i = j + 1` writes `i` without reading it and stays silent.
  auto v = ExpectTree(u"var int32 i = 0;\nvar int32 j = 0;\ni = i++;\ni = j + 1;\ntrace i;");
  EXPECT_EQ(v->Warnings(), Strings{"The operand 'i' on the left of the increment operator '++' is used more than "
                                   "once within the expression. Modifying and evaluating the same operand may have "
                                   "side effects. The results of the operation may be undefined."});
}

// Each modified operand is looked for in the whole expression; an expression
// of many of them must still verify in about linear time, warning for each.
TEST_F(VerifierTest, ManyModifiedOperandsInOneExpressionWarnEach) {
  const int terms = 20000;
  std::u16string text = u"var int32 i = 0;\nvar int32 j = 0;\nvar int32 k = 0;\ntrace i++";
  // The first term is `i++`; after it the remainder of `t` by 3 picks the next: 1 gives `j--`, 2
  // gives `++k`, 0 gives `i++`. The extra `--k` after the comma brings the count to terms + 1.
  for (int t = 1; t < terms; ++t) text += t % 3 == 0 ? u" + i++" : t % 3 == 1 ? u" - j--" : u" + ++k";
  text += u", --k;";
  auto v = ExpectTree(VString(text.c_str(), 0));
  ASSERT_EQ(v->Warnings().size(), static_cast<size_t>(terms + 1));
  const std::string tail = " is used more than once within the expression. Modifying and evaluating the same "
                           "operand may have side effects. The results of the operation may be undefined.";
  EXPECT_EQ(v->Warnings()[0], "The operand 'i' on the left of the increment operator '++'" + tail);
  EXPECT_EQ(v->Warnings()[1], "The operand 'j' on the left of the decrement operator '--'" + tail);
  EXPECT_EQ(v->Warnings()[2], "The operand 'k' on the right of the increment operator '++'" + tail);
  // The last term of the chain has t = terms - 1, while the remainder here is taken of `terms` and
  // so is one ahead. With 20000 the remainder is 2, term 19999 is a `j--`, and its warning must
  // equal number 1.
  EXPECT_EQ(v->Warnings()[terms - 1], v->Warnings()[terms % 3 == 1 ? 0 : terms % 3 == 2 ? 1 : 2]);
  EXPECT_EQ(v->Warnings()[terms], "The operand 'k' on the right of the decrement operator '--'" + tail);
}

TEST_F(VerifierTest, JavaScriptTargetsWarnAboutWideIntegers) {
  // JavaScript numbers hold integers exactly only up to 2^53 - 1 = 9007199254740991. That literal
  // passes, the next one up warns, and the 64-bit `&` warns on its own account, which makes two.
  const VString body = u"var int64 a = 1;\ntrace a & a, 9007199254740992, 9007199254740991;";
  context.platform = u"Targets.WebGL.RGBA8888";
  auto v = ExpectTree(body);
  ASSERT_EQ(v->Warnings().size(), 2u);
  EXPECT_EQ(v->Warnings()[0].rfind("Using binary bitwise AND operator '&' with 'int64' and 'int64' operands on the "
                                   "selected 'Targets.WebGL.RGBA8888' platform.",
                                   0),
            0u);
  EXPECT_EQ(v->Warnings()[1].rfind("Very large 'int64' value '9007199254740992' found", 0), 0u);
  // The marker must stand inside the name.
  context.platform = u".WebGL.RGBA8888";
  EXPECT_TRUE(ExpectTree(body)->Warnings().empty());
}

TEST_F(VerifierTest, FunctionLookupFallsBackToCountedArguments) {
  VerifierProbe probe(&context, &operators, nullptr);
  std::unique_ptr<VExpression> args(Node(tokValue, 0, 0));
  args->Cast = u"int32";
  args->Next = Node(tokValue, 0, 0);
  args->Next->Cast = u"int32";
  args->Next->Next = Node(tokValue, 0, 0);
  args->Next->Next->Cast = u"int16";
  ASSERT_NE(probe.FindOperator(u"color", args.get()), nullptr);
  // No `color` matches the exact types int32, int32, int16, so the lookup goes on to the entry
  // registered by argument count, `#3`.
  EXPECT_EQ(U(probe.FindOperator(u"color", args.get())->GetName()), "color(#3)");
  ASSERT_NE(probe.FindOperator(u"float_nan", nullptr), nullptr);
  EXPECT_EQ(U(probe.FindOperator(u"float_nan", nullptr)->GetName()), "float_nan(#0)");
  EXPECT_EQ(probe.FindOperator(u"no_such_function", args.get()), nullptr);
}

TEST_F(VerifierTest, CommonIntegerTypes) {
  static const char16_t* const kTypes[] = {u"int8",  u"uint8",  u"int16", u"uint16",
                                           u"int32", u"uint32", u"int64", u"uint64"};
  // Row is the first type, column the second, both in the order of `kTypes`. Mixed signs widen to
  // a signed type that holds both, such as int8 with uint8 giving int16 or int16 with uint32
  // giving int64. The exceptions are int32 with uint32, which gives uint32, and uint64, which wins
  // against every type.
  static const char* const kTable[8][8] = {
      {"int8", "int16", "int16", "int32", "int32", "int64", "int64", "uint64"},
      {"int16", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"},
      {"int16", "int16", "int16", "int32", "int32", "int64", "int64", "uint64"},
      {"int32", "uint16", "int32", "uint16", "int32", "uint32", "int64", "uint64"},
      {"int32", "int32", "int32", "int32", "int32", "uint32", "int64", "uint64"},
      {"int64", "uint32", "int64", "uint32", "uint32", "uint32", "int64", "uint64"},
      {"int64", "int64", "int64", "int64", "int64", "int64", "int64", "uint64"},
      {"uint64", "uint64", "uint64", "uint64", "uint64", "uint64", "uint64", "uint64"}};
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      EXPECT_EQ(U(VerifierProbe::GetCommonIntegerType(kTypes[a], kTypes[b])), kTable[a][b])
          << U(kTypes[a]) << " " << U(kTypes[b]);
}

TEST_F(VerifierTest, NotAllPathsReturnAValue) {
  member = u"Core::View.Foo";
  auto v = Verify(u"if (aX > aY) return 1;");
  EXPECT_EQ(v->tree, nullptr);
  EXPECT_EQ(v->FirstError(),
            "Not all control paths return a value in the method 'Core::View.Foo()'. The specified method can "
            "potentially not return a value. Make sure the method ends with a 'return' statement or verify that "
            "there is no missing 'return' in 'if' or 'switch' selection statements of the method.");
  EXPECT_EQ(v->Where(0).GetLine(), 0);
  EXPECT_EQ(v->Where(0).GetColumn(), 0);
}

TEST_F(VerifierTest, UnusedParametersWarnInNameOrderExceptInInitSlotsAndOnSet) {
  member = u"Core::View.Draw";
  EXPECT_EQ(ExpectTree(u";")->Warnings(),
            (Strings{"Parameter 'aFlag' is not used in the body of the method. To avoid this warning build a simple "
                     "expression with this parameter.",
                     "Parameter 'aText' is not used in the body of the method. To avoid this warning build a simple "
                     "expression with this parameter."}));
  // The sample model gives these two members no parameters, so without these lines there would be
  // nothing to warn about and the loop would prove nothing for them.
  context.entities[u"Core::View.Init"].parameterNames = {u"aArg"};
  context.entities[u"Core::View.Init"].parameterTypes = {u"int32"};
  context.entities[u"Core::View.Changed"].parameterNames = {u"aArg"};
  context.entities[u"Core::View.Changed"].parameterTypes = {u"int32"};
  for (const char16_t* path : {u"Core::View.Init", u"Core::View.OnSetCaption", u"Core::View.Changed"}) {
    member = path;
    EXPECT_TRUE(ExpectTree(u";")->Warnings().empty()) << U(path);
  }
}

TEST_F(VerifierTest, AutoCodedAccessorsNameTheirProperty) {
  member = u"Core::View.OnGetCaption";
  context.entities[u"Core::View.Caption"].variantName = u"Core::Text";
  // The last argument has the parser treat the body as auto-coded, which yields a `tokAutoOnGet`
  // statement in place of an ordinary return.
  auto v = Verify(u"return Caption;", 1, 1);
  ASSERT_NE(v->tree, nullptr) << v->FirstError();
  EXPECT_EQ(v->tree->Token, tokAutoOnGet);
  ASSERT_NE(v->tree->Declaration, nullptr);
  EXPECT_EQ(U(v->tree->Declaration->Name), "[Core::Text].Caption");
  context.entities[u"Core::View.Caption"].variantName = VString();
  // With a variant name set, the property is written with that name in brackets before its own;
  // once it is cleared, the bare name is left.
  EXPECT_EQ(U(Verify(u"return Caption;", 1, 1)->tree->Declaration->Name), "Caption");
}

}  // namespace
