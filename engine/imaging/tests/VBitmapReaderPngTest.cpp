/*
 * Checks VBitmapReaderPng in two ways, against VBitmapReaderGdiPlus on generated images and
 * against pixel values worked out by hand. Input comes from images::Png, from chunk lists that
 * Split takes out of a good file and Join puts back together, and from corpus files on disk. Join
 * computes lengths and CRCs afresh, so a test that edits a chunk still gets past the CRC check and
 * reaches the later one it is after. Damage to the CRC or the length field therefore has to be
 * done on the finished bytes, after Join. Bits writes the deflate stream that needs single-bit
 * control.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <random>

#include "foundation/tests/TempFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

using PngError = VBitmapReaderPng::VBitmapError;
using Pixels = std::vector<uint32_t>;

// One word per pixel. For an indexed bitmap the words are palette indices, otherwise colours with
// red in the low byte and alpha in the high byte.
Pixels Words(const VBitmap& bitmap) {
  return Pixels(bitmap.GetPixel(), bitmap.GetPixel() + bitmap.GetPixelCount());
}

VBitmap Own(const std::string& bytes) {
  VBitmap bitmap;
  VBitmapReaderPng(&bitmap, bytes.data(), int(bytes.size())).Read();
  return bitmap;
}

// A PNG file put together chunk by chunk.
struct Chunk {
  std::string type, data;
};

// Inverse of Split, except that the CRC is recomputed and not carried over.
std::string Join(const std::vector<Chunk>& chunks) {
  std::string file = "\x89PNG\r\n\x1A\n";
  for (const Chunk& c : chunks) {
    std::string crcInput = c.type + c.data;
    // The CRC covers type and data but not the length, which is why both are joined before it is
    // taken.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(crcInput.data()), uInt(crcInput.size())));
    // Lengths are big-endian, so 13 goes out as 00 00 00 0D.
    for (uint32_t v : {uint32_t(c.data.size())})
      for (int k = 3; k >= 0; --k) file += char(v >> (8 * k));
    file += crcInput;
    for (int k = 3; k >= 0; --k) file += char(crc >> (8 * k));
  }
  return file;
}

std::vector<Chunk> Split(const std::string& png) {
  std::vector<Chunk> chunks;
  // Starts behind the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
  // CRC. The length is believed as it stands, so only well-formed files belong here.
  for (size_t at = 8; at + 12 <= png.size();) {
    // Without the uint8_t casts a byte of 0x80 or more could be sign-extended and spoil the higher
    // bits.
    const uint32_t length = uint8_t(png[at]) << 24 | uint8_t(png[at + 1]) << 16 | uint8_t(png[at + 2]) << 8 | uint8_t(png[at + 3]);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// The 13 data bytes of an IHDR chunk: two big-endian sizes, depth, colour type, two zero bytes for
// the compression and filter methods, and the interlace flag. Nothing is checked, so impossible
// headers can be built too.
std::string Header(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0) {
  std::string h;
  for (uint32_t v : {width, height})
    for (int k = 3; k >= 0; --k) h += char(v >> (8 * k));
  h += char(depth);
  h += char(colorType);
  h += std::string(2, '\0');
  h += char(interlace);
  return h;
}

// Rows of random bytes for the given row length.
std::vector<std::vector<uint8_t>> RandomRows(std::mt19937& random, int height, size_t length) {
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(length));
  // Runs of equal bytes give the compressor matches to find.
  for (auto& row : rows)
    for (size_t i = 0; i < length; ++i) row[i] = random() % 3 == 0 && i > 0 ? row[i - 1] : uint8_t(random());
  return rows;
}

// Compares both readers word by word over colour type, depth, interlacing and compression. Level 0
// makes zlib store the data, and round 1 asks for fixed Huffman codes, so different kinds of
// deflate block are met. The fixed seed gives the same images in each run.
TEST(VBitmapReaderPng, EveryNonPaletteImageReadsAsLibpngExpandsIt) {
  struct Type {
    int colorType, depth, channels;
  };
  const std::vector<Type> types = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3}, {2, 16, 3},
                                   {4, 8, 2}, {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
  std::mt19937 random(7);
  int images = 0;
  for (const Type& t : types)
    for (bool interlaced : {false, true})
      for (int level : {-1, 0, 9})
        for (int round = 0; round < 2; ++round) {
          images::Png png;
          png.width = 1 + int(random() % 37);
          png.height = 1 + int(random() % 23);
          png.colorType = t.colorType;
          png.depth = t.depth;
          png.interlaced = interlaced;
          png.level = level;
          png.strategy = round == 1 ? Z_FIXED : -1;
          // Row length in bytes, rounded up: 10 pixels of 1 bit give (10 + 7) / 8 = 2. The spare
          // bits of the last byte are random as well, so a reader that lets them into the pixels
          // fails.
          png.rows = RandomRows(random, png.height, (size_t(png.width) * t.channels * t.depth + 7) / 8);
          const std::string bytes = png.Bytes();
          VBitmap expected;
          VBitmapReaderGdiPlus(&expected, bytes.data(), int(bytes.size())).Read();
          VBitmap own = Own(bytes);
          ASSERT_EQ(own.GetWidth(), png.width);
          ASSERT_EQ(own.GetHeight(), png.height);
          ASSERT_EQ(Words(own), Words(expected))
              << "type " << t.colorType << " depth " << t.depth << " interlaced " << interlaced << " level " << level;
          ++images;
        }
  // 11 types x 2 interlace settings x 3 levels x 2 rounds. Update the number when a list above
  // changes.
  EXPECT_EQ(images, 132);
}

// Fixed expectations where the result is not simply that of the platform reader: palette images
// stay indexed, and tRNS has no effect on them or on grey images.
TEST(VBitmapReaderPng, FormatsPalettesAndHighBytes) {
  images::Png palette;
  palette.width = 3;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.depth = 4;
  palette.palette = {0x102030, 0x405060, 0x708090};
  palette.alphas = {0};  // tRNS is ignored
  // Two pixels a byte, high nibble first: 0x21 gives 2 and 1, and the high nibble of 0x00 gives
  // the third pixel. The last nibble is padding.
  palette.rows = {{0x21, 0x00}};
  VBitmap indexed = Own(palette.Bytes());
  EXPECT_EQ(indexed.GetFormat(), Index4);
  EXPECT_EQ(Words(indexed), (Pixels{2, 1, 0}));
  // Palette entry 0x102030 comes back with red in the low byte, and opaque although alphas gives
  // index 0 an alpha of 0.
  EXPECT_EQ(indexed.GetPalette()->GetColor(0), 0xFF302010u);
  EXPECT_EQ(indexed.GetPalette()->GetColor(2), 0xFF908070u);

  images::Png rgba16;
  rgba16.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba16.depth = 16;
  // Each 16-bit sample keeps its high byte without rounding: 0x12FF becomes 0x12, not 0x13.
  rgba16.rows = {{0x12, 0xFF, 0x34, 0xFF, 0x56, 0x00, 0x78, 0x01}};
  VBitmap wide = Own(rgba16.Bytes());
  EXPECT_EQ(wide.GetFormat(), Rgba8888);
  EXPECT_EQ(Words(wide), Pixels{0x78563412});

  images::Png grey;
  grey.width = 2;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.transparentGrey = 0x40;
  grey.rows = {{0x40, 0x41}};
  VBitmap opaque = Own(grey.Bytes());
  EXPECT_EQ(opaque.GetFormat(), Gray8);
  // The first pixel equals the transparent grey 0x40 and still reads with alpha 0xFF.
  EXPECT_EQ(Words(opaque), (Pixels{0xFF404040, 0xFF414141}));

  images::Png tiny;
  tiny.colorType = PNG_COLOR_TYPE_RGB;
  // In a 1 x 1 interlaced image only the first Adam7 pass has a pixel; the other passes are empty
  // and must take no bytes from the data.
  tiny.interlaced = true;
  tiny.rows = {{1, 2, 3}};
  VBitmap one = Own(tiny.Bytes());
  EXPECT_EQ(one.GetFormat(), Rgb888);
  EXPECT_EQ(Words(one), Pixels{0xFF030201});
}

TEST(VBitmapReaderPng, ImageDataSpreadOverSeveralChunks) {
  const Pixels pixels = {0xFF000001, 0x80FFFFFF, 0x00123456, 0xFFABCDEF, 1, 2};
  std::vector<Chunk> chunks = Split(images::RgbaPng(3, 2, pixels));
  std::vector<Chunk> split;
  for (const Chunk& c : chunks) {
    if (c.type != "IDAT") {
      split.push_back(c);
      continue;
    }
    // An empty IDAT chunk is legal and must not be taken for the end of the data. The slices of 3
    // bytes that follow also cut through the 4-byte Adler-32 at the end of the zlib stream.
    split.push_back({"IDAT", ""});
    for (size_t at = 0; at < c.data.size(); at += 3) split.push_back({"IDAT", c.data.substr(at, 3)});
  }
  EXPECT_EQ(Words(Own(Join(split))), pixels);
  // Without the end chunk the image is still complete.
  split.pop_back();
  EXPECT_EQ(Words(Own(Join(split))), pixels);
}

// Deflate bits, least significant first.
struct Bits {
  std::string bytes;
  // Bits taken in the last byte. Starting at 8 makes the first Put append a byte.
  int used = 8;
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used == 8) bytes += '\0', used = 0;
      bytes.back() = char(uint8_t(bytes.back()) | ((value >> i) & 1) << used++);
    }
  }
};

TEST(VBitmapReaderPng, RefusesBrokenFilesWithoutLargeAllocations) {
  const std::vector<Chunk> good = Split(images::RgbaPng(2, 2, Pixels(4, 0xFF00FF00)));
  // Applies the change to a fresh copy of the good chunks, so no case sees the damage of another.
  auto with = [&](auto change) {
    std::vector<Chunk> chunks = good;
    change(chunks);
    return Join(chunks);
  };
  // Returns a reference into the vector, which an insert or erase makes invalid.
  auto at = [](std::vector<Chunk>& chunks, const char* type) -> Chunk& {
    for (Chunk& c : chunks)
      if (c.type == type) return c;
    throw "no chunk";
  };
  // As a big-endian number the two bytes are 0x7801 = 31 x 991, and zlib requires a multiple of
  // 31, so the header passes and the deflate data behind it is reached.
  const std::string zlibHeader = "\x78\x01";
  Bits repeatFirst;
  // Final block, type 2 (dynamic), then the smallest counts: 257 literal codes, 1 distance code
  // and 4 code-length codes.
  repeatFirst.Put(1, 1), repeatFirst.Put(2, 2), repeatFirst.Put(0, 5), repeatFirst.Put(0, 5), repeatFirst.Put(0, 4);
  // The four lengths belong to symbols 16, 17, 18 and 0 in that order. Symbol 0 gets code 0 and
  // symbol 16 code 1.
  repeatFirst.Put(1, 3), repeatFirst.Put(0, 3), repeatFirst.Put(0, 3), repeatFirst.Put(1, 3);  // 16 and 0 of length 1
  // Symbol 16 repeats the previous length, but as the first symbol it has none to repeat.
  repeatFirst.Put(1, 1), repeatFirst.Put(0, 2);                                                   // 16 first
  std::string badCrc = with([](auto&) {});
  // Byte 40 is the last type letter of the second chunk: 8 for the signature, 25 for IHDR, 4 for
  // the length, then the fourth letter. The stored CRC no longer fits.
  badCrc[40] ^= 1;

  // The sizes matter: 70000 x 70000 is 4,900,000,000, which wraps to 605,032,704 in 32 bits, so a
  // product taken in 32 bits would look smaller than it is.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"first chunk not IHDR", with([](auto& c) { std::swap(c[0], c[1]); })},
      {"bad CRC", badCrc},
      {"no signature", with([](auto&) {}).substr(1)},
      {"IDAT after the image", with([&](auto& c) { c.insert(c.end() - 1, at(c, "IDAT")); })},
      {"tEXt between IDAT chunks",
       with([&](auto& c) {
         // A copy, because the erase below would leave a reference dangling.
         Chunk data = at(c, "IDAT");
         c.erase(c.end() - 2);
         c.insert(c.end() - 1, {{"IDAT", data.data.substr(0, 4)}, {"tEXt", "a\0b"}, {"IDAT", data.data.substr(4)}});
       })},
      {"no image data", with([](auto& c) { c.erase(c.end() - 2); })},
      {"0 x 5", with([](auto& c) { c[0].data = Header(0, 5, 8, 6); })},
      {"70000 x 70000", with([](auto& c) { c[0].data = Header(70000, 70000, 8, 6); })},
      {"a million rows from a few bytes", with([](auto& c) { c[0].data = Header(1000, 1000000, 8, 6); })},
      {"depth 16 palette", with([](auto& c) { c[0].data = Header(2, 2, 16, 3); })},
      {"palette image without PLTE", with([](auto& c) { c[0].data = Header(2, 2, 8, 3); })},
      {"PLTE in a grey image",
       with([](auto& c) { c[0].data = Header(2, 2, 8, 0), c.insert(c.begin() + 1, {"PLTE", "abc"}); })},
      {"only an empty stored block", with([&](auto& c) { at(c, "IDAT").data = zlibHeader + std::string("\x01\x00\x00\xFF\xFF", 5); })},
      {"dynamic block starting with a repeat", with([&](auto& c) { at(c, "IDAT").data = zlibHeader + repeatFirst.bytes; })},
      {"preset dictionary", with([&](auto& c) { at(c, "IDAT").data[1] = '\x20' + 0x1B; })},
      {"bad Adler", with([&](auto& c) { at(c, "IDAT").data.back() ^= 1; })},
      {"bad filter type", with([&](auto& c) {
         // One row of two RGBA pixels: a filter byte of 5, where 4 is the highest defined, and 8
         // data bytes. compress adds a correct Adler-32, so the filter byte is what remains to be
         // refused.
         const std::string raw(1 + 8, '\x05');
         uLongf size = compressBound(uLong(raw.size()));
         std::string packed(size, '\0');
         compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
         // compress has set size to the length really written, which is below the bound allocated.
         packed.resize(size);
         c[0].data = Header(2, 1, 8, 6);
         at(c, "IDAT").data = packed;
       })},
  };
  // A chunk whose length runs past the end of the file.
  std::string longChunk = with([](auto&) {});
  longChunk[33 + 3] = '\x7F';
  TempFolder folder;
  // Reads the same bytes from a file and from memory. The file error names the path, the memory
  // error is the plain Msg1.
  auto check = [&](const char* name, const std::string& bytes) {
    folder.Write("a.png", bytes);
    VBitmap bitmap;
    EXPECT_EQ(Thrown<PngError>([&] { VBitmapReaderPng(&bitmap, VFile(folder.Text("a.png"))).Read(); }),
              PngError::Msg2.Format(folder.Text("a.png")))
        << name;
    // No case may leave a bitmap larger than the 2 x 2 original, so an oversized header must be
    // refused before the bitmap is given its size.
    EXPECT_LE(bitmap.GetPixelCount(), 4u) << name;
    EXPECT_EQ(Thrown<PngError>([&] { Own(bytes); }), PngError::Msg1) << name;
  };
  for (const auto& [name, bytes] : cases) check(name, bytes);
  // With the low byte set above, the length reads 0x7F00007F, still positive as a signed 32-bit
  // number but close to its limit, where adding to it can overflow.
  longChunk[33] = '\x7F';
  check("chunk longer than the file", longChunk);
}

}  // namespace

namespace {

// Valid streams that other encoders write: a run of zero code lengths that
// runs on from the literal lengths into the distance lengths, and the empty
// stored block of a sync flush between two blocks.
TEST(VBitmapReaderPng, ReadsDeflateStreamsOfOtherEncoders) {
  struct Case {
    const char* file;
    Pixels pixels;
  };
  const Case cases[] = {
      {"repeat_across_lengths.png", {0xFF1E140Au, 0xC83C3228u, 0x805A5046u, 0xFE786E64u}},
      {"empty_stored_block.png", {0xFF030201u, 0xFF060504u, 0xFF090807u}},
  };
  for (const Case& c : cases) {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/fuzz/corpus/png_own/" + c.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that can't be opened gives an empty string; stopping here reports it as such and not
    // as a decoding error.
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_EQ(Words(Own(bytes)), c.pixels) << c.file;
  }
}

}  // namespace
