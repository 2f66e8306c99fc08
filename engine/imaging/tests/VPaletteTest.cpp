/*
 * Checks the colour palette: the bit masks of the colour formats, the entries a palette stores,
 * the distance between two colours and the search for the nearest entry. Colours are 32-bit words
 * with alpha in the top byte and red in the lowest. SetColor fills one entry at a time, while the
 * constructor that takes an array also sets the colour count and fills the index table. The last
 * test compares GetIndex with a plain search built on Distance, so it relies on the fixed values
 * that the Distance test pins down.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/Imaging.h"

namespace {

TEST(VColorFormat, PaletteMasksKeepTheBitsOfTheFormat) {
  EXPECT_EQ(GetColorFormatMask(Rgba8888), 0xFFFFFFFFu);
  EXPECT_EQ(GetColorFormatMask(Rgba5654), 0xF0F8FCF8u);
  EXPECT_EQ(GetColorFormatMask(Graya44), 0xF00000F0u);
  EXPECT_EQ(GetColorFormatMask(Gray1), 0x00000080u);
  EXPECT_EQ(GetColorFormatMask(Index1), 0x00000001u);
  // Values outside the enumeration, above and below it, give the full mask, so masking with it
  // changes no colour.
  EXPECT_EQ(GetColorFormatMask(static_cast<VColorFormat>(17)), 0xFFFFFFFFu);
  EXPECT_EQ(GetColorFormatMask(static_cast<VColorFormat>(-1)), 0xFFFFFFFFu);
}

TEST(VPalette, SetColorMasksByFormatAndMarksTheEntryUsed) {
  VPalette palette(Rgba4444);
  EXPECT_EQ(palette.GetValid(7), 0);
  palette.SetColor(7, 0x12345678);
  // Each byte keeps its upper four bits: 0x12345678 & 0xF0F0F0F0 = 0x10305070.
  EXPECT_EQ(palette[7], 0x10305070u);
  EXPECT_EQ(palette.GetValid(7), 1);
  // Setting a single entry marks it valid but leaves the count alone; the count comes from the
  // array constructor.
  EXPECT_EQ(palette.GetNoOfColors(), 0);
}

TEST(VPalette, GetIndexFindsTheNearestUsedEntryAndTheLowestOnTies) {
  VPalette empty;
  EXPECT_EQ(empty.GetIndex(0xFF123456), 0);

  VPalette palette;
  palette.SetColor(3, 0xFF000010);
  palette.SetColor(5, 0xFF000030);
  palette.SetColor(9, 0xFF0000F0);
  EXPECT_EQ(palette.GetIndex(0xFF000020), 3);  // as far from 3 as from 5
  EXPECT_EQ(palette.GetIndex(0xFF000031), 5);
  EXPECT_EQ(palette.GetIndex(0xFF0000F0), 9);
  // Fully transparent colours are all alike: the alpha difference decides.
  palette.SetColor(1, 0x00FFFFFF);
  // Entry 1 is stored as white, yet with alpha 0 its premultiplied colour is 0, so its distance to
  // the request is 0.
  EXPECT_EQ(palette.GetIndex(0x00000000), 1);
}

TEST(VPalette, DistanceComparesPremultipliedColours) {
  EXPECT_EQ(VPalette::Distance(0x00FF00FF, 0x00000000), 0);
  // Both colours are black, so just the alpha difference counts: 255 - 128 = 127, squared.
  EXPECT_EQ(VPalette::Distance(0xFF000000, 0x80000000), 127 * 127);
  // (255 x 128 - 0) / 255 = 128 for red, plus the alpha difference.
  EXPECT_EQ(VPalette::Distance(0xFF000000, 0x800000FF), 128 * 128 + 127 * 127);
  // Truncation toward zero: (1 x 255 - 2 x 128) / 255 = -1 / 255 = 0.
  EXPECT_EQ(VPalette::Distance(0x80000002, 0xFF000001), 127 * 127);
}

TEST(VPalette, ColourArrayFillsTheIndexTableOfTheMapping) {
  const uint32_t colors[] = {0xFF000000, 0xFFFFFFFF, 0x00000000, 0xFF0000FF, 0xFF00FF00};
  VPalette p4442(colors, 5, Mapping4442);
  const uint8_t* table = p4442.GetIndexTable();
  // 16383 = 3 x 4096 + 15 x 256 + 15 x 16 + 15: the highest alpha level with all three nibbles
  // full.
  EXPECT_EQ(table[16383], 1);  // opaque white
  EXPECT_EQ(table[3 * 4096], 0);  // opaque black
  EXPECT_EQ(table[3 * 4096 + 15 * 256], 3);  // red nibble in bits 8 to 11
  EXPECT_EQ(table[3 * 4096 + 15], 4);  // green in the lowest bits
  EXPECT_EQ(table[0x123], 2);  // alpha level 0
  EXPECT_EQ(table[16384], 0);  // beyond the 4442 part

  VPalette p4443(colors, 5, Mapping4443);
  EXPECT_EQ(p4443.GetIndexTable()[32767], 1);  // alpha 252, white
  EXPECT_EQ(p4443.GetIndexTable()[7 * 4096 + 15 * 256], 3);
  EXPECT_EQ(p4443.GetIndexTable()[0x0FFF], 2);
}

TEST(VPalette, ColourCountIsClampedToTheEntries) {
  std::vector<uint32_t> colors(300);
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = 0xFF000000 | static_cast<uint32_t>(i);
  VPalette full(colors.data(), 300, Mapping4442);
  EXPECT_EQ(full.GetNoOfColors(), 256);
  EXPECT_EQ(full[255], 0xFF0000FFu);
  EXPECT_EQ(full.GetValid(255), 1);

  VPalette none(colors.data(), -5, Mapping4442);
  // A negative count acts like zero: no entry becomes valid and the whole index table stays 0.
  EXPECT_EQ(none.GetNoOfColors(), 0);
  EXPECT_EQ(none.GetValid(0), 0);
  for (int i = 0; i < VPalette::IndexTableSize; ++i) ASSERT_EQ(none.GetIndexTable()[i], 0) << i;
}

TEST(VPalette, CopiesCarryTheIndexTable) {
  const uint32_t colors[] = {0xFF000000, 0xFFFFFFFF};
  VPalette original(colors, 2, Mapping4442);
  VPalette copy;
  copy = original;
  EXPECT_EQ(copy.GetIndexTable()[16383], 1);
  EXPECT_EQ(copy.GetNoOfColors(), 2);
  EXPECT_EQ(copy.GetMapping(), Mapping4442);
}

// The search against its definition: the first used entry at the smallest
// Distance, over palettes with gaps, translucent and repeated colours.
TEST(VPalette, GetIndexIsTheFirstNearestUsedEntry) {
  // The fixed seed gives the same palettes and requests on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    VPalette palette(round % 2 ? Rgba8888 : Rgba5654);
    // Round 0 leaves the palette empty, where GetIndex has to answer 0. In the other rounds this
    // is an upper bound, as two colours can land on the same entry.
    const int used = round == 0 ? 0 : 1 + static_cast<int>(random() % 256);
    for (int i = 0; i < used; ++i) {
      const uint32_t c = random();
      // Some colours repeat and some entries stay unused.
      palette.SetColor(static_cast<uint8_t>(random() % 256), i % 5 == 0 ? 0xFF808080u : (i % 3 ? c | 0xFF000000u : c));
    }
    for (int n = 0; n < 300; ++n) {
      const uint32_t wanted = n % 4 ? random() : palette.GetColor(static_cast<uint8_t>(n)) ^ (n & 1);
      // The stored entries were masked by SetColor, so the request has to be masked the same way
      // before the distances are compared.
      const uint32_t masked = wanted & GetColorFormatMask(palette.GetFormat());
      int expected = -1, best = 0;
      for (int i = 0; i < VPalette::MaxColors; ++i) {
        if (!palette.GetValid(static_cast<uint8_t>(i))) continue;
        const int d = VPalette::Distance(masked, palette.GetColor(static_cast<uint8_t>(i)));
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (expected < 0 || d < best) expected = i, best = d;
      }
      ASSERT_EQ(palette.GetIndex(wanted), expected < 0 ? 0 : expected) << round << " " << std::hex << wanted;
    }
  }
}

}  // namespace
