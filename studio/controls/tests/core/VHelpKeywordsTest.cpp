/*
 * Checks the list that turns help keywords into a search address. Add trims, encodes and filters
 * each keyword as it is stored, and GetAddress joins the stored forms to the home address as
 * numbered parameters.
 */
#include <gtest/gtest.h>

#include "controls/core/VHelpKeywords.h"

namespace {

TEST(VHelpKeywordsTest, TrimsAndEncodesForAWebAddress) {
  struct {
    const char16_t* text;
    const char16_t* stored;
  } const cases[] = {
      {u"  Core  ", u"Core"},
      {u"a b+c", u"a+b%2Bc"},
      {u"100%", u"100%25"},
      {u"Views::Text", u"Views%3A%3AText"},
      {u"!\"#$&'()*,/;=?@[]{}\\|", u"%21%22%23%24%26%27%28%29%2A%2C%2F%3B%3D%3F%40%5B%5D%7B%7D%5C%7C"},
      {u"a-b_c.d~\u00e9", u"a-b_c.d~\u00e9"},
      {u"\ta\t", u"\ta\t"},  // only blanks are trimmed
  };
  for (const auto& c : cases) {
    VHelpKeywords keywords;
    keywords.Add(c.text);
    ASSERT_EQ(keywords.GetCount(), 1) << VString(c.text).ToUtf8();
    EXPECT_EQ(keywords.Get(0), VString(c.stored)) << VString(c.text).ToUtf8();
  }
}

TEST(VHelpKeywordsTest, DropsBlankRepeatedAndSurplusKeywords) {
  VHelpKeywords keywords;
  keywords.Add(u"   ");
  keywords.Add(u"");
  EXPECT_EQ(keywords.GetCount(), 0);
  keywords.Add(u"views");
  // Repeats are found after trimming and without regard to case, and the first spelling stays.
  keywords.Add(u"Views");
  keywords.Add(u" VIEWS ");
  ASSERT_EQ(keywords.GetCount(), 1);
  EXPECT_EQ(keywords.Get(0), VString(u"views"));
  // Eight more keywords fill the list to its limit of nine. A tenth is dropped and replaces
  // nothing.
  for (int i = 2; i <= 9; ++i) keywords.Add(VString(u"k") + VString::Int(i));
  EXPECT_EQ(keywords.GetCount(), 9);
  EXPECT_EQ(keywords.Get(8), VString(u"k9"));
  keywords.Add(u"k10");
  EXPECT_EQ(keywords.GetCount(), 9);
  EXPECT_EQ(keywords.Get(8), VString(u"k9"));
}

TEST(VHelpKeywordsTest, AddressIsTheHomeOrItsSearchPage) {
  const VString home(u"https://docs.example.org");
  VHelpKeywords keywords;
  // Without keywords the home address comes back unchanged, with no search path.
  EXPECT_EQ(keywords.GetAddress(home), home);
  keywords.Add(u"class");
  keywords.Add(u"Views::Text");
  // The stored %3A appears as it is: a second encoding would have made it %253A.
  EXPECT_EQ(keywords.GetAddress(home), home + u"/search?v=A0000&q1=class&q2=Views%3A%3AText");
}

}  // namespace
