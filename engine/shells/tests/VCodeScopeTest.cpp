/*
 * Builds code scopes from a text, a storage, a class path and a member name, and asks them what
 * stands at a position: what an identifier names, which type a dot follows, which set or unit is
 * meant. The fixture fills the storage by hand with a small model, so no project is loaded.
 * Preparing the text keeps its length, so a position in the source is also one in the prepared
 * text. Most tests are tables with a new scope per row; an unanswerable question gives an empty
 * string or the kind ciOther or ciNone. The last test probes broken and very long texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// A unit with a class, a derived class overriding one method, a variant of
// it, two classes deriving from each other, and named constants and types.
struct ScopeProject : ::testing::Test {
  VStorage storage{nullptr};

  void SetUp() override {
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    VEntity* base = AddEntity(unit, u"Base", IdCLAS);
    // The blanks around the type are deliberate: the expected answers say "int32", so they have to
    // be trimmed off.
    AddEntity(base, u"count", IdVARI, {{AttrType, u" int32 "}});
    AddEntity(base, u"Width", IdPROP, {{AttrType, u"int32"}});
    AddEntity(base, u"items", IdARRA, {{AttrType, u"int16"}});
    AddEntity(base, u"child", IdOBJE, {{AttrClass, u"App::Base"}});
    AddEntity(base, u"Press", IdSLOT);
    AddEntity(base, u"OnSetWidth", IdONSE);
    AddEntity(base, u"OnGetWidth", IdONGE);
    AddEntity(base, u"post", IdMETH, {{AttrReturnType, u"int32"}});
    // Has the same signature as post. A dot after postx(1) gives int32, after post(1) nothing: the
    // shorter word is not taken for a method call, and a longer name that starts with it must not
    // be caught as well.
    AddEntity(base, u"postx", IdMETH, {{AttrReturnType, u"int32"}});
    VEntity* run = AddEntity(base, u"Run", IdMETH, {{AttrReturnType, u"string"}});
    AddEntity(run, u"a", IdARGU, {{AttrType, u"int32"}});
    AddEntity(run, u"b", IdARGU, {{AttrType, u"App::Base"}});
    // A second argument with the same name; the tests expect a:int32, so the first one counts.
    AddEntity(run, u"a", IdARGU, {{AttrType, u"bool"}});
    // Carries a return type and an argument, yet the tests expect no parameters for it and no type
    // for a call to it.
    VEntity* init = AddEntity(base, u"Init", IdMETH, {{AttrReturnType, u"string"}});
    AddEntity(init, u"x", IdARGU, {{AttrType, u"int32"}});

    VEntity* view = AddEntity(unit, u"View", IdCLAS, {{AttrSuperClass, u"App::Base"}});
    // Declares neither arguments nor a return type. Both have to be found in Base, which the rows
    // for App::View check.
    AddEntity(view, u"Run", IdMETH, {}, VEntity::Inherited);
    AddEntity(view, u"OnGetWidth", IdONGE, {}, VEntity::Inherited);
    AddEntity(view, u"Own", IdMETH, {{AttrReturnType, u"bool"}});
    AddEntity(unit, u"WideView", IdVCLA, {{AttrVariantOf, u"App::View"}});
    // Ping and Pong derive from each other and Loop is a variant of itself. A search up the
    // ancestors has to end here without an answer instead of running on.
    AddEntity(unit, u"Ping", IdCLAS, {{AttrSuperClass, u"App::Pong"}});
    AddEntity(unit, u"Pong", IdCLAS, {{AttrSuperClass, u"App::Ping"}});
    AddEntity(unit, u"Loop", IdVCLA, {{AttrVariantOf, u"App::Loop"}});
    AddEntity(unit, u"Max", IdCONS, {{AttrConstantType, u"int32"}});
    AddEntity(unit, u"Colors", IdENUM);
    AddEntity(unit, u"Flags", IdSET);
    AddEntity(unit, u"Logo", IdRESO, {{AttrResourceClass, u"App::Bitmap"}});
  }

  // The position of the nth occurrence of the mark in the code.
  static int Pos(const std::u16string& code, std::u16string_view mark, int nth = 0) {
    // Counts from 0, and each further search starts one character after the last hit.
    size_t at = code.find(mark);
    while (nth-- > 0) at = code.find(mark, at + 1);
    EXPECT_NE(at, std::u16string::npos) << VString(std::u16string(mark).c_str()).ToUtf8();
    return static_cast<int>(at);
  }
};

TEST(CodeScopeText, CommentsLiteralsDirectivesAndNativeBodiesAreBlankedInPlace) {
  struct Case {
    const char16_t* code;
    const char16_t* prepared;
  };
  // A blanked character becomes one space, while line breaks, quotes and the braces of a native
  // body stay. An escaped quote does not end a literal, but a line break ends an open one. A
  // native body runs to its matching brace, so the inner { q } does not close it. Words that
  // merely start alike, such as natives or $ifdef, are left alone.
  const Case cases[] = {
      {u"a // b\nc", u"a     \nc"},
      {u"s = \"//x\"; y", u"s = \"   \"; y"},
      {u"/* \"q\n */ z", u"          z"},
      {u"x /* open", u"x        "},
      {u"t = \"a\\\"b\" + c", u"t = \"    \" + c"},
      {u"t = 'x' + '\\'' + c", u"t = ' ' + '  ' + c"},
      {u"\"open\nnext", u"\"    \nnext"},
      {u"  $if A\nx;\n$elseif B\n$else\n$endif\n", u"       \nx;\n         \n     \n      \n"},
      {u"$version 3\n$ifdef\n$ if", u"$version 3\n$ifdef\n$ if"},
      {u"a; native (x, (y)) { p; { q } r; } b;", u"a; native (x, (y)) {             } b;"},
      {u"native { open", u"native {     "},
      {u"natives { k }", u"natives { k }"},
  };
  for (const Case& c : cases) {
    // Preparing the text needs no model, so there is no storage.
    VCodeScope scope(c.code, nullptr, VPath(), VString());
    EXPECT_EQ(Text(scope.GetText()), Text(c.prepared)) << Text(c.code);
  }
}

