// The preprocessor, the parser and the breakpoint markers chained as a
// translation chains them: positions in the tree are source positions.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "PreprocessorTesting.h"
#include "frontend/Frontend.h"

namespace {

VString S(std::u16string_view text) { return VString(text.data(), text.data() + text.size()); }

struct Translation : ::testing::Test {
  TestContext context;
  VLogSink sink;

  // Markers out, preprocessed with positions kept, parsed.
  std::unique_ptr<VStatement> Translate(const VString& body, VBreakpoints& breakpoints) {
    const VPath path = u"Unit::Class.Method";
    const VString text = breakpoints.Extract(body, path);
    VMemoryStream input;
    input.WriteString(text);
    input.SetPosition(0);
    VPreprocessor preprocessor(&context, &sink, 1);
    std::unique_ptr<VStream> preprocessed(preprocessor.Pass(&input, path));
    if (!preprocessed) return nullptr;
    preprocessed->SetPosition(0);
    VParser parser(&sink);
    return std::unique_ptr<VStatement>(parser.Pass(preprocessed.get(), path, 0));
  }
};

// Line, column and breakpoint flag of each top-level statement.
std::vector<std::tuple<int, int, int>> TopLevel(const VStatement* tree) {
  std::vector<std::tuple<int, int, int>> statements;
  for (const VStatement* s = tree; s; s = s->Next)
    statements.emplace_back(s->Cursor.GetLine(), s->Cursor.GetColumn(), s->Breakpoint);
  return statements;
}

TEST_F(Translation, StatementsAfterReplacementsKeepTheirSourcePositions) {
  const VString body = S(u"x = $depth;\n"
                         u"$if $color == red\n"
                         u"\x06y = 2;\n"
                         u"$else\n"
                         u"\x06y = 3;\n"
                         u"$endif\n"
                         u"  z = $color;  w = 1;");
  VBreakpoints breakpoints;
  std::unique_ptr<VStatement> tree = Translate(body, breakpoints);
  ASSERT_NE(tree, nullptr) << (sink.GetCount(0) ? sink.At(0, 0)->GetMsg().ToUtf8() : "");
  ASSERT_EQ(breakpoints.GetCount(), 2);
  breakpoints.Inject(tree.get());
  // The breakpoint in the dropped part stops at the next statement below it.
  const std::vector<std::tuple<int, int, int>> expected = {{0, 0, 0}, {2, 0, 1}, {6, 2, 1}, {6, 15, 0}};
  EXPECT_EQ(TopLevel(tree.get()), expected);
}

TEST_F(Translation, ParserErrorsBehindAReplacementPointAtTheSource) {
  VBreakpoints breakpoints;
  EXPECT_EQ(Translate(u"$if true\nx = 1;\n$endif\na = $depth + $depth + ;", breakpoints), nullptr);
  std::vector<Logged> log = LoggedItems(sink);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, "Error");
  EXPECT_EQ(log[0].line, 3);
  EXPECT_EQ(log[0].column, 22);
}

}  // namespace
