/*
 * Tests how breakpoints move between marker characters in a text, a sorted list of path and line
 * pairs, and the Breakpoint flag on statements of a tree. Extract collects them into the list from
 * a text, a tree or a whole project, and Inject puts the listed ones back. The tests go from
 * single texts over the order of the list to the tree search, and end with a small project whose
 * method bodies make the round trip. Lines are 0-based throughout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/VLogSink.h"
#include "frontend/Frontend.h"
#include "model/Model.h"

namespace {

constexpr char16_t M = VBreakpoints::Marker;

VString S(std::u16string_view text) { return VString(text.data(), text.data() + text.size()); }

// The list as (path, line) pairs in list order.
std::vector<std::pair<std::string, int>> Listed(const VBreakpoints& list) {
  std::vector<std::pair<std::string, int>> pairs;
  for (int i = 0; i < list.GetCount(); ++i) pairs.emplace_back(list.At(i)->GetPath().ToUtf8(), list.At(i)->GetLine());
  return pairs;
}

TEST(VBreakpoints, TextWithoutMarkersIsLeftAlone) {
  VBreakpoints list;
  list.Add(1, u"A::B.C");
  const VString text = u"x = 1;\ny = 2;";
  EXPECT_EQ(list.Extract(text, u"A::B.C").Get(), text.Get());
  // The entry made before the call has the same path as the text, and it survives: a text without
  // markers does not clear what the list already holds for its path.
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(VBreakpoints, MarkersMoveFromTheTextIntoTheListAndBack) {
  VBreakpoints list;
  const std::u16string marked = std::u16string(1, M) + u"a;\nb;\nc" + M + u";" + M + u"\nd;";
  const VString clean = list.Extract(S(marked), u"A::B.Run");
  EXPECT_EQ(clean, VString(u"a;\nb;\nc;\nd;"));
  using L = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Listed(list), (L{{"A::B.Run", 0}, {"A::B.Run", 2}}));
  EXPECT_EQ(list.Inject(clean, u"A::B.Run"), S(std::u16string(1, M) + u"a;\nb;\n" + M + u"c;\nd;"));
  // Another path's breakpoints stay out.
  EXPECT_EQ(list.Inject(clean, u"A::B.Other"), clean);
}

TEST(VBreakpoints, InjectPutsLinesPastTheEndOnTheLastLine) {
  VBreakpoints list;
  list.Add(7, u"P");
  list.Add(3, u"P");
  EXPECT_EQ(list.Inject(u"0\n1\n2\n3\n4", u"P"), S(u"0\n1\n2\n" + std::u16string(1, M) + u"3\n" + M + u"4"));
  VBreakpoints one;
  one.Add(2, u"P");
  EXPECT_EQ(one.Inject(u"", u"P"), S(std::u16string(1, M)));
  EXPECT_EQ(one.Inject(u"a\n", u"P"), S(u"a\n" + std::u16string(1, M)));
}

TEST(VBreakpoints, AMarkerAfterTheLineBlocksIt) {
  VBreakpoints list;
  list.Add(2, u"P");
  const VString text = S(u"0\n1\n2\n3\n4\n5\n" + std::u16string(1, M) + u"6");
  EXPECT_EQ(list.Inject(text, u"P"), text);
  // One before the line does not.
  const VString early = S(std::u16string(1, M) + u"0\n1\n2");
  EXPECT_EQ(list.Inject(early, u"P"), S(std::u16string(1, M) + u"0\n1\n" + M + u"2"));
}

TEST(VBreakpoints, ListStaysSortedByPathThenLineWithoutDuplicates) {
  VBreakpoints list;
  EXPECT_GE(list.Add(4, u"B"), 0);
  EXPECT_EQ(list.Add(4, u"B"), -1);
  list.Add(9, u"A");
  list.Add(1, u"B");
  list.Add(2, u"A");
  EXPECT_EQ(list.Add(new VBreakpoint(9, u"A")), -1);
  // The list holds A 2, A 9, B 1 and B 4 at this point. "AB" sorts between "A" and "B", so the new
  // entry takes index 2 and moves the first B entry to index 3.
  EXPECT_EQ(list.Add(new VBreakpoint(0, u"AB")), 2);
  using L = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Listed(list), (L{{"A", 2}, {"A", 9}, {"AB", 0}, {"B", 1}, {"B", 4}}));
  EXPECT_EQ(list.IndexOf(VPath(u"B")), 3);
  EXPECT_EQ(list.IndexOf(VPath(u"C")), -1);
  EXPECT_EQ(list.IndexOf(VPath(u"")), -1);
  EXPECT_EQ(list.IndexOf(9, u"A"), 1);
  EXPECT_EQ(list.IndexOf(3, u"A"), -1);
  EXPECT_THROW(list.At(5), VList::VInvalidIndex);
}

VStatement* At(VToken token, int line) { return new VStatement(token, VStringCursor(line, 0, -1)); }

// The lines of the flagged statements, in search order.
void FlaggedLines(const VStatement* s, std::vector<int>& lines) {
  // Follows Next in a loop but recurses into the branches, which suits the small trees here. The
  // test with 100000 nested levels checks its innermost statement directly instead.
  for (; s; s = s->Next) {
    if (s->Breakpoint) lines.push_back(s->Cursor.GetLine());
    FlaggedLines(s->True, lines);
    FlaggedLines(s->False, lines);
    FlaggedLines(s->Cases, lines);
  }
}

std::vector<int> FlaggedLines(const VStatement* tree) {
  std::vector<int> lines;
  FlaggedLines(tree, lines);
  return lines;
}

TEST(VBreakpoints, TreeFlagsTheNextStatementAndTheLastForLinesBeyond) {
  std::unique_ptr<VStatement> tree(At(tokExpressionStatement, 1));
  tree->Next = At(tokExpressionStatement, 3);
  tree->Next->Next = At(tokReturnStatement, 8);
  VBreakpoints list;
  list.Add(9, u"P");
  list.Add(2, u"P");
  list.Inject(tree.get());
  EXPECT_EQ(FlaggedLines(tree.get()), (std::vector<int>{3, 8}));

  VBreakpoints collected;
  collected.Extract(tree.get());
  using L = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Listed(collected), (L{{"", 3}, {"", 8}}));
  EXPECT_TRUE(FlaggedLines(tree.get()).empty());
  // The cast selects the overload for trees; a null tree has to be accepted without a crash.
  list.Inject(static_cast<VStatement*>(nullptr));
}

TEST(VBreakpoints, TreeSearchEntersBranchesButSkipsCaseLabels) {
  // 0 if (...)   1 { 2 a; }   3 else b;   4 switch   5 case: 6 c;   7 default: 8 d;   9 e;
  std::unique_ptr<VStatement> tree(At(tokIfSelection, 0));
  tree->True = At(tokCompoundStatement, 1);
  tree->True->True = At(tokExpressionStatement, 2);
  tree->False = At(tokExpressionStatement, 3);
  VStatement* sw = tree->Next = At(tokSwitchSelection, 4);
  sw->Cases = At(tokCaseStatement, 5);
  sw->Cases->True = At(tokExpressionStatement, 6);
  sw->Cases->Next = At(tokDefaultStatement, 7);
  sw->Cases->Next->True = At(tokExpressionStatement, 8);
  sw->Next = At(tokExpressionStatement, 9);

  VBreakpoints list;
  for (int line : {2, 3, 5, 7}) list.Add(line, u"P");
  list.Inject(tree.get());
  EXPECT_EQ(FlaggedLines(tree.get()), (std::vector<int>{2, 3, 6, 8}));
  VBreakpoints collected;
  collected.Extract(tree.get());
  EXPECT_EQ(collected.GetCount(), 4);
  EXPECT_EQ(collected.At(2)->GetLine(), 6);
}

TEST(VBreakpoints, DeeplyNestedTreesAreSearchedWithoutRecursion) {
  std::unique_ptr<VStatement> tree(At(tokCompoundStatement, 0));
  VStatement* inner = tree.get();
  for (int i = 0; i < 100000; ++i) inner = inner->True = At(tokCompoundStatement, 0);
  inner->True = At(tokExpressionStatement, 5);
  VBreakpoints list;
  list.Add(5, u"P");
  list.Inject(tree.get());
  EXPECT_EQ(inner->True->Breakpoint, 1);
  VBreakpoints collected;
  collected.Extract(tree.get());
  ASSERT_EQ(collected.GetCount(), 1);
  EXPECT_EQ(collected.At(0)->GetLine(), 5);
}

// A project with one class, one class variant and members of several kinds.
struct ProjectBodies : ::testing::Test {
  VLogSink sink;
  VStorage storage{nullptr};
  VLogic* run = nullptr;
  VLogic* slot = nullptr;
  VLogic* variant = nullptr;
  VLogic* inlineCode = nullptr;
  VLogic* other = nullptr;

  // Adds a member of the given kind to owner and hangs a logic body with the text under it. The
  // body is returned so that the tests can read its text after the project was changed through the
  // storage.
  static VLogic* Body(VTag* owner, const VString& name, int kind, const VString& text) {
    auto* member = new VEntity(name, kind);
    owner->Add(member, nullptr);
    auto* body = new VLogic(AttrLogic, text);
    member->Add(body, nullptr);
    return body;
  }

  void SetUp() override {
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    auto* view = new VEntity(u"View", IdCLAS);
    unit->Add(view, nullptr);
    run = Body(view, u"Run", IdMETH, S(u"a;\n" + std::u16string(1, M) + u"b;"));
    slot = Body(view, u"Press", IdSLOT, S(std::u16string(1, M) + u"x;"));
    auto* wide = new VEntity(u"WideView", IdVCLA);
    unit->Add(wide, nullptr);
    variant = Body(wide, u"Count", IdONGE, S(u"return 1;" + std::u16string(1, M)));
    // Two bodies that the list must pass over although they carry markers: inline code directly
    // under the unit, and the body of a variable inside the class.
    inlineCode = Body(unit, u"Code", IdINLI, S(std::u16string(1, M) + u"int x;"));
    other = Body(view, u"Width", IdVARI, S(std::u16string(1, M) + u"1"));
  }
};

TEST_F(ProjectBodies, MarkersOfEveryMethodBodyTravelThroughTheList) {
  VBreakpoints list;
  list.Extract(&storage);
  using L = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Listed(list), (L{{"App::View.Press", 0}, {"App::View.Run", 1}, {"App::WideView.Count", 0}}));
  EXPECT_EQ(run->GetText(), VString(u"a;\nb;"));
  EXPECT_EQ(variant->GetText(), VString(u"return 1;"));
  // Bodies of other kinds and outside classes keep their markers.
  EXPECT_EQ(inlineCode->GetText().Find(M), 0);
  EXPECT_EQ(other->GetText().Find(M), 0);
  // Moving markers in and out of the bodies must not make the project count as modified.
  EXPECT_EQ(storage.GetTree()->GetModifiedState(), 0);

  list.Add(0, u"App::View.Run");
  list.Inject(&storage);
  EXPECT_EQ(run->GetText(), S(std::u16string(1, M) + u"a;\n" + M + u"b;"));
  EXPECT_EQ(slot->GetText(), S(std::u16string(1, M) + u"x;"));
  // The marker stood behind the statement before Extract. It comes back at the start of the line.
  EXPECT_EQ(variant->GetText(), S(std::u16string(1, M) + u"return 1;"));
  EXPECT_EQ(storage.GetTree()->GetModifiedState(), 0);
}

}  // namespace
