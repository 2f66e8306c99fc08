// The native pixel words, the palettes and colour tables of the RGBA8888 build.
#include "BitmapDriver.h"
#include "BitmapTesting.h"
#include "DriverRGBA8888.h"

namespace {

using namespace BitmapDriver;

// Checks how image pixels, held as words with red in the low byte and alpha in the high byte,
// become native words, bordered frames, palettes and colour tables. Apart from the pixel word
// test, each test writes a small PNG through a BitmapProject and loads it before calling the
// driver. Channel order and premultiplication come from the environment, so a test that depends on
// them sets them first. The palette tests also keep a UserFolder alive, because large palettes
// leave files in the per-user cache.
TEST(RGBA8888Driver, PixelWordsFollowChannelOrderAndPremultiplication) {
  // The first channel named lands in the low byte, so Blue,Green,Red,Alpha turns 0x40102030 into
  // 0x40302010. Premultiplying 0x80FFFFFF scales each 0xFF by 0x80/0xFF to 0x80. An empty premult
  // text counts as true, while TRUE in capitals does not. The last three orders are incomplete,
  // repeated or unknown and fall back to Red,Green,Blue,Alpha.
  const struct {
    const char16_t* order;
    const char16_t* premult;
    uint32_t rgba, word, header;
  } cases[] = {
      {u"Alpha,Blue,Green,Red", u"true", 0xFF0000FF, 0xFF0000FF, 0x80008418},
      {u"Red,Green,Blue,Alpha", u"false", 0x80FFFFFF, 0x80FFFFFF, 0x00610200},
      {u"Red,Green,Blue,Alpha", u"true", 0x80FFFFFF, 0x80808080, 0x80610200},
      {u"Red,Green,Blue,Alpha", u"", 0x80FFFFFF, 0x80808080, 0x80610200},
      {u"Blue,Green,Red,Alpha", u"TRUE", 0x40102030, 0x40302010, 0x00600210},
      {u"Red,Green,Alpha", u"false", 0x40102030, 0x40102030, 0x00610200},
      {u"Red,Red,Blue,Alpha", u"false", 0x40102030, 0x40102030, 0x00610200},
      {u"Cyan", u"false", 0x40102030, 0x40102030, 0x00610200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VString(c.order).ToUtf8());
    const RGBA8888Format format(c.order, c.premult);
    EXPECT_EQ(format.Pixel(c.rgba), c.word);
    EXPECT_EQ(format.Header(), c.header);
  }
}

TEST(RGBA8888Driver, NativeFramesAreZeroBorderedBehindAHeader) {
  BitmapProject project;
  project.env->SetChannels(u"Alpha,Blue,Green,Red", u"true");
  project.Set(u"FileName", project.Solid("r.png", 1, 1, 0xFF0000FF));
  auto bitmap = project.Load();
  ASSERT_NE(bitmap, nullptr);
  VMemoryStream stream;
  EXPECT_EQ(StoreNativeFrame(project.env.get(), &stream, bitmap.get(), 0, nullptr), 0);
  // The header 0x80008418 is stored low byte first. Three rows of three 4-byte pixels follow,
  // since a 1 x 1 image gains a border pixel on each side: 4 + 3 * 12 = 40 bytes.
  std::vector<uint8_t> expected{0x18, 0x84, 0x00, 0x80};
  expected.insert(expected.end(), 12, 0);
  expected.insert(expected.end(), {0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0});
  expected.insert(expected.end(), 12, 0);
  EXPECT_EQ(Bytes(stream), expected);
  // The next frame's top border is this frame's closing row, 4 bytes past its offset.
  const int position = stream.GetPosition();
  // With the stream at 40 the offset is 24, so offset + 4 = 28 is where the shared closing row
  // begins. Only the pixel row and a new closing row are added, 24 bytes. StoreNativeFrame2
  // returns 0 and adds nothing.
  EXPECT_EQ(StoreNativeFrame(project.env.get(), &stream, bitmap.get(), 0, nullptr), position - 16);
  EXPECT_EQ(StoreNativeFrame2(project.env.get(), &stream, bitmap.get(), 0, nullptr), 0);
  EXPECT_EQ(stream.GetSize(), position + 24);
}

TEST(RGBA8888Driver, CompressedNativeFramesKeepTheBitmapWords) {
  BitmapProject project;
  project.env->SetChannels(u"Alpha,Blue,Green,Red", u"true");
  project.Set(u"FileName", project.Png("p.png", 2, 1, {0x80FFFFFF, 0xFF0000FF}));
  auto bitmap = project.Load();
  ASSERT_NE(bitmap, nullptr);
  VFrameCompressor compressor;
  // The compressor call gets no environment, so neither the channel order nor the
  // premultiplication set above reaches the data: 0x80FFFFFF stays FF FF FF 80.
  EXPECT_EQ(CompressNativeFrame(&compressor, bitmap.get(), 0, nullptr), 0);
  EXPECT_EQ(CompressNativeFrame2(&compressor, bitmap.get(), 0, nullptr), 0);
  compressor.Finish();
  VFrameCompressor expected;
  const uint8_t words[] = {0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0xFF};
  expected.ProcessBytes(words, 0, sizeof words, 8);
  expected.Flush();
  expected.Align(4);
  expected.Finish();
  ASSERT_EQ(compressor.GetSize(0), expected.GetSize(0));
  // GetSize counts bits, hence the division by 8 before comparing bytes.
  EXPECT_EQ(memcmp(compressor.GetData(0), expected.GetData(0), static_cast<size_t>(compressor.GetSize(0) / 8)), 0);
}

// A bitmap of that many distinct opaque colours, 64 pixels a row.
std::unique_ptr<VMultiFrameBitmap> Colours(BitmapProject& project, int count) {
  std::vector<uint32_t> pixels;
  // 7919 shares no factor with 0xFFFFFF, so the products stay distinct modulo it. The count must
  // be at least 1, because the padding below reads the first pixel.
  for (int i = 0; i < count; ++i) pixels.push_back(0xFF000000u | static_cast<uint32_t>(i * 7919 % 0xFFFFFF));
  const int height = (count + 63) / 64;
  // The last row is filled up with the first colour, which adds no new one: 1025 colours give 17
  // rows and 63 padding pixels.
  pixels.resize(static_cast<size_t>(64 * height), pixels.front());
  project.Set(u"FileName", project.Png("c.png", 64, height, pixels));
  return project.Load();
}

int CacheFiles() {
  // The folder may not exist before the first palette is cached, which counts as no files.
  if (!VBitmapClutConverter::GetCacheFolder().Exists()) return 0;
  VFiles files;
  files.AddDirectory(VBitmapClutConverter::GetCacheFolder(), VFile(u"*", u"kvc"));
  return files.GetCount();
}

TEST(RGBA8888Driver, LargePalettesGoThroughTheUserCache) {
  // The two counts sit on either side of the limit: 1024 colours leave no cache file, 1025 leave
  // one. Both are reduced to at most 256 entries, with entry 0 fully transparent, and neither logs
  // a message.
  for (int count : {1024, 1025}) {
    UserFolder user;
    BitmapProject project;
    auto bitmap = Colours(project, count);
    ASSERT_NE(bitmap, nullptr);
    std::unique_ptr<VPalette> palette;
    try {
      palette.reset(CreateBitmapPalette(project.env.get(), u"Application::Logo", u"Default",
                                        bitmap.get()));
    } catch (const VException& e) {
      FAIL() << e.ToUtf8();
    }
    ASSERT_NE(palette, nullptr);
    EXPECT_LE(palette->GetNoOfColors(), 256);
    EXPECT_EQ(palette->GetColor(0) >> 24, 0u);
    EXPECT_EQ(CacheFiles(), count > 1024 ? 1 : 0) << count;
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
  }
}

TEST(RGBA8888Driver, ManyColoursAreAnnounced) {
  UserFolder user;
  BitmapProject project;
  auto bitmap = Colours(project, 2049);
  ASSERT_NE(bitmap, nullptr);
  // German only labels the message and the palette here; the bitmap itself was loaded for Default.
  std::unique_ptr<VPalette> first(CreateBitmapPalette(project.env.get(), u"Application::Logo", u"German", bitmap.get()));
  EXPECT_EQ(Messages(project.sink, true),
            std::vector<std::string>{"Information: " +
                                     RGBA8888Format::ColorReduction.Format(u"Application::Logo", u"German", u"2049")
                                         .ToUtf8() +
                                     " @ Application::Logo"});
  // The second time the cached palette is taken, without the message.
  project.sink.Clear(0);
  std::unique_ptr<VPalette> second(CreateBitmapPalette(project.env.get(), u"Application::Logo", u"German", bitmap.get()));
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
  ASSERT_EQ(first->GetNoOfColors(), second->GetNoOfColors());
  // Equal entries show that the palette survives the way through the cache unchanged.
  for (int i = 0; i < first->GetNoOfColors(); ++i)
    EXPECT_EQ(first->GetColor(static_cast<uint8_t>(i)), second->GetColor(static_cast<uint8_t>(i)));
}

TEST(RGBA8888Driver, ColourTablesAndIndex8Frames) {
  BitmapProject project;
  project.env->SetChannels(u"Blue,Green,Red,Alpha", u"true");
  project.Set(u"FileName", project.Png("i.png", 2, 1, {0xFF0000FF, 0x80FF0000}));
  project.Set(u"Dithering", u"None");
  auto bitmap = project.Load();
  ASSERT_NE(bitmap, nullptr);
  const uint32_t colors[] = {0x00000000, 0xFF0000FF, 0x80FF0000};
  VPalette palette(colors, 3, Mapping4442);
  VMemoryStream compressed, direct, frames;
  StoreCompressedClut(&compressed, &palette);
  // The compressed table is the count as a 4-byte word, then the colours as they are in the
  // palette, untouched by the channel order.
  EXPECT_EQ(Bytes(compressed), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x80}));
  StoreDirectClut(project.env.get(), &direct, &palette);
  // The direct table starts with the format header instead of a count. Its colours are converted:
  // half-opaque blue 0x80FF0000 becomes 80 00 00 80, with blue in the low byte and scaled by its
  // alpha.
  EXPECT_EQ(Bytes(direct), (std::vector<uint8_t>{0x10, 0x02, 0x60, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0, 0,
                                                 0x80}));
  EXPECT_EQ(StoreIndex8Frame(project.env.get(), &frames, bitmap.get(), 0, &palette), 0);
  // One byte per pixel without a header. The border uses index 0, the transparent entry.
  EXPECT_EQ(Bytes(frames), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0}));
}

}  // namespace
