// Image loading, the choice of the driver format and the frame data of the
// formats every build generates.
#include "BitmapDriver.h"
#include "BitmapTesting.h"
#include "BitmapTexts.h"
#include "imaging/tests/LzwDecoder.h"

namespace {

using namespace BitmapFrames;

// Follows a bitmap resource from its attributes to stored bytes: loading the image, choosing the
// driver format, and writing RGB565 and Alpha8 frames both directly and compressed. Each test
// fills a BitmapProject with attributes and a PNG, loads it and checks the bitmap's fields, the
// messages in the sink or the bytes written. Attributes and profile settings have to be in place
// before Load, which reads them. Direct frames go one after another into a stream, compressed ones
// into a shared compressor, and each store call returns the offset of its frame.
const VString kLogo(u"Application::Logo");

TEST(BitmapLoading, Alpha8ReadsItsFileAsOpacity) {
  BitmapProject project;
  // Both pixels are opaque, so the expected 0x40 and 0xC0 can only come from their grey values.
  // The file is therefore recorded as the alpha file, and the colour file stays empty.
  const VString file = project.Png("mask.png", 2, 1, {0xFF404040, 0xFFC0C0C0});
  project.Set(u"FileName", file);
  project.Set(u"Format", u"Alpha8");
  auto bitmap = project.Load();
  ASSERT_NE(bitmap, nullptr) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(bitmap->GetColorFile().GetPath(), VString());
  EXPECT_EQ(bitmap->GetAlphaFile().GetPath(), file);
  VMemoryStream stream;
  EXPECT_EQ(StoreAlpha8Frame(&stream, bitmap.get(), 0), 0);
  EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x40, 0xC0, 0, 0, 0, 0, 0}));
}

TEST(BitmapLoading, FailuresAreLoggedAndGiveNoBitmap) {
  BitmapProject project;
  // Both languages have an empty name, so Default offers no replacement, and the single message
  // points at the German value that was asked for.
  project.Set(u"FileName", u"", u"German");
  project.Set(u"FileName", u"");
  EXPECT_EQ(project.Load(u"German"), nullptr);
  EXPECT_EQ(Messages(project.sink, true),
            std::vector<std::string>{Err(BitmapTexts::MissingFileName.Format(kLogo)) +
                                     " @ Application::Logo.FileName.German"});
  project.sink.Clear(0);
  // The signature is that of a PNG, so the failure arises while decoding rather than from an
  // unknown file type.
  project.folder.Write("broken.png", "\x89PNG\r\n\x1a\nnot an image");
  project.Set(u"FileName", project.folder.Text("broken.png"), u"German");
  EXPECT_EQ(project.Load(u"German"), nullptr);
  const auto messages = Messages(project.sink, true);
  ASSERT_EQ(messages.size(), 1u);
  // The detail is left empty here because its wording comes from the decoder. The checks below
  // compare the text before it, require that something was filled in, and compare the location at
  // the end.
  const std::string expected = Fatal(BitmapTexts::ConversionFailure.Format(kLogo, u"German", u""));
  EXPECT_EQ(messages[0].rfind(expected, 0), 0u) << messages[0];
  EXPECT_GT(messages[0].size(), expected.size() + std::string(" @ Application::Logo").size());
  // The location " @ Application::Logo" is 20 characters long. A failed conversion is reported at
  // the resource, not at one of its attributes.
  EXPECT_EQ(messages[0].substr(messages[0].size() - 20), " @ Application::Logo");
}

TEST(BitmapLoading, ProfileAndAttributesGiveTheImagingCodes) {
  // Auto gets the same code as ErrorDiffusion. The mode Default takes the profile's choice, which
  // BitmapProject sets to Compressed, so it yields 1 like an explicit Compressed.
  const struct {
    const char16_t* dithering;
    const char16_t* mode;
    const char16_t* orientation;
    int ditheringCode, compressed, orientationCode;
  } cases[] = {
      {u"Auto", u"Default", u"Normal", 2, 1, 0},
      {u"ErrorDiffusion", u"DirectAccess", u"Rotated_90", 2, 0, 1},
      {u"OrderedDithering", u"Compressed", u"Rotated_180", 1, 1, 2},
      {u"None", u"Default", u"Rotated_270", 0, 1, 3},
  };
  for (const auto& c : cases) {
    BitmapProject project;
    project.env->SetOrientation(c.orientation);
    project.Set(u"FileName", project.Solid("a.png", 4, 2, 0xFF00FF00));
    project.Set(u"Dithering", c.dithering);
    project.Set(u"Mode", c.mode);
    // A height of 0 leaves the frames as high as the image, so 4 x 2 pixels split into two frames
    // of width 2. The image is one solid colour, so both frames are equal and count as one
    // distinct frame.
    project.Set(u"FrameSize", u"<2,0>");
    project.Set(u"FrameDelay", u"40");
    auto bitmap = project.Load();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->dithering, c.ditheringCode);
    EXPECT_EQ(bitmap->compressed, c.compressed);
    EXPECT_EQ(bitmap->orientation, c.orientationCode);
    EXPECT_EQ(bitmap->frameWidth, 2);
    EXPECT_EQ(bitmap->frameDelay, 40);
    EXPECT_EQ(bitmap->noOfFrames, 2);
    EXPECT_EQ(bitmap->noOfDistinctFrames, 1);
  }
}

