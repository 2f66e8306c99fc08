#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "foundation/Foundation.h"

namespace {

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
  VString text(u'a', 200);
  EXPECT_EQ(VRegExp(u"*a*a*a*a*a*a*a*a*b").DoesMatch(text), 0);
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
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  VProfiler p(u"Translate");
  // Measure something real and check the shape rather than the value.
  p.Start();
  p.Stop();
  VString text = p.Format();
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
  a.AddIntersection(a, b);  // reading and writing the same statistic
  EXPECT_EQ(a.GetCount(), 2);
  VStringStatistic copy;
  copy = result;
  EXPECT_EQ(copy.GetCount(), 3);
  std::vector<VString> texts(200);
  for (auto& t : texts) {
    t = VString(u"t", 0);
    copy.Add(t);
  }
  EXPECT_EQ(copy.GetCount(), 203);
  EXPECT_EQ(copy.GetCapacity(), 256);
}

}  // namespace
