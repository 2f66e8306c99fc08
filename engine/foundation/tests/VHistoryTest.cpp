/*
 * Fixes how VHistory orders its texts: the newest entry is last, adding a known text moves it
 * there, and rotation changes which entry is newest. Entries turns the order into one string, so
 * the checks see the whole history after each step. Peek reads without rotating, and an empty
 * history throws.
 */
#include <gtest/gtest.h>

#include "foundation/Foundation.h"

namespace {

// The entries, oldest first, joined with ",".
VString Entries(const VHistory& h) {
  VString text;
  for (int i = 0; i < h.GetCount(); ++i) {
    if (i > 0) text += u",";
    text += h.At(i)->GetName();
  }
  return text;
}

void Fill(VHistory& h) {
  h.Add(u"A");
  h.Add(u"B");
  h.Add(u"C");
}

TEST(VHistory, AddMakesTheNewestEntry) {
  VHistory h;
  Fill(h);
  EXPECT_EQ(Entries(h), VString(u"A,B,C"));
  h.Add(u"A");
  EXPECT_EQ(Entries(h), VString(u"B,C,A"));
  h.Add(u"A");
  EXPECT_EQ(Entries(h), VString(u"B,C,A"));
}

TEST(VHistory, RotatesForwardAndBack) {
  VHistory h;
  Fill(h);
  // The oldest entry moves to the end and is returned.
  EXPECT_EQ(h.GetNext(), VString(u"A"));
  EXPECT_EQ(Entries(h), VString(u"B,C,A"));

  VHistory g;
  Fill(g);
  // The newest entry C goes to the front, and B, now the newest, is returned.
  EXPECT_EQ(g.GetPrev(), VString(u"B"));
  EXPECT_EQ(Entries(g), VString(u"C,A,B"));

  VHistory one;
  one.Add(u"X");
  EXPECT_EQ(one.GetNext(), VString(u"X"));
  EXPECT_EQ(one.GetPrev(), VString(u"X"));
}

TEST(VHistory, PeekCountsFromTheNewest) {
  VHistory h;
  Fill(h);
  struct Case {
    int n;
    // Steps wrap around: 7 starts at index 2 and lands on 9 % 3 = 0, which is A. Going back works
    // down to -3002 for three entries; one step further throws.
    const char16_t* expected;
  } cases[] = {{0, u"C"}, {1, u"A"}, {2, u"B"}, {3, u"C"}, {7, u"A"}, {-1, u"B"}, {-3002, u"A"}};
  for (const Case& c : cases) EXPECT_EQ(h.Peek(c.n), VString(c.expected)) << c.n;
  EXPECT_EQ(Entries(h), VString(u"A,B,C"));
  EXPECT_THROW(h.Peek(-3003), VNode::VInvalidIndex);
}

TEST(VHistory, EmptyHistoryRefusesToRotate) {
  VHistory h;
  EXPECT_THROW(h.GetNext(), VHistory::VEmptyHistory);
  EXPECT_THROW(h.GetPrev(), VHistory::VEmptyHistory);
  try {
    h.Peek(0);
    FAIL();
  } catch (const VException& e) {
    EXPECT_EQ(e, VString(u"The history is empty."));
  }
}

TEST(VHistory, DeleteAndUpdateByText) {
  VHistory h;
  Fill(h);
  // The new text comes first, the old one second; the entry keeps its place.
  h.Update(u"b2", u"B");
  EXPECT_EQ(Entries(h), VString(u"A,b2,C"));
  h.Delete(u"A");
  EXPECT_EQ(Entries(h), VString(u"b2,C"));
  // The unary plus turns both lambdas into the same function pointer type, which the braced list
  // needs to deduce its element type.
  for (auto change : {+[](VHistory& x) { x.Delete(u"Q"); }, +[](VHistory& x) { x.Update(u"R", u"Q"); }}) {
    try {
      change(h);
      FAIL();
    } catch (const VNamedNode::VInvalidName& e) {
      EXPECT_EQ(e, VString(u"The identifier 'Q' does not exists"));
    }
  }
  EXPECT_EQ(Entries(h), VString(u"b2,C"));
}

}  // namespace
