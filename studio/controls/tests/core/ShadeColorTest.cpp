#include <gtest/gtest.h>

#include "controls/core/ShadeColor.h"

namespace {

struct XShadeCase {
  VColorRef color;
  int step;
  VColorRef expected;
};

TEST(ShadeColorTest, ShadesByTheChannelSum) {
  const XShadeCase cases[] = {
      {MakeColorRef(0, 0, 0), 128, MakeColorRef(128, 128, 128)},
      {MakeColorRef(240, 240, 240), -20, MakeColorRef(220, 220, 220)},
      {MakeColorRef(240, 240, 240), 4, MakeColorRef(244, 244, 244)},
      // Lighter would leave 0..765: the shade goes darker instead.
      {MakeColorRef(240, 240, 240), 20, MakeColorRef(220, 220, 220)},
      {MakeColorRef(255, 255, 255), 10, MakeColorRef(245, 245, 245)},
      // Steps beyond 255 count as 255.
      {MakeColorRef(0, 0, 0), 300, MakeColorRef(255, 255, 255)},
      {MakeColorRef(0, 0, 0), 255, MakeColorRef(255, 255, 255)},
      {MakeColorRef(255, 255, 255), -1000, MakeColorRef(0, 0, 0)},
      // The top byte of the input does not survive a shade.
      {0xFF000000u | MakeColorRef(240, 240, 240), -20, MakeColorRef(220, 220, 220)},
  };
  for (const XShadeCase& c : cases)
    EXPECT_EQ(ShadeColor(c.color, c.step), c.expected) << std::hex << c.color << " step " << std::dec << c.step;
}

TEST(ShadeColorTest, StepZeroReturnsTheInputWithItsTopByte) {
  EXPECT_EQ(ShadeColor(0xAB123456u, 0), 0xAB123456u);
}

TEST(ShadeColorTest, BlueStaysInItsByte) {
  // Blue takes what red and green leave of the sum; unclamped it would be
  // 310 here, and -100 in the second case.
  EXPECT_EQ(ShadeColor(MakeColorRef(0, 0, 250), 100), MakeColorRef(100, 100, 255));
  EXPECT_EQ(ShadeColor(MakeColorRef(255, 255, 0), -100), MakeColorRef(155, 155, 0));
  for (int step = -255; step <= 255; step += 5)
    for (VColorRef color : {MakeColorRef(0, 0, 255), MakeColorRef(255, 255, 0), MakeColorRef(250, 250, 250)})
      EXPECT_EQ(ShadeColor(color, step) & 0xFF000000u, 0u) << std::hex << color << " step " << std::dec << step;
}

TEST(MulDivTest, RoundsToNearestWithHalvesAwayFromZero) {
  struct {
    int value, numerator, denominator, expected;
  } const cases[] = {
      {13, 120, 96, 16},    // 16.25
      {14, 120, 96, 18},    // 17.5
      {-13, 120, 96, -16},  // -16.25
      {-14, 120, 96, -18},  // -17.5
      {13, 96, 96, 13},
      {100000, 100000, 1000, 10000000},  // the product needs 64 bits
      {5, 1, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.expected)
        << c.value << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
