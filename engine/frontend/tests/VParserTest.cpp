/*
 * Feeds short source texts to VParser and checks the statement tree that comes back, or the error
 * message, position and path when the tree is null. Most tests go through Parse, whose second
 * argument of 1 puts a tokAutoCoded statement at the head of the tree; the last test calls
 * VParser::Pass directly to choose the stream and the log sink. Trees are compared as text: Tokens
 * names a chain of statements, while Sketch and Printed render expressions and whole trees. Cursor
 * lines and columns count from 0, but Printed shows them from 1.
 */
#include "FrontendTesting.h"

#include <string>

namespace {

// Statement tokens of a chain, and of the first statement's children, as names.
VString Tokens(const VStatement* s) {
  // A null statement gives an empty string, so a missing body shows up as a failed comparison and
  // not as a crash in this helper.
  VString text;
  // The blank is added only while a sibling follows, so expected strings carry no trailing space.
  // Only siblings are walked; children need their own call, as in Tokens(s->True).
  for (; s; s = s->Next) text += GetTokenName(s->Token) + VString(s->Next ? u" " : u"");
  return text;
}

// A text with nothing but blanks and comments still gives a tree, made of one tokEmptyMethod. With
// the second argument 1, the tokAutoCoded head takes that role, even for an empty text.
TEST(VParserFrame, EmptyTextsGiveOneStatement) {
  auto empty = Parse(u"  // nothing\n /* at all */ ");
  ASSERT_TRUE(empty->tree);
  EXPECT_EQ(Printed(empty->tree.get()), VString(u"VStatement( tokEmptyMethod, 1:1 )\n"));
  // Position -1 marks a statement that stands at no place in the text. Its line and column stay 0,
  // which is why it still prints as 1:1.
  EXPECT_EQ(empty->tree->Cursor.GetPosition(), -1);
  auto autoCoded = Parse(u"", 1);
  ASSERT_TRUE(autoCoded->tree);
  EXPECT_EQ(Tokens(autoCoded->tree.get()), VString(u"tokAutoCoded"));
  EXPECT_EQ(autoCoded->tree->Cursor.GetPosition(), 0);
  auto generated = Parse(u"x = 1;\ny();", 1);
  // The tokAutoCoded head is a sibling in front of the parsed statements, not their parent, so
  // tests of generated text step over it with Next.
  EXPECT_EQ(Tokens(generated->tree.get()), VString(u"tokAutoCoded tokExpressionStatement tokExpressionStatement"));
  EXPECT_EQ(generated->Count(), 0);
}

// The assignment takes the place of its '=' sign: column 2 in the text, printed as 1:3. Target and
// value are two chained arguments, and only the first line of the chain carries the Arguments
// label. The literal 1 gets the cast int8.
TEST(VParserFrame, AnAssignmentPrintsAsSevenLines) {
  auto p = Parse(u"x = 1;");
  ASSERT_TRUE(p->tree);
  EXPECT_EQ(Printed(p->tree.get()), VString(u"VStatement( tokExpressionStatement, 1:1 )\n"
                                            u"  Expression = VExpression( tokAssignment, 1:3 )\n"
                                            u"    Arguments = VExpression( tokVariable, 1:1 )\n"
                                            u"      Name = x\n"
                                            u"    VExpression( tokValue, 1:5 )\n"
                                            u"      Value = 1\n"
                                            u"      Cast = int8\n"));
}

TEST(VParserStatements, BlocksAndBodies) {
  auto stack = Parse(u"tracestack;");
  // The statement ends at its keyword, so the ';' after it is parsed as a statement of its own,
  // the tokEmptyStatement.
  EXPECT_EQ(Tokens(stack->tree.get()), VString(u"tokTraceStackStatement tokEmptyStatement"));

  auto ifElse = Parse(u"if (a) b(); else c();");
  const VStatement* s = ifElse->tree.get();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Token, tokIfSelection);
  EXPECT_EQ(Sketch(s->Condition), VString(u"Variable a"));
  // A body without braces is wrapped in a compound statement too, so the real statements lie one
  // level deeper, at s->True->True.
  EXPECT_EQ(Tokens(s->True), VString(u"tokCompoundStatement"));
  EXPECT_EQ(Tokens(s->True->True), VString(u"tokExpressionStatement"));
  // The wrapping compound has no brace to point at, so it takes the place of its first statement:
  // in "if (a) b();" the b is at column 7.
  EXPECT_EQ(s->True->Cursor.GetColumn(), 7);
  EXPECT_EQ(Tokens(s->False->True), VString(u"tokExpressionStatement"));
  // Keywords match as whole words: 'elsewhere' begins with 'else' but must stay an ordinary call
  // that follows the if as a sibling.
  auto noElse = Parse(u"if (a) b(); elsewhere();");
  EXPECT_EQ(Tokens(noElse->tree.get()), VString(u"tokIfSelection tokExpressionStatement"));

