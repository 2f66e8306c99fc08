/*
 * Pins down the behaviour of a string vector, an integer vector and an insertion-ordered integer
 * set, mostly at their edges: negative sizes, indices out of range, overlapping copies and empty
 * operands. The helpers turn each container into a std::vector through its own GetSize and Get, so
 * that one comparison covers size, order and values. The containers differ in places where they
 * look alike, such as resizing to the same size, and callers can depend on either behaviour.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "foundation/Foundation.h"

namespace {

std::vector<VString> Elements(const VStringVector& v) {
  std::vector<VString> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v.Get(i));
  return out;
}

std::vector<int> Values(const VIndexVector& v) {
  std::vector<int> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v.Get(i));
  return out;
}

std::vector<int> Members(const VIntegerSet& s) {
  std::vector<int> out;
  for (int i = 0; i < s.GetSize(); ++i) out.push_back(s.Get(i));
  return out;
}

// Built through Add, so the members stand in the order given, with repeats dropped.
VIntegerSet Set(std::initializer_list<int> values) {
  VIntegerSet s;
  for (int v : values) s.Add(v);
  return s;
}

// --- VStringVector -------------------------------------------------------------

TEST(VStringVector, SplitsAtCommasUntrimmed) {
  // A negative max of -1 sets no limit, while 0 and -2 give no elements. With a limit of 2,
  // "a,b,c" gives "a" and "b", and the rest is dropped rather than joined to the last element. An
  // empty text has no elements, yet a single comma separates two empty ones.
  struct Case {
    const char16_t* text;
    int max;
    std::vector<VString> expected;
  } cases[] = {
      {u"", -1, {}},
      {u"a,,b", -1, {u"a", u"", u"b"}},
      {u",", -1, {u"", u""}},
      {u"a, b", -1, {u"a", u" b"}},
      {u"a,b,c", 2, {u"a", u"b"}},
      {u"a,b,c", 3, {u"a", u"b", u"c"}},
      {u"a,b,c", 9, {u"a", u"b", u"c"}},
      {u"a,b,c", 0, {}},
      {u"a,b,c", -2, {}},
      {u"one", -1, {u"one"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Elements(VStringVector(VString(c.text), c.max)), c.expected) << c.max;
}

TEST(VStringVector, ConstructorsAndCopiesAreValues) {
  EXPECT_EQ(VStringVector().GetSize(), 0);
  // A negative size counts as zero.
  EXPECT_EQ(VStringVector(-3).GetSize(), 0);
  EXPECT_EQ(Elements(VStringVector(3)), (std::vector<VString>{u"", u"", u""}));
  VStringVector many(u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13", u"14", u"15",
                     VString(u"16"));
  ASSERT_EQ(many.GetSize(), 16);
  EXPECT_EQ(many.Get(15), VString(u"16"));

  for (int n : {1, 2, 3, 5}) {
    VStringVector v(n);
    for (int i = 0; i < n; ++i) v.Set(i, VString::Int(i));
    VStringVector copy(v);
    // Changing the copy must not reach the original, even though both may refer to the same texts.
    copy.Set(0, u"changed");
    EXPECT_EQ(v.Get(0), VString(u"0"));
    VStringVector assigned(u"x");
    assigned = v;
    EXPECT_TRUE(assigned == v);
    EXPECT_EQ(assigned.Get(n - 1).Get(), v.Get(n - 1).Get());  // the texts are shared
    VStringVector moved(std::move(copy));
    EXPECT_EQ(moved.Get(0), VString(u"changed"));
    // A moved-from vector is empty, not merely unspecified.
    EXPECT_EQ(copy.GetSize(), 0);
    moved = std::move(assigned);
    EXPECT_TRUE(moved == v);
    // Assigns the vector to itself through a reference. Releasing the old elements before copying
    // would lose the texts.
    const VStringVector& self = v;
    v = self;
    EXPECT_EQ(v.Get(n - 1), VString::Int(n - 1));
  }
  EXPECT_FALSE(VStringVector(u"a", u"b") == VStringVector(u"a"));
  EXPECT_FALSE(VStringVector(u"a", u"b") == VStringVector(u"a", u"c"));
}

TEST(VStringVector, BadIndicesThrow) {
  VStringVector v(u"a", u"b");
  // The nearest indices on either side of the valid range, 0 to 1.
  for (int i : {-1, 2}) {
    EXPECT_THROW(v.Get(i), VStringVector::VInvalidIndex);
    EXPECT_THROW(v.Set(i, u"x"), VStringVector::VInvalidIndex);
  }
  try {
    VStringVector().Get(0);
    // Reached only if Get did not throw.
    FAIL();
  } catch (const VException& e) {
    EXPECT_EQ(e, VString(u"Invalid string-vector index"));
  }
}

TEST(VStringVector, SizeFindAndLeft) {
  VStringVector v(u"a", u"b", u"a");
  v.SetSize(3);  // discards even at the same size
  EXPECT_EQ(Elements(v), (std::vector<VString>{u"", u"", u""}));
  v.SetAll(u"z");
  EXPECT_EQ(Elements(v), (std::vector<VString>{u"z", u"z", u"z"}));

  VStringVector w(u"a", u"b", u"a");
  // A negative start searches from 0; a start at or past the end finds nothing.
  EXPECT_EQ(w.Find(u"a", -5), 0);
  EXPECT_EQ(w.Find(u"a", 1), 2);
  EXPECT_EQ(w.Find(u"a", 3), -1);
  EXPECT_EQ(w.Find(u"c", 0), -1);
  EXPECT_EQ(Elements(w.Left(2)), (std::vector<VString>{u"a", u"b"}));
  EXPECT_EQ(w.Left(9).GetSize(), 3);
  EXPECT_EQ(w.Left(-1).GetSize(), 0);
}

TEST(VStringVector, CopyClipsToBothVectors) {
  struct Case {
    // The number copied is the smallest of n, the elements left in the source and the room left in
    // the destination, after negative indices are raised to 0. With 9, 2, 3 that is the smallest
    // of 9, 3 - 2 and 4 - 3, so one element.
    int n, srcIndex, dstIndex, copied;
    std::vector<VString> expected;
  } cases[] = {
      {9, 0, 0, 3, {u"a", u"b", u"c", u"-"}},
      {2, 1, 2, 2, {u"-", u"-", u"b", u"c"}},
      {9, 2, 3, 1, {u"-", u"-", u"-", u"c"}},
      {9, -4, -1, 3, {u"a", u"b", u"c", u"-"}},
      {0, 0, 0, 0, {u"-", u"-", u"-", u"-"}},
      {9, 3, 0, 0, {u"-", u"-", u"-", u"-"}},
      {9, 0, 4, 0, {u"-", u"-", u"-", u"-"}},
  };
  VStringVector src(u"a", u"b", u"c");
  for (const Case& c : cases) {
    VStringVector dst(4);
    // Marks every slot, so that those Copy leaves alone can be seen.
    dst.SetAll(u"-");
    EXPECT_EQ(dst.Copy(src, c.n, c.srcIndex, c.dstIndex), c.copied);
    EXPECT_EQ(Elements(dst), c.expected) << c.n << " " << c.srcIndex << " " << c.dstIndex;
  }
  VStringVector self(u"a", u"b", u"c", u"d");
  // Source and destination overlap. Copying upwards from the first element would overwrite "b"
  // before it was read and fill the vector with "a".
  EXPECT_EQ(self.Copy(self, 3, 0, 1), 3);
  EXPECT_EQ(Elements(self), (std::vector<VString>{u"a", u"a", u"b", u"c"}));
}

TEST(VStringVector, JoinsLeaveNoSeparatorBeforeTheFirstText) {
  EXPECT_EQ(VStringVector(u"x", u"y").CommaList(0), VString(u"x, y"));
  EXPECT_EQ(VStringVector(u"x", u"y").CommaList(1), VString(u"x,y"));
  // The separator is left out as long as the joined text is empty, so a leading empty element
  // vanishes. One in the middle still shows as two separators in a row.
  EXPECT_EQ(VStringVector(u"", u"y").CommaList(0), VString(u"y"));
  EXPECT_EQ(VStringVector(u"x", u"", u"y").CommaList(1), VString(u"x,,y"));
  EXPECT_EQ(VStringVector(u"a", u"", u"b").SpaceList(), VString(u"a  b"));
  EXPECT_EQ(VStringVector().SpaceList(), VString());
}

// --- VIndexVector --------------------------------------------------------------

TEST(VIndexVector, ValuesSizesAndCopies) {
  EXPECT_EQ(Values(VIndexVector(3)), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Values(VIndexVector(2, 7)), (std::vector<int>{7, 7}));
  EXPECT_EQ(VIndexVector(-1, 7).GetSize(), 0);
  VIndexVector v(2, 7);
  // The same size keeps the values, unlike VStringVector; a different size starts again from
  // zeros, even when growing.
  v.SetSize(2);
  EXPECT_EQ(Values(v), (std::vector<int>{7, 7}));
  v.SetSize(3);
  EXPECT_EQ(Values(v), (std::vector<int>{0, 0, 0}));
  v.SetSize(-4);
  EXPECT_EQ(v.GetSize(), 0);

  VIndexVector a(3, 1);
  VIndexVector b(a);
  b.Set(2, 5);
  EXPECT_TRUE(a != b);
  a = b;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a.DoesContain(5));
  EXPECT_FALSE(a.DoesContain(2));
  EXPECT_FALSE(VIndexVector(2) == VIndexVector(3));
  EXPECT_THROW(a.Get(3), VIndexVector::VInvalidIndex);
  EXPECT_THROW(a.Set(-1, 0), VIndexVector::VInvalidIndex);

  VIndexVector dst(4, -1);
  // b holds 1, 1, 5. From index 1 two elements are left, and from index 2 the destination has room
  // for two.
  EXPECT_EQ(dst.Copy(b, 9, 1, 2), 2);
  EXPECT_EQ(Values(dst), (std::vector<int>{-1, -1, 1, 5}));
  EXPECT_EQ(dst.Copy(dst, 3, 0, 1), 3);
  EXPECT_EQ(Values(dst), (std::vector<int>{-1, -1, -1, 1}));
}

// The last index moves fastest and each limit is exclusive. From {0, 2} the last index would reach
// 3, so it returns to 0 and carries, giving {1, 0}. After {1, 2} everything wraps to zero and
// IncTo returns 0, which ends the loop. The starting {0, 0} is not among the values seen, so five
// of the six combinations appear.
TEST(VIndexVector, IncToStepsLikeAnOdometer) {
  VIndexVector v(2);
  VIndexVector limits(2);
  limits.Set(0, 2);
  limits.Set(1, 3);
  std::vector<std::vector<int>> seen;
  while (v.IncTo(limits)) seen.push_back(Values(v));
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(Values(v), (std::vector<int>{0, 0}));

  VIndexVector empty;
  EXPECT_EQ(empty.IncTo(limits), 0);
  VIndexVector longer(3);
  // There is no limit for the third index. The throw must come before any change, as the next
  // check shows.
  EXPECT_THROW(longer.IncTo(limits), VIndexVector::VInvalidIndex);
  EXPECT_EQ(Values(longer), (std::vector<int>{0, 0, 0}));
}

TEST(VIndexVector, IntersectKeepsValuesInOrderUpToTheSmallerSize) {
  VIndexVector a(3);
  a.Set(0, 1);
  a.Set(1, 2);
  a.Set(2, 3);
  VIndexVector b(2);
  b.Set(0, 3);
  b.Set(1, 1);
  // The result follows the order of a, not of b.
  EXPECT_EQ(Values(a.Intersect(b)), (std::vector<int>{1, 3}));
  EXPECT_EQ(a.Intersect(VIndexVector(2, 9)).GetSize(), 0);
  // Both 1s on the left are found on the right, but the result has room only for the smaller size,
  // one, so the second does not fit.
  EXPECT_THROW(VIndexVector(2, 1).Intersect(VIndexVector(1, 1)), VIndexVector::VInvalidIndex);
}

// --- VIntegerSet ---------------------------------------------------------------

TEST(VIntegerSet, KeepsInsertionOrderWithoutDuplicates) {
  // The argument is the first member here, not a size as in the vectors.
  VIntegerSet s(4);
  s.Add(2);
  s.Add(4);
  s.Add(7);
  s.Add(0);
  EXPECT_EQ(Members(s), (std::vector<int>{4, 2, 7, 0}));
  EXPECT_EQ(s.IndexOf(7), 2);
  EXPECT_EQ(s.IndexOf(5), -1);
  s.Remove(2);
  // Removing a value that is not in the set changes nothing.
  s.Remove(5);
  EXPECT_EQ(Members(s), (std::vector<int>{4, 7, 0}));
  s.Remove(0);
  EXPECT_EQ(Members(s), (std::vector<int>{4, 7}));
  s.Remove(4);
  EXPECT_EQ(Members(s), (std::vector<int>{7}));
  EXPECT_THROW(s.Get(1), VIntegerSet::VInvalidIndex);
  VIntegerSet copy(s);
  s.RemoveAll();
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(Members(copy), (std::vector<int>{7}));
  s = copy;
  EXPECT_EQ(Members(s), (std::vector<int>{7}));
}

TEST(VIntegerSet, SetOperations) {
  // A union starts with the right operand and appends what only the left one has; an intersection
  // keeps the order of the left one.
  EXPECT_EQ(Members(Set({1, 2}) | Set({2, 3})), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(Members(Set({3, 1, 2}) & Set({2, 3})), (std::vector<int>{3, 2}));
  EXPECT_TRUE(Set({3, 1}) == Set({1, 3}));
  EXPECT_FALSE(Set({3, 1}) == Set({1, 3, 4}));
  EXPECT_FALSE(Set({3, 1}) == Set({1, 4}));
  // The 4 after the 0 is not read, and the 0 itself is no value of the list, so neither is in the
  // result although the set holds both.
  const int values[] = {5, 3, 0, 4};  // the list ends at the 0
  EXPECT_EQ(Members(Set({3, 0, 5, 4}).Intersect(values)), (std::vector<int>{3, 5}));
  // A null list counts as empty.
  EXPECT_EQ(Set({1}).Intersect(nullptr).GetSize(), 0);
}

}  // namespace
