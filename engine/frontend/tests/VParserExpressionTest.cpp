/*
 * Tests which trees the parser builds from expressions and literals, and which errors it reports
 * for broken ones. Most tests are tables: a row's text is parsed, and the expression of its first
 * statement is drawn with Sketch and compared with the expected drawing. Many rows put the
 * expression behind "y =" to make it a statement, and then the value of that assignment is what
 * gets compared. The error tables go through ExpectErrors, which works out the expected column
 * from a piece of the source.
 */
#include "FrontendTesting.h"

namespace {

struct ShapeCase {
  VString text;
  VString sketch;
};

// The expression of the first statement, or of the value of an assignment to y.
VString ExpressionOf(const Parsed& p, bool assigned) {
  // A failed parse yields a text that matches no expected sketch, so the comparison fails and
  // prints the parser's message instead of dereferencing a null tree.
  if (!p.tree) return VString(u"(no tree) ") + p.Error();
  const VExpression* e = p.First();
  // An assignment holds its target and its value as two linked arguments, so the value is the one
  // after the first. The flag may be set only when the statement is an assignment; for "y = -5;"
  // this step leads to the UnaryOperator node.
  if (assigned) e = e->Arguments->Next;
  return Sketch(e);
}

// Assignments, compound assignments and "?:" nest to the right, while "a - b - c" nests to the
// left. The long row from "|" to "*" names its operators from the loosest to the tightest, so each
// one becomes the right operand of the one before it.
TEST(VParserExpressions, OperatorsNestByPrecedenceAndAssociativity) {
  // Runs of signs split differently by position: "+++x" is a plus applied to "++x", but "a+++b" is
  // "a++" plus b, because a postfix operator is taken first after an operand. In "-5" the minus
  // stays an operator of its own around the value 5.
  const ShapeCase cases[] = {
      {u"a = b = c;", u"Assignment(Variable a, Assignment(Variable b, Variable c))"},
      {u"a - b - c;", u"BinaryOperator -(BinaryOperator -(Variable a, Variable b), Variable c)"},
      {u"a += b -= 1;", u"CompoundAssignment +=(Variable a, CompoundAssignment -=(Variable b, Value 1))"},
      {u"a ^= 1;", u"CompoundAssignment ^=(Variable a, Value 1)"},
      {u"a <<= 2;", u"CompoundAssignment <<=(Variable a, Value 2)"},
      {u"y = a ? b : c ? d : e;", u"ConditionalExp(Variable a, Variable b, ConditionalExp(Variable c, Variable d, Variable e))"},
      {u"y = a || b && c;", u"LogicOrOperator ||(Variable a, LogicAndOperator &&(Variable b, Variable c))"},
      {u"y = a | b ^ c & d == e < f << g + h * i;",
       u"BinaryOperator |(Variable a, BinaryOperator ^(Variable b, BinaryOperator &(Variable c, BinaryOperator ==("
       u"Variable d, BinaryOperator <(Variable e, BinaryOperator <<(Variable f, BinaryOperator +(Variable g, "
       u"BinaryOperator *(Variable h, Variable i))))))))"},
      {u"y = a % b != c >= d;", u"BinaryOperator !=(BinaryOperator %(Variable a, Variable b), BinaryOperator >=(Variable c, Variable d))"},
      {u"y = (a + b) * c;", u"BinaryOperator *(BinaryOperator +(Variable a, Variable b), Variable c)"},
      {u"y = -5;", u"UnaryOperator -(Value 5)"},
      {u"y = !~x;", u"UnaryOperator !(UnaryOperator ~(Variable x))"},
      {u"+++x;", u"UnaryOperator +(PreOperator ++(Variable x))"},
      {u"---x;", u"UnaryOperator -(PreOperator --(Variable x))"},
      {u"++x;", u"PreOperator ++(Variable x)"},
      {u"x--;", u"PostOperator --(Variable x)"},
      {u"y = a+++b;", u"BinaryOperator +(PostOperator ++(Variable a), Variable b)"},
      {u"y = new Core::View;", u"New(Class View{Unit Core})"},
      {u"y = classof x;", u"ClassOf(Variable x)"},
  };
  for (const ShapeCase& c : cases) {
    auto p = Parse(c.text);
    // Only texts that begin with exactly "y =" are unwrapped. "a = b = c;" does not, so there the
    // whole assignment is compared, with its target.
    bool assigned = c.text.StartsWith(u"y =");
    EXPECT_EQ(ExpressionOf(*p, assigned), c.sketch) << c.text.ToUtf8();
    // Warnings land in the same log as errors, so a count of zero also shows that none of these
    // texts is taken as ambiguous.
    EXPECT_EQ(p->Count(), 0) << c.text.ToUtf8();
  }
}

// The last link of a chain is the root, and what stands before it hangs in its Scope. For
// "a.b[1].c(x)" the root is the method c with argument x, its scope is the array b with index 1,
// and the scope of that is the variable a.
TEST(VParserExpressions, PostfixChainsLinkThroughScope) {
  // Brackets behind a name make an Array, which may have no index or several, while behind a call
  // or a string they make an IndexOperator. A caret behind an operand is an exclusive OR when a
  // name or "++y" follows, and an indirection in "p^;", "p^.Size" and "p^++;". A caret in front is
  // a reference to the whole chain, so "^a.b" refers to b within a.
  const ShapeCase cases[] = {
      {u"a.b[1].c(x);", u"Method c{Array b{Variable a}(Value 1)}(Variable x)"},
      {u"y = f(1, 2)[0].z;", u"Variable z{IndexOperator{Method f(Value 1, Value 2)}(Value 0)}"},
      {u"y = a[];", u"Array a"},
      {u"y = a[1, 2];", u"Array a(Value 1, Value 2)"},
      {u"y = p^.Size;", u"Variable Size{Indirection{Variable p}}"},
      {u"y = p^;", u"Indirection{Variable p}"},
      {u"y = p^++;", u"PostOperator ++(Indirection{Variable p})"},
      {u"y = x ^ y;", u"BinaryOperator ^(Variable x, Variable y)"},
      {u"y = x ^ ++y;", u"BinaryOperator ^(Variable x, PreOperator ++(Variable y))"},
      {u"y = Core::View;", u"Class View{Unit Core}"},
      {u"Core::Func(1);", u"Method Func{Unit Core}(Value 1)"},
      {u"y = Core::Items[2].Count;", u"Variable Count{Array Items{Unit Core}(Value 2)}"},
      {u"y = this.x;", u"Variable x{This}"},
      {u"y = (a).b;", u"Variable b{Variable a}"},
      {u"y = \"ab\"[1];", u"IndexOperator{Value \"ab\"}(Value 1)"},
      {u"super(1);", u"Super(Value 1)"},
      {u"super().x;", u"Variable x{Super}"},
      {u"y = pure Caption.Length;", u"Variable Length{Pure Caption}"},
      {u"y = ^Caption;", u"Reference{Variable Caption}"},
      {u"y = ^a.b;", u"Reference{Variable b{Variable a}}"},
      {u"y = parentthis;", u"Parent"},
      {u"y = language;", u"Language"},
      {u"y = styles;", u"Styles"},
      {u"y = [];", u"StyleSet"},
      {u"y = [ A , B ];", u"StyleSet(Style A, Style B)"},
  };
  for (const ShapeCase& c : cases) {
    auto p = Parse(c.text);
    EXPECT_EQ(ExpressionOf(*p, c.text.StartsWith(u"y =")), c.sketch) << c.text.ToUtf8();
  }
  // Sketch does not print Cast, so the mark that the parser leaves on the node of the unit name is
  // checked on the tree itself.
  auto unit = Parse(u"y = Core::View;");
  EXPECT_EQ(unit->First()->Arguments->Next->Scope->Cast, VString(u"unit"));
  // The root of the call points at the method name b in column 6, not at the start of the chain.
  // Head leads back to the first link, a in column 2.
  auto call = Parse(u"  a . b(x);");
  EXPECT_EQ(call->First()->Cursor.GetColumn(), 6);
  EXPECT_EQ(call->First()->Head()->Cursor.GetColumn(), 2);
}

// What stands in the parentheses decides how a following minus is read. "(int32) -x" and
// "(Core::Color) -1" are casts of a negated operand, but "(a) - b" is a subtraction, since a
// single name that is no built-in type does not make a cast. "(Unit::Constant)" with no operand
// behind it stays a plain expression.
TEST(VParserExpressions, TypecastsNeedABuiltInTypeOrAGlobalNameBeforeAnOperand) {
  // In the sketches the operand is the argument and the target type stands in angle brackets.
  // Casts in a row apply from right to left: "(uint8)(int32) x" has the int32 cast inside the
  // uint8 cast.
  const ShapeCase cases[] = {
      {u"y = (int32) x;", u"InstantCast(Variable x)<InstantType int32>"},
      {u"y = ( ^int32 ) p;", u"InstantCast(Variable p)<TypeReference<InstantType int32>>"},
      {u"y = (Core::View) obj;", u"InstantCast(Variable obj)<Class View{Unit Core}>"},
      {u"y = (Core::Color) -1;", u"InstantCast(UnaryOperator -(Value 1))<Class Color{Unit Core}>"},
      {u"y = (uint8)(int32) x;", u"InstantCast(InstantCast(Variable x)<InstantType int32>)<InstantType uint8>"},
      {u"y = (int32) -x;", u"InstantCast(UnaryOperator -(Variable x))<InstantType int32>"},
      {u"y = (a) - b;", u"BinaryOperator -(Variable a, Variable b)"},
      {u"y = (Unit::Constant);", u"Class Constant{Unit Unit}"},
  };
  for (const ShapeCase& c : cases) {
    auto p = Parse(c.text);
    EXPECT_EQ(ExpressionOf(*p, true), c.sketch) << c.text.ToUtf8();
    EXPECT_EQ(p->Count(), 0) << c.text.ToUtf8();
  }
  auto cast = Parse(u"y = (int32) x;");
  // The cast is located at its opening parenthesis, not at the type name or the operand.
  EXPECT_EQ(cast->First()->Arguments->Next->Cursor.GetColumn(), 4);
}

TEST(VParserExpressions, AmbiguousSignsWarnAndTheParseGoesOn) {
  // The text can mean "x^" minus y, or x exclusive OR "-y". The parser takes the first reading,
  // logs a warning and still returns a tree.
  auto caret = Parse(u"y = x ^ -y;");
  ASSERT_TRUE(caret->tree);
  EXPECT_EQ(ExpressionOf(*caret, true), VString(u"BinaryOperator -(Indirection{Variable x}, Variable y)"));
  ASSERT_EQ(caret->Count(), 1);
  EXPECT_EQ(caret->Item(0)->GetLogClass(), VLogWarning::logClass);
  // Error returns the text of the last logged item whatever its class, so it serves for warnings
  // as well.
  EXPECT_EQ(caret->Error(), VString(u"Ambiguous usage of the '^' operator. The '^' operator can be used as an indirection or as an exclusive OR operator. Use parenthesis '( ... )' to help Korvane to recognize the meaning of the '^' operator. Assumption: '^' is used as an indirection operator."));
  EXPECT_EQ(caret->Where().GetColumn(), 6);
  // Here "<" could open a "< ... >" literal behind a typecast, or compare two values. The parser
  // settles on the comparison.
  auto less = Parse(u"y = (Unit::Constant) < 5;");
  ASSERT_TRUE(less->tree);
  EXPECT_EQ(ExpressionOf(*less, true), VString(u"BinaryOperator <(Class Constant{Unit Unit}, Value 5)"));
  ASSERT_EQ(less->Count(), 1);
  EXPECT_TRUE(less->Error().StartsWith(u"Ambiguous usage of the '<' sign."));
  // The warning stands at the opening parenthesis in column 4, where the possible typecast begins,
  // although its text is about the "<" sign.
  EXPECT_EQ(less->Where().GetColumn(), 4);
}

// The value is the text expected in the node after normalising, and cast is the name of the type
// that the parser gives the literal.
struct LiteralCase {
  VString text;
  VString value;
  VString cast;
};

// An integer gets the smallest type that holds it, and at each size the signed type goes first. So
// 127 is int8, 128 and 255 are uint8, and 256 is int16. 9223372036854775808 is one more than int64
// can hold and becomes uint64. A fraction gives float whatever its size.
TEST(VParserLiterals, ValuesAreNormalisedAndTypedBySize) {
  // Integers end up in plain decimal, so 0xFF becomes 255 and 007 becomes 7, and an exponent gets
  // a small e. Inside "< ... >" the numbers keep their notation and lose only blanks, plus signs
  // and the sign of a negative zero: "<+1,0x1F,- 0,4>" becomes "<1,0x1F,0,4>". A color keeps its
  // digits as written.
  const LiteralCase cases[] = {
      {u"0", u"0", u"int8"},
      {u"127", u"127", u"int8"},
      {u"128", u"128", u"uint8"},
      {u"255", u"255", u"uint8"},
      {u"256", u"256", u"int16"},
      {u"32768", u"32768", u"uint16"},
      {u"65535", u"65535", u"uint16"},
      {u"65536", u"65536", u"int32"},
      {u"2147483648", u"2147483648", u"uint32"},
      {u"4294967296", u"4294967296", u"int64"},
      {u"9223372036854775808", u"9223372036854775808", u"uint64"},
      {u"18446744073709551615", u"18446744073709551615", u"uint64"},
      {u"0xFF", u"255", u"uint8"},
      {u"0X1f", u"31", u"int8"},
      {u"007", u"7", u"int8"},
      {u"0xFFFFFFFFFFFFFFFF", u"18446744073709551615", u"uint64"},
      {u"1.5E-3", u"1.5e-3", u"float"},
      {u"0.25", u"0.25", u"float"},
      {u"2.0e+10", u"2.0e+10", u"float"},
      {u"'A'", u"'A'", u"char"},
      {u"'\\x0041'", u"'A'", u"char"},
      {u"'\\''", u"'\\''", u"char"},
      {u"\"a\\\"b\"", u"\"a\\\"b\"", u"string"},
      {u"\"\"", u"\"\"", u"string"},
      {u"< 10, -20 >", u"<10,-20>", u"point"},
      {u"<+1,0x1F,- 0,4>", u"<1,0x1F,0,4>", u"rect"},
      {u"#AF1250ff", u"#AF1250ff", u"color"},
      {u"true", u"true", u"bool"},
      {u"false", u"false", u"bool"},
      {u"null", u"null", u"null"},
  };
  for (const LiteralCase& c : cases) {
    auto p = Parse(VString(u"y = ") + c.text + VString(u";"));
    // The lines below dereference the tree, so a row that does not parse has to end the test here.
    ASSERT_TRUE(p->tree) << c.text.ToUtf8() << ": " << p->Error().ToUtf8();
    const VExpression* value = p->First()->Arguments->Next;
    EXPECT_EQ(value->Token, tokValue) << c.text.ToUtf8();
    EXPECT_EQ(value->Value, c.value) << c.text.ToUtf8();
    EXPECT_EQ(value->Cast, c.cast) << c.text.ToUtf8();
    // "y = " takes up columns 0 to 3, so a literal of any kind has to be located at its first
    // character, in column 4.
    EXPECT_EQ(value->Cursor.GetColumn(), 4) << c.text.ToUtf8();
  }
  // An exponent needs a fraction: 5e3 is the number 5 and then a name.
  EXPECT_EQ(Parse(u"y = 5e3;")->Error(), VString(u"Missing ';' after the expression."));
}

// The type name before "[<" goes to Cast and the code to Value. An embedded "[<...>]" is parsed as
// an expression of its own and linked into Arguments, and an empty "[<>]" stays in the code to
// mark its place. The order of Arguments is the order of these marks.
TEST(VParserNative, CodeKeepsItsBlanksAndMarksEmbeddedExpressions) {
  auto p = Parse(u"y = int32[< foo([<a>]) >];");
  ASSERT_TRUE(p->tree) << p->Error().ToUtf8();
  const VExpression* native = p->First()->Arguments->Next;
  EXPECT_EQ(native->Token, tokNativeExpression);
  EXPECT_EQ(native->Cast, VString(u"int32"));
  EXPECT_EQ(native->Value, VString(u" foo([<>]) "));
  ASSERT_NE(native->Arguments, nullptr);
  EXPECT_EQ(native->Arguments->Count(), 1);
  EXPECT_EQ(Sketch(native->Arguments), VString(u"Variable a"));

  // The line breaks right after the opening and right before the closing bracket are dropped,
  // while the indentation and the inner line break stay. The ">" in "a > b" and the "->" in the
  // code end nothing, because it takes ">]" to close a native part.
  auto multi = Parse(u"[<\n  x = [< a > b >] + [<c[1]>];\n  if (p->q) r();\n>]");
  ASSERT_TRUE(multi->tree) << multi->Error().ToUtf8();
  const VExpression* code = multi->First();
  // Without a type name in front of the brackets Cast stays empty.
  EXPECT_EQ(code->Cast, VString::Empty);
  EXPECT_EQ(code->Value, VString(u"  x = [<>] + [<>];\n  if (p->q) r();"));
  EXPECT_EQ(Sketch(code->Arguments), VString(u"BinaryOperator >(Variable a, Variable b)"));
  EXPECT_EQ(Sketch(code->Arguments->Next), VString(u"Array c(Value 1)"));
  // Nothing to embed: the brackets stay code.
  auto empty = Parse(u"y = [< a[<>] ;");
  ASSERT_TRUE(empty->tree) << empty->Error().ToUtf8();
  // The ">]" directly behind the inner "[<" closes the outer code. That leaves " a[<" as the
  // value, with no mark and no argument.
  EXPECT_EQ(empty->First()->Arguments->Next->Value, VString(u" a[<"));
  EXPECT_EQ(empty->First()->Arguments->Next->Arguments, nullptr);
}

struct ErrorCase {
  VString text;
  VString message;
  // The error stands at the first occurrence of this text; empty: at the end.
  VString at;
};

void ExpectErrors(std::initializer_list<ErrorCase> cases) {
  for (const ErrorCase& c : cases)
    ExpectError(c.text, c.message, 0, c.at.Length() > 0 ? c.text.Find(c.at) : c.text.Length());
}

// Where an error stands depends on when it can be known. A constant that is too large is reported
// at its first digit, a bad escape sequence at its backslash, and a string left open at the end of
// the text. Native code that is not closed points back to its opening "[<", and for an embedded
// expression to the inner one.
TEST(VParserLiterals, Errors) {
  // Both oversized constants are 2 to the power of 64, one more than the largest uint64, and the
  // message quotes them as written. Three values in "< ... >" are reported at the closing sign,
  // because up to there a fourth could still follow. A fifth value already fails at the comma
  // before it.
  ExpectErrors({
      {u"y = 1.;", u"Number expected after the '.' in the floating point number.", u";"},
      {u"y = 1.5e;", u"Number expected after the '.' in the floating point number.", u";"},
      {u"y = 0x;", u"Hexadecimal number expected after '0x' prefix.", u";"},
      {u"y = 18446744073709551616;", u"Integer constant '18446744073709551616' is too large. The largest integer constant is 18446744073709551615.", u"18"},
      {u"y = 0x10000000000000000;", u"Integer constant '0x10000000000000000' is too large. The largest integer constant is 18446744073709551615.", u"0x"},
      {u"y = <1,2,3>;", u"Invalid '< ... >' literal with 3 constant integer values found. Only 2 or 4 constant integer values are allowed. The '< ... >' literal is useful to input constant point and rect values.", u">"},
      {u"y = <1>;", u"Invalid '< ... >' literal with 1 constant integer values found. Only 2 or 4 constant integer values are allowed. The '< ... >' literal is useful to input constant point and rect values.", u">"},
      {u"y = <1,2,3,4,5>;", u"Missing '>' at the end of the '< ... >' literal. The '< ... >' literal is useful to input constant point and rect values.", u",5"},
      {u"y = <1,,2>;", u"Missing constant integer value in the '< ... >' literal. The '< ... >' literal is useful to input constant point and rect values.", u",2"},
      {u"y = <1,- x>;", u"Missing integer constant after the '-' minus sign.", u"x"},
      {u"y = '';", u"Missing character or escape sequence in the character literal. To input a single ' sign use the following escape sequence '\\''.", u"';"},
      {u"y = 'ab';", u"Expected ' single quote sign to close the character literal. But instead of this a 'b' sign has been found. The character literal has to begin with a ' single quote sign followed by the character itself and a second ' single quote sign.", u"b"},
      {u"y = '\\q';", u"Invalid escape sequence in character literal.", u"\\"},
      {u"y = 'a", u"Unexpected end of line in character literal. The character literal must begin with a ' single quote sign followed by the character itself and a second ' single quote sign.", u""},
      {u"y = \"ab\\q\";", u"Invalid escape sequence in string literal.", u"\\"},
      {u"y = \"abc", u"Unexpected end of line in string literal. The string literal must begin with a \" double quote sign followed by content of the string and a second \" double quote sign.", u""},
      {u"y = #12;", u"Unexpected sign ';' found in the color literal.  A color literal must start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)", u";"},
      {u"y = #1234", u"Unexpected end of line in the color literal. A color literal must start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)", u""},
      {u"y = [A B];", u"Missing ']' at the end of the '[ ... ]' styles literal.", u"B"},
      {u"y = [A,];", u"Missing identifier in the '[ ... ]' styles literal.", u"]"},
      {u"y = int32[< a ;", u"Unexpected end of the native code expression. The native code expression should be enclosed in the '[<' ... '>]' braces.", u"[<"},
      {u"y = [< [<a ; >];", u"Unexpected end of the Tulan expression embedded within a native code expression. The Tulan expression should be enclosed inthe '[<' ... '>]' braces.", u"[<a"},
  });
}

// Mostly the error stands at the token found in place of the missing part, such as the ";" in "y =
// a < ;". A missing ":" is the exception: it is reported back at the "?" in column 6, not at the
// ";" where the parser noticed it.
TEST(VParserExpressions, Errors) {
  // An empty index is an error behind a call, as in "f()[]", although "a[]" is accepted as an
  // array. The message for a missing operand of a typecast repeats the type, caret included. The
  // rows with "var" reach the errors of type expressions through a declaration, where a name
  // without "::" counts as a unit name.
  ExpectErrors({
      {u"y = ;", u"Missing expression right to the '=' assignment operator.", u";"},
      {u"y %= ;", u"Missing expression right to the '%=' compound assignment operator.", u";"},
      {u"y = 1 % ;", u"Missing expression right to the '%' operator.", u";"},
      {u"y = a || ;", u"Missing expression right to the '||' logical OR operator.", u";"},
      {u"y = a < ;", u"Missing expression right to the '<' relational operator.", u";"},
      {u"y = a ? : b;", u"Missing expression in the left operand of the ternary operator '?:'.", u":"},
      {u"y = a ? b ;", u"Missing ':' in the ternary operator '?:'.", u"?"},
      {u"f(a, );", u"Missing expression after the ',' comma sign.", u")"},
      {u"y = (int32) ;", u"Missing expression after the typecast '(int32)'.", u";"},
      {u"y = (^int32) ;", u"Missing expression after the typecast '(^int32)'.", u";"},
      {u"y = - ;", u"Missing expression right to the '-' unary operator.", u";"},
      {u"y = new ;", u"Missing class name after the 'new' operator. The 'new' operator expects a name of a class to create an object of the class dynamically.", u";"},
      {u"y = ();", u"Syntax error in expression. The open parenthesis '(' expects to be followed by an expression.", u")"},
      {u"y = (a;", u"Missing ')' after the expression.", u";"},
      {u"y = a.;", u"Missing a name of a variable, array, property, object or method after the '.' scope operator.", u";"},
      {u"y = f()[];", u"Missing expression in the string index expression. The string index expression can be used to direct access a character of a string. The string index expression consists of one integer expression enclosed in the '[ ... ]' brackets.", u"]"},
      {u"y = f(a;", u"Missing ')' at the end of the call expression. The call expression starts with a method name followed by a list of arguments enclosed in '( ... )' parenthesis.", u";"},
      {u"y = a[1;", u"Missing ']' at the end of the index expression. The index expression consists of one or more integer expressions separated by the ',' comma sign and enclosed in the '[ ... ]' brackets.", u";"},
      {u"y = Core::;", u"Missing a name of a global class, enum, set, resource or constant definition after 'Core::'.", u";"},
      {u"y = super;", u"Missing '(' after the 'super' keyword. The 'super' keyword starts a call to the inherited version of the current method. So it expects to be followed with arguments enclosed in '( ... )' parenthesis.", u";"},
      {u"y = pure ;", u"Missing property name after the 'pure' keyword. The 'pure' keyword starts a pure expression which can be used to direct access the value of a property without executing the corresponding OnGet/OnSet logic.", u";"},
      {u"y = ^;", u"Missing property name after the '^' reference operator.", u";"},
      {u"y = a._b;", u"The identifier '_b' is not valid. Ruvavede expects that an identifier must start with an character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits and the '_' underscore sign.", u"_b"},
      {u"var ^ ;", u"The type expression expects a type name after the '^' reference operator.", u";"},
      {u"var Core x;", u"The type expression expects a '::' global scope operator after the supposed unit name 'Core'. The '::' global scope operator separates the name of a unit and the name of a class, enum or set definition within the unit.", u"x"},
      {u"var Core:: ;", u"The type expression expects a name of a global class, enum or set definition after 'Core::'.", u";"},
  });
}

}  // namespace