  auto block = Parse(u"{ a(); }\n{}");
  ASSERT_TRUE(block->tree);
  // A block written with braces ends in a tokNOP that stands for the closing '}', here at column
  // 7. A wrapped body without braces has none, which lets the two forms be told apart.
  EXPECT_EQ(Tokens(block->tree->True), VString(u"tokExpressionStatement tokNOP"));
  EXPECT_EQ(block->tree->True->Next->Cursor.GetColumn(), 7);
  EXPECT_EQ(Tokens(block->tree->Next->True), VString(u"tokNOP"));
  EXPECT_EQ(block->tree->Next->True->Cursor.GetLine(), 1);
}

TEST(VParserStatements, LoopsAndSwitches) {
  auto loop = Parse(u"do a(); while (c);");
  ASSERT_TRUE(loop->tree);
  EXPECT_EQ(loop->tree->Token, tokDoWhileIteration);
  EXPECT_EQ(Tokens(loop->tree->True), VString(u"tokCompoundStatement"));
  EXPECT_EQ(Sketch(loop->tree->Condition), VString(u"Variable c"));

  auto forever = Parse(u"for (;;) ;");
  ASSERT_TRUE(forever->tree);
  // Clauses left out of a for loop stay null instead of becoming empty expressions, so code that
  // walks the tree has to test them.
  EXPECT_FALSE(forever->tree->Init || forever->tree->Condition || forever->tree->Expression);
  // A lone ';' as body gives tokEmptyStatement, whereas the empty braces further down give tokNOP.
  EXPECT_EQ(Tokens(forever->tree->True->True), VString(u"tokEmptyStatement"));
  auto counted = Parse(u"for (i = 0, j = 1; i < 3; i++, j--) { }");
  ASSERT_TRUE(counted->tree);
  // Expressions separated by commas form one chain through Next, so "i = 0, j = 1" counts 2.
  EXPECT_EQ(counted->tree->Init->Count(), 2);
  EXPECT_EQ(Sketch(counted->tree->Condition), VString(u"BinaryOperator <(Variable i, Value 3)"));
  EXPECT_EQ(counted->tree->Expression->Count(), 2);
  EXPECT_EQ(Tokens(counted->tree->True->True), VString(u"tokNOP"));

  auto whileLoop = Parse(u"while (x) x--;");
  EXPECT_EQ(whileLoop->tree->Token, tokWhileIteration);

  auto choice = Parse(u"switch (x) { case 1, 2: a(); default: { b(); } }");
  ASSERT_TRUE(choice->tree) << choice->Error().ToUtf8();
  // The cases hang on Cases as a chain of their own, in the order of the text, with 'default' as
  // one more link.
  const VStatement* cases = choice->tree->Cases;
  EXPECT_EQ(Tokens(cases), VString(u"tokCaseStatement tokDefaultStatement"));
  // "case 1, 2" is a single case statement with two chained values, not two cases that share a
  // body.
  EXPECT_EQ(cases->Expression->Count(), 2);
  EXPECT_EQ(cases->Cursor.GetColumn(), 13);
  EXPECT_EQ(Tokens(cases->True->True), VString(u"tokExpressionStatement"));
  // Braces that the source already has are not wrapped a second time: the body's compound directly
  // holds the call and the tokNOP of its '}'.
  EXPECT_EQ(Tokens(cases->Next->True->True), VString(u"tokExpressionStatement tokNOP"));
}

