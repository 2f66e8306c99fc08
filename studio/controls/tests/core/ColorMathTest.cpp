/*
 * Pins the colour wheel conversions, brightness scaling and bitmap fills to expected pixel values.
 * Wheel points are offsets from the centre with y growing downwards, and full saturation is
 * reached at radius 102. Colours hold red in the lowest byte and alpha in the highest, so
 * 0xFF0000FF is opaque red.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "controls/core/ColorMath.h"

namespace {

TEST(ColorMathTest, PointToColorFollowsTheWheel) {
  struct XCase {
    int x, y;
    uint32_t expected;
  };
  const XCase cases[] = {
      {0, 0, 0xFFFFFFFF},        // centre: white
      {102, 0, 0xFF0000FF},      // east: red
      {300, 0, 0xFF0000FF},      // beyond the rim: still full saturation
      {0, -102, 0xFF00FF7F},     // north: green with half red
      {0, 500, 0xFFFF007F},      // far south: violet at full saturation
      {51, 0, 0xFF8080FF},       // half way to red
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointToColor(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ColorMathTest, ColorToPointPlacesColoursAndWhiteAtTheCentre) {
  struct XCase {
    uint32_t color;
    int x, y;
  };
  const XCase cases[] = {
      {0xFFFFFFFF, 0, 0},  // hue undefined: centre
      {0xFF0000FF, 102, 0},
      {0xFFFF0000, -51, 88},
      {0xFF00FF00, -50, -88},
      {0xFF00FFFF, 51, -88},
      {0xFF8080FF, 50, 0},
  };
  for (const auto& c : cases) {
    const VColorPoint p = ColorToPoint(c.color);
    EXPECT_EQ(p.x, c.x) << std::hex << c.color;
    EXPECT_EQ(p.y, c.y) << std::hex << c.color;
  }
}

// Radius 90 stays inside the rim, as points beyond it are pulled back to full saturation and
// couldn't return. The tolerance of 2 absorbs the rounding to whole channels and coordinates.
TEST(ColorMathTest, WheelRoundTripStaysClose) {
  for (int angle = 0; angle < 360; angle += 15) {
    const int x = static_cast<int>(std::cos(angle * 3.1415926535 / 180) * 90);
    const int y = static_cast<int>(-std::sin(angle * 3.1415926535 / 180) * 90);
    const VColorPoint p = ColorToPoint(PointToColor(x, y));
    EXPECT_NEAR(p.x, x, 2) << angle;
    EXPECT_NEAR(p.y, y, 2) << angle;
  }
}

TEST(ColorMathTest, NormalizeColorScalesToFullBrightnessKeepingAlpha) {
  // Black has no largest channel to scale by; it becomes white and keeps its alpha of 0x80.
  EXPECT_EQ(NormalizeColor(0x80000000), 0x80FFFFFFu);
  EXPECT_EQ(NormalizeColor(0xFF000080), 0xFF0000FFu);
  // 127.5 is not above one half: blue stays 127.
  EXPECT_EQ(NormalizeColor(0x10402080), 0x107F40FFu);
  // 255 * 3 / 200 = 3.825 rounds up; 255 * 1 / 200 = 1.275 stays.
  EXPECT_EQ(NormalizeColor(0xFF0301C8), 0xFF0401FFu);
}

TEST(ColorMathTest, FillGradientInterpolatesEveryChannel) {
  VBitmap bitmap(2, 206, Rgba8888);
  FillGradient(bitmap, 0xFF0000FF, 0x00FF0000);
  // With 206 rows the last index is 205, so both end rows carry the exact end colours. Row 102 has
  // red and alpha 255 * 103 / 205 = 128 and blue 255 * 102 / 205 = 126.
  const int d = 205;
  for (int i : {0, 1, 102, 204, 205}) {
    const uint32_t expected = static_cast<uint32_t>(255 * (d - i) / d) | static_cast<uint32_t>(255 * i / d) << 16 |
                              static_cast<uint32_t>(255 * (d - i) / d) << 24;
    // The bitmap is two pixels wide, so i * 2 is the left pixel of row i and the next one the
    // right.
    EXPECT_EQ(bitmap[i * 2], expected) << i;
    EXPECT_EQ(bitmap[i * 2 + 1], expected) << i;
  }
}

TEST(ColorMathTest, FillCheckerDrawsSevenPixelSquaresWithOffsets) {
  VBitmap bitmap(21, 21, Rgba8888);
  FillChecker(bitmap, 1, 2, 0, 0);
  EXPECT_EQ(bitmap[0], 1u);
  EXPECT_EQ(bitmap[6 * 21 + 6], 1u);
  EXPECT_EQ(bitmap[7], 2u);
  EXPECT_EQ(bitmap[7 * 21], 2u);
  // One square across and one down lands on the first colour again.
  EXPECT_EQ(bitmap[7 * 21 + 7], 1u);
  FillChecker(bitmap, 1, 2, 0, 5);
  EXPECT_EQ(bitmap[1 * 21], 1u);
  EXPECT_EQ(bitmap[2 * 21], 2u);  // row 2 + 5 = 7: the next square
  // The other offset shifts columns: column 3 counts as 6, still the first square, and column 4 as
  // 7, the next.
  FillChecker(bitmap, 1, 2, 3, 0);
  EXPECT_EQ(bitmap[3], 1u);
  EXPECT_EQ(bitmap[4], 2u);
}

TEST(ColorMathTest, HueChannelRanges) {
  EXPECT_EQ(HueChannel(-30, 255), 255);
  EXPECT_EQ(HueChannel(180, 200.9), 55);
  // 90 and 270 are equally far from 180 and give the same value, 127.5 cut to 127.
  EXPECT_EQ(HueChannel(90, 255), 127);
  EXPECT_EQ(HueChannel(270, 255), 127);
}

}  // namespace