TEST(BitmapLoading, AutoDithersLikeErrorDiffusion) {
  std::vector<uint32_t> gradient;
  // Grey steps of 4 fall between the steps of 8 that five bits per channel can show, so dithering
  // has a visible effect.
  for (int i = 0; i < 64; ++i) gradient.push_back(0xFF000000u | static_cast<uint32_t>(i * 4) * 0x010101u);
  std::vector<std::vector<uint8_t>> frames;
  for (const char16_t* dithering : {u"Auto", u"ErrorDiffusion", u"None"}) {
    BitmapProject project;
    project.Set(u"FileName", project.Png("g.png", 8, 8, gradient));
    project.Set(u"Dithering", dithering);
    auto bitmap = project.Load();
    ASSERT_NE(bitmap, nullptr);
    VMemoryStream stream;
    StoreRGB565Frame(project.env.get(), &stream, bitmap.get(), 0);
    frames.push_back(Bytes(stream));
  }
  EXPECT_EQ(frames[0], frames[1]);
  // Without this difference the equality above would also hold if dithering did nothing.
  EXPECT_NE(frames[1], frames[2]);
}

TEST(BitmapDriverFormat, FormatsAndTheirFallbacks) {
  // Index8 needs enough pixels to pay off: 17 x 17 = 289 falls back to Native with a warning, 18 x
  // 18 = 324 is kept. RGB565 cannot hold opacity, so a translucent image brings a warning, but the
  // format stays.
  const struct {
    const char16_t* format;
    int width, height;
    uint32_t color;
    int expected;
    VString warning;
  } cases[] = {
      {u"Native", 4, 4, 0xFF0000FF, dfNative, u""},
      {u"Alpha8", 4, 4, 0xFF0000FF, dfAlpha8, u""},
      {u"Index8", 17, 17, 0xFF0000FF, dfNative, BitmapTexts::SmallIndex8.Format(kLogo, u"Index8")},
      {u"Index8", 18, 18, 0xFF0000FF, dfIndex8, u""},
      {u"RGB565", 4, 4, 0xFF0000FF, dfRGB565, u""},
      {u"RGB565", 4, 4, 0x800000FF, dfRGB565, BitmapTexts::RGB565Opacity.Format(kLogo, u"logo.png")},
  };
  for (const auto& c : cases) {
    BitmapProject project;
    project.Set(u"FileName", project.Solid("logo.png", c.width, c.height, c.color));
    project.Set(u"Format", c.format);
    auto bitmap = project.Load();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetDriverFormat(project.env.get(), project.resource, u"Default", bitmap.get()), c.expected);
    const auto expected = c.warning.Length() ? std::vector<std::string>{Warn(c.warning) + " @ Application::Logo.Format.Default"}
                                             : std::vector<std::string>{};
    EXPECT_EQ(Messages(project.sink, true), expected) << VString(c.format).ToUtf8();
  }
  BitmapProject project;
  // A bitmap that could not be loaded is passed as null and still gets an answer, Native.
  EXPECT_EQ(GetDriverFormat(project.env.get(), project.resource, u"Default", nullptr), dfNative);
}

// A 2 x 2 bitmap of pure red pixels in the project.
std::unique_ptr<VMultiFrameBitmap> Red(BitmapProject& project, int width = 2, int height = 2) {
  project.Set(u"FileName", project.Solid("red.png", width, height, 0xFF0000FF));
  return project.Load();
}

TEST(BitmapFrameData, RGB565ChannelOrdersAndHeader) {
  // Blue,Green,Red puts red in the high five bits, 0xF800, and Red,Green,Blue in the low five,
  // 0x001F. Green,Red,Blue is not supported and gives the header and words of Red,Green,Blue.
  const struct {
    const char16_t* order;
    uint16_t header, red;
  } cases[] = {
      {u"Blue,Green,Red", 0x005B, 0xF800},
      {u"Red,Green,Blue", 0x0B50, 0x001F},
      {u"Green,Red,Blue", 0x0B50, 0x001F},
  };
  for (const auto& c : cases) {
    BitmapProject project;
    project.env->SetChannelsRGB565(c.order);
    auto bitmap = Red(project, 1, 1);
    ASSERT_NE(bitmap, nullptr);
    VMemoryStream stream;
    EXPECT_EQ(StoreRGB565Frame(project.env.get(), &stream, bitmap.get(), 0), 0);
    const uint8_t lo = static_cast<uint8_t>(c.red), hi = static_cast<uint8_t>(c.red >> 8);
    // A one-row frame holds its row twice, each with the edge pixels repeated.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{static_cast<uint8_t>(c.header), static_cast<uint8_t>(c.header >> 8),
                                                   lo, hi, lo, hi, lo, hi, lo, hi, lo, hi, lo, hi}));
  }
}

