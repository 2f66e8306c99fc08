/*
 * Runs short source texts through VPreprocessor and compares the text it writes, the items it logs
 * and the positions they carry. Many tests go through the fixture's Run, which builds a fresh
 * preprocessor for one pass; those on reuse, paths, failing contexts and subclasses build their
 * own and call RunPass. The fixture's context supplies macro values and its sink gathers messages;
 * both last for one test, so entries of several passes add up in order. The keep argument chooses
 * between output that mirrors source positions and plain output without the dropped lines.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "PreprocessorTesting.h"
#include "foundation/VDate.h"
#include "foundation/VScanner.h"
#include "frontend/Frontend.h"

namespace {

using P = VPreprocessor;

// The pointer pair carries the length along, so the view need not end in a null character.
// Concatenations and Wrapped yield std::u16string, and this turns them into the VString that
// results are compared with.
VString S(std::u16string_view text) { return VString(text.data(), text.data() + text.size()); }

// The replacement as a pass with positions kept writes it.
std::u16string Wrapped(std::u16string_view value, int referenceLength) {
  // One BFeedChar opens the replacement and one FFeedChar per character of the reference closes
  // it, the '$' included. For $color the length is 6, so red becomes a BFeed, three letters and
  // six FFeeds.
  std::u16string text(1, VScanner::BFeedChar);
  text += value;
  text.append(referenceLength, VScanner::FFeedChar);
  return text;
}

struct Preprocess : ::testing::Test {
  TestContext context;
  VLogSink sink;

  // Each call has a preprocessor of its own but shares context and sink with the test's other
  // calls. A test that counts log entries must therefore reckon with all its runs or clear the
  // sink in between.
  PassResult Run(const VString& source, int keep = 0) {
    VPreprocessor preprocessor(&context, &sink, keep);
    return RunPass(preprocessor, source);
  }
  std::vector<Logged> Log() const { return LoggedItems(sink); }
};

// Kept output has as many line feeds as the source: four in the first case, where $if, b and
// $endif leave empty lines. Plain output drops directive lines and untaken parts with their line
// feeds, while a line that is empty in the source survives, as the one after $warning does.
TEST_F(Preprocess, PositionKeepingGivesOneLinePerInputLine) {
  struct Case {
    const char16_t* source;
    const char16_t* kept;
    const char16_t* plain;
  } cases[] = {
      {u"a\n$if false\nb\n$endif\nc", u"a\n\n\n\nc", u"a\nc"},
      {u"$if true\nb\n$else\nx\n$endif\n", u"\nb\n\n\n\n", u"b\n"},
      {u"  $if false  \nx\n$elseif true\ny\n$else\nz\n$endif", u"\n\n\ny\n\n\n", u"y\n"},
      {u"$warning note\n\nlast", u"\n\nlast", u"\nlast"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.source, 1).text, VString(c.kept)) << VString(c.source).ToUtf8();
    EXPECT_EQ(Run(c.source, 0).text, VString(c.plain)) << VString(c.source).ToUtf8();
  }
}

TEST_F(Preprocess, MacrosAreWrappedOnlyWithPositionKeeping) {
  const VString source = u"x $$ y $color\n$line $depth$$";
  // $line yields 2 on the second line, so the macro counts from one, whereas cursors count lines
  // from zero.
  EXPECT_EQ(Run(source, 0).text, VString(u"x $ y red\n2 32$"));
  // The lengths are those of the references in the source: 2 for $$, 6 for $color, 5 for $line and
  // 6 for $depth.
  const std::u16string kept =
      u"x " + Wrapped(u"$", 2) + u" y " + Wrapped(u"red", 6) + u"\n" + Wrapped(u"2", 5) + u" " +
      Wrapped(u"32", 6) + Wrapped(u"$", 2);
  EXPECT_EQ(Run(source, 1).text, S(kept));
}

// The scanner of the next pass must see the text after a replacement at
// its source column, and the replacement itself at the column of its '$'.
TEST_F(Preprocess, KeptPositionsAreSourcePositionsForTheNextScanner) {
  PassResult result = Run(u"a $color b $$ c\n  $depth d", 1);
  ASSERT_TRUE(result.ok);
  VMemoryStream stream;
  stream.WriteString(result.text);
  stream.SetPosition(0);
  VScanner scanner(&stream);
  std::vector<std::tuple<char16_t, int, int>> seen;
  while (!scanner.IsEOF()) {
    // The cursor has to be taken before GetChar, since it must give the place of the character
    // about to be read and not of the one after it.
    VStringCursor at = scanner.GetCursor();
    char16_t c = scanner.GetChar();
    if (c != u' ' && c != u'\n') seen.emplace_back(c, at.GetLine(), at.GetColumn());
  }
  // All letters of red share column 2, where the '$' of $color stands. The b follows at 2 + 6 + 1
  // = 9 as in the source; the three letters alone would have put it at 6.
  const std::vector<std::tuple<char16_t, int, int>> expected = {
      {u'a', 0, 0}, {u'r', 0, 2}, {u'e', 0, 2}, {u'd', 0, 2}, {u'b', 0, 9}, {u'$', 0, 11}, {u'c', 0, 14},
      {u'3', 1, 2}, {u'2', 1, 2}, {u'd', 1, 9}};
  EXPECT_EQ(seen, expected);
}

// A pattern may stand on either side of == and !=. An unknown macro compares as empty text, which
// differs from x but matches a lone *.
TEST_F(Preprocess, ConditionsCompareWildcardsEitherWayRound) {
  struct Case {
    const char16_t* condition;
    bool taken;
  } cases[] = {
      {u"$platform == *Win32*", true},
      {u"*Win32* == $platform", true},
      {u"$platform==*Linux*", false},
      {u"$platform != *Win32*", false},
      {u"*Linux* != $platform", true},
      {u"Test.?in32.RGBA8888 == $platform", true},
      {u"$color == red && $depth == 32", true},
      {u"$color == red && $depth == 16", false},
      {u"$color == blue || $depth == 32", true},
      {u"!false", true},
      {u"! true", false},
      {u"(false || true) && !(true && false)", true},
      {u"$GE20", false},
      {u"$nothing != x", true},
      {u"$nothing == *", true},
      {u"\ttrue\t", true},
  };
  for (const Case& c : cases) {
    // Both parts carry text, so taking the wrong part and taking none give different failures.
    PassResult result = Run(S(u"$if " + std::u16string(c.condition) + u"\nyes\n$else\nno\n$endif"));
    EXPECT_EQ(result.text, VString(c.taken ? u"yes\n" : u"no\n")) << VString(c.condition).ToUtf8();
  }
  // An unknown macro inside a condition is silent.
  EXPECT_TRUE(Log().empty());
}

// The second $elseif is true as well, but once a part has been taken, it and the $else are
// dropped.
TEST_F(Preprocess, ElseifPartsTakeTheFirstTrueCondition) {
  const VString source = u"$if false\na\n$elseif true\nb\n$elseif true\nc\n$else\nd\n$endif\n";
  EXPECT_EQ(Run(source).text, VString(u"b\n"));
}

// One faulty source with the single error it must log; line and column count from zero.
struct ErrorCase {
  const char16_t* source;
  VString message;
  int line;
  int column;
};

TEST_F(Preprocess, ErrorsEndThePassAtTheirPosition) {
  const ErrorCase cases[] = {
      {u"$if", P::MsgConstantExpected, 0, 3},
      {u"$if true false\n$endif", P::MsgUnexpectedSign.Format(u"if", u"f"), 0, 9},
      {u"$if true\n$endif x", P::MsgUnexpectedSign.Format(u"endif", u"x"), 1, 7},
      {u"$if true\n$if true\n$endif", P::MsgNestedIf, 1, 0},
      {u"$if false\n $if true\n$endif", P::MsgNestedIf, 1, 1},
      {u"$if true\n$else\n$if true\n$endif", P::MsgNestedIf, 2, 0},
      {u"$if true\n$else\n$else\n$endif", P::MsgMisplacedElse, 2, 0},
      {u"$if true\n$else\n$elseif true\n$endif", P::MsgMisplacedElseif, 2, 0},
      {u"$endif", P::MsgMisplacedEndif, 0, 0},
      {u"$elseif true", P::MsgMisplacedElseif, 0, 0},
      {u"a\n  $error stop $$ $color", u"$error: stop $ red", 1, 2},
      {u"x = 1; $if true", P::MsgMisplacedDirective.Format(u"if"), 0, 7},
      {u"x $warning", P::MsgMisplacedDirective.Format(u"warning"), 0, 2},
      {u"$if (true || x)\n$endif", P::MsgNeitherTrueNorFalse, 0, 13},
      {u"$if true && maybe\n$endif", P::MsgNeitherTrueNorFalse, 0, 12},
      {u"$if ! x\n$endif", P::MsgNotNeitherTrueNorFalse, 0, 6},
      {u"$if !!true\n$endif", P::MsgConstantExpected, 0, 5},
      {u"$if (true\n$endif", P::MsgMissingParenthesis, 0, 9},
      {u"$if \"true\"\n$endif", P::MsgConstantExpected, 0, 4},
      {u"$if true\n$elseif (true\n$endif", P::MsgMissingParenthesis, 1, 13},
      {u"a $ b", P::MsgMissingMacroName, 0, 2},
      {u"a\nb $", P::MsgMissingMacroName, 1, 2},
      {u"$if true\nx", P::MsgNoEndifAfterIf, 0, 0},
      {u"$if true\n$elseif false\nx", P::MsgNoEndifAfterIf, 1, 0},
      {u"$if false\n\t$else\nx", P::MsgNoEndifAfterElse, 1, 1},
      {u"$_pi_ Color", P::MsgPragma.Format(u"_pi_"), 0, 11},
      {u"$_ri_ Color\nx", P::MsgPragma.Format(u"_ri_"), 0, 11},
      {u"$_ci_ int32", P::MsgPragma.Format(u"_ci_"), 0, 11},
      {u"$_ci_ int32\nGerman=1\nEnglish", P::MsgPragma.Format(u"_ci_"), 1, 7},
  };
  for (const ErrorCase& c : cases) {
    // The sink outlives the loop's passes, so without this the count of one entry below would fail
    // from the second case on.
    sink.Clear(0);
    const std::string source = VString(c.source).ToUtf8();
    EXPECT_FALSE(Run(c.source, 1).ok) << source;
    std::vector<Logged> log = Log();
    ASSERT_EQ(log.size(), 1u) << source;
    EXPECT_EQ(log[0].kind, "Error") << source;
    EXPECT_EQ(log[0].msg, c.message) << source;
    EXPECT_EQ(log[0].line, c.line) << source;
    EXPECT_EQ(log[0].column, c.column) << source;
  }
}

TEST_F(Preprocess, ParenthesesNestOnlyAsDeepAsTheStackAllows) {
  auto nested = [](int depth) {
    return S(u"$if " + std::u16string(depth, u'(') + u"true" + std::u16string(depth, u')') + u"\nx\n$endif");
  };
  EXPECT_EQ(Run(nested(256)).text, VString(u"x\n"));
  EXPECT_FALSE(Run(nested(257)).ok);
  std::vector<Logged> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].msg, P::MsgNestedTooDeeply);
  // The first parenthesis stands at column 4, so the 257th, the first that finds no room, stands
  // at 4 + 256 = 260.
  EXPECT_EQ(log[0].column, 4 + 256);
}

TEST_F(Preprocess, DroppedPartsSkipErrorsAndWarningsButNotTheirDirectives) {
  // In a taken part $error would end the pass, and the lone '$' would be an error for a missing
  // macro name. Here neither is even logged.
  EXPECT_EQ(Run(u"$if false\n$error stop $\n$warning $\n$endif\nok").text, VString(u"ok"));
  EXPECT_TRUE(Log().empty());
  // The condition of an $elseif after a taken part is still checked.
  EXPECT_FALSE(Run(u"$if true\n$elseif x\n$endif").ok);
}

TEST_F(Preprocess, WarningsAreLoggedAndThePassGoesOn) {
  PassResult result = Run(u"$warning check $color\nA $missing B\n", 1);
  ASSERT_TRUE(result.ok);
  // $missing is eight characters long, so its empty replacement still carries eight FFeeds and B
  // stays at its source column. Of the $warning line just the line feed is left.
  EXPECT_EQ(result.text, S(u"\nA " + Wrapped(u"", 8) + u" B\n"));
  std::vector<Logged> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "Warning");
  EXPECT_EQ(log[0].msg, VString(u"$warning: check red"));
  EXPECT_EQ(log[0].line, 0);
  EXPECT_EQ(log[1].msg, P::MsgUnknownMacro.Format(u"missing"));
  EXPECT_EQ(log[1].path, VString(u"Unit::Class.Method"));
  EXPECT_EQ(log[1].line, 1);
  EXPECT_EQ(log[1].column, 2);
}

// Run gives RunPass no path, so $path shows the one that RunPass falls back on.
TEST_F(Preprocess, BuiltInMacrosAskTheContext) {
  struct Case {
    const char16_t* macro;
    const char16_t* value;
  } cases[] = {
      {u"line", u"1"},
      {u"path", u"Unit::Class.Method"},
      {u"version", u"10.00"},
      {u"profile", u"Target"},
      {u"platform", u"Test.Win32.RGBA8888"},
      {u"ScreenSize", u"<480,272>"},
      {u"ScreenOrientation", u"Normal"},
      {u"ApplicationClass", u"Application::Application"},
      {u"ApplicationTitle", u"Demo title"},
      {u"ApplicationName", u"Demo"},
      {u"GE20", u"false"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(S(u"$" + std::u16string(c.macro))).text, VString(c.value)) << VString(c.macro).ToUtf8();
  // A plain context answers empty.
  VPreprocessor::VContext plain;
  VPreprocessor preprocessor(&plain, &sink, 0);
  EXPECT_EQ(RunPass(preprocessor, u"[$platform][$version]").text, VString(u"[][]"));
  // A built-in macro with an empty answer still counts as known, so it brings no warning, unlike
  // $missing in the test above.
  EXPECT_TRUE(Log().empty());
}

// The value is taken between two readings of the clock, so the formatted text may change once
// during the test without failing it.
TEST_F(Preprocess, TimeIsTheLocalDateInTheDefaultFormat) {
  const VString before = VDate().Format(VDate::DefaultFormat);
  const VString value = Run(u"$time").text;
  const VString after = VDate().Format(VDate::DefaultFormat);
  EXPECT_TRUE(value == before || value == after) << value.ToUtf8();
}

TEST_F(Preprocess, ProfileMacrosWinOverBuiltInsButNotOverPragmas) {
  context.macros[u"time"] = u"noon";
  context.macros[u"GE20"] = u"true";
  context.macros[u"if"] = u"when";
  context.macros[u"_pi_"] = u"nothing";
  // In mid-line $if would be a misplaced directive, as the error cases show, but a profile macro
  // of that name turns it into plain text.
  EXPECT_EQ(Run(u"$time $GE20 $if").text, VString(u"noon true when"));
  // At the start of a line $if stays a directive in spite of the macro named if, and its condition
  // sees the profile's GE20 instead of the built-in false.
  EXPECT_EQ(Run(u"$if $GE20\nnew\n$endif").text, VString(u"new\n"));
  EXPECT_EQ(Run(u"$_pi_ Width=1").text, VString(u"_pi_ Width=1"));
}

TEST_F(Preprocess, PragmaValuesCountPositionsFromTheirOwnStart) {
  PassResult init = Run(u"x\n$_pi_ Color=$line + $color\ny", 1);
  ASSERT_TRUE(init.ok);
  EXPECT_EQ(init.text, S(u"x\n_pi_ Color=" + Wrapped(u"1", 5) + u" + " + Wrapped(u"red", 6) + u"\ny"));
  EXPECT_EQ(Run(u"$_ri_  Size = $depth").text, S(u"_ri_ Size = " + Wrapped(u"32", 6)));

  PassResult constant = Run(u"$_ci_ int32\nGerman=$line\nEnglish=2 $$", 0);
  ASSERT_TRUE(constant.ok);
  EXPECT_EQ(constant.text, S(u"_ci_ int32\nGerman=" + Wrapped(u"1", 5) + u"\nEnglish=2 " + Wrapped(u"$", 2)));
}

TEST_F(Preprocess, MessagesInAPragmaValuePointAtItsTarget) {
  VPreprocessor preprocessor(&context, &sink, 1);
  // The target Caption takes the place of _Init in the path. Its value starts at the quote after
  // '=', so "a" + and the blank after it fill columns 0 to 5 and $unknown is found at 6. The
  // unknown macro does not stop the pass; the nameless '$' on the next line does.
  PassResult result = RunPass(preprocessor, u"$_pi_ Caption=\"a\" + $unknown\n$ bad", u"Unit::View._Init");
  EXPECT_FALSE(result.ok);
  std::vector<Logged> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].path, VString(u"Unit::View.Caption"));
  EXPECT_EQ(log[0].line, 0);
  EXPECT_EQ(log[0].column, 6);
  // The target stays set to the end of the pass.
  EXPECT_EQ(log[1].path, VString(u"Unit::View.Caption"));
  EXPECT_EQ(log[1].msg, P::MsgMissingMacroName);
  EXPECT_EQ(log[1].line, 1);
}

TEST_F(Preprocess, OnePreprocessorServesPassesOneAfterAnother) {
  VPreprocessor preprocessor(&context, &sink, 0);
  EXPECT_FALSE(RunPass(preprocessor, u"$if true\nx").ok);
  // No state of the failed pass leaks into the next one.
  EXPECT_EQ(RunPass(preprocessor, u"$else", u"A::B.C").ok, false);
  // If the path of the pass before stayed set, this would print A::B.C.
  EXPECT_EQ(RunPass(preprocessor, u"a $path").text, VString(u"a Unit::Class.Method"));
  // The context is reset once per pass, the two failed ones included.
  EXPECT_EQ(context.resets, 3);
}

// A context or stream that fails in a way the preprocessor cannot know.
struct FailingContext : TestContext {
  int mode = 0;
  VString ReplaceMacro(const VString& name) override {
    if (mode == 0) throw std::bad_alloc();
    throw VOutOfMemory(name);
  }
};

TEST_F(Preprocess, AnyOtherFailureIsLoggedAsAnInternalError) {
  FailingContext failing;
  VPreprocessor preprocessor(&failing, &sink, 1);
  EXPECT_FALSE(RunPass(preprocessor, u"$color").ok);
  failing.mode = 1;
  EXPECT_FALSE(RunPass(preprocessor, u"$color", u"Unit::Other.Done").ok);
  // A stream that cannot be read.
  char16_t buffer[4] = {u'a', u'b', u'c', u'd'};
  // The stream is opened for writing alone, so the pass fails on its first read with
  // VInvalidRequest and not in the context.
  VBufferStream unreadable(buffer, sizeof buffer, VStream::amWrite);
  // The caller owns the stream that Pass returns, and gets null from a failed pass. The
  // preprocessor is a temporary that is gone after this statement.
  std::unique_ptr<VStream> output(VPreprocessor(&context, &sink, 0).Pass(&unreadable, u"Unit::Third.Run"));
  EXPECT_EQ(output, nullptr);

  std::vector<Logged> log = Log();
  ASSERT_EQ(log.size(), 3u);
  // Faults in the source text are logged as "Error"; this kind sets failures of the surroundings
  // apart from them.
  EXPECT_EQ(log[0].kind, "Fatal error");
  EXPECT_EQ(log[0].msg, P::MsgInternalError.Format(u"std::bad_alloc"));
  EXPECT_EQ(log[0].path, VString(u"Unit::Class.Method"));
  EXPECT_EQ(log[1].msg, P::MsgInternalError.Format(u"color"));
  EXPECT_EQ(log[1].path, VString(u"Unit::Other.Done"));
  EXPECT_EQ(log[2].msg, P::MsgInternalError.Format(VStream::VInvalidRequest::Msg));
  EXPECT_EQ(log[2].path, VString(u"Unit::Third.Run"));
}

// A reader of its own reports through the virtual slots.
class CollectingPreprocessor : public VPreprocessor {
public:
  using VPreprocessor::VPreprocessor;
  std::vector<std::u16string> reports;

  // The override simply returns, so ending the pass is not its task. An entry such as "E1 $error:
  // e" holds the kind, the line counted from zero and the message.
  void LogError(const VString& message, const VStringCursor& position) override {
    reports.push_back(u"E" + std::u16string(VString::Int(position.GetLine()).View()) + u" " +
                      std::u16string(message.View()));
  }
  void LogWarning(const VString& message, const VStringCursor& position) override {
    reports.push_back(u"W" + std::u16string(VString::Int(position.GetLine()).View()) + u" " +
                      std::u16string(message.View()));
  }
};

TEST_F(Preprocess, SubclassesReportInTheirOwnWayAndErrorsStillEndThePass) {
  CollectingPreprocessor preprocessor(&context, nullptr, 0);
  // Had the pass gone on after $error, the unknown $x on the third line would have added another
  // report.
  EXPECT_FALSE(RunPass(preprocessor, u"$warning w\n$error e\nnot reached $x").ok);
  const std::vector<std::u16string> expected = {u"W0 $warning: w", u"E1 $error: e"};
  EXPECT_EQ(preprocessor.reports, expected);
}

TEST(Preprocessor, WithoutLogOrContextItStillPreprocesses) {
  VPreprocessor preprocessor(nullptr, nullptr, 0);
  // With no context $GE20 still leads to the $else part, and $unknown turns into empty text, which
  // leaves the blank before it.
  EXPECT_EQ(RunPass(preprocessor, u"$if $GE20\nold\n$else\nnew $unknown\n$endif").text, VString(u"new \n"));
  // $error fails the pass even with no message text and no sink to log to.
  EXPECT_FALSE(RunPass(preprocessor, u"$error").ok);
}

}  // namespace
