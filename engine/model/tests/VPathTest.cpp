/*
 * Pins how VPath takes a path text apart and puts it together again: "::" stands behind the unit,
 * "." between further elements, and leading dots climb. Single steps such as Descend, Ascend and
 * Scope come first, then AbsoluteTo and RelativeTo, which are checked against each other. The scan
 * for "::" is tried at the end over many lengths and positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Model.h"

namespace {

// "other" is null where the method takes no second path; "expected" is a path, or the digit 1 or 0
// for yes or no.
struct PathCase {
  const char16_t* path;
  const char16_t* other;
  const char16_t* expected;
};

TEST(VPath, DescendClimbsOneElement) {
  // A leading dot is an element of its own, so "..X" climbs to "..", that to "." and that to the
  // empty path, which stays empty.
  const PathCase cases[] = {
      {u"Core::View.Bounds", nullptr, u"Core::View"},
      {u"Core::View", nullptr, u"Core"},
      {u"Core", nullptr, u""},
      {u"", nullptr, u""},
      {u"Win32.Attr", nullptr, u"Win32"},
      {u".X", nullptr, u"."},
      {u"..X", nullptr, u".."},
      {u"..", nullptr, u"."},
      {u".", nullptr, u""},
      {u"Core::a:b", nullptr, u"Core"},  // a single ':' separates nothing
  };
  for (const PathCase& c : cases) {
    VPath path(c.path);
    path.Descend();
    EXPECT_EQ(path, VString(c.expected)) << VString(c.path).ToUtf8();
  }
}

TEST(VPath, IsSubPathNeedsAWholeElement) {
  // A prefix has to end where an element ends: "Core::Vi" fails because 'e' follows it. The empty
  // path covers itself and ".X", but not "Core::View.Bounds".
  const PathCase cases[] = {
      {u"Core::View.Bounds", u"Core::View", u"1"},
      {u"Core::View.Bounds", u"Core::Vi", u"0"},
      {u"Core::View.Bounds", u"", u"0"},
      {u"Core::View", u"Core::View", u"1"},
      {u"Core::View", u"Core", u"1"},
      {u"Core", u"Core::View", u"0"},
      {u"", u"", u"1"},
      {u".X", u"", u"1"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(VPath(c.path).IsSubPath(c.other), c.expected[0] - u'0') << VString(c.path).ToUtf8() << " of "
                                                                      << VString(c.other).ToUtf8();
  EXPECT_TRUE(VPath(u"Core::View").IsAbsolute());
  EXPECT_FALSE(VPath(u"..View.Bounds").IsAbsolute());
}

TEST(VPath, ScopesAndAscend) {
  EXPECT_EQ(VPath(u"Core::View").GetMainScope(), VString(u"Core"));
  EXPECT_EQ(VPath(u"Core::View.Bounds").GetMainScope(), VString(u"Core::View"));
  EXPECT_EQ(VPath(u"Core").GetMainScope(), VString(u""));
  EXPECT_EQ(VPath(u"Core::View.Bounds").GetLastScope(), VString(u"Bounds"));
  EXPECT_EQ(VPath(u"Core::View").GetLastScope(), VString(u"View"));
  EXPECT_EQ(VPath(u"Core").GetLastScope(), VString(u"Core"));

  // The lists end with an empty text for the index one past the last element.
  const std::vector<std::pair<VPath, std::vector<const char16_t*>>> scopes = {
      {u"Core::View.Bounds", {u"Core", u"View", u"Bounds", u""}},
      {u"..X", {u".", u".", u"X", u""}},
      {u"", {u""}},
  };
  for (const auto& [path, elements] : scopes) {
    EXPECT_EQ(path.Scope(-1), VString(u""));
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
      EXPECT_EQ(path.Scope(i), VString(elements[i])) << path.ToUtf8() << " " << i;
  }

  // Ascend puts "." even behind a bare unit, where AbsoluteTo puts "::". Behind a dot or an empty
  // path it puts no separator.
  const PathCase ascend[] = {
      {u"Core::View", u"Bounds", u"Core::View.Bounds"},
      {u"", u"Bounds", u"Bounds"},
      {u"Core", u"Bounds", u"Core.Bounds"},
      {u"..", u"X", u"..X"},
  };
  for (const PathCase& c : ascend) {
    VPath path(c.path);
    path.Ascend(c.other);
    EXPECT_EQ(path, VString(c.expected));
  }
}

TEST(VPath, AbsoluteToResolvesAgainstABase) {
  // A leading dot drops the base's last element: ".Caption" against "Core::View.Bounds" leaves
  // "Core::View" and appends "Caption". A path that holds "::" is taken as it stands, even behind
  // dots.
  const PathCase cases[] = {
      {u"Bounds", u"Core::View", u"Core::View.Bounds"},
      {u".Caption", u"Core::View.Bounds", u"Core::View.Caption"},
      {u".", u"Core::View.Bounds", u"Core::View"},
      {u"View", u"Core", u"Core::View"},
      {u"Core::Text", u"Other::X.Y", u"Core::Text"},
      {u"", u"Core::View", u"Core::View"},
      {u"...X", u"Core::View", u"X"},  // steps above the root stay there
      {u"Core.View", u"", u"Core::View"},
      {u"..Other::X", u"Core::View", u"..Other::X"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(VPath(c.path).AbsoluteTo(c.other), VString(c.expected))
        << VString(c.path).ToUtf8() << " against " << VString(c.other).ToUtf8();
}

TEST(VPath, RelativeToIsTheInverseWithinAUnit) {
  // One dot stands for each base element beyond the common part, then the target's rest follows:
  // from "Core::Group.Caption" two dots lead to "Core", which gives "..View.Bounds.Default".
  const PathCase cases[] = {
      {u"Core::View.A", u"Core::View.B", u".A"},
      {u"Core::View", u"Core::View.Method", u"."},
      {u"Core::View.Method", u"Core::View", u"Method"},
      {u"Core::View", u"Core", u"View"},
      {u"Core", u"Core::View", u"."},
      {u"Core::View", u"Core::View", u""},
      {u"Core::Vi", u"Core::View", u".Vi"},
      {u"Other::X", u"Core::View", u"..Other::X"},
      {u"Core::View", u"", u"Core::View"},
      {u"", u"Core::View", u".."},
      {u"Core::View.Bounds.Default", u"Core::Group.Caption", u"..View.Bounds.Default"},
  };
  for (const PathCase& c : cases) {
    const VPath target(c.path), base(c.other);
    const VPath relative = target.RelativeTo(base);
    EXPECT_EQ(relative, VString(c.expected)) << target.ToUtf8() << " against " << base.ToUtf8();
    // "Other::X" has no way back: its relative form "..Other::X" holds "::", so AbsoluteTo returns
    // it unchanged.
    if (target.StartsWith(u"Core")) {
      EXPECT_EQ(relative.AbsoluteTo(base), target) << target.ToUtf8();
    }
  }
}

// Eight places at a time where the text is long enough: a pair that straddles
// two blocks, or ends the text, counts as well as one inside a block.
TEST(VPath, HoldsScopeFindsEveryPairOfColons) {
  for (size_t length = 0; length <= 40; ++length)
    for (size_t at = 0; at + 1 < length; ++at) {
      std::u16string text(length, u'a');
      text[at] = text[at + 1] = u':';
      EXPECT_TRUE(VPath::HoldsScope(text)) << length << " " << at;
      // Single colons apart hold no scope.
      std::u16string single(length, u'x');
      // Colons stand at every second place from 0 or 1, so no two touch: a length of 5 gives
      // ":x:x:" or "x:x:x".
      for (size_t i = at % 2; i < length; i += 2) single[i] = u':';
      EXPECT_FALSE(VPath::HoldsScope(single)) << length << " " << at;
    }
  // Lengths 0 and 1 run no round of the inner loop above, so they are checked here.
  EXPECT_FALSE(VPath::HoldsScope(u":"));
  EXPECT_FALSE(VPath::HoldsScope(u""));
  // A unit that only looks like a colon in one of its bytes.
  EXPECT_FALSE(VPath::HoldsScope(u"\u3a3a\u3a3a\u003a\u3a00\u3a3a\u3a3a\u3a3a\u3a3a\u3a3a\u3a3a"));
}

}  // namespace
