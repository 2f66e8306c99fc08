// Characters of strings, built-in members and functions, the language.
#include "BodyTesting.h"

namespace {

// Each method holds one construct of the language. Corners mixes a local rect, a parameter and the
// property Area, because each of the three is translated differently.
constexpr std::u16string_view kUnit = uR"(
class Text : Core::View
{
  property rect Area = <0,0,0,0>;

  method char Chars( arg string t, arg int32 i )
  {
    var string s = t;
    s[i] = 'a';
    var char c = s[i];
    s[i] = c;
    return s[i];
  }

  method int32 Largest( arg int32 a, arg int32 b, arg int32 c )
  {
    return math_max( a, b, c );
  }

  method Core::View Pick( arg bool c, arg Core::View x, arg Core::View y )
  {
    return c ? x : y;
  }

  method Core::View Make()
  {
    return new Core::View;
  }

  method int32 Corners( arg rect r )
  {
    var rect q = r;
    q.x1 = 5;
    q.x2 += 2;
    Area.x1 = 5;
    return r.point1.x + r.orect.x1;
  }

  method void Speak()
  {
    language = Default;
  }

  method string Cut( arg string t, arg int32 i )
  {
    return t.insert( t.left( i ), 2 );
  }

  method char Put( arg string t, arg int32 i )
  {
    var string s = t;
    return s[ i + 1 ] = 'b';
  }
}
)";

// GoogleTest creates the fixture anew for each test, so the trees and code metrics of one test do
// not reach the next.
struct BuiltInBodies : ::testing::Test {
  BodyBuild build{kUnit};
};

}  // namespace

TEST_F(BuiltInBodies, StringCharactersAreReadAndReplaced) {
  const std::string body = build.Body(u"Cases::Text", u"Chars");
  EXPECT_TRUE(Contains(body, "s = KvSetStringChar( s, i, 'a' );\n")) << body;
  EXPECT_TRUE(Contains(body, "KvGetStringChar( s, i )")) << body;
}

TEST_F(BuiltInBodies, VariadicFunctionsCountTheirArguments) {
  // The leading 3 is the number of arguments that follow it: a, b and c.
  EXPECT_EQ(build.Body(u"Cases::Text", u"Largest"), "return KvGetInt32Max( 3, a, b, c );\n");
}

// The receiver comes first, then every argument in order; an assigned
// character is also the value of the assignment.
TEST_F(BuiltInBodies, BuiltInMethodsPassTheirReceiverAndArguments) {
  EXPECT_EQ(build.Body(u"Cases::Text", u"Cut"), "return KvStringInsert( t, KvStringLeft( t, i ), 2 );\n");
  // KvSetStringChar yields a string, not a character. The comma expression therefore stores that
  // string in s first and then repeats 'b' as its value.
  EXPECT_EQ(build.Body(u"Cases::Text", u"Put"), "XString s = t;\n\nreturn ( s = KvSetStringChar( s, i + 1, 'b' ), 'b' );\n");
}

TEST_F(BuiltInBodies, LanguageIsSetThroughTheRunTime) {
  EXPECT_EQ(build.Body(u"Cases::Text", u"Speak"), "KvSetLanguage( Default );\n");
}

TEST_F(BuiltInBodies, ConditionalAndCreationOfObjects) {
  EXPECT_EQ(build.Body(u"Cases::Text", u"Pick"), "return ( c? x : y );\n");
  EXPECT_EQ(build.Body(u"Cases::Text", u"Make"), "return KvNewObject( CoreView, 0 );\n");
}

