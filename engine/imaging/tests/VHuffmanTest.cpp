/*
 * Codes UTF-16 text with phrases learnt from a sample and checks that it can be read back. Feed
 * passes the sample first and the text second; the coder then hands out the bit string and the
 * packed tree as streams, and Decode follows that tree bit by bit. The use counts tell how many
 * escapes and how many phrases of one to three characters the coding took.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/Imaging.h"

namespace {

// Reads the codes back through the packed tree of stream 1.
bool Decode(const VHuffman& h, std::u16string& out) {
  const auto* tree = static_cast<const uint16_t*>(h.GetData(1));
  const size_t items = static_cast<size_t>(h.GetSize(1)) / 2;
  const auto* bits = static_cast<const uint8_t*>(h.GetData(0));
  const int64_t size = h.GetSize(0);
  // Inner nodes are numbered from 0 and hold two links each, from item 3 on. A link of start1 or
  // more is the item where a phrase begins, and start2 and start3 tell its length. With start1 = 7
  // there are two inner nodes, in items 3 to 6.
  const uint16_t start1 = tree[0], start2 = tree[1], start3 = tree[2];
  int64_t p = 0;
  auto bit = [&] { return (bits[p / 8] >> (p % 8)) & 1; };
  while (p < size) {
    uint16_t node = start1 > 3 ? 0 : VHuffman::EscapeIndex;  // no inner node: the root is the escape
    while (node < start1) {
      const uint16_t next = tree[3 + 2 * node + bit()];
      ++p;
      node = next;
    }
    if (node == VHuffman::EscapeIndex) {
      // An escape is followed by the character itself as 16 raw bits, the lowest first.
      if (p + 16 > size) return false;
      char16_t c = 0;
      for (int i = 0; i < 16; ++i, ++p) c |= static_cast<char16_t>(bit() << i);
      out += c;
      continue;
    }
    if (node >= items) return false;
    const int length = node >= start3 ? 3 : node >= start2 ? 2 : 1;
    out.append(reinterpret_cast<const char16_t*>(tree + node), length);
  }
  return true;
}

std::u16string Sample() {
  std::u16string text;
  for (int i = 0; i < 50; ++i) text += u"the cat sat on the mat; the dog ate the hat. ";
  return text;
}

void Feed(VHuffman& h, const std::u16string& sample, const std::u16string& text) {
  h.PreProcessBytes(sample.data(), 0, sample.size() * 2);
  h.ProcessBytes(text.data(), 0, text.size() * 2, 2);
}

TEST(VHuffman, CodesTextThroughPhrasesOfTheSampleAndDecodesBack) {
  const std::u16string sample = Sample();
  const std::u16string text = u"the hat on the cat \u20ac ate the mat";
  VHuffman h;
  Feed(h, sample, text);
  EXPECT_EQ(h.GetRawSize(), static_cast<int>(text.size() * 16));
  // Single characters the greedy parse of the sample never took are escaped.
  EXPECT_GE(h.GetUseCount(0), 1);
  EXPECT_GT(h.GetUseCount(3), 5);
  EXPECT_EQ(h.GetUseCount(0) + h.GetUseCount(1) + 2 * h.GetUseCount(2) + 3 * h.GetUseCount(3),
            static_cast<int>(text.size()));
  std::u16string out;
  ASSERT_TRUE(Decode(h, out));
  EXPECT_EQ(out, text);
  EXPECT_LT(h.GetSize(0), static_cast<int>(text.size() * 16) / 2);
  EXPECT_EQ(h.GetSize(2), 0);
}

TEST(VHuffman, WithoutSampleEveryCharacterIsEscaped) {
  VHuffman h;
  const std::u16string text = u"abc";
  Feed(h, u"", text);
  EXPECT_EQ(h.GetUseCount(0), 3);
  EXPECT_EQ(h.GetSize(0), 48);  // the escape alone has an empty code
  std::u16string out;
  ASSERT_TRUE(Decode(h, out));
  EXPECT_EQ(out, text);
}

TEST(VHuffman, ManyDistinctPhrasesKeepTheTableBounded) {
  std::u16string sample;
  for (char16_t c = 0x100; c < 0x100 + 3000; ++c) sample += c;
  sample += sample.substr(0, 600);
  VHuffman h;
  Feed(h, sample, sample);
  std::u16string out;
  ASSERT_TRUE(Decode(h, out));
  EXPECT_EQ(out, sample);
  // At least one character must have gone without a code, or the bound was never reached.
  EXPECT_GT(h.GetUseCount(0), 0);
}

}  // namespace