TEST(VParserStatements, DeclarationsJumpsAndTraces) {
  auto var = Parse(u"var int32 count = 5;");
  ASSERT_TRUE(var->tree);
  const VExpression* declaration = var->tree->Declaration;
  // The initial value is an argument of the declaration and the type sits beside it. The cursor
  // points at the name, column 10, not at 'var'.
  EXPECT_EQ(Sketch(declaration), VString(u"DeclareVariable count(Value 5)<InstantType int32>"));
  EXPECT_EQ(declaration->Cursor.GetColumn(), 10);
  auto array = Parse(u"array ^Core::Item items[3, n];");
  ASSERT_TRUE(array->tree);
  // Array sizes use the same argument chain that holds a variable's initial value, and they may be
  // variables as well as literals. The '^' wraps the class in a TypeReference.
  EXPECT_EQ(Sketch(array->tree->Declaration),
            VString(u"DeclareArray items(Value 3, Variable n)<TypeReference<Class Item{Unit Core}>>"));

  auto jumps = Parse(u"return; return x; throw \"e\"; break; continue; fallthrough; trace a, b;");
  ASSERT_TRUE(jumps->tree);
  EXPECT_EQ(Tokens(jumps->tree.get()), VString(u"tokReturnStatement tokReturnStatement tokThrowStatement "
                                               u"tokBreakStatement tokContinueStatement tokFallThroughStatement "
                                               u"tokTraceStatement"));
  // A bare return leaves Expression null; this is what separates "return;" from "return x;", as
  // both share one token.
  EXPECT_EQ(jumps->tree->Expression, nullptr);
  EXPECT_EQ(jumps->tree->FindLast()->Expression->Count(), 2);
}

TEST(VParserStatements, SignalsAndObserversFillTheirDefaults) {
  auto signal = Parse(u"signal Core::Slot; postsignal s, obj; idlesignal s;");
  ASSERT_TRUE(signal->tree);
  EXPECT_EQ(Sketch(signal->tree->Expression), VString(u"Class Slot{Unit Core}"));
  // A signal without a sender gets a This expression filled in. It has no text of its own, so its
  // column is 0, the start of the statement, and not a place behind the slot.
  EXPECT_EQ(Sketch(signal->tree->Expression->Next), VString(u"This"));
  EXPECT_EQ(signal->tree->Expression->Next->Cursor.GetColumn(), 0);
  EXPECT_EQ(Sketch(signal->tree->Next->Expression->Next), VString(u"Variable obj"));
  EXPECT_EQ(signal->tree->Next->Next->Token, tokIdleSignalStatement);

  auto observers = Parse(u"attachobserver s, null; detachobserver s, ^P, 5; notifyobservers null; notifyobservers o, 2;");
  ASSERT_TRUE(observers->tree) << observers->Error().ToUtf8();
  const VStatement* s = observers->tree.get();
  // With null as the object and no number behind it, the chain has two links, not three: the slot
  // and a Value 0 cast to uint32.
  EXPECT_EQ(s->Expression->Count(), 2);
  EXPECT_EQ(Sketch(s->Expression->Next), VString(u"Value 0"));
  EXPECT_EQ(s->Expression->Next->Cast, VString(u"uint32"));
  s = s->Next;
  // The number is stored ahead of the object although the source writes it last: "s, ^P, 5" is
  // chained as s, 5, ^P. Code reading the chain must go by this order.
  EXPECT_EQ(Sketch(s->Expression) + Sketch(s->Expression->Next) + Sketch(s->Expression->Next->Next),
            VString(u"Variable sValue 5Reference{Variable P}"));
  s = s->Next;
  // The same order holds without a slot: null alone leaves one link, and "o, 2" is chained as 2,
  // then o.
  EXPECT_EQ(s->Expression->Count(), 1);
  s = s->Next;
  EXPECT_EQ(Sketch(s->Expression) + Sketch(s->Expression->Next), VString(u"Value 2Variable o"));
}

