/*
 * Tests the BMP reader, the platform reader and the choice between readers by file extension.
 * Images are built in memory by the images helpers and read through ReadBmp or ReadPlatform; the
 * error tests also write them to a temporary folder, because the message depends on whether the
 * input was a file or a block of memory. The BMP reader keeps indexed images as indices with a
 * palette, while the platform reader hands out colour words for them. Expected colours have red in
 * the low byte and alpha in the high byte, the reverse of the 0xRRGGBB palettes given to the
 * helpers.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "foundation/tests/TempFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

using images::Bmp;
using BmpError = VBitmapReaderBmp::VBitmapError;
using PlatformError = VBitmapReaderGdiPlus::VBitmapError;
using Pixels = std::vector<uint32_t>;

// Neither reader can be copied; making one copyable breaks the build here.
static_assert(!std::is_copy_constructible_v<VBitmapReaderBmp> && !std::is_copy_assignable_v<VBitmapReaderBmp>);
static_assert(!std::is_copy_constructible_v<VBitmapReaderGdiPlus>);

// The reader fills the local bitmap through the pointer it is given. It reads from the caller's
// bytes, which have to live until Read returns.
VBitmap ReadBmp(const std::string& bytes) {
  VBitmap bitmap;
  VBitmapReaderBmp(&bitmap, bytes.data(), int(bytes.size())).Read();
  return bitmap;
}

VBitmap ReadPlatform(const std::string& bytes) {
  VBitmap bitmap;
  VBitmapReaderGdiPlus(&bitmap, bytes.data(), int(bytes.size())).Read();
  return bitmap;
}

// One word per pixel, row after row from the top. Indexed bitmaps give palette indices here, not
// colours.
std::vector<uint32_t> Words(const VBitmap& bitmap) {
  return std::vector<uint32_t>(bitmap.GetPixel(), bitmap.GetPixel() + bitmap.GetPixelCount());
}

// 2 x 2, 24 bits: top row red, green; bottom row blue, white.
Bmp TwoByTwo(bool topDown) {
  Bmp bmp;
  bmp.width = 2;
  // A negative height marks a BMP whose rows are stored from the top down.
  bmp.height = topDown ? -2 : 2;
  // BMP stores blue, green, red, so 0, 0, 255 is red and reads as 0xFF0000FF.
  const std::vector<uint8_t> top = {0, 0, 255, 0, 255, 0}, bottom = {255, 0, 0, 255, 255, 255};
  // Rows go in file order, so the bottom row comes first unless the height is negative. Both files
  // show the same picture.
  bmp.rows = topDown ? std::vector{top, bottom} : std::vector{bottom, top};
  return bmp;
}

TEST(VBitmapReaderBmp, BottomUpAndTopDownReadAlike) {
  const std::vector<uint32_t> expected = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  for (bool topDown : {false, true}) {
    VBitmap bitmap = ReadBmp(TwoByTwo(topDown).Bytes());
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(bitmap.GetFormat(), Rgb888);
    EXPECT_EQ(Words(bitmap), expected) << topDown;
  }
}

// One small image for each layout the BMP reader takes, with the format it should report and the
// words it should give.
TEST(VBitmapReaderBmp, PixelFormats) {
  struct Case {
    const char* name;
    Bmp bmp;
    VColorFormat format;
    std::vector<uint32_t> pixels;
  };
  // Builds a one-row image. Palette and masks stay empty unless a case passes them.
  auto make = [](uint16_t bits, int width, std::vector<uint8_t> row, uint32_t compression = 0,
                 std::vector<uint32_t> palette = {}, std::vector<uint32_t> masks = {}) {
    Bmp bmp;
    bmp.bits = bits;
    bmp.width = width;
    bmp.compression = compression;
    bmp.palette = palette;
    bmp.masks = masks;
    bmp.rows = {row};
    return bmp;
  };
  const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<uint32_t> sixteen(16, 0);
  sixteen[3] = 0x102030;
  // Packed pixels start at the high bits: 0x1B is 00 01 10 11 and gives 0, 1, 2, 3. Sixteen bits
  // without masks read as 565: the bytes 01 0C make 0x0C01, so red 1, green 32, blue 1. Widening
  // repeats the top bits below, which turns 5-bit 1 into 0x08 and 6-bit 32 into 128 + 2 = 0x82,
  // together 0xFF088208. The fourth byte of a 32-bit pixel is dropped and alpha set to 0xFF.
  std::vector<Case> cases = {
      {"1 x 1 in a 4-byte row", make(24, 1, {1, 2, 3}), Rgb888, {0xFF010203}},
      {"32 bits with alpha read opaque", make(32, 2, {1, 2, 3, 0, 4, 5, 6, 0x80}), Rgba8888, {0xFF010203, 0xFF040506}},
      {"2 bits, four pixels a byte", make(2, 5, {0x1B, 0x80}, 0, four), Index2, {0, 1, 2, 3, 2}},
      {"1 bit", make(1, 10, {0xA0, 0x40}, 0, {0, 0xFFFFFF}), Index1, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"4 bits with compression 1 read uncompressed", make(4, 3, {0x30, 0x30}, 1, sixteen), Index4, {3, 0, 3}},
      {"8 bits", make(8, 2, {7, 255}, 0, std::vector<uint32_t>(256, 0)), Index8, {7, 255}},
      {"16 bits widen 5 and 6-bit channels", make(16, 2, {0xFF, 0xFF, 0x01, 0x0C}), Rgb565, {0xFFFFFFFF, 0xFF088208}},
      {"16 bits with 555 masks", make(16, 1, {0xFF, 0x7F}, 3, {}, {0x7C00, 0x03E0, 0x001F}), Rgb555, {0xFFFFFFFF}},
      {"32 bits with 8888 masks", make(32, 1, {1, 2, 3, 4}, 3, {}, {0xFF0000, 0xFF00, 0xFF}), Rgba8888, {0xFF010203}},
  };
  Bmp core = make(8, 1, {1}, 0, std::vector<uint32_t>(256, 0x112233));
  // The 12-byte core header goes with palette entries of 3 bytes instead of 4.
  core.headerSize = 12;
  cases.push_back({"core header", core, Index8, {1}});
  for (const Case& c : cases) {
    VBitmap bitmap = ReadBmp(c.bmp.Bytes());
    EXPECT_EQ(bitmap.GetFormat(), c.format) << c.name;
    EXPECT_EQ(Words(bitmap), c.pixels) << c.name;
  }
  VBitmap indexed = ReadBmp(make(2, 1, {0x40}, 0, four).Bytes());
  // Stops the test before the lines below would use a null palette.
  ASSERT_NE(indexed.GetPalette(), nullptr);
  // Entry 1 is 0xFF0000 in the helper's order, red, and comes back with red in the low byte.
  EXPECT_EQ(indexed.GetPalette()->GetColor(1), 0xFF0000FFu);
  EXPECT_EQ(indexed.GetPalette()->GetColor(3), 0xFFFF0000u);
  // Entry 1 and not 0, because it shows the entry size: the bytes run 33 22 11 33 22 11, so
  // stepping by 4 would give 0xFF221133.
  EXPECT_EQ(ReadBmp(core.Bytes()).GetPalette()->GetColor(1), 0xFF332211u);
}

// Each case changes the good 2 x 2 image and is read from a file and from memory. From a file the
// reader tells an unsupported compression (Msg3) from other bad data (Msg2), both with the path;
// from memory both end as Msg1.
TEST(VBitmapReaderBmp, RefusesBadFilesNamingThePath) {
  struct Case {
    const char* name;
    Bmp bmp;
    const VString* message;
  };
  // Starts from a fresh bottom-up 24-bit image, so a change sets only the fields it names and the
  // rest stays valid.
  auto tweak = [](auto change) {
    Bmp bmp = TwoByTwo(false);
    change(bmp);
    return bmp;
  };
  // 100000 x 100000 is 10,000,000,000 pixels, more than 32 bits hold, so the size has to be
  // refused without relying on a 32-bit product. Two bits address 4 colours, which makes 5 the
  // first count too many; 257 is the same edge for 256.
  const std::vector<Case> cases = {
      {"wrong pixel offset", tweak([](Bmp& b) { b.offsetAdjust = 4; }), &BmpError::Msg2},
      {"run-length 8 bits", tweak([](Bmp& b) { b.bits = 8, b.compression = 1, b.palette.assign(256, 0); }),
       &BmpError::Msg3},
      {"run-length 4 bits", tweak([](Bmp& b) { b.bits = 4, b.compression = 2, b.palette.assign(16, 0); }),
       &BmpError::Msg3},
      {"16 bits whose masks say 8888", tweak([](Bmp& b) { b.bits = 16, b.compression = 3, b.masks = {0xFF0000, 0xFF00, 0xFF}; }),
       &BmpError::Msg3},
      {"width 0", tweak([](Bmp& b) { b.width = 0; }), &BmpError::Msg2},
      {"negative width", tweak([](Bmp& b) { b.width = -2; }), &BmpError::Msg2},
      {"height 0", tweak([](Bmp& b) { b.height = 0; }), &BmpError::Msg2},
      {"100000 x 100000", tweak([](Bmp& b) { b.width = b.height = 100000; }), &BmpError::Msg2},
      {"rows past the end", tweak([](Bmp& b) { b.rows.pop_back(); b.fileSizeField = 1; }), &BmpError::Msg2},
      {"more colours than 2 bits address", tweak([](Bmp& b) { b.bits = 2, b.colorsUsed = 5, b.palette.assign(5, 0); }),
       &BmpError::Msg2},
      {"more colours than 256", tweak([](Bmp& b) { b.colorsUsed = 257, b.palette.assign(257, 0); }), &BmpError::Msg2},
      {"bit count 3", tweak([](Bmp& b) { b.bits = 3, b.palette.assign(8, 0); }), &BmpError::Msg2},
      {"header size 64", tweak([](Bmp& b) { b.headerSize = 64; }), &BmpError::Msg2},
      {"file size beyond the file", tweak([](Bmp& b) { b.fileSizeField = 1000; }), &BmpError::Msg2},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string bytes = c.bmp.Bytes();
    folder.Write("a.bmp", bytes);
    VBitmap bitmap;
    EXPECT_EQ(Thrown<BmpError>([&] { VBitmapReaderBmp(&bitmap, VFile(folder.Text("a.bmp"))).Read(); }),
              c.message->Format(folder.Text("a.bmp")))
        << c.name;
    // A refused file may leave at most the four pixels of the original image, so the huge size
    // must not reach the bitmap.
    EXPECT_LE(bitmap.GetPixelCount(), 4u) << c.name;
    EXPECT_EQ(Thrown<BmpError>([&] { ReadBmp(bytes); }), BmpError::Msg1) << c.name;
  }
  EXPECT_EQ(Thrown<BmpError>([] { ReadBmp("BM"); }), BmpError::Msg1);
  // Two bytes can't hold a header, and the error has to come before the null bitmap is used.
  EXPECT_EQ(Thrown<BmpError>([] { VBitmapReaderBmp(nullptr, "BM", 2).Read(); }), BmpError::Msg1);
}

// Colour and alpha come through independently: 0x80112233 is not multiplied by its alpha, and the
// words given to RgbaPng come back unchanged.
TEST(VBitmapReaderGdiPlus, PngKeepsAlphaWithRedInTheLowByte) {
  const std::vector<uint32_t> pixels = {0x80112233, 0x00000000, 0xFF0000FF, 0x7FFFFFFF};
  VBitmap bitmap = ReadPlatform(images::RgbaPng(2, 2, pixels));
  EXPECT_EQ(bitmap.GetWidth(), 2);
  EXPECT_EQ(Words(bitmap), pixels);
  EXPECT_EQ(bitmap.GetFormat(), Rgba8888);
}

// Here palette and low-depth images become full colour words, and tRNS counts, unlike in
// VBitmapReaderPng.
TEST(VBitmapReaderGdiPlus, PngColourTypesExpandToWords) {
  images::Png palette;
  palette.width = 3;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {0x102030, 0x405060, 0x708090};
  // Two alphas for three colours: the entry without one is opaque. Index 0 keeps its colour bits
  // although its alpha is 0.
  palette.alphas = {0, 128};
  palette.rows = {{0, 1, 2}};
  EXPECT_EQ(Words(ReadPlatform(palette.Bytes())), (std::vector<uint32_t>{0x00302010, 0x80605040, 0xFF908070}));

  images::Png grey16;
  grey16.width = 2;
  grey16.colorType = PNG_COLOR_TYPE_GRAY;
  grey16.depth = 16;
  // Of each 16-bit sample the high byte is kept, so 0xABCD becomes 0xAB in all three channels.
  grey16.rows = {{0xAB, 0xCD, 0x12, 0x34}};
  EXPECT_EQ(Words(ReadPlatform(grey16.Bytes())), (std::vector<uint32_t>{0xFFABABAB, 0xFF121212}));

  images::Png grey1;
  grey1.width = 3;
  grey1.colorType = PNG_COLOR_TYPE_GRAY;
  grey1.depth = 1;
  grey1.transparentGrey = 0;
  // 0xA0 starts with the bits 1, 0, 1: white, black, white. Grey 0 is the transparent value, so
  // the middle pixel becomes 0x00000000.
  grey1.rows = {{0xA0}};
  EXPECT_EQ(Words(ReadPlatform(grey1.Bytes())), (std::vector<uint32_t>{0xFFFFFFFF, 0x00000000, 0xFFFFFFFF}));

  images::Png interlaced;
  // Adam7 works in 8 x 8 tiles, so 9 x 9 leaves partial tiles at the right and bottom edges.
  interlaced.width = interlaced.height = 9;
  interlaced.colorType = PNG_COLOR_TYPE_RGB;
  interlaced.interlaced = true;
  std::vector<uint32_t> expected;
  for (int y = 0; y < 9; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 9; ++x) {
      row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x + y)});
      // The same three bytes as a word: at x = 2, y = 1 they are 40, 20, 3 and give 0xFF031428.
      // The largest value is 8 x 20 = 160, so no byte wraps.
      expected.push_back(uint32_t(x * 20) | uint32_t(y * 20) << 8 | uint32_t(x + y) << 16 | 0xFF000000);
    }
    interlaced.rows.push_back(row);
  }
  EXPECT_EQ(Words(ReadPlatform(interlaced.Bytes())), expected);
}

// The reader is given no file name here, so the format has to be found from the data alone.
TEST(VBitmapReaderGdiPlus, JpegGifAndBmpByTheirFirstBytes) {
  VBitmap jpeg = ReadPlatform(images::SolidJpeg(16, 8, 0xFF2040C0));
  ASSERT_EQ(jpeg.GetWidth(), 16);
  ASSERT_EQ(jpeg.GetHeight(), 8);
  for (uint32_t word : Words(jpeg)) {
    EXPECT_EQ(word >> 24, 0xFFu);
    // JPEG is lossy, so channels may be off by 3; alpha is exact.
    EXPECT_NEAR(int(word & 0xFF), 0xC0, 3);
    EXPECT_NEAR(int((word >> 16) & 0xFF), 0x20, 3);
  }

  // The first frame, placed at (1, 1) on a transparent 3 x 3 canvas; a
  // second frame is not drawn.
  images::GifFrame first{1, 1, 2, 2, 2, {0, 1, 2, 1}};
  // Covers the whole canvas with opaque index 1; if it were drawn, all nine pixels would be green.
  images::GifFrame second{0, 0, 3, 3, -1, std::vector<uint8_t>(9, 1)};
  VBitmap gif = ReadPlatform(images::Gif(3, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0}, {first, second}));
  EXPECT_EQ(Words(gif), (std::vector<uint32_t>{0, 0, 0, 0, 0xFF0000FF, 0xFF00FF00, 0, 0, 0xFF00FF00}));

  // Interlaced rows arrive in pass order and land in image order.
  images::GifFrame interlaced{0, 0, 1, 10, -1, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}};
  interlaced.interlaced = true;
  VBitmap rows = ReadPlatform(images::Gif(1, 10, {0x000001, 0x000002, 0x000003, 0}, {interlaced}));
  Pixels expectedRows;
  // The palette holds index + 1 in blue, which is bits 16 to 23 of a word: index 2 gives
  // 0xFF030000.
  for (uint8_t index : interlaced.indices) expectedRows.push_back(0xFF000000u | uint32_t(index + 1) << 16);
  EXPECT_EQ(Words(rows), expectedRows);

  Bmp bmp;
  bmp.bits = 8;
  bmp.palette.assign(256, 0x123456);
  bmp.rows = {{9}};
  VBitmap fromBmp = ReadPlatform(bmp.Bytes());
  // Unlike the BMP reader, this one turns an 8-bit image into colours: the pixel is the palette
  // colour and not the index 9.
  EXPECT_EQ(fromBmp.GetFormat(), Rgba8888);
  EXPECT_EQ(Words(fromBmp), std::vector<uint32_t>{0xFF563412});
}

// A CMYK JPEG as Adobe writes it: inverted inks, so 255 means no ink.
std::string CmykJpeg(int width, int height, const uint8_t (&ink)[4]) {
  std::vector<uint8_t> samples;
  // The array reference parameter fixes the length at 4, so ink + 4 is the end of one pixel's
  // samples.
  for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), ink, ink + 4);
  return images::RawJpeg(width, height, 4, JCS_CMYK, samples.data(), 100);
}

TEST(VBitmapReaderGdiPlus, CmykJpegBecomesColours) {
  // Inverted, 255, 0, 0, 255 means no cyan, full magenta, full yellow and no black, which is red.
  // Taken as plain inks it would not be.
  VBitmap red = ReadPlatform(CmykJpeg(8, 8, {255, 0, 0, 255}));
  ASSERT_EQ(red.GetWidth(), 8);
  for (uint32_t word : Words(red)) {
    EXPECT_NEAR(int(word & 0xFF), 255, 3);
    EXPECT_NEAR(int((word >> 8) & 0xFF), 0, 3);
    EXPECT_NEAR(int((word >> 16) & 0xFF), 0, 3);
    EXPECT_EQ(word >> 24, 0xFFu);
  }
  VBitmap black = ReadPlatform(CmykJpeg(8, 8, {255, 255, 255, 0}));
  // All three channels are compared as one number. Any green adds at least 256, so green and blue
  // must be exactly 0 and only red may reach 3.
  EXPECT_NEAR(int(black[0] & 0xFFFFFF), 0, 3);
}

// All contents are stored under x.png, whatever their format, and must fail with the same message
// from a file and with Msg1 from memory.
TEST(VBitmapReaderGdiPlus, CorruptImagesFailWithThePathOrMsg1) {
  const std::string png = images::RgbaPng(4, 4, std::vector<uint32_t>(16, 0xFF123456));
  const std::string jpeg = images::SolidJpeg(32, 32, 0xFF808080);
  // Cutting 20 bytes takes the 12-byte end chunk and 8 bytes before it, so the image data is
  // incomplete too. Byte 30 lies in the CRC of IHDR, which takes bytes 29 to 32.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no image", "hello, world"},
      {"empty", ""},
      {"cut PNG", png.substr(0, png.size() - 20)},
      {"PNG with a bad CRC", std::string(png).replace(30, 1, "\x7F")},
      {"cut JPEG", jpeg.substr(0, jpeg.size() / 2)},
      {"GIF header only", "GIF89a\x03\x00\x03\x00\x00\x00\x00"},
      {"broken BMP", "BM\x10\x00\x00\x00"},
  };
  TempFolder folder;
  for (const auto& [name, bytes] : cases) {
    folder.Write("x.png", bytes);
    VBitmap bitmap;
    // The message is spelled out in full, so a change to its wording shows up here.
    EXPECT_EQ(Thrown<PlatformError>([&] { VBitmapReaderGdiPlus(&bitmap, VFile(folder.Text("x.png"))).Read(); }),
              VString(u"Can not read the file '%0'. The file is not a valid BMP, PNG, GIF or JPG file or the file "
                      u"is corrupted.")
                  .Format(folder.Text("x.png")))
        << name;
    // The init capture is needed because C++17 does not let a lambda capture a structured binding
    // by its name.
    EXPECT_EQ(Thrown<PlatformError>([&bytes = bytes] { ReadPlatform(bytes); }), PlatformError::Msg1) << name;
  }
}

// ReadFile returns 1 after reading and 0 for an extension it has no reader for. Content that does
// not suit the extension is an exception, not a 0.
TEST(VBitmapReader, ChoosesTheReaderByExtensionWithoutCase) {
  TempFolder folder;
  const std::string png = images::RgbaPng(1, 1, {0x80FF0000});
  folder.Write("a.PnG", png);
  // A valid PNG under another extension, so the 0 below comes from the name and not from the
  // content.
  folder.Write("b.tif", png);
  folder.Write("c.BMP", TwoByTwo(false).Bytes());
  folder.Write("d.bmp", png);

  VBitmap bitmap;
  EXPECT_EQ(VBitmapReader::ReadFile(&bitmap, VFile(folder.Text("a.PnG"))), 1);
  EXPECT_EQ(Words(bitmap), std::vector<uint32_t>{0x80FF0000});

  VBitmap tif;
  EXPECT_EQ(VBitmapReader::ReadFile(&tif, VFile(folder.Text("b.tif"))), 0);
  EXPECT_EQ(tif.GetWidth(), 0);
  EXPECT_EQ(tif.GetHeight(), 0);

  // The bitmap still holds the 1 x 1 PNG from above; reading into it again must replace its
  // format.
  EXPECT_EQ(VBitmapReader::ReadFile(&bitmap, VFile(folder.Text("c.BMP"))), 1);
  EXPECT_EQ(bitmap.GetFormat(), Rgb888);
  // The BMP reader does not take a PNG that calls itself BMP.
  EXPECT_EQ(Thrown<BmpError>([&] { VBitmapReader::ReadFile(&bitmap, VFile(folder.Text("d.bmp"))); }),
            BmpError::Msg2.Format(folder.Text("d.bmp")));
}

}  // namespace
