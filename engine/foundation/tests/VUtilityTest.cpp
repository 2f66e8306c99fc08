/*
 * Exercises wildcard matching, a nesting stopwatch and a count of string buffers. The matcher is
 * checked against a table of small cases and then against a simple backtracking matcher on random
 * patterns, with fixed seeds so that a failure repeats. The random tests also count their matches,
 * since two matchers that both refused everything would agree too. The profiler tests rely on
 * paired Start and Stop calls, and the statistic tests on keeping their strings alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <random>
#include <string_view>
#include <string>
#include <vector>

#include "foundation/Foundation.h"

namespace {

// The pattern must cover the whole text, and case matters. A backslash makes the next unit
// literal; at the end of the pattern, with nothing to escape, it matches nothing.
TEST(VRegExp, Wildcards) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    int match;
  } cases[] = {
      {u"a*c", u"abc", 1},  {u"a*c", u"ac", 1},   {u"a*c", u"abd", 0}, {u"a?c", u"abc", 1},
      {u"a?c", u"ac", 0},   {u"*", u"", 1},       {u"", u"", 1},       {u"", u"a", 0},
      {u"a\\*", u"a*", 1},  {u"a\\*", u"ab", 0},  {u"A*", u"abc", 0},  {u"a*", u"a", 1},
      {u"a\\", u"a", 0},    {u"*b*", u"abc", 1},  {u"**x", u"yx", 1},  {u"a*b*c", u"aXbYbZc", 1},
      {u"?", u"", 0},       {u"*.kvu", u"Core.kvu", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VRegExp(c.pattern).DoesMatch(c.text), c.match) << VString(c.pattern).ToUtf8() << " ~ "
                                                               << VString(c.text).ToUtf8();
}

TEST(VRegExp, ManyStarsStayFast) {
  // The text has no "b", so the match must fail. A matcher that tried the stars in all
  // combinations would go through a vast number of splits first.
  VString text(u'a', 200);
  EXPECT_EQ(VRegExp(u"*a*a*a*a*a*a*a*a*b").DoesMatch(text), 0);
}

// The earlier matcher, which retried the last star at every text position.
int BacktrackingMatch(std::u16string_view pattern, std::u16string_view text) {
  const size_t pn = pattern.size();
  const size_t tn = text.size();
  size_t p = 0, t = 0;
  // Negative while no star has been passed.
  std::ptrdiff_t starP = -1, starT = -1;
  while (t < tn) {
    if (p < pn && pattern[p] == u'*') {
      while (p < pn && pattern[p] == u'*') ++p;
      // Remembers the place after the stars and the text position, with the star taken as empty at
      // first.
      starP = std::ptrdiff_t(p);
      starT = std::ptrdiff_t(t);
      continue;
    }
    if (p < pn) {
      char16_t c = pattern[p];
      size_t width = 1;
      // Settled before the escape is read, so an escaped "?" matches only a question mark.
      const bool any = c == u'?';
      if (c == u'\\' && p + 1 < pn) {
        c = pattern[p + 1];
        width = 2;
      }
      if (any || (text[t] == c && !(c == u'\\' && width == 1))) {
        p += width;
        ++t;
        continue;
      }
    }
    if (starP < 0) return 0;
    // Lets the last star take one more unit and tries again from there. For "*ab" on "aab", the
    // "b" fails at the second "a", the star takes the first "a", and the rest fits. Earlier stars
    // need no retry, because their segments already sit as far left as they can.
    p = size_t(starP);
    t = size_t(++starT);
  }
  while (p < pn && pattern[p] == u'*') ++p;
  // The text is used up, so only stars may be left in the pattern.
  return p == pn;
}

TEST(VRegExp, AgreesWithTheBacktrackingMatcherOnRandomPatterns) {
  std::mt19937 random(20261213);
  const auto draw = [&](std::u16string_view alphabet, size_t length) {
    std::u16string s(length, u' ');
    for (char16_t& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  // A text the pattern would match, then perhaps one unit changed.
  const auto instance = [&](const std::u16string& pattern) {
    // A star becomes zero to three units, "?" one unit, and an escape its literal unit. A trailing
    // backslash is copied as it is, though such a pattern cannot match.
    std::u16string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == u'*') text += draw(u"ab", random() % 4);
      else if (pattern[i] == u'?') text += draw(u"ab", 1);
      else if (pattern[i] == u'\\' && i + 1 < pattern.size()) text += pattern[++i];
      else text += pattern[i];
    }
    if (!text.empty() && random() % 2) text[random() % text.size()] = u"ab*"[random() % 3];
    return text;
  };
  int matches = 0;
  for (int i = 0; i < 100000; ++i) {
    // Every 20th pattern has segments longer than 64 units with "?".
    const bool longSegments = i % 20 == 0;
    // Long patterns have 40 to 239 units, the others up to 10.
    std::u16string pattern = longSegments ? draw(u"aab?", 40 + random() % 200) : draw(u"ab*?\\", random() % 11);
    if (longSegments)
      for (int stars = int(random() % 4); stars > 0; --stars) pattern[random() % pattern.size()] = u'*';
    // Every third text is random; the others are built from the pattern, as random texts alone
    // would seldom match.
    const std::u16string text = i % 3 == 0 ? draw(u"ab*?\\", random() % 15) : instance(pattern);
    const int expected = BacktrackingMatch(pattern, text);
    matches += expected;
    const VString p(pattern.data(), int(pattern.size()));
    const VString t(text.data(), int(text.size()));
    ASSERT_EQ(VRegExp(p).DoesMatch(t), expected) << p.ToUtf8() << " ~ " << t.ToUtf8();
  }
  EXPECT_GT(matches, 20000);
}

TEST(VRegExp, SegmentsOfThousandsOfUnitsWithAnyAgreeWithTheBacktrackingMatcher) {
  // Past a thousand atoms a segment with "?" is found by the transform:
  // matches near the start, at the end, after false starts, and misses.
  std::mt19937 random(20261214);
  int matches = 0;
  // Segments have shortest to shortest + longer - 1 units, after fewer than "before" units of
  // random text. The round number i selects whether a fitting copy is planted and whether a unit
  // is then changed.
  const auto check = [&](int i, size_t shortest, size_t longer, size_t before) {
    std::u16string segment(shortest + random() % longer, u'a');
    for (char16_t& c : segment) c = u"aab?"[random() % 4];
    std::u16string text = std::u16string(random() % before, u'a');
    for (char16_t& c : text) c = u"aab"[random() % 3];
    std::u16string fitting = segment;
    for (char16_t& c : fitting)
      if (c == u'?') c = u"ab"[random() % 2];
    if (i % 3 != 2) text += fitting;
    // XOR with 3 swaps "a" and "b". The position lies within the last segment's length of the
    // text, so it hits the planted copy if there is one. The match survives when the unit falls
    // under a "?".
    if (i % 4 == 1 && !text.empty()) text[text.size() - 1 - random() % std::min(text.size(), segment.size())] ^= 3;
    text += u"ab";
    const std::u16string pattern = u"*" + segment + u"*";
    const int expected = BacktrackingMatch(pattern, text);
    matches += expected;
    const VString p(pattern.data(), int(pattern.size()));
    const VString t(text.data(), int(text.size()));
    ASSERT_EQ(VRegExp(p).DoesMatch(t), expected) << i;
  };
  for (int i = 0; i < 60; ++i) check(i, 1100, 2000, 3000);
  // Of the 60 rounds 40 plant a fitting copy and 10 of those are altered, so at least 30 must
  // match.
  EXPECT_GT(matches, 20);
  // Segments beyond the longest transform go in pieces: one to four here.
  VRegExp::LimitTransform(4096);
  for (int i = 0; i < 40; ++i) check(i, 2000, 4500, 5000);
  // ASSERT_EQ inside check returns only from the lambda, so this call is reached even after a
  // failed round.
  VRegExp::LimitTransform(0);
  EXPECT_GT(matches, 40);
  // Only "?" between stars: room is enough.
  EXPECT_EQ(VRegExp(u"*" + VString(u'?', 2000) + u"*").DoesMatch(VString(u'x', 2000)), 1);
  EXPECT_EQ(VRegExp(u"*" + VString(u'?', 2000) + u"*").DoesMatch(VString(u'x', 1999)), 0);
}

TEST(VProfiler, NestingAndFormat) {
  VProfiler never;
  EXPECT_EQ(never.Format(), VString(u"<unnamed> : 0.000000 nano seconds"));

  VProfiler p(u"Translate");
  p.Start();
  p.Start();
  p.Stop();
  EXPECT_EQ(p.Seconds(), 0.0);  // the inner pair measures nothing
  {
    // The counter must leave the nesting as it found it. If it left a Start open, the next Stop
    // would not be the outermost and Seconds would still be 0.
    VProfiler::VCounter inner(&p);
  }
  p.Stop();
  EXPECT_GT(p.Seconds(), 0.0);
  p.Reset();
  EXPECT_EQ(p.Seconds(), 0.0);
}

// Drives the total through the clock-free path: Format only reads the total.
class FixedProfiler : public VProfiler {
public:
  using VProfiler::VProfiler;
};

TEST(VProfiler, FormatIgnoresTheNumberLocale) {
  // Copied, because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  VProfiler p(u"Translate");
  // Measure something real and check the shape rather than the value.
  p.Start();
  p.Stop();
  VString text = p.Format();
  // Put back before the checks, since the locale holds for the whole process.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(text.StartsWith(u"Translate : "));
  EXPECT_EQ(text.Find(u','), -1);
  EXPECT_NE(text.Find(u'.'), -1);
}

TEST(VStringStatistic, CountsDistinctBuffers) {
  VString one(u"shared text", 0);
  VString copy = one;
  VString other(u"shared text", 0);
  VStringStatistic s;
  s.Add(one);
  EXPECT_EQ(s.GetCapacity(), 64);
  s.Add(copy);
  EXPECT_EQ(s.GetCount(), 1);
  s.Add(other);
  EXPECT_EQ(s.GetCount(), 2);
  s.Add(VString::Empty);
  EXPECT_EQ(s.GetCount(), 3);
  // Two separate buffers of 11 units each and the empty string: 11 + 11 + 0. The copy shares a
  // buffer and adds nothing.
  EXPECT_EQ(s.GetTotalLength(), 22);

  VStringStatistic two;
  VString abcd(u"abcd", 0), efghij(u"efghij", 0);  // alive, so their buffers stay distinct
  two.Add(abcd);
  two.Add(efghij);
  EXPECT_EQ(two.GetSize(1), 60);
  EXPECT_EQ(two.GetSize(0), 44);
  two.RemoveAll();
  EXPECT_EQ(two.GetCount(), 0);
  EXPECT_EQ(two.GetSize(0), 0);
}

TEST(VStringStatistic, MergeAndIntersection) {
  VString x(u"x", 0), y(u"y", 0), z(u"z", 0);
  VStringStatistic a, b, result;
  a.Add(x);
  a.Add(y);
  b.Add(y);
  b.Add(z);
  result.AddIntersection(a, b);
  EXPECT_EQ(result.GetCount(), 1);
  result.Add(a);
  result.Add(b);
  EXPECT_EQ(result.GetCount(), 3);
  EXPECT_EQ(result.GetTotalLength(), 3);
  // AddIntersection adds to what is there and does not replace it: "y" is already in a, so both x
  // and y remain.
  a.AddIntersection(a, b);  // reading and writing the same statistic
  EXPECT_EQ(a.GetCount(), 2);
  VStringStatistic copy;
  copy = result;
  EXPECT_EQ(copy.GetCount(), 3);
  // Keeps all 200 strings alive. A freed buffer could be handed out again at the same address and
  // be taken for one already counted.
  std::vector<VString> texts(200);
  for (auto& t : texts) {
    t = VString(u"t", 0);
    copy.Add(t);
  }
  EXPECT_EQ(copy.GetCount(), 203);
  EXPECT_EQ(copy.GetCapacity(), 256);
}

}  // namespace
