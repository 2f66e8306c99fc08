/*
 * Checks how VBitmapClutConverter turns pixels into a palette of at most 256 colours with
 * transparent black at entry 0. Collecting builds a histogram of premultiplied colours, and
 * Convert makes the palette from it, merging colours when there are too many, without changing the
 * histogram. The cache tests store and reload palettes by a hash that equal histograms share. They
 * run in ClutCache, which points XDG_DATA_HOME at a temporary folder, so the user's own cache
 * stays untouched.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "foundation/tests/TempFolder.h"
#include "imaging/tests/ClutTestSupport.h"
#include "imaging/Imaging.h"

namespace {

class TestConverter : public VBitmapClutConverter {
public:
  using VBitmapClutConverter::GetCacheHash;
  using VBitmapClutConverter::GetHistogram;
  using VBitmapClutConverter::ReducePairs;
  using VBitmapClutConverter::VRecord;

  void Collect(const std::vector<uint32_t>& pixels) { CollectColors(pixels.data(), static_cast<int64_t>(pixels.size())); }
  std::vector<uint32_t> Palette() const {
    // Room for the 256 entries Convert may fill; the marker value makes an entry that is counted
    // but not written show up in a comparison.
    std::vector<uint32_t> palette(256, 0xDEADBEEF);
    palette.resize(static_cast<size_t>(Convert(palette.data())));
    return palette;
  }
};

// The per-user folder of the engine, moved into a fresh folder.
class ClutCache : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    if (old) oldData_ = old, hadData_ = true;
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
  }
  void TearDown() override {
    // hadData_ tells an unset variable from an empty one, so an unset one is removed again.
    if (hadData_)
      setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  std::vector<VFile> CacheFiles() const {
    VFiles files;
    files.AddDirectory(VBitmapClutConverter::GetCacheFolder(), VFile(u"*", u"kvc"));
    std::vector<VFile> list;
    for (int i = 0; i < files.GetCount(); ++i) list.push_back(files.At(i));
    return list;
  }

  TempFolder folder;

private:
  std::string oldData_;
  bool hadData_ = false;
};

// Smooth gradients plus noise of 0 to 15 from the top four bits of a linear congruential
// generator; the fixed seed gives the same pixels on each run. Sums above 255 wrap: at width 110,
// x = 109 gives red 252 + 15 = 267, stored as 11.
std::vector<uint32_t> Photo(int width, int height) {
  std::vector<uint32_t> pixels;
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      uint32_t noise = seed >> 28;
      uint32_t r = (x * 255 / width + noise) & 0xFF, g = (y * 255 / height) & 0xFF, b = ((x + y) / 4 + noise) & 0xFF;
      pixels.push_back(0xFF000000u | b << 16 | g << 8 | r);
    }
  }
  return pixels;
}

TEST(VBitmapClutConverter, TransparentPixelsCollectNothing) {
  TestConverter converter;
  converter.Collect({0x00000000, 0x00FFFFFF, 0x001234AB});
  EXPECT_EQ(converter.GetCount(), 0);
  // The transparent entry is there even with nothing collected.
  EXPECT_EQ(converter.Palette(), (std::vector<uint32_t>{0}));
}

TEST(VBitmapClutConverter, FewColoursComeBackInBucketOrderBehindTransparent) {
  TestConverter converter;
  std::vector<uint32_t> pixels;
  // 0xFF00000x falls in bucket 0xFF0 | x: met from the highest down, listed from the lowest up.
  for (int x = 9; x >= 0; --x) pixels.insert(pixels.end(), 3, 0xFF000000u | x);
  converter.Collect(pixels);
  EXPECT_EQ(converter.GetCount(), 10);
  std::vector<uint32_t> expected = {0};
  for (uint32_t x = 0; x <= 9; ++x) expected.push_back(0xFF000000u | x);
  EXPECT_EQ(converter.Palette(), expected);
}

TEST(VBitmapClutConverter, PremultipliesOnCollectingAndUndoesItInThePalette) {
  TestConverter converter;
  converter.Collect({0x80FF0000, 0x80FF0000, 0x01FFFFFF});
  std::vector<uint8_t> histogram = converter.GetHistogram();
  // A count word, then for each colour its premultiplied word and its number of occurrences, low
  // byte first: 4 + 2 x 8 = 20 bytes. The first colour is 0x80800000, met twice.
  ASSERT_EQ(histogram.size(), 4u + 2 * 8u);
  // Blue (255 x 129) >> 8 = 128, in bucket 0; 0x01FFFFFF becomes 0x01010101, in bucket 0x101.
  EXPECT_EQ(histogram, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0x80, 0x80, 2, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(converter.Palette(), (std::vector<uint32_t>{0, 0x80FF0000, 0x01FFFFFF}));
}

TEST(VBitmapClutConverter, EliminateColorsDropsSingleOccurrences) {
  TestConverter converter;
  converter.Collect({0xFF000001, 0xFF000002, 0xFF000002, 0xFF001001, 0xFF000003});
  converter.EliminateColors();
  EXPECT_EQ(converter.GetCount(), 1);
  EXPECT_EQ(converter.Palette(), (std::vector<uint32_t>{0, 0xFF000002}));
  // Collecting may go on after the elimination: 0xFF000001 comes in anew, while 0xFF000002 is
  // still there.
  converter.Collect({0xFF000001, 0xFF000002});
  EXPECT_EQ(converter.GetCount(), 2);
}

TEST(VBitmapClutConverter, ManyColoursReduceTo255BehindTransparent) {
  TestConverter converter;
  converter.Collect(Photo(110, 90));
  ASSERT_GT(converter.GetCount(), 8192);
  std::vector<uint32_t> palette = converter.Palette();
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[0], 0u);
  for (size_t i = 1; i < palette.size(); ++i) EXPECT_EQ(palette[i] >> 24, 0xFFu);
  // Converting changes nothing of the histogram.
  std::vector<uint8_t> before = converter.GetHistogram();
  converter.Palette();
  EXPECT_EQ(converter.GetHistogram(), before);
}

TEST(VBitmapClutConverter, HeavyRecordsMergeToTheirTrueMean) {
  // With these weights the alpha sum is 255 x 20000000 = 5.1 billion, more than 32 bits hold, so
  // the mean comes out right only with wider sums.
  TestConverter::VRecord records[] = {
      {0xFFFFFFFF, 10000000, 0, 0},
      {0xFF000000, 10000000, 0, 0},
  };
  EXPECT_EQ(TestConverter::ReducePairs(records, 2, 1), 1);
  // 255 / 2 = 127.5 is cut to 127; the merged record takes the first place and the sum of the
  // weights.
  EXPECT_EQ(records[0].color, 0xFF7F7F7Fu);
  EXPECT_EQ(records[0].weight, 20000000);
  records[1] = {0xFF0000FF, 30000000, 0, 0};
  EXPECT_EQ(TestConverter::ReducePairs(records, 2, 1), 1);
  // (127 x 2 + 255 x 3) / 5 = 203 for red, 127 x 2 / 5 = 50 for the others.
  EXPECT_EQ(records[0].color, 0xFF3232CBu);
  EXPECT_EQ(records[0].weight, 50000000);
}

TEST_F(ClutCache, TheSamePixelsGiveTheSameHashAndAByteIdenticalFile) {
  std::vector<uint32_t> pixels = Photo(64, 40);
  TestConverter first, second;
  first.Collect(pixels);
  second.Collect(pixels);
  VString hash = first.GetCacheHash();
  EXPECT_EQ(hash, second.GetCacheHash());
  EXPECT_EQ(hash.Length(), 45);
  EXPECT_EQ(hash.GetLastChar(), u'-');

  uint32_t palette[256];
  EXPECT_EQ(first.LoadFromCache(palette), 0);
  int count = first.Convert(palette);
  first.SaveInCache(palette, count);
  second.SaveInCache(palette, count);
  std::vector<VFile> files = CacheFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(FileBytes(files[0].ToHost()), FileBytes(files[1].ToHost()));
  EXPECT_EQ(files[0].GetFileName().Left(45), hash);
  // The four characters behind the hash tell files of equal hash apart, so saving twice leaves two
  // files.
  EXPECT_EQ(files[0].GetFileName().Length(), 49);
  // The file holds the histogram, a count word and one word for each palette colour.
  EXPECT_EQ(static_cast<size_t>(files[0].GetSize()), first.GetHistogram().size() + 4 + 4 * count);

  uint32_t cached[256];
  ASSERT_EQ(second.LoadFromCache(cached), count);
  EXPECT_TRUE(std::equal(palette, palette + count, cached));

  // Another histogram misses.
  TestConverter other;
  other.Collect({0xFF00FF00});
  EXPECT_EQ(other.LoadFromCache(cached), 0);
}

TEST_F(ClutCache, AFileWhoseLengthDoesNotFitItsCountIsSkipped) {
  TestConverter converter;
  converter.Collect({0xFF000001, 0xFF000002});
  std::vector<uint8_t> histogram = converter.GetHistogram();
  VFile cache = VBitmapClutConverter::GetCacheFolder();
  cache.CreateDirectory();
  std::string name = converter.GetCacheHash().ToUtf8();
  // stored is the count written in the file and words the number of colours that really follow, so
  // the two can disagree.
  auto write = [&](const std::string& suffix, uint32_t stored, int words) {
    std::string bytes(histogram.begin(), histogram.end());
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(stored >> (8 * i));
    for (int w = 0; w < words; ++w) bytes += std::string("\x11\x22\x33\x44", 4);
    std::ofstream(cache.ToHost() + "/" + name + suffix + ".kvc", std::ios::binary) << bytes;
  };
  write("0000", 3, 2);            // too short for its count
  write("0001", 0xFFFFFFFF, 0);   // a negative count is none, which is no palette
  write("0002", 1000, 256);       // counts above 256 are 256
  uint32_t palette[256];
  // Two unusable files do not stop the search: the third is accepted, its count of 1000 cut to
  // 256, which fits its 256 words.
  EXPECT_EQ(converter.LoadFromCache(palette), 256);
  EXPECT_EQ(palette[255], 0x44332211u);
  // Replaces the one usable file with one too long for its count, so nothing is left to load.
  write("0002", 2, 3);
  EXPECT_EQ(converter.LoadFromCache(palette), 0);
}

}  // namespace
