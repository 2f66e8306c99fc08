/*
 * Checks VDib, a bottom-up surface with a plane of blue, green and red bytes and a separate
 * opacity plane. At and Set reach single pixels straight in memory with y counted from the top, so
 * the tests prepare a target and read a result without the drawing code under test. Colours go in
 * as words with red lowest and come out as blue, green, red, opacity, which reverses the colour
 * order in the expected values. Many expected numbers are written as the integer formula itself,
 * because the rounding of each step is part of what is checked.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"

namespace {

// Colour words: red in bits 0 to 7, green 8 to 15, blue 16 to 23, alpha 24 to 31.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Blue, green, red and opacity of a surface pixel, y from the top.
std::array<int, 4> At(const VDib& dib, int x, int y) {
  // Rows are padded to a multiple of 4 bytes: width 3 gives 103 >> 3 = 12, width 1 gives 55 >> 3 =
  // 6, cut to 4. The opacity plane has one byte per pixel and no padding. x and y are not checked.
  const int stride = ((dib.GetWidth() * 24 + 31) >> 3) & ~3;
  const uint8_t* p = dib.GetPixel() + (dib.GetHeight() - 1 - y) * stride + x * 3;
  return {p[0], p[1], p[2], dib.GetAlpha()[(dib.GetHeight() - 1 - y) * dib.GetWidth() + x]};
}

void Set(VDib& dib, int x, int y, std::array<int, 4> bgra) {
  const int stride = ((dib.GetWidth() * 24 + 31) >> 3) & ~3;
  uint8_t* p = dib.GetPixel() + (dib.GetHeight() - 1 - y) * stride + x * 3;
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(bgra[i]);
  dib.GetAlpha()[(dib.GetHeight() - 1 - y) * dib.GetWidth() + x] = static_cast<uint8_t>(bgra[3]);
}

using Px = std::array<int, 4>;

TEST(VDib, NewSurfaceIsABottomUpBlackOpaqueImage) {
  VDib dib(3, 2);
  EXPECT_EQ(dib.GetStride(), 12);
  // Reads past the two rows on purpose: the surface has to own one more row and 16 more bytes,
  // filled like the rest, and the opacity plane likewise. biSizeImage below counts only the two
  // rows.
  for (int i = 0; i < 12 * 2 + 12 + 16; ++i) EXPECT_EQ(dib.GetPixel()[i], 0) << i;
  for (int i = 0; i < 3 * 2 + 3 + 16; ++i) EXPECT_EQ(dib.GetAlpha()[i], 255) << i;
  const XBitmapInfoHeader* info = dib.GetBitmapInfo();
  EXPECT_EQ(info->biSize, 40u);
  EXPECT_EQ(info->biWidth, 3);
  EXPECT_EQ(info->biHeight, 2);
  EXPECT_EQ(info->biPlanes, 1);
  EXPECT_EQ(info->biBitCount, 24);
  EXPECT_EQ(info->biCompression, 0u);
  EXPECT_EQ(info->biSizeImage, 24u);
  _XDibStruct view{};
  dib.GetDibStruct(&view);
  dib.GetDibStruct(nullptr);
  EXPECT_EQ(view.width, 3);
  EXPECT_EQ(view.height, 2);
  EXPECT_EQ(view.pixel, dib.GetPixel());
  EXPECT_EQ(view.alpha, dib.GetAlpha());

  // Line 0 is the last row in memory.
  Set(dib, 1, 0, {1, 2, 3, 4});
  EXPECT_EQ(dib.GetPixel()[12 + 3], 1);
  EXPECT_EQ(dib.GetAlpha()[3 + 1], 4);
}

TEST(VDib, EmptyAndFailedSizesLeaveNoSurfaceToDrawInto) {
  VDib dib(3, 2);
  dib.SetSize(0, 5);
  EXPECT_EQ(dib.GetWidth(), 0);
  EXPECT_EQ(dib.GetHeight(), 0);
  EXPECT_EQ(dib.GetPixel(), nullptr);
  dib.Clear(Rgba(1, 2, 3, 4));

  VDib huge;
  // 2^60 pixels cannot be allocated. The failed call must leave the size at 0 by 0, since the draw
  // calls after it have no memory to write to.
  EXPECT_EQ(Thrown<VOutOfMemory>([&] { huge.SetSize(1 << 30, 1 << 30); }), VOutOfMemory::Msg);
  EXPECT_EQ(huge.GetWidth(), 0);
  EXPECT_EQ(huge.GetHeight(), 0);
  const uint32_t word = Rgba(255, 255, 255, 255);
  VBitmap bitmap(1, 1, &word);
  huge.DrawBitmap(bitmap, 0, 0, 0, 0, 1, 1);
  huge.FillSolidColor(word, 0, 0, 10, 10);
  huge.DrawString(u"A", 0, 0, nullptr, word, 0, 0, 10, 10);
}

TEST(VDib, CopiesTakeTheOverlapAndClearSkipsThePadding) {
  VDib dib(3, 2);
  dib.Clear(Rgba(0, 0, 255, 128));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(dib, x, y), (Px{255, 0, 0, 128}));
  // Three pixels use bytes 0 to 8 of the 12-byte row; 9 is the first byte of padding.
  EXPECT_EQ(dib.GetPixel()[9], 0) << "row padding";

  Set(dib, 2, 1, {9, 8, 7, 6});
  VDib copy(dib);
  EXPECT_EQ(At(copy, 2, 1), (Px{9, 8, 7, 6}));
  VDib wider(4, 1);
  wider = dib;
  EXPECT_EQ(wider.GetWidth(), 3);
  EXPECT_EQ(At(wider, 2, 1), (Px{9, 8, 7, 6}));
}

TEST(VDib, BlendTableHoldsRoundedUpReciprocals) {
  // Entry n is 65280 / n rounded up, with 65280 = 255 x 256: for 7 that is 9325.7, so 9326. Entry
  // 0 is 0, as there is nothing to divide by.
  const uint16_t* t = VDib::GetBlendTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 65280);
  EXPECT_EQ(t[2], 32640);
  EXPECT_EQ(t[7], 9326);
  EXPECT_EQ(t[255], 256);
}

TEST(VDib, DrawBitmapCompositesWithTheSourceOpacity) {
  // The factor 510 is the blend table's entry for 128. The first case gives 27070 x 256 >> 16 =
  // 105; the third gives 13158000 >> 16 = 200, so over a transparent pixel the colour comes out
  // unchanged.
  struct Case {
    int s, c, d;
    Px want;
  } cases[] = {
      // Over an opaque pixel: ((s x 129 + c x 127) x 256) >> 16.
      {200, 10, 255, {(200 * 129 + 10 * 127) * 256 >> 16, 0, 0, 255}},
      {0, 250, 255, {(250 * 127) * 256 >> 16, 0, 0, 255}},
      // Over a transparent pixel: (s x 129 x 510) >> 16 with opacity 128.
      {200, 90, 0, {200 * 129 * 510 >> 16, 0, 0, 128}},
      // The reciprocal overshoots for white; it stays white.
      {255, 0, 0, {255, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    VDib dib(1, 1);
    Set(dib, 0, 0, {c.c, 0, 0, c.d});
    const uint32_t word = Rgba(0, 0, static_cast<uint32_t>(c.s), 128);
    VBitmap bitmap(1, 1, &word);
    dib.DrawBitmap(bitmap, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(At(dib, 0, 0), c.want) << c.s << " over " << c.c << "/" << c.d;
  }
}

TEST(VDib, BitmapVariantsScaleOrReplaceTheSourceOpacity) {
  const uint32_t words[] = {Rgba(10, 20, 30, 255), Rgba(40, 50, 60, 128), Rgba(70, 80, 90, 0)};
  VBitmap bitmap(3, 1, words);
  VDib plain(3, 1), full(3, 1), none(3, 1), half(3, 1);
  plain.DrawBitmap(bitmap, 0, 0, 0, 0, 3, 1);
  // 300 lies beyond the range and acts as full strength, the same as no extra opacity; 0 draws
  // nothing.
  full.DrawBitmapWithAlpha(bitmap, 0, 0, 0, 0, 3, 1, 300);
  none.DrawBitmapWithAlpha(bitmap, 0, 0, 0, 0, 3, 1, 0);
  half.DrawBitmapWithAlpha(bitmap, 0, 0, 0, 0, 3, 1, 127);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(At(full, x, 0), At(plain, x, 0));
    EXPECT_EQ(At(none, x, 0), (Px{0, 0, 0, 255}));
  }
  EXPECT_EQ(At(plain, 0, 0), (Px{30, 20, 10, 255}));
  // a' = (128 x 255) >> 8 = 127: v 128, w 128, n 255.
  EXPECT_EQ(At(half, 0, 0), (Px{(30 * 128) * 256 >> 16, (20 * 128) * 256 >> 16, (10 * 128) * 256 >> 16, 255}));

  const uint32_t masks[] = {Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 128)};
  VBitmap mask(3, 1, masks);
  VDib tinted(3, 1);
  // The bitmap serves as a stencil: its own colour is ignored and its opacity scales that of the
  // given colour.
  tinted.DrawBitmapWithColor(mask, 0, 0, 0, 0, 3, 1, Rgba(1, 2, 3, 255));
  EXPECT_EQ(At(tinted, 0, 0), (Px{3, 2, 1, 255}));
  EXPECT_EQ(At(tinted, 1, 0), (Px{0, 0, 0, 255}));
  // W = 256 x 128 = 32768, composited with opacity 128.
  EXPECT_EQ(At(tinted, 2, 0), (Px{3 * 129 * 256 >> 16, 2 * 129 * 256 >> 16, 1 * 129 * 256 >> 16, 255}));
}

TEST(VDib, SourceClippingShiftsNegativeSourceOffsets) {
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 6; ++i) words.push_back(Rgba(i + 1, 0, 0, 255));
  VBitmap bitmap(6, 1, words.data());
  VDib dib(8, 1);
  // A source start of -3 moves the target start 3 to the right and shortens the copy to 3 pixels,
  // instead of reading before the bitmap.
  dib.CopyBitmap(bitmap, 0, 0, -3, 0, 6, 1);
  const int want[] = {0, 0, 0, 1, 2, 3, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(dib, x, 0)[2], want[x]) << x;

  VDib clipped(4, 1);
  // The target start of -2 skips two source pixels, so column 0 shows the third, and the width of
  // 100 is cut to what the bitmap and the surface have.
  clipped.DrawBitmap(bitmap, -2, 0, 0, 0, 100, 5);
  EXPECT_EQ(At(clipped, 0, 0)[2], 3);
  EXPECT_EQ(At(clipped, 3, 0)[2], 6);
  clipped.DrawBitmap(bitmap, 0, 0, 0, 0, -1, 1);

  VPalette palette;
  palette.SetColor(5, Rgba(11, 22, 33, 255));
  VBitmap indexed(1, 1, palette);
  indexed.GetPixel()[0] = 5;
  VDib fromPalette(indexed);
  EXPECT_EQ(At(fromPalette, 0, 0), (Px{33, 22, 11, 255}));

  VDib other(2, 1);
  Set(other, 0, 0, {1, 2, 3, 0});
  Set(other, 1, 0, {4, 5, 6, 255});
  VDib target(2, 1);
  target.DrawDib(other, 0, 0, 0, 0, 2, 1);
  EXPECT_EQ(At(target, 0, 0), (Px{0, 0, 0, 255}));
  EXPECT_EQ(At(target, 1, 0), (Px{4, 5, 6, 255}));
  target.CopyDib(other, 1, 0, 0, 0, 2, 1);
  EXPECT_EQ(At(target, 1, 0), (Px{1, 2, 3, 0}));
}

TEST(VDib, PatternFills) {
  VDib grid(20, 20);
  // A spacing of 1 would be too dense and is widened to 8. The dots replace the pixel, opacity 77
  // included, rather than blend.
  grid.FillGridPattern(Rgba(255, 0, 0, 77), 0, 0, 1, 1.0, 1.0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool dot = x % 8 == 0 && y % 8 == 0;
      EXPECT_EQ(At(grid, x, y), dot ? (Px{0, 0, 255, 77}) : (Px{0, 0, 0, 255})) << x << "," << y;
    }
  VDib shifted(20, 20);
  shifted.FillGridPattern(Rgba(255, 0, 0, 255), 3, 0, 2, 1.0, 2.0);  // 4 wide doubled to 8, 2 high to 8
  // The offset of 3 shifts the grid to the left: dots stand where x + 3 is a multiple of 8, at 5
  // and 13.
  EXPECT_EQ(At(shifted, 5, 0)[2], 255);
  EXPECT_EQ(At(shifted, 13, 8)[2], 255);
  EXPECT_EQ(At(shifted, 0, 0)[2], 0);

  VDib veil(2, 1);
  Set(veil, 0, 0, {100, 100, 100, 255});
  Set(veil, 1, 0, {100, 200, 255, 7});
  veil.FillVeilPattern(Rgba(1, 2, 3, 255), 0, 0, 2, 1);
  EXPECT_EQ(At(veil, 0, 0), (Px{3, 2, 1, 255}));
  EXPECT_EQ(At(veil, 1, 0), (Px{100 * 230 >> 8, 200 * 230 >> 8, 255 * 230 >> 8, 7}));

  VDib solid(1, 1);
  Set(solid, 0, 0, {200, 100, 0, 100});
  // The fill colour is multiplied by its opacity first and the old pixel weighs 255 - 64 = 191:
  // blue becomes 25 + 149 = 174, opacity 255 - 115 = 140. The rectangle starts outside the surface
  // and is clipped.
  solid.FillSolidColor(Rgba(0, 0, 100, 64), -5, -5, 10, 10);
  EXPECT_EQ(At(solid, 0, 0), (Px{(64 * 100 >> 8) + (200 * 191 >> 8), 100 * 191 >> 8, 0, 255 - (155 * 191 >> 8)}));

  VDib chess(12, 1);
  chess.FillChessPattern(Rgba(1, 0, 0, 10), Rgba(2, 0, 0, 20), 0, 0, 12, 1, -3, 0);
  // Y = 0 counts as low; (X - 3) % 10 < 5 for X < 8 (negative sums too).
  for (int x = 0; x < 12; ++x) EXPECT_EQ(At(chess, x, 0)[2], x < 8 ? 2 : 1) << x;
  EXPECT_EQ(At(chess, 0, 0)[3], 20);
}

TEST(VDib, SelectionAreaHonoursTheInnerRectangle) {
  for (int outside : {0, 1}) {
    VDib dib(6, 6);
    dib.Clear(Rgba(0, 0, 0, 255));
    // Plain ints select the form that takes strengths, Rgba words the one that takes colours, so
    // the argument types matter here.
    dib.FillSelectionArea(255, 255, 0, 0, 6, 6, 0, 0, 2, 2, 4, 4, outside);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
        EXPECT_EQ(At(dib, x, y)[0], inside != (outside != 0) ? 255 : 0) << outside << ":" << x << "," << y;
      }
  }
  VDib tinted(2, 1);
  tinted.FillSelectionArea(Rgba(200, 0, 0, 255), Rgba(0, 0, 0, 0), 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(At(tinted, 0, 0)[2], 0) << "even pixels take B";
  EXPECT_EQ(At(tinted, 1, 0)[2], 200);
}

TEST(VDib, PolygonSelectionCoversTheInsideAndBlendsTheEdges) {
  // A square from (1, 1) to (4, 4) and a half-covered column from x 4.5 to 5.
  const int32_t points[] = {4, 16, 16, 64, 16, 64, 64, 16, 64, 16, 16, 0};
  for (int smooth : {0, 1}) {
    VDib dib(6, 6);
    dib.FillSelectionArea(255, 255, points, 0, 0, 0, 0, 0, 0, 0, smooth);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= 1 && x < 4 && y >= 1 && y < 4;
        EXPECT_EQ(At(dib, x, y)[0], inside ? 255 : 0) << smooth << ":" << x << "," << y;
      }
  }
  // Same layout as points: the number of corners, the corners in sixteenths of a pixel with the
  // first one repeated, then a 0. So 8 is x 0.5 and 16 is x 1.
  const int32_t half[] = {4, 8, 0, 16, 0, 16, 16, 8, 16, 8, 0, 0};  // x 0.5 to 1, one row
  VDib dib(2, 1);
  dib.FillSelectionArea(255, 255, half, 0, 0, 0, 0, 0, 0, 0, 1);
  // Two of the four cells covered on all four sub-scanlines: h = 8, u = 127,
  // so the strength becomes (127 x 256) >> 8.
  EXPECT_EQ(At(dib, 0, 0)[0], (255 * 128) >> 8);
  EXPECT_EQ(At(dib, 1, 0)[0], 0);

  // The colour form scales the premultiplied colour and its opacity by the coverage.
  VDib tinted(2, 1);
  Set(tinted, 0, 0, {0, 0, 100, 255});
  tinted.FillSelectionArea(Rgba(200, 0, 0, 255), Rgba(200, 0, 0, 255), half, 0, 0, 0, 0, 0, 0, 0, 1);
  // Coverage 128 gives red 200 x 128 >> 8 = 100 and opacity 127; the old red keeps 100 x 129 >> 8
  // = 50, together 150.
  EXPECT_EQ(At(tinted, 0, 0)[2], (200 * 128 >> 8) + (100 * (256 - (255 * 128 >> 8)) >> 8));
  VDib square(6, 6);
  square.FillSelectionArea(Rgba(0, 0, 0, 128), Rgba(0, 0, 90, 255), points, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(At(square, 2, 2)[0], 90) << "even pixels take B";
  EXPECT_EQ(At(square, 0, 0)[0], 0);

  VDib border(10, 6);
  const float line[] = {1, 3, 9, 3};
  border.DrawSelectionBorder(255, 255, 2.0f, line, 1, 0, 0, 0, 0, 0, 0, 0);
  // Thickness 2 around y 3 reaches from 2 to 4, which fills rows 2 and 3 fully and leaves 1 and 4
  // alone.
  EXPECT_EQ(At(border, 4, 2)[0], 255);
  EXPECT_EQ(At(border, 4, 3)[0], 255);
  EXPECT_EQ(At(border, 4, 1)[0], 0);
  EXPECT_EQ(At(border, 4, 4)[0], 0);
  // The band ends in points half a thickness beyond the end points.
  EXPECT_GT(At(border, 0, 2)[0], 0);
  EXPECT_LT(At(border, 0, 2)[0], 255);
  EXPECT_EQ(At(border, 9, 1)[0], 0);
  VDib single(4, 4);
  const float dot[] = {1, 1, 1, 1};
  single.DrawSelectionBorder(255, 255, 2.0f, dot, 1, 0, 0, 0, 0, 0, 0, 0);
  // A line without length draws nothing, not even a dot of the given thickness.
  EXPECT_EQ(At(single, 1, 1)[0], 0);
}

TEST(VDib, StretchRepeatsAndAveragesSourcePixels) {
  VDib source(4, 2);
  const int values[2][4] = {{10, 20, 31, 40}, {50, 60, 70, 81}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) Set(source, x, y, {values[y][x], 0, 0, values[y][x]});

  VDib twice(8, 4);
  twice.StretchDib(source);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(twice, x, y)[0], values[y / 2][x / 2]) << x << "," << y;

  VDib wider(6, 2);
  wider.StretchDib(source);
  // Two source pixels become three: the first, the rounded mean, the second. 10 and 20 give (10 +
  // 20 + 1) / 2 = 15, and 31 and 40 give 36.
  const int row0[] = {10, 15, 20, 31, 36, 40};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(At(wider, x, 0)[0], row0[x]) << x;
    EXPECT_EQ(At(wider, x, 0)[3], row0[x]) << "opacity " << x;
  }

  VDib half(2, 1);
  half.StretchDib(source);
  // Rounded horizontal averages 15 and 55, then (a + b) / 2 truncated.
  EXPECT_EQ(At(half, 0, 0)[0], (15 + 55) / 2);
  EXPECT_EQ(At(half, 1, 0)[0], ((31 + 40 + 1) / 2 + (70 + 81 + 1) / 2) / 2);

  VDib empty;
  half.StretchDib(empty);
  empty.StretchDib(source);
  EXPECT_EQ(At(half, 0, 0)[0], 35);
}

TEST(VDib, WholeNumberEnlargementsCopyPixelsAndTouchNoPadding) {
  // Sizes on both sides of the sixteen and four pixels copied at a time.
  struct Case {
    int width, height, factorX, factorY;
  } cases[] = {{17, 3, 2, 2}, {5, 2, 3, 3}, {4, 3, 2, 1}, {3, 4, 1, 2}, {1, 1, 2, 2}, {33, 2, 2, 3}, {7, 1, 4, 2}};
  for (const Case& c : cases) {
    VDib source(c.width, c.height);
    // The four formulas stay within a byte for each case and differ between neighbours, so a pixel
    // taken from the wrong column or row shows.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) Set(source, x, y, {x * 7 + y, 200 - x, y * 31 + 1, 255 - x - 3 * y});
    VDib target(c.width * c.factorX, c.height * c.factorY);
    target.StretchDib(source);
    for (int y = 0; y < target.GetHeight(); ++y)
      for (int x = 0; x < target.GetWidth(); ++x)
        ASSERT_EQ(At(target, x, y), At(source, x / c.factorX, y / c.factorY))
            << c.width << "x" << c.height << " at " << x << "," << y;
    // A row of 34 pixels uses 102 of its 104 bytes; copying 16 or 4 pixels at a time could spill
    // into the last two.
    const int used = target.GetWidth() * 3;
    for (int y = 0; y < target.GetHeight(); ++y)
      for (int i = used; i < target.GetStride(); ++i)
        ASSERT_EQ(target.GetPixel()[y * target.GetStride() + i], 0) << c.width << "x" << c.height << " row " << y;
  }
}

TEST(VDib, BitmapLineKeepsItsCapsUnstretched) {
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 10; ++i) words.push_back(Rgba(10 * (i + 1), 0, 0, 255));
  VBitmap bitmap(10, 1, words.data());
  VDib dib(8, 3);
  dib.DrawBitmapLine(bitmap, 0, 1.5, 6, 1.5, 2, 3, 1, 1);
  // The line is 6 long: caps of 2 and 3 source pixels keep their size, which leaves one pixel for
  // the five in the middle, and that shows the first of them, 30.
  const int want[] = {10, 20, 30, 80, 90, 100, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(dib, x, 1)[2], want[x]) << x;
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(At(dib, x, 0)[2], 0);
    EXPECT_EQ(At(dib, x, 2)[2], 0);
  }
  dib.DrawBitmapLine(bitmap, 3, 3, 3, 3, 0, 0, 1, 1);
}

// A font of Index4 glyphs: 'A' a 2 x 1 box, the default character a 1 x 1 box.
struct Text : ::testing::Test {
  VFont font{Index4};
  void SetUp() override {
    VGlyph* a = font.CreateGlyph('A', 0, 2, 1, nullptr);
    a->GetPixel()[0] = 15;
    a->GetPixel()[1] = 0x1F;  // beyond the format: only its low four bits count
    // An origin of -1 puts the box above the pen line, so text drawn at y 2 lands in row 1; the
    // fallback glyph below keeps its default origin and lands in row 2.
    a->SetOrigin(0, -1);
    a->SetAdvance(3, 0);
    font.SetDefaultChar(1);
    VGlyph* fallback = font.CreateGlyph(1, 0, 1, 1, nullptr);
    fallback->GetPixel()[0] = 15;
    fallback->SetAdvance(2, 0);
    font.CreateGlyph(' ', 0, 0, 0, nullptr)->SetAdvance(4, 0);
  }
};

TEST_F(Text, DrawStringPlacesGlyphsAndFallsBackToTheDefault) {
  VDib dib(8, 3);
  dib.DrawString(u"AzA", 0, 2, &font, Rgba(200, 0, 0, 255), 0, 0, 8, 3);
  // 'A' at x 0 and 1, the default glyph for 'z' at x 3, 'A' again at 5 and 6.
  const int want[] = {200, 200, 0, 0, 0, 200, 200, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(dib, x, 1)[2], want[x]) << x;
  EXPECT_EQ(At(dib, 3, 2)[2], 200);

  VFont bare(Index1);
  VGlyph* b = bare.CreateGlyph('B', 0, 1, 1, nullptr);
  b->GetPixel()[0] = 1;
  VDib skipped(4, 1);
  skipped.DrawString(u"xB", 1, 0, &bare, Rgba(0, 0, 99, 255), 0, 0, 4, 1);
  EXPECT_EQ(At(skipped, 1, 0)[0], 99) << "a character without any glyph does not move the pen";

  VDib clipped(8, 3);
  clipped.DrawString(u"A", 0, 2, &font, Rgba(200, 0, 0, 255), 1, 0, 8, 3);
  EXPECT_EQ(At(clipped, 0, 1)[2], 0);
  EXPECT_EQ(At(clipped, 1, 1)[2], 200);
}

TEST_F(Text, DrawStringBlendsPartialInk) {
  VGlyph* a = font['A'];
  a->GetPixel()[0] = 5;   // alpha 255 x 5 / 15 = 85
  a->GetPixel()[1] = 0x10;  // masked to 0: no ink
  VDib dib(2, 1);
  dib.DrawString(u"A", 0, 1, &font, Rgba(255, 0, 0, 255), 0, 0, 2, 1);
  EXPECT_EQ(At(dib, 0, 0)[2], (255 * 86 * 256) >> 16);
  EXPECT_EQ(At(dib, 1, 0), (Px{0, 0, 0, 255}));
}

TEST_F(Text, TextSizeIsTheUnionOfTheGlyphBoxes) {
  VRect rect;
  VDib::GetTextSize(&font, u"A A", &rect);
  // The second A starts at 3 + 4 = 7 and is 2 wide, so the right side is 9, not the final pen
  // position 10. The top is -1 because of the origin.
  EXPECT_EQ(rect, VRect(0, -1, 9, 0));
  VDib::GetTextSize(&font, u"  ", &rect);
  EXPECT_EQ(rect, VRect(0, 0, 0, 0));
  VFont empty(Index8);
  VDib::GetTextSize(&empty, u"x", &rect);
  // With no glyph at all the result is an inverted box, its right side left of its left, while the
  // blank glyphs above give an empty one at 0.
  EXPECT_EQ(rect, VRect(65535, 65535, -65535, -65535));
  VDib::GetTextSize(&font, u"A", nullptr);
}

}  // namespace
