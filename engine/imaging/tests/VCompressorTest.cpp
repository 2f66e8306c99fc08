/*
 * Checks the bit-level output of the compressors. VCompressor stores bits least significant first
 * in 32-bit words, and its subclasses put LZW or fixed nibble codes through it. The tests look at
 * the written bits directly through Word and Bit, or decode them again: LzwDecoder takes an LZW
 * stream and DecodeNibbles the nibble codes. For LZW the usual order is ProcessBytes once or more,
 * Flush to write the end code, then Align where the next data needs a boundary.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "LzwDecoder.h"
#include "imaging/Imaging.h"

namespace {

// Checked at compile time: passing a compressor by value must not build, so the helpers below take
// references.
static_assert(!std::is_copy_constructible_v<VCompressor> && !std::is_copy_assignable_v<VCompressor>);
static_assert(!std::is_copy_constructible_v<VFrameCompressor>);

// Opens the protected writers to the tests.
class BitWriter : public VCompressor {
public:
  using VCompressor::WriteBits;
  using VCompressor::WriteByte;
  using VCompressor::WriteLong;
  using VCompressor::WriteWord;
};

uint32_t Word(const VCompressor& c, int index) { return static_cast<const uint32_t*>(c.GetData(0))[index]; }

// Bit p sits in word p / 32 at place p % 32, so 33 is the second lowest bit of word 1.
int Bit(const VCompressor& c, int64_t p) { return (Word(c, static_cast<int>(p / 32)) >> (p % 32)) & 1; }

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(random());
  return s;
}

// Reads one stream from bit 0 up to its end code and returns the codes with the widths they were
// read at. The result of DecodeStream is ignored, so callers check the codes themselves.
std::vector<LzwDecoder::Code> Codes(const VCompressor& c) {
  LzwDecoder decoder(c.GetData(0), c.GetSize(0));
  int64_t position = 0;
  std::string out;
  decoder.DecodeStream(position, out);
  return decoder.codes;
}

TEST(VCompressor, WriteBitsPacksLeastSignificantFirstAcrossWords) {
  BitWriter w;
  EXPECT_EQ(w.GetData(0), nullptr);
  EXPECT_EQ(w.GetRatio(), 1.0);
  w.WriteBits(0x5, 3);
  w.WriteBits(0xFFFFFFFF, 30);  // crosses into word 1
  w.WriteBits(0xABCDEF12, 40);  // cut to 32
  w.WriteBits(0xFF, 0);
  EXPECT_EQ(w.GetSize(0), 65);
  // The low three bits are 101 and ones follow, which makes FD the lowest byte. The 30 ones end at
  // bit 32, so one of them becomes the lowest bit of word 1 and the next value starts above it.
  EXPECT_EQ(Word(w, 0), 0xFFFFFFFDu);
  EXPECT_EQ(Word(w, 1), (0xABCDEF12u << 1) | 1);
  EXPECT_EQ(Word(w, 2), 0xABCDEF12u >> 31);
  EXPECT_EQ(w.GetSize(1), 0);
  EXPECT_EQ(w.GetData(1), nullptr);
}

TEST(VCompressor, AlignAndTheAlignedWriters) {
  BitWriter w;
  w.WriteBits(0xFFFFFFFF, 32);
  w.WriteBits(1, 1);
  w.Align(4);  // 31 zero bits
  EXPECT_EQ(w.GetSize(0), 64);
  w.Align(4);
  // Three is not an alignment it acts on: 64 bits are 8 bytes, and padding to a multiple of 3
  // would give 72.
  w.Align(3);
  EXPECT_EQ(w.GetSize(0), 64);
  w.WriteBits(1, 1);
  w.Align(1);
  EXPECT_EQ(w.GetSize(0), 72);
  w.Align(2);
  EXPECT_EQ(w.GetSize(0), 80);
  w.WriteWord(0xBEEF);
  w.WriteByte(0x7A);
  w.WriteByte(0x11);
  w.Align(4);
  w.WriteLong(0xCAFEBABE);
  EXPECT_EQ(w.GetSize(0), 160);
  // Word 2 holds the single 1, zeros up to bit 80 and then BEEF in its upper half; in word 3 the
  // first byte written, 7A, is the lowest.
  const uint32_t expected[] = {0xFFFFFFFF, 1, 0xBEEF0001, 0x0000117A, 0xCAFEBABE};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(w, i), expected[i]) << i;
}

TEST(VCompressor, InsertCopiesBitsVerbatimAndGrows) {
  const std::string data = RandomBytes(100000, 1);
  VCompressor c;
  c.InsertBits(data.data(), 3, 45);
  for (int i = 0; i < 45; ++i)
    ASSERT_EQ(Bit(c, i), (static_cast<uint8_t>(data[(3 + i) / 8]) >> ((3 + i) % 8)) & 1) << i;
  EXPECT_EQ(c.GetSize(0), 45);
  EXPECT_EQ(Word(c, 1) >> 13, 0u);  // nothing beyond the position
  c.ProcessBytes(data.data(), 0, data.size(), 1);  // the base stores verbatim too
  // 997 is odd, so the samples pass through all eight bit positions of a byte.
  for (int64_t i = 0; i < 8 * static_cast<int64_t>(data.size()); i += 997)
    ASSERT_EQ(Bit(c, 45 + i), (static_cast<uint8_t>(data[i / 8]) >> (i % 8)) & 1) << i;
  EXPECT_EQ(c.GetSize(0), 45 + 800000);
  EXPECT_EQ(c.GetRawSize(), 45 + 800000);
  EXPECT_DOUBLE_EQ(c.GetRatio(), 1.0);
  c.PreProcessBytes(data.data(), 0, 10);
  EXPECT_EQ(c.GetRawSize(), 45 + 800000);
}

TEST(VLempelZivWelch, FlushAloneWritesOnlyTheEndCode) {
  VLempelZivWelch lzw;
  lzw.Flush();
  EXPECT_EQ(lzw.GetSize(0), 9);
  EXPECT_EQ(Word(lzw, 0), 257u);
}

TEST(VLempelZivWelch, RepeatedPairBecomesANewCode) {
  VLempelZivWelch lzw;
  const uint8_t data[] = {0x41, 0x42, 0x41, 0x42};
  // B after A assigns 258 to the pair, so the second AB is one code. With the clear and end codes
  // that makes five codes of 9 bits: 45 for 32 input bits.
  lzw.ProcessBytes(data, 0, 4, 1);
  lzw.Flush();
  EXPECT_EQ(lzw.GetSize(0), 45);
  std::vector<int> codes;
  for (int i = 0; i < 5; ++i) {
    int code = 0;
    for (int b = 0; b < 9; ++b) code |= Bit(lzw, i * 9 + b) << b;
    codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<int>{256, 65, 66, 258, 257}));
  EXPECT_EQ(lzw.GetRawSize(), 32);
  EXPECT_DOUBLE_EQ(lzw.GetRatio(), 32.0 / 45.0);
}

TEST(VLempelZivWelch, CodesWidenOnceCode512IsAssigned) {
  // 256 bytes without a repeated pair: each byte but the last assigns a code,
  // 258 to 512; the codes after 512 are 10 bits wide.
  std::string data;
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  VLempelZivWelch lzw;
  lzw.ProcessBytes(data.data(), 0, data.size(), 1);
  lzw.Flush();
  // The clear code, 255 codes of 9 bits, then the last byte and the end code at 10 bits. In the
  // checks below codes[k] belongs to byte k - 1, because codes[0] is the clear code.
  EXPECT_EQ(lzw.GetSize(0), 9 + 255 * 9 + 10 + 10);
  const auto codes = Codes(lzw);
  ASSERT_EQ(codes.size(), 258u);
  EXPECT_EQ(codes[255].width, 9);
  EXPECT_EQ(codes[255].code, 254);
  EXPECT_EQ(codes[256].width, 10);
  EXPECT_EQ(codes[256].code, 255);
  EXPECT_EQ(codes[257].code, 257);
}

TEST(VLempelZivWelch, AFullTableWritesTheClearCodeAt12Bits) {
  const std::string data = RandomBytes(20000, 2);
  VLempelZivWelch lzw;
  lzw.ProcessBytes(data.data(), 0, data.size(), 1);
  lzw.Flush();
  const auto codes = Codes(lzw);
  size_t clear = 1;
  while (clear < codes.size() && codes[clear].code != 256) ++clear;
  ASSERT_LT(clear + 1, codes.size());
  // Codes 258..4095 take one written code each, after the first.
  EXPECT_EQ(clear, 1u + (4096 - 258) + 1);
  EXPECT_EQ(codes[clear - 1].width, 12);
  EXPECT_EQ(codes[clear].width, 12);
  EXPECT_EQ(codes[clear + 1].width, 9);
  for (const auto& c : codes) EXPECT_LT(c.code, 4096);
}

TEST(VLempelZivWelch, DecodesBackExactly) {
  std::string text;
  std::mt19937 random(3);
  const char* words[] = {"Resources", "Bitmap ", "the ", "Core::View ", "frame\n", "colour ", "of ", "\t", "x", "0123"};
  while (text.size() < 1000000) text += words[random() % 10];
  std::string distinct;  // the last code assigns 511: the end code follows at 9 bits
  for (int i = 0; i < 255; ++i) distinct += static_cast<char>(i);
  for (const std::string& data :
       {text, RandomBytes(300000, 4), std::string(100000, 'a'), std::string("a"), distinct}) {
    VLempelZivWelch lzw;
    // The input is split so that a match running across the two calls must be carried over; for
    // the single byte the first call gets length 0.
    lzw.ProcessBytes(data.data(), 0, data.size() / 2, 1);
    lzw.ProcessBytes(data.data(), data.size() / 2, data.size() - data.size() / 2, 1);
    lzw.Flush();
    lzw.Align(4);
    LzwDecoder decoder(lzw.GetData(0), lzw.GetSize(0));
    int64_t position = 0;
    std::string out;
    ASSERT_TRUE(decoder.DecodeStream(position, out)) << data.size();
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to a megabyte of text.
    EXPECT_TRUE(out == data) << data.size();
  }
  VLempelZivWelch text32;
  text32.ProcessBytes(text.data(), 0, text.size(), 1);
  EXPECT_GT(text32.GetRatio(), 3.0);
}

TEST(VLempelZivWelch, EachFlushEndsAStreamThatANewTableFollows) {
  // The first stream assigns codes up to 1025, so a table kept after Flush
  // would write the next clear code 11 bits wide.
  const std::string first = RandomBytes(900, 5);
  const std::string second = "ABABABAB";
  VLempelZivWelch lzw;
  lzw.ProcessBytes(first.data(), 0, first.size(), 1);
  lzw.Flush();
  // No Align stands between the streams, so the second may begin in the middle of a byte.
  const int64_t start = lzw.GetSize(0);
  lzw.ProcessBytes(second.data(), 0, second.size(), 1);
  lzw.Flush();

  LzwDecoder decoder(lzw.GetData(0), lzw.GetSize(0));
  int64_t position = 0;
  std::string a, b;
  ASSERT_TRUE(decoder.DecodeStream(position, a));
  EXPECT_TRUE(a == first);
  position = start;
  ASSERT_TRUE(decoder.DecodeStream(position, b));
  EXPECT_EQ(b, second);
  EXPECT_EQ(position, lzw.GetSize(0));

  VLempelZivWelch alone;
  alone.ProcessBytes(second.data(), 0, second.size(), 1);
  alone.Flush();
  EXPECT_EQ(lzw.GetSize(0) - start, alone.GetSize(0));
}

TEST(VFrameCompressor, FramesStartAtWordsAndDecodeAlone) {
  const std::string frames[] = {RandomBytes(5000, 6), std::string(3000, '\x7F') + "tail"};
  VFrameCompressor c;
  std::vector<int> offsets;
  for (const auto& frame : frames) {
    offsets.push_back(c.GetSize(0) / 8);
    c.ProcessBytes(frame.data(), 0, frame.size(), 1);
    // Flush goes before Align: the end code has to be written before the padding, or the next
    // frame would not start at a word.
    c.Flush();
    c.Align(4);
  }
  const int end = c.GetSize(0);
  // After frames Finish adds one zero word, while on an empty compressor it adds two, as the next
  // test shows.
  c.Finish();
  EXPECT_EQ(c.GetSize(0), end + 32);
  EXPECT_EQ(Word(c, end / 32), 0u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(offsets[i] % 4, 0);
    EXPECT_EQ(Word(c, offsets[i] / 4) & 0x1FF, 256u);
    LzwDecoder decoder(c.GetData(0), c.GetSize(0));
    int64_t position = 8 * offsets[i];
    std::string out;
    ASSERT_TRUE(decoder.DecodeStream(position, out)) << i;
    EXPECT_TRUE(out == frames[i]) << i;
  }
}

TEST(VFrameCompressor, FinishOnNothingWritesTwoZeroWords) {
  VFrameCompressor c;
  c.Finish();
  EXPECT_EQ(c.GetSize(0), 64);
  EXPECT_EQ(Word(c, 0), 0u);
  EXPECT_EQ(Word(c, 1), 0u);
}

// Decodes the fixed nibble code: the table read least significant bit first.
std::vector<int> DecodeNibbles(const VCompressor& c) {
  const int values[] = {0, 1, 9, 3, 5, 15, 19, 11, 13, 47, 31, 63, 27, 127, 7, 23};
  const int lengths[] = {1, 4, 4, 5, 4, 6, 5, 5, 4, 6, 6, 7, 5, 7, 5, 5};
  std::vector<int> nibbles;
  int64_t p = 0;
  while (p < c.GetSize(0)) {
    // Takes one bit more at a time and stops at the first code that fits; this works because no
    // code is the beginning of another. Seven bits is the longest length, so no match by then
    // returns an empty list and the caller's comparison fails.
    int code = 0, length = 0, found = -1;
    while (found < 0 && length < 7) {
      code |= Bit(c, p + length) << length;
      ++length;
      for (int n = 0; n < 16; ++n)
        if (lengths[n] == length && values[n] == code) found = n;
    }
    if (found < 0) return {};
    nibbles.push_back(found);
    p += length;
  }
  return nibbles;
}

TEST(VFixedHuffman, NibbleCodes) {
  VFixedHuffman zero;
  const uint8_t nul = 0x00;
  zero.ProcessBytes(&nul, 0, 1, 0);
  EXPECT_EQ(zero.GetSize(0), 2);
  EXPECT_EQ(Word(zero, 0), 0u);

  VFixedHuffman bang;
  const uint8_t ch = 0x21;
  bang.ProcessBytes(&ch, 0, 1, 0);
  EXPECT_EQ(bang.GetSize(0), 8);
  // The low nibble 1 comes first with code 1, then nibble 2 with code 9, each 4 bits long.
  EXPECT_EQ(Word(bang, 0), 0x91u);

  VFixedHuffman none;
  none.ProcessBits(&ch, 0, 0, 0);
  EXPECT_EQ(none.GetSize(0), 0);
}

TEST(VFixedHuffman, CodesEveryNibbleOfTheInputAsAPrefixCode) {
  const std::string data = RandomBytes(4000, 7);
  VFixedHuffman c;
  c.ProcessBytes(data.data(), 0, data.size(), 0);
  const auto nibbles = DecodeNibbles(c);
  ASSERT_EQ(nibbles.size(), 2 * data.size());
  for (size_t i = 0; i < data.size(); ++i)
    ASSERT_EQ(nibbles[2 * i] | nibbles[2 * i + 1] << 4, static_cast<uint8_t>(data[i])) << i;

  // 12 bits: the second byte gives its low nibble only, its high bits cleared.
  const uint8_t two[] = {0x5A, 0xF3};
  VFixedHuffman partial;
  partial.ProcessBits(two, 0, 12, 0);
  EXPECT_EQ(DecodeNibbles(partial), (std::vector<int>{0xA, 0x5, 0x3}));
  // Ten bits keep only the lowest two of F3, which are 3 again; the codes follow those of the
  // first call in the same output.
  partial.ProcessBits(two, 0, 10, 0);
  EXPECT_EQ(DecodeNibbles(partial), (std::vector<int>{0xA, 0x5, 0x3, 0xA, 0x5, 0x3}));
}

TEST(VFixedHuffman, UnitsAreCodedAsDifferencesToTheirPredecessors) {
  // 16-bit units: 0x1234, 0x1234, 0x1235 become 0x1234, 0x0000, 0x0001.
  const uint8_t data[] = {0x34, 0x12, 0x34, 0x12, 0x35, 0x12};
  VFixedHuffman c;
  // The unit size is 2 bytes here and 4 bits in the ProcessBits call below. Each unit is written
  // low nibble first, so 0x1234 gives 4, 3, 2, 1.
  c.ProcessBytes(data, 0, 6, 2);
  EXPECT_EQ(DecodeNibbles(c), (std::vector<int>{4, 3, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
  // 4-bit units within bytes: 0x11 0x11 becomes 0x01 0x00.
  const uint8_t ones[] = {0x11, 0x11};
  VFixedHuffman nibbles;
  nibbles.ProcessBits(ones, 0, 16, 4);
  EXPECT_EQ(DecodeNibbles(nibbles), (std::vector<int>{1, 0, 0, 0}));
}

}  // namespace
