/*
 * Checks FormatFixedFloat, which writes a float with a fixed number of fraction digits into a
 * caller's buffer and returns the character count. The Fixed helper turns that buffer into a
 * string, so the tests compare plain text; the NaN and infinity test calls the function directly
 * for its count.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "operators/Operators.h"

namespace {

// Width is a minimum filled with zeros and includes the sign. A negative precision is an upper
// limit: trailing fraction zeros go, but one digit stays, so 2.0 at -3 gives 2.0.
std::string Fixed(float value, int width, int precision, int plus = 0) {
  char16_t buffer[129];
  const int n = FormatFixedFloat(buffer, value, width, precision, plus);
  EXPECT_LE(n, 129);
  return VString(buffer, buffer + n).ToUtf8();
}

struct FixedCase {
  float value;
  int width;
  int precision;
  int plus;
  const char* text;
};

// Rounding works on the exact binary value and on its magnitude: 0.125 is a true tie and gives
// 0.13, -2.5 gives -3. The smallest and largest int are included because negating the smallest one
// overflows.
TEST(FormatFixedFloat, ExactValueRoundedHalfUp) {
  const FixedCase cases[] = {
      {1.5f, 0, 2, 0, "1.50"},
      {2.5f, 0, 0, 0, "3"},
      {0.5f, 0, 0, 0, "1"},
      {0.125f, 0, 2, 0, "0.13"},
      {-2.5f, 0, 0, 0, "-3"},
      {-0.4f, 0, 0, 0, "-0"},
      {-0.0f, 0, 0, 0, "-0"},
      {0.1f, 0, 10, 0, "0.1000000015"},
      {0.0078125f, 0, -6, 0, "0.007813"},
      {123.456f, 8, 2, 0, "00123.46"},
      {-2.5f, 6, 1, 0, "-002.5"},
      {1.5f, 0, -3, 0, "1.5"},
      {2.0f, 0, -3, 0, "2.0"},
      {7.0f, 4, -2, 0, "07.0"},
      {1.0e-7f, 0, -6, 0, "0.0"},
      {1.0f / 3.0f, 0, -6, 0, "0.333333"},
      {1234567.875f, 0, -6, 0, "1234567.875"},
      {10000000000.0f, 0, 0, 0, "10000000000"},
      {FLT_MAX, 0, 0, 0, "340282346638528859811704183484516925440"},
      {5.0f, 0, 0, 1, "+5"},
      {5.0f, 3, 0, 1, "+05"},
      {5.0f, -4, 0, 0, "5"},
      {-5.0f, std::numeric_limits<int>::min(), 0, 0, "-5"},
      {0.25f, 0, 40, 0, "0.25000000000000000000000000000000"},  // precision capped at 32
      {0.25f, 0, std::numeric_limits<int>::max(), 0, "0.25000000000000000000000000000000"},
      {0.25f, 0, std::numeric_limits<int>::min(), 0, "0.25"},
      {std::numeric_limits<float>::denorm_min(), 0, 32, 0, "0.00000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), 0, -32, 0, "0.0"},
  };
  for (const FixedCase& c : cases)
    EXPECT_EQ(Fixed(c.value, c.width, c.precision, c.plus), c.text)
        << c.value << " width " << c.width << " precision " << c.precision;
}

TEST(FormatFixedFloat, WidthIsCappedAndTheBufferSuffices) {
  EXPECT_EQ(Fixed(1.0f, 500, 0), std::string(127, '0') + "1");
  // The number alone takes 73 characters: sign, 39 digits, point and 32 fraction digits. Zeros
  // between sign and digits fill it up to the cap of 128.
  const std::string big = Fixed(-FLT_MAX, 1000, 32, 1);
  EXPECT_EQ(big.size(), 128u);
  EXPECT_EQ(big.substr(0, 2), "-0");
  EXPECT_EQ(big.substr(big.size() - 33), "." + std::string(32, '0'));
  // Stripped fraction zeros give their room back to the padding in front.
  EXPECT_EQ(Fixed(1.5f, 128, -32), std::string(125, '0') + "1.5");
  EXPECT_EQ(Fixed(-1.5f, 1000, -32, 1), "-" + std::string(124, '0') + "1.5");
}

TEST(FormatFixedFloat, NanAndInfinitiesWriteNothing) {
  char16_t buffer[129];
  // Neither the width nor the plus flag produces any character here, so a caller sees a count of
  // 0.
  EXPECT_EQ(FormatFixedFloat(buffer, std::numeric_limits<float>::quiet_NaN(), 4, 2, 0), 0);
  EXPECT_EQ(FormatFixedFloat(buffer, std::numeric_limits<float>::infinity(), 0, 0, 0), 0);
  EXPECT_EQ(FormatFixedFloat(buffer, -std::numeric_limits<float>::infinity(), 0, 0, 1), 0);
}

}  // namespace
