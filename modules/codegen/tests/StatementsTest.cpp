// Method bodies through the tree rewriting and the statement translation.
#include "BodyTesting.h"

namespace {

// The tests fetch methods of this class by name under Cases::Shape. Their expected C texts spell
// out label numbers, temporaries and the order of declarations, so adding a loop, a case or a
// statement to a method can change the text its test compares. Exits, for example, has its switch
// in the third while loop, and its test looks for _EXIT_LOOP_3.
constexpr std::u16string_view kUnit = uR"(
class Shape : Core::View
{
  var int32 Count = 0;
  property int32 Size = 0;
  object Core::View Frame;

  method void Take( arg Core::View aView )
  {
    trace aView;
  }

  method bool Contexts( arg int32 a, arg int32 b, arg int32 c )
  {
    var bool f = a + b < c;
    var bool g = f;
    Take( Frame );
    return g;
  }

  method int32 Temporaries()
  {
    var int32 x = Size++ + Size++;
    x = Size++;
    return x;
  }

  method point Fail( arg string aMessage )
  {
    throw aMessage;
  }

  method void Stop( arg string aMessage )
  {
    throw aMessage;
  }

  method void Once( arg bool x )
  {
    do
    {
      Invalidate();
      if ( x )
        continue;
      Count = 1;
    }
    while ( false );
  }

  method void Loops( arg int32 i, arg int32 n )
  {
    for ( ;; )
      if ( i > n )
        break;
    for ( ; i < n; )
      i = i + 1;
    while ( true )
    {
      if ( i < n )
        break;
    }
    array int32 a[3];
    a[0] = n;
  }

  method void Exits( arg int32 x, arg bool y )
  {
    while ( y )
      Invalidate();
    while ( y )
      Invalidate();
    while ( y )
    {
      switch ( x )
      {
        case 1 : break;
        case 2 : return;
      }
    }
  }

  method void Nested( arg int32 x, arg bool y )
  {
    if ( y )
      while ( y )
        switch ( x )
        {
          case 1 : break;
        }
  }

  method void AfterInner( arg int32 x, arg bool y )
  {
    while ( y )
    {
      while ( y )
        Invalidate();
      switch ( x )
      {
        case 1 : break;
      }
    }
  }

  method void Cases( arg int32 x, arg bool y )
  {
    switch ( x )
    {
      case 1 : Invalidate();
      default : Count = 1;
      case 2, 3 :
      {
        if ( y )
          fallthrough;
        Count = 2;
      }
      case 4 : return;
    }
    switch ( x )
    {
      case 5 :
      {
        if ( y )
          fallthrough;
        Count = 5;
      }
      case 6 : Count = 6;
    }
  }

  method void Traces( arg int32 i, arg string s )
  {
    trace i, s;
    tracestack;
  }

  method void Declarations( arg bool y )
  {
    var int32 a = 1;
    var int32 b;
    b = a;
    if ( y )
      var int32 c = b;
    Count = a;
  }
}
)";

struct Fixture {
  // A test that declares a Fixture builds the unit anew, so what one body leaves behind, such as
  // the list of temporaries, does not reach another test.
  BodyBuild build{kUnit};
};

}  // namespace

TEST(MethodBody, BooleanContextEmbeddedObjectsAndTheBreakAfterDeclarations) {
  Fixture f;
  // The comparison is cast to XBool when it initialises f, while g copies a value that is XBool
  // already and gets no cast. Frame is embedded in the structure of Shape, so its address is
  // passed as the object.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Contexts"),
            "XBool f = (XBool)(( a + b ) < c );\n"
            "XBool g = f;\n"
            "\n"
            "CasesShape__Take( _this, &_this->Frame );\n"
            "return g;\n");
}