TEST_F(ScopeProject, ParametersComeFromTheEditedMember) {
  struct Case {
    const char16_t* scope;
    const char16_t* member;
    std::vector<std::string> parameters;  // "name:type", in name order
  };
  // View's Run takes its arguments from Base. A slot has an implicit sender, and OnSetWidth a
  // value with the type of the property Width. An unknown member, a circular ancestry and an empty
  // class path give no parameters.
  const Case cases[] = {
      {u"App::Base", u"Run", {"a:int32", "b:App::Base"}},
      {u"App::View", u"Run", {"a:int32", "b:App::Base"}},
      {u"App::Base", u"Init", {}},
      {u"App::Base", u"Press", {"sender:object"}},
      {u"App::Base", u"OnSetWidth", {"value:int32"}},
      {u"App::Base", u"Missing", {}},
      {u"App::Ping", u"Run", {}},
      {u"", u"Run", {}},
  };
  for (const Case& c : cases) {
    VCodeScope scope(u"", &storage, c.scope, c.member);
    std::vector<std::string> found;
    for (int i = 0; i < scope.GetParameters().GetCount(); ++i) {
      VSymbol* symbol = scope.GetParameters().At(i);
      EXPECT_EQ(symbol->GetToken(), tokParameter);
      found.push_back(Text(symbol->GetName()) + ":" + Text(symbol->GetType()));
    }
    EXPECT_EQ(found, c.parameters) << Text(c.scope) << " " << Text(c.member);
  }
}

TEST_F(ScopeProject, IdentifiersAreClassifiedByWhatTheyName) {
  const std::u16string code =
      u"var int32 n;\n"
      u"{ var string hidden; }\n"
      u"n = a + count + x.y + App::Max + $M + hidden + later + Own + \"str\" + 7;\n"
      u"var int32 later;\n"
      u"var bool n;\n"
      u"n;";
  struct Case {
    std::u16string_view mark;
    int nth;
    int kind;
  };
  // The mark "n;" occurs four times: in the first declaration, at the end of hidden, in the bool
  // declaration and in the last line. Number 3 is therefore a use and a local, number 2 a
  // declaration and nothing. Hidden is out of reach once its block has closed, and later is used
  // before it is declared, so neither counts as a local.
  const Case cases[] = {
      {u"n =", 0, VCodeScope::ciLocal},
      {u"a +", 0, VCodeScope::ciParameter},
      {u"count", 0, VCodeScope::ciMember},
      {u"x.", 0, VCodeScope::ciOther},
      {u"y +", 0, VCodeScope::ciAfterDot},
      {u"App::", 0, VCodeScope::ciUnit},
      {u"Max", 0, VCodeScope::ciAfterScope},
      {u"M +", 0, VCodeScope::ciMacro},
      {u"hidden +", 0, VCodeScope::ciOther},
      {u"later +", 0, VCodeScope::ciOther},
      {u"later;", 0, VCodeScope::ciNone},
      {u"Own", 0, VCodeScope::ciMember},
      {u"str\"", 0, VCodeScope::ciNone},
      {u"7", 0, VCodeScope::ciNone},
      {u"= a", 0, VCodeScope::ciNone},
      {u"n;", 3, VCodeScope::ciLocal},
      {u"n;", 2, VCodeScope::ciNone},
  };
  for (const Case& c : cases) {
    VCodeScope scope(code.c_str(), &storage, u"App::View", u"Run");
    EXPECT_EQ(scope.ClassifyIdentifier(Pos(code, c.mark, c.nth)), c.kind) << VString(std::u16string(c.mark).c_str()).ToUtf8();
  }
  // Positions outside the text are clamped; a text of no member knows no locals.
  VCodeScope scope(code.c_str(), &storage, u"App::View", u"Run");
  EXPECT_EQ(scope.ClassifyIdentifier(-5), VCodeScope::ciOther);  // "var"
  EXPECT_EQ(scope.ClassifyIdentifier(1 << 30), VCodeScope::ciNone);
  VCodeScope noMember(code.c_str(), &storage, u"App::View", u"");
  EXPECT_EQ(noMember.ClassifyIdentifier(Pos(code, u"n =")), VCodeScope::ciOther);
  // Without a storage the members are unknown, so count is no longer recognized.
  VCodeScope noStorage(code.c_str(), nullptr, u"App::View", u"Run");
  EXPECT_EQ(noStorage.ClassifyIdentifier(Pos(code, u"count")), VCodeScope::ciOther);
}

