/*
 * Pins down, pixel by pixel, what VBitmapConverter writes for small bitmaps. Mode 0 reduces each
 * pixel by itself, mode 1 first adds an offset taken from a 16 x 16 threshold table, and mode 2
 * carries the error of each reduction on to neighbouring pixels. Reduced channels are stored
 * widened back to 8 bits. Converted runs one conversion into a new bitmap of the source's size,
 * and Pixels reads back the stored words, which are indices when the destination has a palette.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"

namespace {

std::vector<uint32_t> Pixels(const VBitmap& bitmap) {
  return {bitmap.GetPixel(), bitmap.GetPixel() + bitmap.GetPixelCount()};
}

std::vector<uint32_t> Converted(const VBitmap& source, VColorFormat format, int mode,
                                const VBitmap* alpha = nullptr) {
  VBitmap destination(source.GetWidth(), source.GetHeight(), format);
  VBitmapConverter(&destination, &source, alpha, mode).Convert();
  return Pixels(destination);
}

TEST(VBitmapConverter, ThresholdTable) {
  // These values run down column 0: x stays 0 while y goes from 0 to 15.
  const int row0[] = {0, 192, 48, 240, 12, 204, 60, 252, 3, 195, 51, 243, 15, 207, 63, 255};
  for (int y = 0; y < 16; ++y) EXPECT_EQ(VBitmapConverter::GetThreshold(0, y), row0[y]) << y;
  EXPECT_EQ(VBitmapConverter::GetThreshold(1, 0), 128);
  EXPECT_EQ(VBitmapConverter::GetThreshold(1, 1), 64);
  EXPECT_EQ(VBitmapConverter::GetThreshold(2, 0), 32);
  EXPECT_EQ(VBitmapConverter::GetThreshold(15, 15), 85);
  // The table repeats every 16 pixels both ways: 17 and 33 both fall on 1.
  EXPECT_EQ(VBitmapConverter::GetThreshold(17, 33), VBitmapConverter::GetThreshold(1, 1));
  std::vector<int> seen(256);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) ++seen[VBitmapConverter::GetThreshold(x, y)];
  // Each value from 0 to 255 occurs exactly once in a 16 x 16 tile, which spreads the offsets
  // evenly.
  EXPECT_EQ(seen, std::vector<int>(256, 1));
}

TEST(VBitmapConverter, ChannelReductionWithoutDithering) {
  struct Case {
    VColorFormat format;
    uint32_t in, out;
  };
  // The low bits are cut, not rounded, and the rest is widened by repeating its top bits: 0x78 at
  // 5 bits is 01111, stored as 01111011 = 0x7B. So 0x07 at 5 bits becomes 0, though 0x08 is
  // nearer.
  const Case cases[] = {
      {Rgba8888, 0x12345678, 0x12345678},
      {Rgba4444, 0x12345678, 0x11335577},
      {Rgba5658, 0x80FFFF07, 0x80FFFF00},
      {Rgba5658, 0x12345678, 0x1231557B},
      {Rgba5654, 0x12345678, 0x1131557B},
      {Rgba5558, 0x12345678, 0x1231527B},
      {Graya88, 0x80FFFFFF, 0x800000FF},
      {Graya88, 0x40000080, 0x40000026},  // (77 x 128) >> 8 = 38
      {Graya44, 0x4B000080, 0x44000022},
  };
  for (const auto& c : cases) {
    VBitmap source(1, 1, &c.in);
    EXPECT_EQ(Converted(source, c.format, 0)[0], c.out) << c.format;
    EXPECT_EQ(Converted(source, c.format, 7)[0], c.out) << "unknown mode acts as none " << c.format;
  }
}

TEST(VBitmapConverter, OrderedDitheringOffsetsByThreshold) {
  // Column 0: thresholds 0 and 192, offsets -4 and 2 at 5 bits, -2 and 1 at 6.
  const uint32_t in[] = {0x80000306, 0x80000306};
  // Red 6 and green 3 become 6 - 4 = 2 and 3 - 2 = 1 in the first row, both cut to 0. In the
  // second, 6 + 2 = 8 gives 0x08 and 3 + 1 = 4 gives 0x04.
  VBitmap source(1, 2, in);
  EXPECT_EQ(Converted(source, Rgba5658, 1), (std::vector<uint32_t>{0x80000000, 0x80000408}));
  // Alpha 0 and 255 stay exact, other alphas are dithered like colour.
  const uint32_t alphas[] = {0x00000000, 0xFF000000, 0x07000000, 0x07000000};
  VBitmap alphaSource(1, 4, alphas);
  EXPECT_EQ(Converted(alphaSource, Rgba4444, 1), (std::vector<uint32_t>{0x00000000, 0xFF000000, 0x00000000, 0x00000000}));
  const uint32_t grey[] = {0x0C0000FD, 0x0C0000FD};  // luminance 76
  VBitmap greySource(1, 2, grey);
  // At 4 bits the offsets are -8 and 4: 76 - 8 = 68 gives 0x44 and 76 + 4 = 80 gives 0x55. Alpha
  // 12 becomes 4, cut to 0, and then 16, which gives 0x11.
  EXPECT_EQ(Converted(greySource, Graya44, 1), (std::vector<uint32_t>{0x00000044, 0x11000055}));
  // 8-bit channels are never dithered.
  EXPECT_EQ(Converted(greySource, Graya88, 1), (std::vector<uint32_t>{0x0C00004C, 0x0C00004C}));
}

TEST(VBitmapConverter, ErrorDiffusionIsSerpentineAndWeightedByAlpha) {
  const uint32_t in[] = {0xFF0C0C0C, 0x80402010, 0x00FFFFFF, 0xC0123456, 0xFF7F7F7F, 0x10F0E0D0,
                         0xFF000000, 0x7F818283, 0xFF0D1E2F, 0x33333333, 0xFFFFFFFF, 0x08090A0B};
  VBitmap source(4, 3, in);
  // These words depend on scan direction, error shares and alpha weights together. Alpha is
  // diffused as well: 0x10 alone would give 0x11, but the errors carried in bring the sixth
  // pixel's alpha to 0.
  EXPECT_EQ(Converted(source, Rgba4444, 2),
            (std::vector<uint32_t>{0xFF000000, 0x88442211, 0x00FFFFFF, 0xCC113355, 0xFF888888, 0x00FFEEDD,
                                   0xFF000000, 0x77888888, 0xFF001122, 0x33333333, 0xFFFFFFFF, 0x00000000}));
  EXPECT_EQ(Converted(source, Rgba5658, 2),
            (std::vector<uint32_t>{0xFF080C08, 0x80422010, 0x00FFFFFF, 0xC0103452, 0xFF847D84, 0x10F7E3D6,
                                   0xFF000000, 0x7F848284, 0xFF081C29, 0x33313431, 0xFFFFFFFF, 0x08080808}));
}

TEST(VBitmapConverter, TransparentPixelsSpreadNoColourError) {
  // 0x0A rounds to 0 on its own and to 0x11 with the error of an opaque 0x0F
  // before it (incoming 7 x 15 / 16 = 6).
  std::vector<uint32_t> in(64, 0x000F0F0F);
  for (int i : {1, 13, 50}) in[i] = 0xFF0A0A0A;
  VBitmap source(8, 8, in.data());
  const auto out = Converted(source, Rgba4444, 2);
  for (int i : {1, 13, 50}) EXPECT_EQ(out[i], 0xFF000000u) << i;
  // Once opaque, the first pixel passes its error on: 10 + 6 = 16 reaches the next level, 0x11.
  in[0] = 0xFF0F0F0F;
  VBitmap opaque(8, 8, in.data());
  EXPECT_EQ(Converted(opaque, Rgba4444, 2)[1], 0xFF111111u);
}

TEST(VBitmapConverter, ErrorDiffusionKeepsTheAverageColour) {
  std::vector<uint32_t> in(32 * 32, 0xFF303030);
  VBitmap source(32, 32, in.data());
  long sum = 0;
  for (uint32_t p : Converted(source, Rgba4444, 2)) sum += p & 0xFF;
  // 0x30 lies between the levels 0x22 and 0x33. Reducing each pixel by itself would give 51
  // throughout, 3 away from 48 and outside the tolerance.
  EXPECT_NEAR(static_cast<double>(sum) / in.size(), 0x30, 2.0);
}

TEST(VBitmapConverter, AlphaSourceLuminanceReplacesOpacity) {
  const uint32_t colours[] = {0x11223344, 0x55667788};
  const uint32_t white[] = {0x00FFFFFF, 0x00FFFFFF};
  const uint32_t black[] = {0xFF000000, 0xFF000000};
  VBitmap source(2, 1, colours), whiteMask(2, 1, white), blackMask(2, 1, black);
  // The masks' own alpha does not count: white with alpha 0 makes the pixels opaque, black with
  // alpha 255 makes them transparent.
  EXPECT_EQ(Converted(source, Rgba8888, 0, &whiteMask), (std::vector<uint32_t>{0xFF223344, 0xFF667788}));
  EXPECT_EQ(Converted(source, Rgba8888, 0, &blackMask), (std::vector<uint32_t>{0x00223344, 0x00667788}));

  // Palette bitmaps are read through their palettes.
  VBitmap clutMask(2, 1, Clut8);
  clutMask.GetPalette()->SetColor(1, 0x000000FF);  // luminance 76
  clutMask.Clear(1);
  EXPECT_EQ(Converted(source, Rgba8888, 0, &clutMask), (std::vector<uint32_t>{0x4C223344, 0x4C667788}));
}

TEST(VBitmapConverter, WorksOnTheCommonAreaOnly) {
  const uint32_t in[] = {0x12345678, 0x12345678, 0x12345678, 0x12345678};
  VBitmap source(2, 2, in);
  VBitmap destination(3, 1, Rgba4444);
  destination.Clear(0xDEADBEEF);
  VBitmapConverter(&destination, &source, nullptr, 2).Convert();
  // The bitmaps share only 2 x 1 pixels, so the third destination pixel keeps its fill value.
  EXPECT_EQ(Pixels(destination), (std::vector<uint32_t>{0x11335577, 0x11335577, 0xDEADBEEF}));
  VBitmap empty(0, 4, Rgba4444);
  VBitmapConverter(&empty, &source, nullptr, 2).Convert();  // nothing to do, no failure
}

TEST(VBitmapConverter, OtherFormatsAreLeftUnchanged) {
  const uint32_t in[] = {0x12345678};
  VBitmap source(1, 1, in);
  for (VColorFormat format : {Gray8, Rgb565, Gray1, Index4}) {
    VBitmap destination(1, 1, format);
    destination.Clear(0xCAFE);
    VBitmapConverter(&destination, &source, nullptr, 0).Convert();
    EXPECT_EQ(destination[0], 0xCAFEu) << format;
  }
}

TEST(VBitmapConverter, FailsWithoutSourceOrPixels) {
  const uint32_t in[] = {1};
  VBitmap source(1, 1, in), destination(1, 1, Rgba8888), empty, otherEmpty(Rgba4444);
  const VString& msg = VBitmapConverter::VBitmapError::Msg1;
  EXPECT_EQ(msg, VString(u"Bitmap conversion failed.Internal Error."));
  EXPECT_EQ(Thrown<VBitmapConverter::VBitmapError>([&] { VBitmapConverter(&destination, nullptr).Convert(); }), msg);
  EXPECT_EQ(Thrown<VBitmapConverter::VBitmapError>([&] { VBitmapConverter(nullptr, &source).Convert(); }), msg);
  // Two bitmaps without pixels fail, but a single empty one, as in the next two calls, just leaves
  // no common area and nothing to do.
  EXPECT_EQ(Thrown<VBitmapConverter::VBitmapError>([&] { VBitmapConverter(&empty, &otherEmpty).Convert(); }), msg);
  VBitmapConverter(&empty, &source).Convert();
  VBitmapConverter(&destination, &empty).Convert();
  EXPECT_EQ(destination[0], 0u);
}

TEST(VBitmapConverter, Clut8TakesPaletteColoursAsTheyAre) {
  const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0x80FF0000, 0x00000000, 0xFF00FF00, 0xFF00FF00};
  VPalette palette(colours, 6, Mapping4442);
  const uint32_t image[] = {0xFFFFFFFF, 0x80FF0000, 0x00000000, 0xFF00FF00, 0xFF000000, 0xFFFFFFFF,
                            0x80FF0000, 0xFF000000, 0x00000000};
  VBitmap source(3, 3, image);
  for (int mode : {0, 1, 2}) {
    VBitmap destination(3, 3, palette);
    // The three modes must agree here: a colour found in the palette is neither shifted by a
    // threshold nor leaves an error to spread.
    VBitmapConverter(&destination, &source, nullptr, mode).Convert();
    // The highest equal entry wins the exact match.
    EXPECT_EQ(Pixels(destination), (std::vector<uint32_t>{1, 2, 3, 5, 0, 1, 2, 0, 3})) << mode;
  }
}

TEST(VBitmapConverter, Clut8SearchesTheNearestAndDiffusesAgainstIt) {
  const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0x800000FF, 0x00000000};
  VPalette palette(colours, 4, Mapping4442);
  const uint32_t image[] = {0xFF7C7C7C, 0xFF7C7C7C, 0xC0406080, 0xFFFFFFFF, 0x40FFFFFF, 0xFF202020,
                            0x90C00000, 0xFF7C7C7C, 0x20000000, 0xFF808080, 0xFF606060, 0x7F0000FF};
  VBitmap source(4, 3, image);
  VBitmap destination(4, 3, palette);
  VBitmapConverter(&destination, &source, nullptr, 2).Convert();
  // The first 0x7C is 124 from black and 131 from white, so it turns black. Its error gives the
  // next pixel 7 x 124 / 16 = 54, and 124 + 54 = 178 is nearer to white.
  EXPECT_EQ(Pixels(destination), (std::vector<uint32_t>{0, 1, 0, 1, 2, 0, 0, 2, 3, 1, 0, 2}));

  // Ordered offsets run from -16 to 15: 0x7C turns white where t >= 160, on
  // 96 of the 256 thresholds.
  std::vector<uint32_t> grey(16 * 16, 0xFF7C7C7C);
  VBitmap field(16, 16, grey.data());
  VBitmap fieldOut(16, 16, palette);
  VBitmapConverter(&fieldOut, &field, nullptr, 0).Convert();
  EXPECT_EQ(Pixels(fieldOut), std::vector<uint32_t>(256, 0));
  // At t = 160 the offset is 4, and 124 + 4 = 128 is 127 from white but 128 from black, so white
  // just wins.
  VBitmapConverter(&fieldOut, &field, nullptr, 1).Convert();
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y)
      EXPECT_EQ(fieldOut[y * 16 + x], VBitmapConverter::GetThreshold(x, y) >= 160 ? 1u : 0u) << x << "," << y;
}

}  // namespace