TEST(MethodBody, TemporariesAreNumberedPerTopLevelExpressionAndListedOnce) {
  Fixture f;
  // Size is a property and is reached through calls, so each Size++ needs a temporary. The first
  // statement holds two of them in one expression and therefore takes _tmpE0 and _tmpE1.
  const std::string body = f.build.Body(u"Cases::Shape", u"Temporaries");
  EXPECT_TRUE(Contains(body, "_tmpE0 =")) << body;
  EXPECT_TRUE(Contains(body, "_tmpE1 =")) << body;
  // Starts at the end of the line that declares x, which leaves the second statement and the
  // return. If that declaration were missing, substr would throw instead of comparing the wrong
  // text.
  const std::string second = body.substr(body.find('\n', body.find("XInt32 x")));
  EXPECT_TRUE(Contains(second, "_tmpE0")) << body;
  EXPECT_FALSE(Contains(second.substr(0, second.find("return")), "_tmpE1")) << body;
  // _tmpE0 serves both statements but is listed once, so the list has two entries for three uses.
  ASSERT_EQ(f.build.temporaries.GetCount(), 2);
  EXPECT_EQ(f.build.temporaries.GetString(0), u"_tmpE0");
  EXPECT_EQ(f.build.temporaries.GetString(1), u"_tmpE1");
}

TEST(MethodBody, ThrowEndsWithAReturnOfTheZeroValue) {
  Fixture f;
  VStatement* point = f.build.Tree(u"Cases::Shape", u"Fail");
  // The address of the root is passed because the root itself is replaced: the throw becomes the
  // first child of a new compound statement, with the return linked behind it through Next.
  RewriteThrow(&point);
  ASSERT_EQ(point->Token, tokCompoundStatement);
  ASSERT_EQ(point->True->Token, tokThrowStatement);
  VStatement* after = point->True->Next;
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->Token, tokReturnStatement);
  ASSERT_NE(after->Expression, nullptr);
  // The return carries the zero value as literal text together with its type, here <0,0> as a
  // point, so that it can be translated like a literal from the source.
  EXPECT_EQ(after->Expression->Value, u"<0,0>");
  EXPECT_EQ(after->Expression->Cast, u"point");

  // A void method gets a bare return. For the point of Fail only the start of the constant's name
  // is compared, since the rest of it is not fixed here.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Stop"), "{\n  KvThrow( aMessage );\n  return;\n}\n");
  const std::string fail = f.build.Body(u"Cases::Shape", u"Fail");
  EXPECT_TRUE(Contains(fail, "  KvThrow( aMessage );\n  return _Const")) << fail;
}

TEST(MethodBody, AOnceOnlyDoWhileBecomesAnEndlessLoopThatBreaks) {
  Fixture f;
  // A continue in a do loop with a false condition ends the loop, so it has to become a break: in
  // an endless loop a continue would run the body again. The break added at the end keeps the loop
  // to one pass.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Once"),
            "for (;;)\n"
            "{\n"
            "  CoreView__Invalidate( _this );\n"
            "\n"
            "  if ( x )\n"
            "    break;\n"
            "\n"
            "  _this->Count = 1;\n"
            "  break;\n"
            "}\n");
}

TEST(MethodBody, LoopHeadsAndLocalArrays) {
  Fixture f;
  int bytes = 0;
  // The array is declared after the loops in the source, yet its C declaration comes first and is
  // zeroed there; only the assignment to a[ 0 ] keeps its place. An empty for head keeps its
  // spaces, while a loop on true is written as a plain endless loop.
  const std::string body = f.build.Body(u"Cases::Shape", u"Loops", &bytes);
  EXPECT_EQ(body,
            "XInt32 a[ 3 ] = {0};\n"
            "\n"
            "for ( ; ; )\n"
            "  if ( i > n )\n"
            "    break;\n"
            "\n"
            "for ( ; i < n; )\n"
            "  i = i + 1;\n"
            "\n"
            "for (;;)\n"
            "{\n"
            "  if ( i < n )\n"
            "    break;\n"
            "}\n"
            "\n"
            "a[ 0 ] = n;\n");
  EXPECT_GT(bytes, 0);
}