TEST_F(ScopeProject, OperandTypesInFrontOfADot) {
  struct Case {
    const char16_t* scope;
    const char16_t* member;
    const char16_t* code;  // the question is asked at the last '.'
    // Empty where no type can be told.
    const char16_t* type;
  };
  // In child.child.count the type is followed link by link: App::Base, again App::Base, then
  // int32. In View super() gives the string of Base's Run, but in Base there is nothing above.
  // Parentheses decide a cast: ((App::Base) x) has a type, (App::Base) x followed by a dot does
  // not. Of two locals with one name the later counts, so v is a float, and a local of a closed
  // block is gone. An index gives the element type, the bare name "array".
  const Case cases[] = {
      {u"App::View", u"Run", u"this.", u"App::View"},
      {u"App::WideView", u"Run", u"this.", u"App::View"},
      {u"App::View", u"Run", u"this().", u""},
      {u"App::View", u"Run", u"parentthis.", u"object"},
      {u"App::View", u"Run", u"super().", u"string"},
      {u"App::Base", u"Run", u"super().", u""},
      {u"App::View", u"OnGetWidth", u"super().", u"int32"},
      {u"App::View", u"Run", u"super.", u""},
      {u"App::View", u"Run", u"((App::Base) x).", u"App::Base"},
      {u"App::View", u"Run", u"(App::Base) x.", u""},
      {u"App::View", u"Run", u"(new App::Base).", u"App::Base"},
      {u"App::View", u"Run", u"App::Base.", u""},
      {u"App::View", u"Run", u"(count).", u"int32"},
      {u"App::View", u"Run", u"count.", u"int32"},
      {u"App::View", u"Run", u"count[1].", u""},
      {u"App::View", u"Run", u"items[count].", u"int16"},
      {u"App::View", u"Run", u"items.", u"array"},
      {u"App::View", u"Run", u"child.child.count .", u"int32"},
      {u"App::View", u"Run", u"Run(1, 2).", u"string"},
      {u"App::View", u"Run", u"Init().", u""},
      {u"App::View", u"Run", u"Own(). ", u"bool"},
      {u"App::View", u"Run", u"postx(1).", u"int32"},
      {u"App::View", u"Run", u"post(1).", u""},
      {u"App::View", u"Run", u"a.", u"int32"},
      {u"App::View", u"Run", u"a().", u""},
      {u"App::View", u"Run", u"var string s; s.left(2).", u"string"},
      {u"App::View", u"Run", u"var string s; s.length.", u"int32"},
      {u"App::View", u"Run", u"var string s; s().", u""},
      {u"App::View", u"Run", u"var ^App::Base p; p^.", u"App::Base"},
      {u"App::View", u"Run", u"var App :: Base p; p.", u"App::Base"},
      {u"App::View", u"Run", u"var int32 p; p^.", u""},
      {u"App::View", u"Run", u"array rect r[2]; r[0].", u"rect"},
      {u"App::View", u"Run", u"array rect r[2]; r.", u"array"},
      {u"App::View", u"Run", u"var int32 v; var float v; v.", u"float"},
      {u"App::View", u"Run", u"if (x) { var int32 v; } v.", u""},
      {u"App::View", u"Run", u"math_sqrt(2).", u"float"},
      {u"App::View", u"Run", u"point(1, 2).", u"point"},
      {u"App::View", u"Run", u"styles.", u"styles"},
      {u"App::View", u"Run", u"language.", u"language"},
      {u"App::View", u"Run", u"App::Max.", u"int32"},
      {u"App::View", u"Run", u"App::Colors.", u"App::Colors"},
      {u"App::View", u"Run", u"App::Flags.", u"App::Flags"},
      {u"App::View", u"Run", u"App::Logo.", u"App::Bitmap"},
      {u"App::View", u"Run", u"App::Max().", u""},
      {u"App::View", u"Run", u"$M.", u""},
      {u"App::Ping", u"Run", u"nothing.", u""},
      {u"App::Loop", u"Run", u"this.", u""},
  };
  for (const Case& c : cases) {
    const std::u16string code = c.code;
    VCodeScope scope(c.code, &storage, c.scope, c.member);
    EXPECT_EQ(Text(scope.GetOperandType(static_cast<int>(code.rfind(u'.')))), Text(c.type)) << Text(c.code);
  }
  // Position 5 is the dot after count.
  VCodeScope noStorage(u"count.", nullptr, u"App::View", u"Run");
  EXPECT_EQ(noStorage.GetOperandType(5).Length(), 0);
}

