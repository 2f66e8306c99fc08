#include <gtest/gtest.h>

#include "controls/core/PictureCell.h"

namespace {

// Two 13 x 13 cells: the first transparent, the second opaque red with one
// half-transparent blue pixel at (1, 1).
VBitmap MakeSheet() {
  VBitmap sheet(26, 13, Rgba8888);
  uint32_t* p = sheet.GetPixel();
  for (int y = 0; y < 13; ++y)
    for (int x = 13; x < 26; ++x) p[y * 26 + x] = 0xFF0000FFu;
  p[1 * 26 + 14] = 0x80FF0000u;
  return sheet;
}

// Blue, green, red of a surface pixel as a colour reference.
VColorRef PixelAt(const VDib& dib, int x, int y) {
  const uint8_t* p = dib.GetPixel() + static_cast<ptrdiff_t>(dib.GetHeight() - 1 - y) * dib.GetStride() + x * 3;
  return MakeColorRef(p[2], p[1], p[0]);
}

TEST(PictureCellTest, ComposesTheCellOverTheBackgroundAt96Dpi) {
  const VBitmap sheet = MakeSheet();
  const VColorRef background = MakeColorRef(0, 255, 0);
  const VDib empty = BuildPictureCell(sheet, 0, 0, 13, 13, background, 96, 96);
  ASSERT_EQ(empty.GetWidth(), 13);
  ASSERT_EQ(empty.GetHeight(), 13);
  EXPECT_EQ(PixelAt(empty, 5, 5), background);

  const VDib red = BuildPictureCell(sheet, 1, 0, 13, 13, background, 96, 96);
  EXPECT_EQ(PixelAt(red, 0, 0), MakeColorRef(255, 0, 0));
  // Not resampled: the blended pixel stays where it is and its neighbours red.
  const VColorRef blended = PixelAt(red, 1, 1);
  // Half blue over the green background.
  EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 127, 2);
  EXPECT_EQ(blended & 0xFF, 0u);
  EXPECT_EQ(PixelAt(red, 2, 1), MakeColorRef(255, 0, 0));
}

TEST(PictureCellTest, ScalesByTheResolutionOfEachAxis) {
  const VBitmap sheet = MakeSheet();
  struct {
    int dpiX, dpiY, width, height;
  } const cases[] = {{120, 120, 16, 16}, {144, 96, 20, 13}, {96, 192, 13, 26}};
  for (const auto& c : cases) {
    const VDib cell = BuildPictureCell(sheet, 1, 0, 13, 13, 0, c.dpiX, c.dpiY);
    EXPECT_EQ(cell.GetWidth(), c.width) << c.dpiX;
    EXPECT_EQ(cell.GetHeight(), c.height) << c.dpiY;
    EXPECT_EQ(PixelAt(cell, cell.GetWidth() - 1, cell.GetHeight() - 1), MakeColorRef(255, 0, 0));
  }
}

TEST(PictureCellTest, AnEmptySheetLeavesTheBackground) {
  const VBitmap empty;
  const VDib cell = BuildPictureCell(empty, 2, 1, 13, 13, MakeColorRef(1, 2, 3), 96, 96);
  EXPECT_EQ(PixelAt(cell, 6, 6), MakeColorRef(1, 2, 3));
}

}  // namespace