TEST(VParserStatements, NativeBlocksKeepTheirCode) {
  auto p = Parse(u"native (a, b)\n{\n    if (a) { b++; }\n    \\}\n}\nx();");
  ASSERT_TRUE(p->tree) << p->Error().ToUtf8();
  // The names in parentheses are chained on Declaration, while the code block itself is an
  // expression of its own token on Expression.
  EXPECT_EQ(Sketch(p->tree->Declaration) + Sketch(p->tree->Declaration->Next), VString(u"Variable aVariable b"));
  const VExpression* code = p->tree->Expression;
  EXPECT_EQ(code->Token, tokNativeStatement);
  EXPECT_EQ(code->Cursor.GetLine(), 1);
  // The block ends at the balancing '}', so the inner pair around b++ is kept. A backslash takes a
  // brace out of that count and is itself dropped. The indentation of four blanks and the outer
  // line breaks are removed too.
  EXPECT_EQ(code->Value, VString(u"if (a) { b++; }\n}"));
  EXPECT_EQ(p->tree->Next->Token, tokExpressionStatement);
  // A native code expression may stand as a statement without ';'.
  auto expression = Parse(u"[< call(); >]\nx();");
  EXPECT_EQ(Tokens(expression->tree.get()), VString(u"tokExpressionStatement tokExpressionStatement"));
}

TEST(VParserStatements, InitialisationLinesOfGeneratedCode) {
  // Each line has a marker, a target, '=' and a value. The marker picks the token: _pi_ gives
  // tokInit and _ri_ gives tokReInit. The path names the method, whose last part is replaced when
  // an error is reported.
  auto init = Parse(u"_pi_ Caption = %+ \"Hi\";\n_ri_ Size.x = 5;\n", 1, u"Core::View.Init");
  ASSERT_TRUE(init->tree) << init->Error().ToUtf8();
  const VStatement* s = init->tree->Next;
  EXPECT_EQ(s->Token, tokInit);
  EXPECT_EQ(s->Cursor.GetLine(), 0);
  // The init statement itself has no place in the text; positions are carried by its expressions.
  EXPECT_EQ(s->Cursor.GetPosition(), -1);
  // The '%' is dropped and just the sign behind it is stored; a line without such a prefix has 0
  // here.
  EXPECT_EQ(s->InitOperator, '+');
  EXPECT_EQ(Sketch(s->Expression) + VString(u" / ") + Sketch(s->Expression->Next),
            VString(u"Variable Caption / Value \"Hi\""));
  // Columns in the value count from just behind the '=' sign, not from the start of the line: in '
  // %+ "Hi"' the quote is at column 4.
  EXPECT_EQ(s->Expression->Next->Cursor.GetColumn(), 4);
  EXPECT_EQ(s->Declaration->Token, tokNone);
  // The target is also kept as plain text, with the blank before '=' included. Error messages and
  // paths below show the same trailing blank.
  EXPECT_EQ(s->Declaration->Name, VString(u"Caption "));
  EXPECT_EQ(s->Next->Token, tokReInit);
  EXPECT_EQ(s->Next->InitOperator, 0);
  // Member access nests the owner inside the member, so Size.x has x on the outside.
  EXPECT_EQ(Sketch(s->Next->Expression), VString(u"Variable x{Variable Size}"));

  // Here the marker is followed by the type, and the language variants come one per line below it.
  auto constant = Parse(u"_ci_ string\nEnglish = \"Hi\";\nGerman = \"Hallo\";", 1);
  ASSERT_TRUE(constant->tree) << constant->Error().ToUtf8();
  s = constant->tree->Next;
  EXPECT_EQ(s->Token, tokConstInit);
  EXPECT_EQ(Sketch(s->Declaration), VString(u"InstantType string"));
  VString chain;
  for (const VExpression* e = s->Expression; e; e = e->Next) chain += Sketch(e) + VString(u"; ");
  // Links come in pairs, a Constant and then its value, and the pairs run in reverse of the text:
  // German, written last, comes first.
  EXPECT_EQ(chain, VString(u"Constant German; Value \"Hallo\"; Constant English; Value \"Hi\"; "));
}

// One row of a table of failing texts. The line and column count from 0, like the cursors.
struct ErrorCase {
  VString text;
  VString message;
  int line;
  int column;
};

void ExpectErrors(std::initializer_list<ErrorCase> cases) {
  for (const ErrorCase& c : cases) ExpectError(c.text, c.message, c.line, c.column);
}