TEST(MethodBody, BreaksInASwitchLeaveTheLoopThroughItsLabel) {
  Fixture f;
  // A C break inside a switch leaves only the switch, but in the source language it leaves the
  // loop around it, so the translation jumps to a label behind that loop. The label is followed by
  // an empty statement, as a C label must stand before a statement.
  const std::string exits = f.build.Body(u"Cases::Shape", u"Exits");
  EXPECT_TRUE(Contains(exits, "    case 1 :\n      goto _EXIT_LOOP_3;\n\n    case 2 :\n      return;\n  }\n}\n"
                              "\n_EXIT_LOOP_3:;\n"))
      << exits;

  const std::string nested = f.build.Body(u"Cases::Shape", u"Nested");
  // The label needs a place behind the while but still inside the branch of the if, so the branch
  // gets braces although the source has none.
  EXPECT_TRUE(Contains(nested, "if ( y )\n{\n  while ( y )\n")) << nested;
  // The numbers begin again in every body: this one uses _EXIT_LOOP_1 although Exits was
  // translated before it with the same builder.
  EXPECT_TRUE(Contains(nested, "goto _EXIT_LOOP_1;")) << nested;
  EXPECT_TRUE(Contains(nested, "  _EXIT_LOOP_1:;\n}\n")) << nested;

  // The switch follows an inner loop: its break still leaves the outer one.
  const std::string after = f.build.Body(u"Cases::Shape", u"AfterInner");
  EXPECT_TRUE(Contains(after, "goto _EXIT_LOOP_1;")) << after;
  EXPECT_FALSE(Contains(after, "_EXIT_LOOP_2")) << after;
  EXPECT_TRUE(Contains(after, "}\n\n_EXIT_LOOP_1:;\n")) << after;
}

TEST(MethodBody, SwitchCasesFallthroughLabelsAndTheDefaultLast) {
  Fixture f;
  // Covers four rules at once: a case that does not return gets a break, a list such as 2, 3
  // becomes two labels, the default moves to the end, and a fallthrough jumps over the break. With
  // y set in case 2, the jump to _EXIT_CASE_2 lands just before case 4, which is the next case in
  // the source.
  const std::string body = f.build.Body(u"Cases::Shape", u"Cases");
  // The search begins at position 10 to pass the word switch at the start of the body, so the text
  // is cut where the second switch begins.
  EXPECT_EQ(body.substr(0, body.find("switch", 10)),
            "switch ( x )\n"
            "{\n"
            "  case 1 :\n"
            "    CoreView__Invalidate( _this );\n"
            "  break;\n"
            "\n"
            "  case 2 :\n"
            "  case 3 :\n"
            "  {\n"
            "    if ( y )\n"
            "      goto _EXIT_CASE_2;\n"
            "\n"
            "    _this->Count = 2;\n"
            "  }\n"
            "  break;\n"
            "\n"
            "  _EXIT_CASE_2:;\n"
            "\n"
            "  case 4 :\n"
            "    return;\n"
            "\n"
            "  default : \n"
            "    _this->Count = 1;\n"
            "}\n"
            "\n");
  // The second switch numbers its cases on.
  EXPECT_TRUE(Contains(body, "goto _EXIT_CASE_4;")) << body;
  EXPECT_TRUE(Contains(body, "_EXIT_CASE_4:;\n")) << body;
}

TEST(MethodBody, TraceThrowAndTracestack) {
  Fixture f;
  // Receives the estimate of the bytes for the body, 29 here. Five of them are the four characters
  // of %i%s and their end.
  int bytes = 0;
  // The builder's verifier leaves the ";" of the eliminated tracestack.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Traces", &bytes), "KvTrace( \"%i%s\", i, s );\n;\n");
  // The two arguments, the call and the letters with their end.
  EXPECT_EQ(bytes, 4 + 4 + 4 + 4 + 8 + 5);
}

TEST(MethodBody, UnusedArgumentLinesStartTheBodyUnderOneComment) {
  Fixture f;
  // The lines come from the list passed in, not from a look at the body: s gets one although the
  // trace uses it. The list names s first, but the output begins with _this.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Traces", nullptr, {u"s", u"_this"}),
            "/* Dummy expressions to avoid the 'C' warning 'unused argument'. */\n"
            "KV_UNUSED_ARG( _this );\n"
            "KV_UNUSED_ARG( s );\n"
            "\n"
            "KvTrace( \"%i%s\", i, s );\n;\n");
}