TEST(BitmapFrameData, RGB565RowsRepeatAtTheEdgesAndFramesFollowEachOther) {
  BitmapProject project;
  // Column 0 blue, column 1 green; row 2 white.
  project.Set(u"FileName", project.Png("p.png", 2, 3, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00,
                                                          0xFFFFFFFF, 0xFFFFFFFF}));
  project.Set(u"Dithering", u"None");
  auto bitmap = project.Load();
  ASSERT_NE(bitmap, nullptr);
  VMemoryStream stream;
  EXPECT_EQ(StoreRGB565Frame(project.env.get(), &stream, bitmap.get(), 0), 0);
  const std::vector<uint16_t> blueGreen{0xF800, 0xF800, 0x07E0, 0x07E0}, white(4, 0xFFFF);
  std::vector<uint16_t> expected{0x0B50};
  // The three image rows become five, with the first and last repeated, and each row of two pixels
  // becomes four. That makes 2 + 5 * 8 = 42 bytes with the header.
  for (const auto* row : {&blueGreen, &blueGreen, &blueGreen, &white, &white})
    expected.insert(expected.end(), row->begin(), row->end());
  std::vector<uint8_t> bytes;
  for (uint16_t word : expected) bytes.push_back(static_cast<uint8_t>(word)), bytes.push_back(word >> 8);
  EXPECT_EQ(Bytes(stream), bytes);
  const int position = stream.GetPosition();
  // RGB565 frames share no border row, as the repeated edge pixels differ between frames. The next
  // rows start at 42, and the returned 40 keeps the same distance of 2 that the header causes for
  // the first frame.
  EXPECT_EQ(StoreRGB565Frame(project.env.get(), &stream, bitmap.get(), 0), position - 2);
}

TEST(BitmapFrameData, Alpha8FramesShareTheirBorderRows) {
  BitmapProject project;
  project.Set(u"FileName", project.Png("a.png", 2, 1, {0x11000000, 0xEE000000}));
  project.Set(u"Format", u"Native");
  auto bitmap = project.Load();
  ASSERT_NE(bitmap, nullptr);
  VMemoryStream stream;
  EXPECT_EQ(StoreAlpha8Frame(&stream, bitmap.get(), 0), 0);
  // With the format Native the opacity comes from the alpha channel of the pixels, 0x11 and 0xEE,
  // and not from their grey value.
  EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x11, 0xEE, 0, 0, 0, 0, 0}));
  const int position = stream.GetPosition();
  // The second frame starts at 8, on the closing zero row of the first, so it adds only two rows
  // of 4 bytes to the 12 already there.
  EXPECT_EQ(StoreAlpha8Frame(&stream, bitmap.get(), 0), position - 4);
  EXPECT_EQ(stream.GetSize(), 12 + 8);
}

// The bytes of each compressed frame, decoded from its offset.
std::vector<std::string> Decode(VFrameCompressor& compressor, const std::vector<int>& offsets) {
  std::vector<std::string> frames;
  LzwDecoder decoder(compressor.GetData(0), compressor.GetSize(0));
  for (int offset : offsets) {
    // Frame offsets are in bytes but the decoder counts bits. The product is taken in 64 bits so
    // that a large offset cannot overflow.
    int64_t position = int64_t(offset) * 8;
    std::string out;
    EXPECT_TRUE(decoder.DecodeStream(position, out));
    frames.push_back(out);
  }
  return frames;
}

TEST(BitmapFrameData, CompressedFramesStartAlignedWithAFreshTable) {
  BitmapProject project;
  project.env->SetChannelsRGB565(u"Blue,Green,Red");
  auto bitmap = Red(project, 3, 1);
  ASSERT_NE(bitmap, nullptr);
  VFrameCompressor compressor;
  std::vector<int> offsets;
  // The same red frame is compressed before and after an Alpha8 frame. Decoding each from its own
  // offset to the same bytes shows that no frame relies on table entries left by an earlier one.
  offsets.push_back(CompressRGB565Frame(&compressor, bitmap.get(), 0));
  offsets.push_back(CompressAlpha8Frame(&compressor, bitmap.get(), 0));
  offsets.push_back(CompressRGB565Frame(&compressor, bitmap.get(), 0));
  compressor.Finish();
  EXPECT_EQ(offsets[0], 0);
  for (int offset : offsets) EXPECT_EQ(offset % 4, 0);
  EXPECT_LT(offsets[1], offsets[2]);
  // The compressed RGB565 order is fixed, whatever the profile says: red low.
  const std::string red565("\x1F\x00\x1F\x00\x1F\x00", 6);
  EXPECT_EQ(Decode(compressor, offsets), (std::vector<std::string>{red565, std::string(3, '\xFF'), red565}));
}

}  // namespace
