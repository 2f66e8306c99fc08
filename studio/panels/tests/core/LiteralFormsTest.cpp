/*
 * Runs the matcher over a table of short texts and compares both the form and the length it
 * reports. Near misses stand beside the valid spellings, so a rule made looser or stricter shows
 * up as a failing row.
 */
#include <gtest/gtest.h>

#include <string>

#include "panels/core/LiteralForms.h"

namespace {

// The length must leave out what follows the form: "@a_9 more" gives 4, and "< -0x10 , 5 > + 1"
// gives 13, up to the closing bracket.
TEST(LiteralForms, RecognisesEachFormOnlyWhereItIsComplete) {
  struct Case {
    std::u16string text;
    VLiteralForm form;
    size_t length;
  } cases[] = {
      {u"#1234ABcd;", VLiteralForm::ColorLiteral, 9},
      {u"#1234ABcd", VLiteralForm::ColorLiteral, 9},
      {u"#1234ABc;", VLiteralForm::None, 0},
      {u"#1234ABcd0", VLiteralForm::None, 0},
      {u"#1234ABcdg", VLiteralForm::ColorLiteral, 9},
      {u"<1,2>", VLiteralForm::PointLiteral, 5},
      {u"< -0x10 , 5 > + 1", VLiteralForm::PointLiteral, 13},
      {u"<\t+3 ,\r-4>", VLiteralForm::PointLiteral, 10},
      {u"<0x,5>", VLiteralForm::None, 0},
      {u"<- 1,5>", VLiteralForm::None, 0},
      {u"<1,2,3>", VLiteralForm::None, 0},
      {u"<1, 2, 0X1f, -4>", VLiteralForm::RectLiteral, 16},
      {u"<1,2,3,4,5>", VLiteralForm::None, 0},
      {u"<1,2", VLiteralForm::None, 0},
      {u"@id", VLiteralForm::DescriptionLink, 3},
      {u"@a_9 more", VLiteralForm::DescriptionLink, 4},
      {u"@9", VLiteralForm::None, 0},
      {u"@_x", VLiteralForm::None, 0},
      {u"A::B", VLiteralForm::DescriptionLink, 4},
      {u"Core :: View2.x", VLiteralForm::DescriptionLink, 13},
      {u"A:B", VLiteralForm::None, 0},
      {u"A:: 9", VLiteralForm::None, 0},
      {u"plain", VLiteralForm::None, 0},
      {u"", VLiteralForm::None, 0},
  };
  for (const Case& c : cases) {
    const VLiteralMatch match = MatchLiteralForm(c.text);
    // The sample texts are plain ASCII, so narrowing each unit to a char keeps the failure message
    // readable.
    EXPECT_EQ(match.form, c.form) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(match.length, c.length) << std::string(c.text.begin(), c.text.end());
  }
}

}  // namespace
