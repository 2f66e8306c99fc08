/*
 * Checks how toolbar pictures are found by command id and how a button's state picks its colours.
 * Strips are drawn in memory with a different red in each cell, so the red of a composed picture
 * tells which cell was used. AddStrip pairs a strip with a word table that maps cell positions to
 * ids, and Find, HasImage and Compose then work from the id alone. The number of strips and the
 * number of entries are both limited, and the order of adding decides which strip answers for a
 * repeated id.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/core/ToolButtonLook.h"
#include "controls/core/VToolImages.h"

namespace {

// A strip of n 4 x 4 cells, cell i opaque in a red of 10 x (i + 1).
VBitmap Strip(int n) {
  std::vector<uint32_t> pixels(static_cast<size_t>(16 * n));
  // The red sits in the low byte here, and x / 4 is the cell number: x = 12 lies in cell 3 and
  // gets 40.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4 * n; ++x) pixels[static_cast<size_t>(y * 4 * n + x)] = 0xFF000000u | (10 * (x / 4 + 1));
  return VBitmap(4 * n, 4, pixels.data());
}

// Builds a table of four header words followed by the ids. The fourth word is the id count, and
// the two fours match the cell size that Strip draws.
std::vector<uint16_t> Table(std::vector<uint16_t> ids) {
  std::vector<uint16_t> words = {1, 4, 4, static_cast<uint16_t>(ids.size())};
  words.insert(words.end(), ids.begin(), ids.end());
  return words;
}

// The red of the composed picture's top-left pixel.
int RedOf(const VToolImages& images, int id) {
  // The blue background has no red of its own, so a red in the result comes from the picture.
  VDib dib = images.Compose(id, 4, 4, MakeColorRef(0, 0, 255));
  if (dib.GetWidth() == 0) return -1;
  // Rows are stored bottom-up, so the top row is the last one in memory. The red is the third byte
  // of a pixel.
  return dib.GetPixel()[(dib.GetHeight() - 1) * dib.GetStride() + 2];
}

TEST(ToolImages, EntriesFollowTheTablePositionsAndTheFirstStripWins) {
  VToolImages images;
  auto first = Table({500, 501, 0, 502});
  auto second = Table({502, 503});
  EXPECT_TRUE(images.AddStrip(Strip(4), first.data(), first.size()));
  EXPECT_TRUE(images.AddStrip(Strip(2), second.data(), second.size()));
  EXPECT_EQ(images.GetImageWidth(), 4);
  // The separator adds no entry but the repeated 502 does: 3 + 2 = 5. Find then answers with the
  // earlier one.
  EXPECT_EQ(images.GetEntryCount(), 5);
  // The separator at position 2 keeps its cell: 502 is cell 3 of the first strip.
  ASSERT_TRUE(images.HasImage(502));
  EXPECT_EQ(images.Find(502)->strip, 0);
  EXPECT_EQ(images.Find(502)->index, 3);
  EXPECT_EQ(RedOf(images, 502), 40);
  EXPECT_EQ(RedOf(images, 503), 20);
  EXPECT_FALSE(images.HasImage(0));
  EXPECT_EQ(RedOf(images, 999), -1);
}

TEST(ToolImages, FullTablesRefuseAndAMissingToolbarKeepsTheStrip) {
  VToolImages images;
  EXPECT_TRUE(images.AddStrip(Strip(1), nullptr, 0));
  EXPECT_EQ(images.GetStripCount(), 1);
  // The header announces nine ids but one follows. The strip is still kept, without any entries.
  const uint16_t truncated[] = {1, 4, 4, 9, 700};
  EXPECT_TRUE(images.AddStrip(Strip(1), truncated, std::size(truncated)));
  EXPECT_EQ(images.GetStripCount(), 2);
  EXPECT_EQ(images.GetEntryCount(), 0);

  std::vector<uint16_t> many;
  for (int i = 0; i < 255; ++i) many.push_back(static_cast<uint16_t>(1000 + i));
  auto big = Table(many);
  // 255 entries go in although the strip has a single cell, which leaves room for exactly one
  // more.
  EXPECT_TRUE(images.AddStrip(Strip(1), big.data(), big.size()));
  auto two = Table({2000, 2001});
  // The 257th entry does not fit: the first goes in, the answer is false.
  EXPECT_FALSE(images.AddStrip(Strip(2), two.data(), two.size()));
  EXPECT_EQ(images.GetEntryCount(), 256);
  EXPECT_TRUE(images.HasImage(2000));
  EXPECT_FALSE(images.HasImage(2001));
  // With the entries full, even a strip without a table is refused.
  EXPECT_FALSE(images.AddStrip(Strip(1), nullptr, 0));

  VToolImages strips;
  for (int i = 0; i < VToolImages::MaxStrips; ++i) EXPECT_TRUE(strips.AddStrip(Strip(1), nullptr, 0));
  EXPECT_FALSE(strips.AddStrip(Strip(1), nullptr, 0));
  EXPECT_EQ(strips.GetStripCount(), 32);
}

TEST(ToolImages, TheCompiledTablesCoverTheStartupStrips) {
  size_t total = 0;
  for (const VToolBarStrip& pair : StartupToolBarStrips) {
    size_t words = 0;
    const uint16_t* table = FindToolBarTable(pair.toolBar, &words);
    ASSERT_NE(table, nullptr) << pair.toolBar;
    EXPECT_EQ(words, 4u + table[3]);
    total += table[3];
  }
  EXPECT_EQ(total, 101u);
  // The count starts at 1 so that the zero below proves a failed search writes it.
  size_t words = 1;
  EXPECT_EQ(FindToolBarTable(4711, &words), nullptr);
  EXPECT_EQ(words, 0u);
}

TEST(ToolButtonLook, TheFirstMatchingStateChoosesTheColours) {
  using namespace ToolButtonLook;
  const VColorRef face = MakeColorRef(200, 200, 200);
  struct Case {
    int state;
    int fill;
    // Rows are in order of priority: disabled beats pressed, and pressed beats hot and checked. A
    // step of 0 leaves the face colour as it is.
    int outline;
  } cases[] = {{Disabled | Pressed | Hot, 0, 0}, {Pressed | Hot | Checked, -32, -64}, {Hot | Checked, -16, -48},
               {Hot, -16, -16},                  {Checked, 0, -48},                     {0, 0, 0}};
  for (const Case& c : cases) {
    Colors colors = ChooseColors(c.state, face);
    EXPECT_EQ(colors.fill, ShadeColor(face, c.fill)) << c.state;
    EXPECT_EQ(colors.outline, ShadeColor(face, c.outline)) << c.state;
  }
  EXPECT_EQ(OutlineRings(96), 1);
  EXPECT_EQ(OutlineRings(144), 2);
}

}  // namespace
