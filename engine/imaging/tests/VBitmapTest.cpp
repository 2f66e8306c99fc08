/*
 * Pins down how VBitmap manages its pixel buffer and palette and what its pixel operations
 * compute. The first tests take bitmaps through construction, copying, resizing and format changes
 * and expect a read outside the buffer to give 0. The later ones compare copying, alpha transfer,
 * luminance conversion, equality and the area hash with values worked out by hand or by a plain
 * loop. Pixel words hold alpha in the top byte and red in the low one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"

// Huge allocations in the tests must fail with a null pointer, not abort.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

TEST(VBitmap, ConstructorsSizeFormatAndPalette) {
  VBitmap plain;
  EXPECT_EQ(plain.GetFormat(), Rgba8888);
  EXPECT_EQ(plain.GetPixel(), nullptr);
  EXPECT_EQ(plain.GetPalette(), nullptr);

  VBitmap clut(3, 2, Clut8);
  ASSERT_NE(clut.GetPalette(), nullptr);
  ASSERT_NE(clut.GetPixel(), nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(clut[i], 0u);

  VPalette palette(Rgba4444);
  palette.SetColor(2, 0xFFFFFFFF);
  VBitmap fromPalette(4, 4, palette);
  EXPECT_EQ(fromPalette.GetFormat(), Clut8);
  // A 4444 palette keeps the upper four bits of each channel, so white comes back as 0xF0F0F0F0.
  // The bitmap holds these entries in a palette object of its own.
  EXPECT_EQ(fromPalette.GetPalette()->GetColor(2), 0xF0F0F0F0u);
  EXPECT_NE(fromPalette.GetPalette(), &palette);

  const uint32_t pixels[] = {1, 2, 3, 4, 5, 6};
  VBitmap fromPixels(3, 2, pixels);
  EXPECT_EQ(fromPixels[5], 6u);
  EXPECT_EQ(fromPixels[6], 0u);
  EXPECT_EQ(fromPixels[-1], 0u);
  EXPECT_EQ(plain[0], 0u);
}

TEST(VBitmap, CopiesOwnTheirBufferAndPalette) {
  VBitmap a(2, 2, Clut8);
  a.Clear(7);
  a.GetPalette()->SetColor(7, 0xFF112233);
  VBitmap b(a);
  VBitmap c(Rgba4444);
  c = a;
  // The source changes only after both copies exist. A shared buffer would show 1 in the copies
  // and a shared palette 0.
  a.Clear(1);
  a.GetPalette()->SetColor(7, 0);
  for (const VBitmap* copy : {&b, &c}) {
    EXPECT_EQ(copy->GetFormat(), Clut8);
    EXPECT_EQ((*copy)[3], 7u);
    EXPECT_EQ(copy->GetPalette()->GetColor(7), 0xFF112233u);
  }
  c = VBitmap();
  EXPECT_EQ(c.GetPalette(), nullptr);
  EXPECT_EQ(c.GetPixel(), nullptr);
}

TEST(VBitmap, SetSizeReplacesTheBufferWithZeros) {
  VBitmap bitmap(2, 2, Rgba8888);
  bitmap.Clear(0xFFFFFFFF);
  bitmap.SetSize(3, 1);
  EXPECT_EQ(bitmap[0], 0u);
  EXPECT_EQ(bitmap[3], 0u);
  bitmap.SetSize(0, 5);
  EXPECT_EQ(bitmap.GetPixel(), nullptr);
  bitmap.Clear(1);  // no buffer, nothing to do
}

TEST(VBitmap, ImpossibleSizesThrowOutOfMemoryAndLeaveNoBuffer) {
  VBitmap bitmap(2, 2, Rgba8888);
  EXPECT_EQ(Thrown<VOutOfMemory>([&] { bitmap.SetSize(-1, 4); }), VOutOfMemory::Msg);
  // The failed call has already given up the old 2 x 2 buffer. The count must say so too, or
  // indexing would reach for pixels that no longer exist.
  EXPECT_EQ(bitmap.GetPixel(), nullptr);
  EXPECT_EQ(bitmap.GetPixelCount(), 0u);
  // Far beyond any memory; the product does not fit in 32 bits either.
  EXPECT_EQ(Thrown<VOutOfMemory>([&] { bitmap.SetSize(0x7FFFFFFF, 0x7FFFFFFF); }), VOutOfMemory::Msg);
  EXPECT_EQ(bitmap.GetPixel(), nullptr);
  EXPECT_EQ(bitmap[0], 0u);
  // Here the product of the sides is a positive 9, so a check of the product alone would let it
  // pass.
  EXPECT_EQ(Thrown<VOutOfMemory>([] { VBitmap(-3, -3, Clut8); }), VOutOfMemory::Msg);
}

TEST(VBitmap, SetFormatReplacesThePalette) {
  VBitmap bitmap(1, 1, Clut8);
  bitmap.Clear(9);
  bitmap.GetPalette()->SetColor(0, 0x12345678);
  bitmap.SetFormat(Clut8);
  // Setting the format the bitmap already has still installs a fresh palette, whose entry 0 is
  // neither valid nor coloured.
  EXPECT_EQ(bitmap.GetPalette()->GetValid(0), 0);
  EXPECT_EQ(bitmap.GetPalette()->GetColor(0), 0u);
  bitmap.GetPalette()->SetColor(1, 0x12345678);  // Rgba8888 palette: unmasked
  EXPECT_EQ(bitmap.GetPalette()->GetColor(1), 0x12345678u);
  bitmap.SetFormat(Rgba4444);
  EXPECT_EQ(bitmap.GetPalette(), nullptr);
  EXPECT_EQ(bitmap[0], 9u);
}

TEST(VBitmap, CopyAndCopyAlphaWorkOnTheCommonArea) {
  const uint32_t small[] = {0x11000001, 0x22000002, 0x33000003, 0x44000004};
  VBitmap source(2, 2, small);
  VBitmap target(3, 1, Rgba8888);
  target.Clear(0xFFABCDEF);
  // Source 2 x 2 and target 3 x 1 share two pixels of the first row; the third column of the
  // target must keep its value.
  target.Copy(source);
  EXPECT_EQ(target[0], 0x11000001u);
  EXPECT_EQ(target[1], 0x22000002u);
  EXPECT_EQ(target[2], 0xFFABCDEFu);

  target.Clear(0xFFABCDEF);
  target.CopyAlpha(source);
  EXPECT_EQ(target[0], 0x11ABCDEFu);
  EXPECT_EQ(target[1], 0x22ABCDEFu);
  EXPECT_EQ(target[2], 0xFFABCDEFu);

  VBitmap clut(1, 1, Clut8);
  clut.Clear(4);
  clut.GetPalette()->SetColor(4, 0x80FFFFFF);
  // Alpha comes from the palette colour that index 4 selects, 0x80, not from the index word, whose
  // top byte is 0.
  target.CopyAlpha(clut);
  EXPECT_EQ(target[0], 0x80ABCDEFu);

  clut.CopyAlpha(source);  // a palette bitmap keeps its indices
  EXPECT_EQ(clut[0], 4u);
  VBitmap empty;
  target.Copy(empty);
  EXPECT_EQ(target[0], 0x80ABCDEFu);
}

TEST(VBitmap, ConvertRGB2AlphaTurnsLuminanceIntoOpacity) {
  const uint32_t pixels[] = {0xFFFFFFFF, 0xFF000000, 0x800000FF, 0x00FFFFFF};
  VBitmap bitmap(4, 1, pixels);
  // Opacity becomes luminance x (alpha + 1) >> 8 and the colour becomes white. For red at alpha
  // 0x80 that is 76 x 129 >> 8 = 38, or 0x26; opaque black turns fully transparent.
  bitmap.ConvertRGB2Alpha();
  EXPECT_EQ(bitmap[0], 0xFFFFFFFFu);
  EXPECT_EQ(bitmap[1], 0x00FFFFFFu);
  EXPECT_EQ(bitmap[2], ((76u * 129) >> 8) << 24 | 0x00FFFFFF);  // red: L = 76
  EXPECT_EQ(bitmap[3], 0x00FFFFFFu);
}

TEST(VBitmap, AreaBitmapsEqualComparesSizeFormatAndPixels) {
  VBitmap a(2, 2, Rgba8888), b(2, 2, Rgba8888);
  EXPECT_EQ(a.AreaBitmapsEqual(b), 1);
  b.GetPixel()[3] = 1;
  EXPECT_EQ(a.AreaBitmapsEqual(b), 0);
  EXPECT_EQ(a.AreaBitmapsEqual(VBitmap(2, 2, Rgba4444)), 0);
  EXPECT_EQ(a.AreaBitmapsEqual(VBitmap(4, 1, Rgba8888)), 0);
  EXPECT_EQ(VBitmap(0, 3, Clut8).AreaBitmapsEqual(VBitmap(0, 3, Clut8)), 1);
  EXPECT_EQ(VBitmap(Clut8).AreaBitmapsEqual(VBitmap(0, 3, Clut8)), 0);
}

// Against the definition, one pixel after the other, for area widths that
// do and do not divide into groups of four.
TEST(VBitmap, CalcHashIsTheRowByRowPolynomial) {
  std::vector<uint32_t> pixels(23 * 6);
  uint32_t seed = 1;
  for (uint32_t& p : pixels) p = seed = seed * 1103515245u + 12345u;
  const VBitmap bitmap(23, 6, pixels.data());
  // Four left edges with every right edge up to 23 give each remainder of the width modulo four at
  // each start column.
  for (int left = 0; left < 4; ++left)
    for (int right = left; right <= 23; ++right) {
      const VRect area(left, 1, right, 6);
      uint64_t h = 0;
      for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) h = h * 37 + pixels[static_cast<size_t>(y) * 23 + x];
        h += h >> 5;
      }
      ASSERT_EQ(bitmap.CalcHash(area), h) << left << " " << right;
    }
}

TEST(VBitmap, CalcHashOverAreas) {
  const uint32_t one[] = {1};
  EXPECT_EQ(VBitmap(1, 1, one).CalcHash(VRect(0, 0, 1, 1)), 1u);
  const uint32_t two[] = {1, 2};
  // 1 x 37 + 2 = 39, and the end of the row adds 39 >> 5 = 1.
  EXPECT_EQ(VBitmap(2, 1, two).CalcHash(VRect(0, 0, 2, 1)), 40u);

  const uint32_t grid[] = {9, 9, 9, 9, 1, 2, 9, 1, 2};
  VBitmap bitmap(3, 3, grid);
  // Rows 1, 2, columns 1, 2: row 1 gives 40, row 2 40 x 37 x 37 + 39 = 54799, + 1712.
  EXPECT_EQ(bitmap.CalcHash(VRect(1, 1, 3, 3)), 56511u);
  EXPECT_EQ(bitmap.CalcHash(VRect(0, 2, 3, 2)), 0u);
  EXPECT_EQ(bitmap.CalcHash(VRect(1, 0, 1, 3)), 0u);  // empty rows add nothing to 0
  // Wraps at 64 bits.
  const uint32_t white[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  // Seven white pixels still fit into 64 bits; the eighth multiplies by 37 once more and
  // overflows, which unsigned arithmetic takes modulo 2^64.
  uint64_t h = 0;
  for (int i = 0; i < 8; ++i) h = h * 37 + 0xFFFFFFFFu;
  h += h >> 5;
  EXPECT_EQ(VBitmap(8, 1, white).CalcHash(VRect(0, 0, 8, 1)), h);
}

}  // namespace