TEST(VParserStatements, ErrorsWithTheirPositions) {
  // Positions follow no single rule, so each row fixes its own. An unclosed '{' or comment is
  // reported where it opens, but an unclosed switch at the end of the text, column 25. A reserved
  // name is reported behind the name (column 13), an invalid one at its start (column 10). A
  // missing ';' is reported at the next token or at the end.
  ExpectErrors({
      {u"switch (x) { case 1: a(); b(); }", u"Expected 'case' or 'default' keyword. The keywords are required to start a 'case' or 'default' statement within a 'switch' statement.", 0, 26},
      {u"switch (x) { }", u"Empty 'switch' statement is not allowed. A 'switch' statement must contain at least a single 'case' or 'default' statement.", 0, 13},
      {u"switch (x) { case 1 a(); }", u"Missing ':' in the 'case' statement.", 0, 20},
      {u"switch (x) { default: }", u"Statement expected after ':' in the 'default' statement.", 0, 22},
      {u"switch (x) { case 1: a();", u"Unexpected end of source code in 'switch' statement. The 'switch' statement is missing the closing '}' brace.", 0, 25},
      {u"do a(); until (c);", u"Unexpected keyword 'until' found in the 'do-while' loop. Would expect 'while'.", 0, 8},
      {u"do a();", u"'while' expected after the statement in the 'do-while' loop.", 0, 7},
      {u"var int32 for;", u"The identifier 'for' is a reserved keyword and can not be used as a variable name. The usage of reserved keywords for variable names can affect the functionality of the generated code.", 0, 13},
      {u"var int32 _x;", u"The identifier '_x' is not valid. Ruvavede expects that an identifier must start with an character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits and the '_' underscore sign.", 0, 10},
      {u"var int32 x = ;", u"Missing initialization after the '=' sign in the declaration of variable 'x'. The initialization is an expression follows the '=' sign.", 0, 14},
      {u"var int32 x", u"Missing ';' at the end of the declaration of variable 'x'.", 0, 11},
      {u"array int32 a[4] = 0;", u"Unexpected sign '=' found in the declaration of array 'a'. It is possible a try to initialize the array, but the array initialization while the declaration statement is not allowed. Try to initialize the array items using separate assignment statements.", 0, 17},
      {u"array int32 a;", u"The declaration of the array 'a' expects a '[' bracket. The '[ ... ]' brackets will contain the size declaration of the array.", 0, 13},
      {u"a();\n}", u"Unexpected '}' sign. No corresponding '{' could be found.", 1, 0},
      {u"a();\n  /* open", u"Unexpected end of source code in the comment block. The comment block begins with '/*' sequence and must end with '*/' sequence.", 1, 2},
      {u"{ a();", u"Unexpected end of source code in compound statement { ... }. The compound statement is missing the closing '}' brace.", 0, 0},
      {u"a() b();", u"Missing ';' after the expression.", 0, 4},
      {u"a(); ) ;", u"Expected statement in the compound statement { ... }. Instead of a valid statement a sign ')' has been found.", 0, 5},
      {u"goto x;", u"The statement 'goto' is not supported.", 0, 0},
      {u" try { }", u"The statements 'try ... catch' are reserved for error handling and they are not supported currently.", 0, 1},
      {u"else x();", u"Misplaced 'else' statement. No corresponding 'if' statement could be found.", 0, 0},
      {u"case 1: x();", u"Misplaced 'case' statement. The 'case' statement can be used inside a 'switch' statement only.", 0, 0},
      {u"if (a) else b();", u"Misplaced 'else' statement. No corresponding 'if' statement could be found.", 0, 7},
      {u"if (a)", u"Statement expected after the conditional expression of the 'if' statement.", 0, 6},
      {u"if a) b();", u"Missing '(' in the 'if' statement. The conditional expression of the 'if' statement must be closed in '( ... )' parenthesis.", 0, 3},
      {u"for (i = 0; i < 3; i++ b();", u"Missing ')' in the 'for' loop. The start and end conditions of the 'for' loop have to be closed in '( ... )' parenthesis.", 0, 23},
      {u"return x", u"Missing ';' after the expression in the 'return' statement.", 0, 8},
      {u"signal s, ;", u"Missing expression after the ',' comma sign in the 'signal' statement. The 'signal' statement expects here an expression which results in an object to be passed in the 'sender' parameter to the signaled slot method.", 0, 10},
      {u"attachobserver s;", u"Expected ',' comma sign after the expression in the 'attachobserver' statement.", 0, 16},
      {u"native { x", u"Missing '}' brace at the end of the native code block in the 'native' statement. Possibly, the native code block does contain some '{' braces which are not balanced with the corresponding '}' braces. To suppress the evaluation of such unbalanced braces a single backslash '\\' sign should be placed in front of the affected brace sign.", 0, 7},
      {u"break", u"Missing ';' after the 'break' statement.", 0, 5},
  });
}