// The verifier drops such a declaration, its variable being out of reach:
// the tree is built by hand.
TEST(MethodBody, DeclarationsMoveToTheStartOfTheirBlock) {
  Fixture f;
  // Makes a bare expression node with a name and a type, without a source position worth
  // mentioning.
  auto node = [](VToken token, const char16_t* name, const char16_t* type) {
    auto* e = new VExpression(token, VStringCursor());
    e->Name = name;
    e->Cast = type;
    return e;
  };
  auto* lead = new VStatement(tokDeclareVariable, VStringCursor());
  lead->Declaration = node(tokDeclareVariable, u"a", u"int32");
  auto* choice = new VStatement(tokIfSelection, VStringCursor());
  lead->Next = choice;
  choice->Condition = node(tokParameter, u"y", u"bool");
  choice->True = new VStatement(tokDeclareVariable, VStringCursor());
  choice->True->Declaration = node(tokDeclareVariable, u"c", u"int32");
  // The Arguments of a declaration hold its initial value, so this tree stands for c = a inside
  // the branch of the if.
  choice->True->Declaration->Arguments = node(tokLocalVariable, u"a", u"int32");
  auto* stack = new VStatement(tokTraceStackStatement, VStringCursor());
  choice->Next = stack;
  VStatement* tree = lead;
  // Hoisting may put another statement first, so it gets the address of the head, and the owner is
  // set up only afterwards from the resulting head.
  HoistDeclarations(&tree);
  std::unique_ptr<VStatement> owner(tree);
  EXPECT_EQ(f.build.Text(u"Cases::Shape", tree),
            "XInt32 a;\n"
            "XInt32 c;\n"
            "\n"
            "if ( y )\n"
            "  c = a;\n");
  // The second statement is now the declaration of c. Its initial value has been taken off and
  // stays in the branch as an assignment, so it is still evaluated only when y is set.
  EXPECT_EQ(tree->Next->Declaration->Arguments, nullptr);
}


// The structures stand in for the class headers: the statements are what is checked.
TEST(MethodBody, TranslatedBodiesCompile) {
  Fixture f;
  std::string c =
      "#include \"kvrte.h\"\n"
      "struct CoreView_ { XInt32 Bounds; };\n"
      "typedef struct CoreView_* CoreView;\n"
      "typedef struct { XInt32 Count; struct CoreView_ Frame; } *CasesShape;\n"
      "void CoreView__Invalidate( void* _this );\n"
      "void CasesShape__Take( void* _this, CoreView aView );\n"
      "XInt32 CasesShape__OnGetSize( void* _this );\n"
      "void CasesShape__OnSetSize( void* _this, XInt32 aValue );\n";
  // The parameter names in a head must match those of the source method, because the translated
  // body uses them. A method added here also needs declarations above for what its body calls.
  const struct {
    const char16_t* method;
    const char* head;
  } methods[] = {
      {u"Contexts", "XBool Contexts( CasesShape _this, XInt32 a, XInt32 b, XInt32 c )"},
      {u"Temporaries", "XInt32 Temporaries( CasesShape _this )"},
      {u"Stop", "void Stop( CasesShape _this, XString aMessage )"},
      {u"Once", "void Once( CasesShape _this, XBool x )"},
      {u"Loops", "void Loops( CasesShape _this, XInt32 i, XInt32 n )"},
      {u"Exits", "void Exits( CasesShape _this, XInt32 x, XBool y )"},
      {u"Nested", "void Nested( CasesShape _this, XInt32 x, XBool y )"},
      {u"AfterInner", "void AfterInner( CasesShape _this, XInt32 x, XBool y )"},
      {u"Cases", "void Cases( CasesShape _this, XInt32 x, XBool y )"},
      {u"Traces", "void Traces( CasesShape _this, XInt32 i, XString s )"},
  };
  // The functions share one C text. Labels such as _EXIT_LOOP_1 may occur in several of them,
  // since a C label is local to its function.
  for (const auto& m : methods) c += f.build.Function(u"Cases::Shape", m.method, m.head);
  EXPECT_EQ(CompileC(c), 0) << c;
}
