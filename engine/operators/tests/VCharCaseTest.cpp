#include <gtest/gtest.h>

#include "operators/Operators.h"

namespace {

struct CaseMapping {
  char16_t ch;
  char16_t lower;
  char16_t upper;
};

TEST(CharCase, SimpleMappingsOfTheTable) {
  const CaseMapping cases[] = {
      {u'A', u'a', u'A'},       {u'z', u'z', u'Z'},       {u'1', u'1', u'1'},
      {0x00C0, 0x00E0, 0x00C0}, {0x00D7, 0x00D7, 0x00D7}, {0x00FF, 0x00FF, 0x0178},
      {0x0130, u'i', 0x0130},   {0x0131, 0x0131, u'I'},   {0x00B5, 0x00B5, 0x039C},
      {0x017F, 0x017F, u'S'},   {0x01C5, 0x01C6, 0x01C4}, {0x03C2, 0x03C2, 0x03A3},
      {0x023A, 0x2C65, 0x023A}, {0x0250, 0x0250, 0x2C6F}, {0x037F, 0x03F3, 0x037F},
      {0x0345, 0x0345, 0x0399}, {0x0410, 0x0430, 0x0410}, {0x052F, 0x052F, 0x052E},
      // No simple mapping where the full one has several units.
      {0x00DF, 0x00DF, 0x00DF}, {0x0149, 0x0149, 0x0149}, {0x0390, 0x0390, 0x0390},
      {0x01F0, 0x01F0, 0x01F0},
      // Upper-case forms in U+A720..U+A7FF are not made.
      {0x0265, 0x0265, 0x0265}, {0x0266, 0x0266, 0x0266}, {0x025C, 0x025C, 0x025C},
      {0x0261, 0x0261, 0x0261}, {0x026C, 0x026C, 0x026C}, {0x029E, 0x029E, 0x029E},
      {0x0287, 0x0287, 0x0287}, {0x029D, 0x029D, 0x029D}, {0x026A, 0x026A, 0x026A},
      {0x0282, 0x0282, 0x0282}, {0x0264, 0x0264, 0x0264}, {0x019B, 0x019B, 0x019B},
      // Nothing from U+0531 on.
      {0x0531, 0x0531, 0x0531}, {0x0561, 0x0561, 0x0561}, {0x1E00, 0x1E00, 0x1E00},
      {0xFF21, 0xFF21, 0xFF21}, {0xFFFF, 0xFFFF, 0xFFFF},
  };
  for (const CaseMapping& c : cases) {
    EXPECT_EQ(int(CharToLower(c.ch)), int(c.lower)) << std::hex << int(c.ch);
    EXPECT_EQ(int(CharToUpper(c.ch)), int(c.upper)) << std::hex << int(c.ch);
  }
}

TEST(CharCase, LettersOfTheTableRoundTrip) {
  // Every upper-case letter below U+0531 whose lower-case form is in range
  // maps back, except where two letters share one form.
  int pairs = 0;
  for (int c = 0; c < 0x531; ++c) {
    const char16_t lower = CharToLower(char16_t(c));
    if (lower == c || lower >= 0x531) continue;
    ++pairs;
    if (c == 0x0130 || c == 0x03F4 || (c >= 0x1C4 && c <= 0x1CB) || c == 0x1F2) continue;
    EXPECT_EQ(int(CharToUpper(lower)), c) << std::hex << c;
  }
  EXPECT_EQ(pairs, 429);
  int uppers = 0;
  for (int c = 0; c < 0x531; ++c) uppers += CharToUpper(char16_t(c)) != c;
  EXPECT_EQ(uppers, 447);
}

}  // namespace
