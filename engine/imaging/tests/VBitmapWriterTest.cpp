/*
 * Checks the BMP writer by the exact bytes of two small files, by a random round trip through the
 * BMP reader, and by what is left on disk after a failed write. Each test works in its own
 * temporary folder, and the target must keep its old contents unless Write succeeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <type_traits>

#include "foundation/tests/FileSizeLimit.h"
#include "foundation/tests/TempFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"

namespace {

using WriterError = VBitmapWriterBmp::VBitmapError;

static_assert(!std::is_copy_constructible_v<VBitmapWriterBmp> && !std::is_copy_assignable_v<VBitmapWriterBmp>);

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads a little-endian 32-bit value; at + 3 must lie inside s. The casts to uint8_t keep bytes
// from 0x80 up from being sign-extended, and the top byte is widened first so that its shift
// cannot reach a sign bit.
uint32_t U32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(VBitmapWriterBmp, WritesTheFileByteForByte) {
  TempFolder folder;
  VBitmap one(1, 1, Rgba8888);
  one.Clear(0x80112233);
  VBitmapWriterBmp(&one, VFile(folder.Text("one.bmp"))).Write();
  const std::string bytes = Contents(folder.Path("one.bmp"));
  // 54 bytes of headers and one row of 3 bytes padded to 4.
  ASSERT_EQ(bytes.size(), 58u);
  std::string header("BM", 2);
  for (uint32_t v : {58u, 0u, 54u, 40u, 1u, 1u}) header += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  header += std::string("\x01\x00\x18\x00", 4);
  for (uint32_t v : {0u, 4u, 0u, 0u, 0u, 0u}) header += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  EXPECT_EQ(bytes.substr(0, 54), header);
  // Blue, green, red: red is in the low byte of the word.
  EXPECT_EQ(bytes.substr(54), std::string("\x11\x22\x33\x00", 4));

  // 4 x 2: rows of 12 bytes, bottom row first; a transparent bitmap keeps its colours.
  VBitmap wide(4, 2, Rgba8888);
  wide.Clear(0x00FFEEDD);
  wide.GetPixel()[7] = 0x00010203;
  VBitmapWriterBmp(&wide, VFile(folder.Text("wide.bmp"))).Write();
  const std::string w = Contents(folder.Path("wide.bmp"));
  ASSERT_EQ(w.size(), 78u);
  EXPECT_EQ(U32(w, 2), 78u);
  EXPECT_EQ(U32(w, 34), 24u);
  // Pixel 7 is the last one of the bottom row, which comes first in the file, so it starts 3 x 3
  // bytes behind the headers.
  EXPECT_EQ(w.substr(54 + 9, 3), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(w.substr(54 + 12, 3), std::string("\xFF\xEE\xDD", 3));
}

TEST(VBitmapWriterBmp, EveryFileReadsBackToTheSameColours) {
  TempFolder folder;
  std::mt19937 random(3);
  for (int round = 0; round < 12; ++round) {
    const int width = 1 + int(random() % 9), height = 1 + int(random() % 5);
    const bool indexed = round % 3 == 0;
    VBitmap bitmap(width, height, indexed ? Index8 : Rgba8888);
    // Indices stay within 0 to 3, since only these palette entries get a colour below.
    for (int i = 0; i < width * height; ++i) bitmap.GetPixel()[i] = indexed ? random() % 4 : uint32_t(random());
    if (indexed)
      for (int k = 0; k < 4; ++k) bitmap.GetPalette()->SetColor(uint8_t(k), 0xFF000000u | uint32_t(random()));
    const VFile file(folder.Text("r.bmp"));
    VBitmapWriterBmp(&bitmap, file).Write();
    VBitmap back;
    VBitmapReaderBmp(&back, file).Read();
    ASSERT_EQ(back.GetWidth(), width);
    ASSERT_EQ(back.GetHeight(), height);
    for (int i = 0; i < width * height; ++i) {
      // The file holds 24 bits a pixel, so indices come back as their palette colours and alpha
      // comes back as 255.
      uint32_t expected = bitmap[i];
      if (indexed) expected = bitmap.GetPalette()->GetColor(uint8_t(expected));
      EXPECT_EQ(back[i], expected | 0xFF000000u) << round << " " << i;
    }
  }
}

TEST(VBitmapWriterBmp, AFailedWriteKeepsTheOldFile) {
  TempFolder folder;
  const VFile target(folder.Text("keep.bmp"));
  folder.Write("keep.bmp", "old");
  // Takes 54 + 200 x 600 = 120054 bytes, far more than the limit below lets through.
  VBitmap big(200, 200, Rgba8888);
  {
    FileSizeLimit limit(1000);
    EXPECT_EQ(Thrown<WriterError>([&] { VBitmapWriterBmp(&big, target).Write(); }), WriterError::Msg2.Format(target));
  }
  EXPECT_EQ(Contents(folder.Path("keep.bmp")), "old");
  // A writer that never writes leaves nothing behind either.
  { VBitmapWriterBmp unused(&big, target); }
  EXPECT_EQ(Contents(folder.Path("keep.bmp")), "old");
  // Only keep.bmp may be in the folder; a leftover temporary file would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);

  EXPECT_EQ(Thrown<WriterError>([&] { VBitmapWriterBmp(nullptr, target).Write(); }), WriterError::Msg1);
}

}  // namespace