TEST(VParserStatements, InitialisationErrorsPointAtTheTarget) {
  auto p = Parse(u"_pi_ Caption = %* x;\n", 1, u"Core::View.Init");
  EXPECT_FALSE(p->tree);
  EXPECT_EQ(p->Error(), VString(u"Error in the initialization of 'Caption '. The init operator '%' at the beginning of the initialization expression has to be followed by the '-' or '+' sign only. The '%+' init operator marks the expression to be executed automatically after a language has be selected at the runtime. The '%-' init operator suppresses the execution of the affected expression."));
  // Counted from behind the '=', the text is " %* x", so column 2 is the '*' that may not follow
  // '%'.
  EXPECT_EQ(p->Where().GetColumn(), 2);
  // The last part of the path, Init, gives way to the target's text, so the error leads to the
  // member being initialised and not to the generated method.
  EXPECT_EQ(p->ErrorPath(), VPath(u"Core::View.Caption "));
  auto missing = Parse(u"_ri_ = 1;\n", 1, u"Core::View.Init");
  EXPECT_EQ(missing->Error(), VString(u"'_ri_' statement misses expression. The 'init' statement is for internal usage only. Please avoid the 'init' statement."));
  // Without a target there is nothing to put in the path, and the message speaks of the statement
  // itself.
  EXPECT_EQ(missing->Where().GetColumn(), 0);
  // The value runs up to the last ';' of the line, so "1; b = 2" is taken as one value and the
  // rest behind the 1 makes it fail.
  auto trailing = Parse(u"_pi_ a = 1; b = 2;\n", 1, u"Core::View.Init");
  EXPECT_EQ(trailing->Error(), VString(u"Error in the initialization of 'a '."));
  auto variant = Parse(u"_ci_ int32\nEnglish = ;\n", 1, u"Core::Max.Default");
  // For a constant, the language variant takes the part of the target, both in the message and in
  // the path.
  EXPECT_EQ(variant->Error(), VString(u"Missing expression in the initialization of the constant language variant 'English'."));
  EXPECT_EQ(variant->ErrorPath(), VPath(u"Core::Max.English"));
}

// A value typed into a row ends where the ";" written after it begins: a
// literal cut short there is said to end, not to meet a sign nobody typed.
TEST(VParserStatements, ALiteralCutShortInAValueEndsThere) {
  const VString colorEnd(u"Unexpected end of line in the color literal. A color literal must start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)");
  // The %0 is a placeholder that Format fills with the offending sign, so the rows below can share
  // this text.
  const VString colorSign(u"Unexpected sign '%0' found in the color literal.  A color literal must start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)");
  const VString charEnd(u"Unexpected end of line in character literal. The character literal must begin with a ' single quote sign followed by the character itself and a second ' single quote sign.");
  // Columns count from behind the '=' sign: "#FF0000" fills columns 0 to 6, so its end is reported
  // at 7. Blanks before the closing ';' do not move that end. With ";;" the first ';' belongs to
  // the value and is reported as a wrong sign, also at 7.
  const struct {
    const char16_t* text;
    VString message;
    int column;
  } cases[] = {
      {u"_pi_ Color=#FF0000;\n", colorEnd, 7},
      {u"_ri_ Panel.Color=#FF0000  ;", colorEnd, 7},
      {u"_ci_ color\nEnglish=#12;\nGerman=#FF0000FF;\n", colorEnd, 3},
      {u"_pi_ Letter='a;\n", charEnd, 2},
      // What the user typed is named as such.
      {u"_pi_ Color=#FF0000;;\n", colorSign.Format(u";"), 7},
      {u"_pi_ Color=#FF00G0;\n", colorSign.Format(u"G"), 5},
      {u"_pi_ Color=#FF00 00FF;\n", colorSign.Format(u" "), 5},
  };
  for (const auto& c : cases) {
    auto p = Parse(c.text, 1, u"Core::View.Init");
    EXPECT_FALSE(p->tree) << VString(c.text).ToUtf8();
    EXPECT_EQ(p->Error(), c.message) << VString(c.text).ToUtf8();
    EXPECT_EQ(p->Where().GetColumn(), c.column) << VString(c.text).ToUtf8();
  }
  // In code the ";" is the user's own.
  EXPECT_EQ(Parse(u"x = #FF0000;")->Error(), colorSign.Format(u";"));
}