TEST_F(BuiltInBodies, CastsBetweenEnumerationsSetsAndIntegers) {
  // The text is dropped. The body is translated for what the call leaves behind, since
  // TranslateExpression below is handed neither builder nor emitter.
  build.Body(u"Cases::Text", u"Speak");
  auto node = [](VToken token, const char16_t* cast, VExpression* operand) {
    auto* e = new VExpression(token, VStringCursor());
    e->Cast = cast;
    e->Arguments = operand;
    return e;
  };
  auto local = [](const char16_t* name) {
    auto* e = new VExpression(tokLocalVariable, VStringCursor());
    e->Name = name;
    e->Cast = u"int32";
    return e;
  };
  // The bytes are what the cast itself costs, without its operand: 0 for a plain C cast, 4 to 12
  // for a call into the run time.
  const struct {
    VToken token;
    const char16_t* cast;
    const char* text;
    int bytes;
  } cases[] = {
      {tokEnumToUInt64Cast, u"uint64", "(XUInt32)e", 0},
      {tokEnumToInt32Cast, u"int32", "e", 0},
      {tokEnumToBoolCast, u"bool", "!!e", 0},
      {tokInt32ToEnumCast, u"Cases::Mode", "(XEnum)e", 0},
      {tokUInt64ToSetCast, u"Cases::Flags", "(XSet)e", 0},
      {tokObjectCast, u"Core::View", "KvCastObject( e, CoreView )", 12},
      {tokClassOf, u"class", "KvClassOf( e )", 4},
      {tokNew, u"object", "KvNewObjectIndirect( e, 0 )", 8},
      {tokNew, u"Core::View", "KvNewObject( CoreView, 0 )", 12},
  };
  // The bytes of the cast come on top of those of reading its operand.
  build.builder->InitCodeMetric(u"Cases::Text.Casts", u"Class");
  std::unique_ptr<VExpression> operand(local(u"e"));
  TranslateExpression(operand.get());
  // Taken straight after the metric was opened, so this is the cost of reading e alone.
  const int read = build.Bytes();
  for (const auto& c : cases) {
    std::unique_ptr<VExpression> cast(node(c.token, c.cast, local(u"e")));
    // The metric keeps adding up over the loop, so only the difference belongs to this case.
    const int before = build.Bytes();
    EXPECT_EQ(TranslateExpression(cast.get()).ToUtf8(), c.text) << c.text;
    // With a class named in the cast, tokNew never reads e: the expected text is KvNewObject(
    // CoreView, 0 ) and costs 12. With "object" the class is the value of e, so its reading is
    // added to the 8.
    const int operandRead = c.token == tokNew && VString(c.cast) != u"object" ? 0 : read;
    EXPECT_EQ(build.Bytes() - before, c.bytes + operandRead) << c.text;
  }
  build.builder->DoneCodeMetric();
  // An operator inside is kept together under the cast.
  VExpression* sum = new VExpression(tokBinaryOperator, VStringCursor());
  // The operator's name carries its operand types, and the two operands are chained through Next.
  sum->Name = u"+(int32,int32)";
  sum->Cast = u"int32";
  sum->Arguments = local(u"a");
  sum->Arguments->Next = local(u"b");
  std::unique_ptr<VExpression> cast(node(tokInt32ToSetCast, u"Cases::Flags", sum));
  EXPECT_EQ(TranslateExpression(cast.get()).ToUtf8(), "(XSet)( a + b )");
}

// The local q is written in place, and += 2 is spelled out as a read and a sum. Area has no
// storage to write to here: its value is fetched by OnGetArea, changed by KvSetRectX1 and handed
// back whole to OnSetArea. The read of r.orect.x1 becomes the constant 0.
TEST_F(BuiltInBodies, RectPropertiesFollowTheRewriteRows) {
  const std::string body = build.Body(u"Cases::Text", u"Corners");
  // In place on storage, through the accessors of a property.
  EXPECT_EQ(body,
            "XRect q = r;\n\n"
            "q.Point1.X = 5;\n"
            "q.Point2.X = ( q.Point2.X + 2 );\n"
            "CasesText__OnSetArea( _this, KvSetRectX1( CasesText__OnGetArea( _this ), 5 ));\n"
            "return r.Point1.X + 0;\n");
}

TEST_F(BuiltInBodies, TranslatedBodiesCompile) {
  // The language ids stand in for the project's locale header.
  std::string c = "#include \"kvrte.h\"\nenum { Default };\n";
  // The C heads are written by hand. Their parameter names must match those of the unit, because
  // the translated bodies refer to them.
  c += build.Function(u"Cases::Text", u"Chars", "XChar Chars( void* _this, XString t, XInt32 i )");
  c += build.Function(u"Cases::Text", u"Largest", "XInt32 Largest( void* _this, XInt32 a, XInt32 b, XInt32 c )");
  c += build.Function(u"Cases::Text", u"Speak", "void Speak( void* _this )");
  c += build.Function(u"Cases::Text", u"Pick", "void* Pick( void* _this, XBool c, void* x, void* y )");
  // The value is the exit status of gcc, run without -Werror, so an error fails the test but a
  // warning does not.
  EXPECT_EQ(CompileC(c), 0) << c;
}

TEST_F(BuiltInBodies, CallsOfMethodsOfOtherObjects) {
  // Run for its effect only, as in the test of the casts.
  build.Body(u"Cases::Text", u"Speak");
  // Flag 0x100 turns the double underscore between class and method into a single one.
  const struct {
    unsigned flags;
    bool argument;
    const char* text;
  } cases[] = {
      {0, false, "CasesText__Speak( obj )"},
      {0x100, false, "CasesText_Speak( obj )"},
      {0, true, "CasesText__Largest( obj, 5 )"},
  };
  for (const auto& c : cases) {
    VExpression call(tokMethod, VStringCursor());
    call.Name = c.argument ? u"Largest" : u"Speak";
    call.Flags = c.flags;
    // The scope is the receiver. Its type gives the class part of the C name, and its text becomes
    // the first argument.
    call.Scope = new VExpression(tokLocalVariable, VStringCursor());
    call.Scope->Name = u"obj";
    call.Scope->Cast = u"Cases::Text";
    // Largest has three parameters, yet one argument gives one: the call is written from the tree
    // alone, without a check against the declaration.
    if (c.argument) {
      call.Arguments = new VExpression(tokValue, VStringCursor());
      call.Arguments->Cast = u"int32";
      call.Arguments->Value = u"5";
    }
    EXPECT_EQ(TranslateExpression(&call).ToUtf8(), c.text);
  }
}
