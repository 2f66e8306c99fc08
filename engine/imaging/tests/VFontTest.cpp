/*
 * Checks the glyph table without any font files: pixel packing, the binary record layout, and the
 * bookkeeping of metrics and kerning. Glyphs are created through a VFont, written to a memory
 * stream and read back, with damaged streams built by hand from the same layout. Pixels are held
 * one byte each and are packed on request. A stream has to be rewound after writing before it can
 * be loaded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/Imaging.h"

namespace {

// A glyph of the font's format with the given pixels, one byte each.
VGlyph* MakeGlyph(VFont& font, uint16_t code, int width, int height, const std::vector<uint8_t>& pixels) {
  // The glyph is created without pixel data and filled afterwards. The copy has no bounds check,
  // so the vector must not hold more than width * height values.
  VGlyph* glyph = font.CreateGlyph(code, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), nullptr);
  std::copy(pixels.begin(), pixels.end(), glyph->GetPixel());
  return glyph;
}

std::vector<uint8_t> Bytes(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + n);
}

// For Index2 the pixels 1, 2, 3, 0 give 01 10 11 00 = 0x6C high first, and 1 + (2 << 2) + (3 << 4)
// = 0x39 low first. The fifth pixel opens a new byte, padded with zeros. The packed size counts
// bits, not bytes: 5 pixels of 2 bits make 10.
TEST(VGlyph, PacksPixelsInBothBitOrders) {
  struct Case {
    VColorFormat format;
    int width;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> high;    // GetData: first pixel in the highest bits
    std::vector<uint8_t> low;     // GetPackedData: first pixel in the lowest bits
    int bits;
  } cases[] = {
      {Index4, 3, {1, 2, 3}, {0x12, 0x30}, {0x21, 0x03}, 12},
      {Index1, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0xFF, 0x80}, {0xFF, 0x01}, 9},
      {Index2, 5, {1, 2, 3, 0, 3}, {0x6C, 0xC0}, {0x39, 0x03}, 10},
      {Index8, 2, {7, 200}, {7, 200}, {7, 200}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    VFont font(c.format);
    VGlyph* glyph = MakeGlyph(font, 65, c.width, 1, c.pixels);
    // One extra byte with a marker value shows whether GetData writes beyond the packed bytes.
    std::vector<uint8_t> out(c.high.size() + 1, 0xEE);
    glyph->GetData(out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.high);
    EXPECT_EQ(out.back(), 0xEE) << "wrote past the packed size";
    EXPECT_EQ(Bytes(glyph->GetPackedData(), c.low.size()), c.low);
    EXPECT_EQ(glyph->GetPackedSize(), c.bits);
  }
}

TEST(VGlyph, MasksOnlyWhenPackingHighFirstAndKeepsPackedPixels) {
  VFont font(Index4);
  // 0x1F does not fit into 4 bits. High first it is cut to F, giving 0xF2; low first the extra bit
  // runs into the neighbour, 0x1F | 0x20 = 0x3F.
  VGlyph* glyph = MakeGlyph(font, 65, 2, 1, {0x1F, 0x02});
  uint8_t out = 0;
  glyph->GetData(&out);
  EXPECT_EQ(out, 0xF2);
  const void* packed = glyph->GetPackedData();
  // The packed form is built once and kept, so a later change to the pixels does not show up in
  // it.
  glyph->GetPixel()[1] = 5;
  EXPECT_EQ(glyph->GetPackedData(), packed);
  EXPECT_EQ(*static_cast<const uint8_t*>(packed), 0x3F);

  VFont other(Rgba8888);
  VGlyph* foreign = MakeGlyph(other, 65, 2, 1, {1, 2});
  // A format without a packed form gives null and a size of 0, so callers must check the pointer.
  EXPECT_EQ(foreign->GetPackedData(), nullptr);
  EXPECT_EQ(foreign->GetPackedSize(), 0);
  VGlyph* empty = font.CreateGlyph(32, 0, 0, 0, nullptr);
  EXPECT_EQ(empty->GetPackedData(), nullptr);
}

TEST(VGlyph, IndexOutsideTheBoxIsZero) {
  VFont font(Index8);
  VGlyph* glyph = MakeGlyph(font, 65, 2, 2, {1, 2, 3, 4});
  EXPECT_EQ((*glyph)[3], 4);
  EXPECT_EQ((*glyph)[4], 0);
  EXPECT_EQ((*glyph)[0xFFFFFFFFu], 0);
  // Without explicit values the advance equals the box width and the kerning code equals the
  // character code.
  EXPECT_EQ(glyph->GetAdvanceX(), 2);
  EXPECT_EQ(glyph->GetKerningCode(), 65);
}

TEST(VFont, StoresExistingGlyphsOfTheRangeAndLoadsThemBack) {
  VFont font(Index4);
  VGlyph* a = MakeGlyph(font, 'A', 2, 1, {3, 15});
  a->SetOrigin(-1, -9);
  a->SetAdvance(4, 0);
  MakeGlyph(font, 'C', 1, 2, {7, 8});
  MakeGlyph(font, 'a', 1, 1, {1});  // outside the stored range

  VMemoryStream stream;
  font.Store(&stream, 65, 90);
  // Each of the two entries has a prefix and a code, 8 bytes, then eleven 32-bit fields, 44 bytes,
  // then its 2 pixels. 'B' and the other absent codes take no space.
  ASSERT_EQ(stream.GetSize(), 2 * (8 + 44) + 2 + 2);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
  const std::vector<uint8_t> head = {0xB6, 0x83, 0x32, 0x85, 65, 0, 0, 0, 0xB6, 0x83, 0x32, 0x85};
  EXPECT_EQ(Bytes(bytes, head.size()), head);
  // Origin x -1 sign-extended, origin y -9, width 2, height 1, advance 4 and 0.
  const std::vector<uint8_t> fields = {0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0,
                                       4, 0, 0, 0, 0, 0, 0, 0, 65, 0, 0, 0, 65, 0, 0, 0, 14, 0, 0, 0, 2, 0, 0, 0,
                                       3, 15};
  // Offset 12 skips the prefix, the code and the magic number that opens the glyph's own record.
  EXPECT_EQ(Bytes(bytes + 12, fields.size()), fields);
  // The first entry takes 8 + 46 bytes; the code of the second follows its 4-byte prefix.
  EXPECT_EQ(bytes[8 + 46 + 4], 67);

  VFont loaded(Index4);
  stream.SetPosition(0);
  loaded.Load(&stream, nullptr);
  EXPECT_EQ(loaded.GetNoOfCharacter(), 2);
  for (uint16_t code : {u'A', u'C'}) {
    ASSERT_NE(loaded[code], nullptr);
    EXPECT_TRUE(loaded[code]->IsEqual(font[code]));
    EXPECT_EQ(loaded[code]->GetCharCode(), code);
    EXPECT_EQ(loaded[code]->GetKerningCode(), code);
  }
}

// Both streams open with a valid 'A', which must survive, and go on with an entry that ends the
// loading. The glyph record inside that entry is valid, so the prefix or the code alone has to
// stop it.
TEST(VFont, LoadStopsAtAForeignPrefixOrACodeBeyondTheTable) {
  VFont font(Index8);
  MakeGlyph(font, 'A', 1, 1, {9});
  VMemoryStream stream;
  font.Store(&stream, 'A', 'A');
  stream.WriteUInt32(VGlyph::Magic);
  stream.WriteUInt32(0x10042);  // would land on 'B' when cut to 16 bits
  font['A']->Store(&stream);

  VFont loaded(Index8);
  stream.SetPosition(0);
  loaded.Load(&stream, nullptr);
  EXPECT_EQ(loaded.GetNoOfCharacter(), 1);

  VMemoryStream foreign;
  font.Store(&foreign, 'A', 'A');
  foreign.WriteUInt32(0x12345678);
  foreign.WriteUInt32('B');
  font['A']->Store(&foreign);
  VFont second(Index8);
  foreign.SetPosition(0);
  second.Load(&foreign, nullptr);
  EXPECT_NE(second['A'], nullptr);
  EXPECT_EQ(second['B'], nullptr);
}

// The size checks cover different gaps: 0x10001 would become 1 when cut to 16 bits although its
// count matches the box, and 200 x 200 agrees with its count of 40000 while just 4 pixel bytes
// follow.
TEST(VGlyph, RecordsThatDoNotHoldTheirPixelsGiveEmptyGlyphs) {
  struct Case {
    const char* name;
    uint32_t magic, width, height, count;
  } cases[] = {
      {"wrong magic", 0x11111111, 2, 2, 4},
      {"count differs from the box", VGlyph::Magic, 2, 2, 3},
      {"count of zero", VGlyph::Magic, 2, 2, 0},
      {"box beyond 16 bits", VGlyph::Magic, 0x10001, 1, 0x10001},
      {"more pixels than the stream holds", VGlyph::Magic, 200, 200, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VMemoryStream stream;
    const uint32_t fields[11] = {c.magic, 1, 2, c.width, c.height, 3, 0, 65, 65, Index8, c.count};
    for (uint32_t f : fields) stream.WriteUInt32(f);
    for (int i = 0; i < 4; ++i) stream.WriteUInt8(1);
    stream.SetPosition(0);
    VGlyph glyph(&stream, nullptr);
    EXPECT_EQ(glyph.GetPixel(), nullptr);
    EXPECT_EQ(glyph.GetDataSize(), 0u);
    EXPECT_EQ(glyph[0], 0);
    // All eleven fields are consumed even when the magic number is wrong, and the pixel bytes are
    // left unread.
    EXPECT_EQ(stream.GetPosition(), 44);
  }
}

TEST(VFont, DisposeDefaultGlyphsKeepsSpacesAndTheDefaultItself) {
  VFont font(Index8);
  // The default must be set first, because glyphs are compared with the one at that code and a new
  // font uses 32.
  font.SetDefaultChar(1);
  MakeGlyph(font, 1, 2, 1, {5, 5});
  for (uint16_t code : {32, 160, 0x4E00, 0x4E01}) MakeGlyph(font, code, 2, 1, {5, 5});
  // A single differing pixel is enough to keep a glyph.
  MakeGlyph(font, 'A', 2, 1, {5, 6});
  font.DisposeDefaultGlyphs();
  EXPECT_NE(font[1], nullptr);
  EXPECT_NE(font[32], nullptr);
  EXPECT_NE(font[160], nullptr);
  EXPECT_NE(font['A'], nullptr);
  EXPECT_EQ(font[0x4E00], nullptr);
  EXPECT_EQ(font[0x4E01], nullptr);
  EXPECT_EQ(font.GetNoOfCharacter(), 4);
}

TEST(VFont, ExternalLeadingFollowsAGivenRowDistance) {
  VFont font;
  EXPECT_EQ(font.GetFormat(), Index8);
  EXPECT_EQ(font.GetDefaultChar(), 32);
  font.RaiseMetrics(10, 3, 1, 2);
  EXPECT_EQ(font.GetExtLeading(), 2);
  font.RaiseRowDistance(16, 1);
  // A given row distance overrides the leading passed earlier: 16 - 10 - 3 = 3.
  EXPECT_EQ(font.GetExtLeading(), 3);
  // Smaller values do not lower the metrics, so several conversions into one font keep the largest
  // ascent and descent.
  font.RaiseMetrics(8, 2, 0, 0);
  EXPECT_EQ(font.GetAscent(), 10);
  EXPECT_EQ(font.GetDescent(), 3);
}

TEST(VKerningPairs, OrderLargerKeysFirstWithoutDuplicates) {
  VKerningPairs pairs;
  pairs.Add(new VKerningPair('A', 'V', -1));
  pairs.Add(new VKerningPair('V', 'A', -2));
  pairs.Add(new VKerningPair('T', 'A', -3));
  int index = 0;
  VKerningPair probe('A', 'V', 5);
  // The probe has another amount and is still found, since the two codes alone form the key.
  EXPECT_TRUE(pairs.Find(&probe, &index));
  ASSERT_EQ(pairs.GetCount(), 3);
  // Keys second x 65536 + first: (V,A) and (T,A) share the second code.
  EXPECT_EQ(pairs.At(0)->GetFirst(), 'A');
  EXPECT_EQ(pairs.At(1)->GetFirst(), 'V');
  EXPECT_EQ(pairs.At(2)->GetFirst(), 'T');
}

TEST(VKerningSources, FaceNamesThatDifferInCaseShareOneSource) {
  VFont font;
  VLogFont a;
  a.lfHeight = -12;
  a.SetFaceName(u"DejaVu Sans");
  VLogFont b = a;
  b.SetFaceName(u"DEJAVU SANS");
  // The name holds the face's values and the lower-case face name, and serves as the key: equal
  // names return the existing source, while the italic flag below leads to a new one.
  EXPECT_EQ(VKerningSources::GetItemName(a), VString(u"-12-0-400-0-dejavu sans"));
  VKerningSource* source = font.AddKerningSource(a);
  EXPECT_EQ(font.AddKerningSource(b), source);
  EXPECT_EQ(font.GetKerningSources().GetCount(), 1);
  b.lfItalic = 1;
  EXPECT_NE(font.AddKerningSource(b), source);
}

}  // namespace