TEST(VParserFrame, NestingIsLimitedAndTooLargeLiteralsAreReported) {
  // Builds "x = ((1));" for a depth of 2: as many opening as closing parentheses, so that depth
  // alone decides whether the text parses.
  auto nested = [](int depth) {
    std::u16string text = u"x = ";
    text.append(depth, u'(');
    text += u"1";
    text.append(depth, u')');
    text += u";";
    return Parse(VString(text.c_str(), 0));
  };
  // The two depths lie on either side of the 256 levels named in the message.
  EXPECT_TRUE(nested(200)->tree);
  auto deep = nested(300);
  EXPECT_FALSE(deep->tree);
  EXPECT_EQ(deep->Error(), VString(u"The code is nested too deeply. At most 256 nested levels of expressions and statements are allowed."));
  std::u16string ifs;
  // Statements nested in each other use up the limit as well, here without any braces.
  for (int i = 0; i < 300; ++i) ifs += u"if (a) ";
  ifs += u"x();";
  EXPECT_EQ(Parse(VString(ifs.c_str(), 0))->Error(), VParser::MsgTooDeep);
  std::u16string members = u"x = a";
  // A chain of member accesses counts as nesting too, unlike the flat operator chains of the next
  // test, because each member encloses its owner.
  for (int i = 0; i < 1000; ++i) members += u".b";
  members += u";";
  EXPECT_EQ(Parse(VString(members.c_str(), 0))->Error(), VParser::MsgTooDeep);
}

// A flat chain of one operator level is no nesting, however long.
TEST(VParserFrame, FlatOperatorChainsParseAtAnyLength) {
  struct Case {
    const char16_t* first;
    const char16_t* op;
    int operands;
  };
  // 253 and 254 operands lie just below the nesting limit of 256 and 100000 far above it. The
  // other rows repeat the check for operators of other levels.
  const Case cases[] = {
      {u"1", u"+", 253}, {u"1", u"+", 254}, {u"1", u"+", 100000}, {u"a", u" || ", 1000}, {u"a", u" * ", 1000},
  };
  for (const Case& c : cases) {
    std::u16string text = u"x = ";
    text += c.first;
    // Starts at 1 because the first operand is already in the text. The inner += returns the
    // string itself, so operator and operand are appended in turn.
    for (int i = 1; i < c.operands; ++i) (text += c.op) += c.first;
    text += u";";
    auto p = Parse(VString(text.c_str(), 0));
    ASSERT_TRUE(p->tree) << c.operands << " " << p->Error().ToUtf8();
    // The chain leans left: the first operand lies operands - 1 levels down.
    int depth = 0;
    // The first argument is the target x; the value to measure is its sibling.
    const VExpression* node = p->First()->Arguments->Next;
    while (node->Arguments) {
      node = node->Arguments;
      ++depth;
    }
    // For "1+1+1" the outer '+' holds the inner one as first argument, which holds a literal: two
    // steps for three operands.
    EXPECT_EQ(depth, c.operands - 1);
    // Copying and freeing do not deepen with the chain either.
    std::unique_ptr<VStatement> copy(p->tree->Clone());
    EXPECT_EQ(copy->Expression->Arguments->Next->Name, p->First()->Arguments->Next->Name);
  }
  // Nesting within the chain still counts.
  std::u16string nested = u"x = 1";
  // Each round opens a parenthesis inside the previous one, so the right side grows 300 levels
  // deep even though a single operator is used.
  for (int i = 0; i < 300; ++i) nested += u" + (1";
  nested.append(300, u')');
  nested += u";";
  EXPECT_EQ(Parse(VString(nested.c_str(), 0))->Error(), VParser::MsgTooDeep);
}