TEST(CodeScopeText, QualifiedNamesSetsAndUnitsInFrontOfAPosition) {
  struct Case {
    const char16_t* code;  // the question is asked at the last character
    const char16_t* scoped;
    const char16_t* set;
    const char16_t* unit;
  };
  // Blanks around the double colon and before the dot do not matter, but a single colon does. A
  // name after $ is a macro and gives no answer. For a set the bracket must still be open and
  // follow a qualified name.
  const Case cases[] = {
      {u"x = App :: Colors.", u"App::Colors", u"", u""},
      {u"x = App::Colors .", u"App::Colors", u"", u""},
      {u"x = Colors.", u"", u"", u""},
      {u"x = $App::Colors.", u"", u"", u""},
      {u"f = App::Flags[A, B", u"", u"App::Flags", u""},
      {u"f = App::Flags[ ", u"", u"App::Flags", u""},
      {u"f = Flags[A", u"", u"", u""},
      {u"f = [A", u"", u"", u""},
      {u"u = App ::", u"", u"", u"App"},
      {u"u = App: ", u"", u"", u""},
      {u"u = $App::", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // These three questions are answered from the text alone, so the storage is null.
    VCodeScope scope(c.code, nullptr, u"App::View", u"Run");
    const int last = VString(c.code).Length() - 1;
    EXPECT_EQ(Text(scope.GetScopedNameBeforeDot(last)), Text(c.scoped)) << Text(c.code);
    EXPECT_EQ(Text(scope.GetSetLiteralType(last)), Text(c.set)) << Text(c.code);
    EXPECT_EQ(Text(scope.GetUnitBeforeScope(last)), Text(c.unit)) << Text(c.code);
  }
}

// Every question at every position of texts that end in the middle of
// something, nest deeply or chain long; none may throw or run away.
TEST_F(ScopeProject, NoTextMakesAQuestionFail) {
  const std::u16string deep(3000, u'(');
  std::u16string chain;
  // Gives 12000 characters, all of which lie in front of the last dot.
  for (int i = 0; i < 2000; ++i) chain += u"child.";
  const std::u16string sources[] = {
      u"",
      u"}}}{{{",
      u"var",
      u"var ^",
      u"var App::",
      u"array int32",
      u"native (",
      u"((App::",
      u")])^.$",
      u"\"\\",
      u"'",
      u"/*",
      u"$",
      u"$if",
      u"super(().",
      deep + u"x" + std::u16string(3000, u')') + u".",
      chain,
      std::u16string(2000, u'}') + u"x.",
  };
  std::vector<VString> texts;
  for (const std::u16string& source : sources) texts.push_back(VString(source.c_str(), 0));
  // The explicit length carries the zero characters along; a view made from the bare literal would
  // end at the first one.
  texts.push_back(VString::FromUtf8(std::string_view("a\0b /* \0 */ c", 14)));
  for (const VString& text : texts) {
    VCodeScope scope(text, &storage, u"App::View", u"Run");
    ASSERT_EQ(scope.GetText().Length(), text.Length());
    // Long texts are sampled to keep the test short. Since 97 is 16 times 6 plus 1, the samples in
    // the chain of "child." move on by one letter each time and so meet the dots as well.
    const int step = text.Length() > 100 ? 97 : 1;
    // Starts one before the text and may go one past its end, so positions out of range are asked
    // too.
    for (int p = -1; p <= text.Length() + 1; p += step) {
      EXPECT_NO_THROW({
        scope.ClassifyIdentifier(p);
        scope.GetOperandType(p);
        scope.GetScopedNameBeforeDot(p);
        scope.GetSetLiteralType(p);
        scope.GetUnitBeforeScope(p);
      });
    }
    // The steps may miss the end of a long text, where the operand in front is longest.
    EXPECT_NO_THROW(scope.GetOperandType(text.Length() - 1));
  }
}

}  // namespace