TEST(VParserFrame, LongBodiesParseCloneAndFree) {
  // Taken before the first parse, so that the final comparison covers the tree and its copy alike.
  int before = NodesInUse();
  std::u16string text;
  // One statement per line gives 20000 siblings. Cloning or freeing that called itself once per
  // sibling would go as deep as the text is long.
  for (int i = 0; i < 20000; ++i) text += u"x = x + 1;\n";
  auto p = Parse(VString(text.c_str(), 0));
  ASSERT_TRUE(p->tree);
  EXPECT_EQ(p->tree->Count(), 20000);
  std::unique_ptr<VStatement> copy(p->tree->Clone());
  // The last line is 19999 counted from 0, which also shows that cursors are copied along with the
  // statements.
  EXPECT_EQ(copy->FindLast()->Cursor.GetLine(), 19999);
  // Both trees have to be gone before the nodes are counted; left to the end of the scope, they
  // would still be in use.
  copy.reset();
  p.reset();
  EXPECT_EQ(NodesInUse(), before);
}

// A stream that fails while the parser reads it: not a memory block, so
// every unit comes through its virtual reads.
class VFailingStream : public VStream {
public:
  VFailingStream() : VStream(amRead | amWrite) {}
  int GetSize() const override { return data_.GetSize(); }
  int GetPosition() const override { return data_.GetPosition(); }
  void SetPosition(int position) override { data_.SetPosition(position); }
  int ReadData(void* buffer, int count) override { return data_.ReadData(buffer, count); }
  int WriteData(const void* data, int count) override { return data_.WriteData(data, count); }
  int InsertSpace(int count) override { return data_.InsertSpace(count); }
  char16_t ReadChar() override {
    // Reading works below position 8, so the parser has already begun when the exception comes.
    // Writing is not affected, which lets the test fill the stream first.
    if (GetPosition() >= 8) throw VException(u"disk gone");
    return data_.ReadChar();
  }

private:
  // Holds both the content and the position, so the check in ReadChar sees the same position that
  // the caller sets.
  VMemoryStream data_;
};

TEST(VParserFrame, OtherFailuresAreLoggedAsInternalErrorsAtTheMember) {
  int before = NodesInUse();
  VFailingStream stream;
  stream.WriteString(u"a(); b(); c();");
  // Writing leaves the position at the end; without going back, the first ReadChar would already
  // throw.
  stream.SetPosition(0);
  VLogSink log;
  VParser parser(&log);
  // The stream's exception does not leave Pass: it becomes one fatal log entry that quotes its
  // message, and the result is null.
  EXPECT_EQ(parser.Pass(&stream, u"Core::View.Draw", 0), nullptr);
  ASSERT_EQ(log.GetCount(0), 1);
  EXPECT_EQ(log.At(0, 0)->GetLogClass(), VLogFatalError::logClass);
  EXPECT_EQ(log.At(0, 0)->GetMsg(), VString(u"Internal error : 'disk gone'"));
  auto* locator = dynamic_cast<VPathLocator*>(log.At(0, 0)->GetLocator());
  ASSERT_TRUE(locator);
  EXPECT_EQ(locator->GetPath(), VPath(u"Core::View.Draw"));
  // The entry names the member by its path but carries no cursor, since a failing stream is not
  // tied to a place in the text.
  EXPECT_EQ(dynamic_cast<VCursorLocator*>(locator), nullptr);
  // Nodes built before the failure must have been freed, although no tree was returned that a
  // caller could delete.
  EXPECT_EQ(NodesInUse(), before);
  // Without a sink an error still ends the pass.
  VMemoryStream text;
  text.WriteString(u"x = ;");
  text.SetPosition(0);
  VParser silent(nullptr);
  EXPECT_EQ(silent.Pass(&text, u"Core::View.Draw", 0), nullptr);
}

}  // namespace
