/*
 * Builds frame grids from small images and videos written into a temporary folder, then checks
 * their layout, pixels and messages. Resources writes the files and opens them as image or video
 * bitmaps; Paint, Blocks and Sequence make contents whose colours tell which frame a pixel came
 * from. Equal frames share one slot of the grid, so the tests keep frame numbers, which go through
 * frameIndex, apart from slots, which CopyFrame and the area methods take. The source files must
 * stay in place while a bitmap is asked for its extension or encoded, because the bitmap goes back
 * to them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/VFileStream.h"
#include "foundation/tests/TempFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

using Pixels = std::vector<uint32_t>;

// An image of width x height whose pixel at (x, y) is f(x, y).
template <class F>
Pixels Paint(int width, int height, F f) {
  Pixels pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(f(x, y));
  return pixels;
}

// Owns the files and the log of one test. The bitmaps get a pointer to the log, and messages
// written before a constructor throws can still be read from it.
class Resources {
public:
  VString Png(const std::string& name, int width, int height, const Pixels& pixels) const {
    return Write(name, images::RgbaPng(width, height, pixels));
  }
  // Writing a name again replaces the file, which the loops over cases rely on.
  VString Write(const std::string& name, const std::string& bytes) const {
    folder_.Write(name, bytes);
    return folder_.Text(name);
  }
  // The delay is fixed at 100 and has to come back as frameDelay. An empty name for color or alpha
  // means that there is no such image.
  std::unique_ptr<VMultiFrameBitmap> Image(const VString& color, const VString& alpha, int frameWidth,
                                           int frameHeight, int orientation = 0) {
    return std::make_unique<VMultiFrameBitmap>(VFile(color), VFile(alpha), frameWidth, frameHeight, 100, orientation,
                                               0, 0, u"Unit::Bitmap", u"Default", &log);
  }
  // No size or delay is passed: for a video both come from the class and the file.
  std::unique_ptr<VMultiFrameBitmap> Video(const VString& color, const VString& alpha = VString()) {
    return std::make_unique<VMultiFrameBitmap>(VFile(color), VFile(alpha), 0, 0, 0, 0, u"Unit::Movie", u"Default",
                                               &log);
  }

  VLogSink log;

private:
  TempFolder folder_;
};

// Takes a slot, not a frame number. For a slot beyond the distinct frames the copy is empty, and
// so is the result.
Pixels FramePixels(const VMultiFrameBitmap& bitmap, int slot) {
  VBitmap frame;
  bitmap.CopyFrame(frame, slot);
  return Pixels(frame.GetPixel(), frame.GetPixel() + frame.GetPixelCount());
}

Pixels Words(const VBitmap& bitmap) { return Pixels(bitmap.GetPixel(), bitmap.GetPixel() + bitmap.GetPixelCount()); }

// Opaque columns whose colour names the 30-pixel block they lie in; blocks
// listed in same share block 0's colour.
Pixels Blocks(std::vector<int> same) {
  // The low bytes of the four blocks are 10, 50, 90 and 130. The last block is just 10 columns
  // wide, as 100 is no multiple of 30.
  return Paint(100, 50, [&](int x, int) {
    int block = x / 30;
    for (int s : same)
      if (block == s) block = 0;
    return 0xFF000000u | uint32_t(block * 40 + 10);
  });
}

TEST(VMultiFrameBitmap, ImagesAreCutIntoDistinctFrames) {
  struct Case {
    const char* name;
    Pixels image;
    int frameWidth;
    int frames, distinct, cols, rows, width;
    std::vector<int32_t> index;
  };
  // Frames of 30 fit three times into 100, so the last 10 columns go and the grid is 90 wide.
  // Duplicates do not shrink an image's grid: with four equal frames of 25 it keeps its four
  // columns and its width of 100.
  const std::vector<Case> cases = {
      {"partial frame dropped", Blocks({}), 30, 3, 3, 3, 1, 90, {0, 1, 2}},
      {"frames 0 and 2 equal", Blocks({2}), 30, 3, 2, 3, 1, 90, {0, 1, 0}},
      {"frame width 0 is the whole width", Blocks({}), 0, 1, 1, 1, 1, 100, {0}},
      {"frame wider than the image", Blocks({}), 500, 1, 1, 1, 1, 100, {0}},
      {"all equal", Blocks({1, 2, 3}), 25, 4, 1, 4, 1, 100, {0, 0, 0, 0}},
  };
  Resources r;
  for (const Case& c : cases) {
    auto bitmap = r.Image(r.Png("a.png", 100, 50, c.image), u"", c.frameWidth, 50);
    EXPECT_EQ(bitmap->noOfFrames, c.frames) << c.name;
    EXPECT_EQ(bitmap->noOfDistinctFrames, c.distinct) << c.name;
    EXPECT_EQ(bitmap->cols, c.cols) << c.name;
    EXPECT_EQ(bitmap->rows, c.rows) << c.name;
    EXPECT_EQ(bitmap->GetWidth(), c.width) << c.name;
    EXPECT_EQ(bitmap->GetHeight(), 50) << c.name;
    EXPECT_EQ(std::vector<int32_t>(bitmap->frameIndex.get(), bitmap->frameIndex.get() + c.frames), c.index) << c.name;
    EXPECT_EQ(bitmap->colorImage, 1);
    EXPECT_EQ(bitmap->transparent, 0);
    EXPECT_EQ(bitmap->frameDelay, 100);
  }
  // Frame 1 of "frames 0 and 2 equal" lies in slot 1, frame 2 in slot 0.
  auto bitmap = r.Image(r.Png("a.png", 100, 50, Blocks({2})), u"", 30, 50);
  EXPECT_EQ(FramePixels(*bitmap, 1), Pixels(30 * 50, 0xFF000000u | 50));
  EXPECT_EQ(FramePixels(*bitmap, 0), Pixels(30 * 50, 0xFF000000u | 10));
  // Right and bottom lie just outside the area. Slot 2 is past the two distinct frames and so has
  // an empty area, although the grid has three columns.
  EXPECT_EQ(bitmap->GetFrameArea(1), VRect(30, 0, 60, 50));
  EXPECT_EQ(bitmap->GetFrameArea(2), VRect());
  EXPECT_TRUE(FramePixels(*bitmap, 2).empty());
}

TEST(VMultiFrameBitmap, OpacityImages) {
  Resources r;
  // Grey levels 0, 0x40, 0x80 and 0xC0 from left to right, so that each column gives its own
  // opacity.
  const Pixels grey = Paint(4, 2, [](int x, int) { return 0xFF000000u | uint32_t(x * 0x404040); });
  const VString alpha = r.Png("alpha.png", 4, 2, grey);

  // Only an opacity image: white frames whose alpha is the luminance.
  auto only = r.Image(u"", alpha, 0, 0);
  EXPECT_EQ(only->colorImage, 0);
  EXPECT_EQ(only->transparent, 1);
  EXPECT_EQ(Words(*only), Paint(4, 2, [](int x, int) { return uint32_t(x * 0x40) << 24 | 0xFFFFFF; }));

  // With a colour image the alpha comes from the opacity image, and the
  // size is the smaller of the two.
  const VString color = r.Png("color.png", 5, 3, Pixels(15, 0xFF0000FF));
  auto both = r.Image(color, alpha, 0, 0);
  EXPECT_EQ(both->GetWidth(), 4);
  EXPECT_EQ(both->GetHeight(), 2);
  EXPECT_EQ(both->transparent, 1);
  // Where the opacity is 0 the colour is still kept.
  EXPECT_EQ((*both)[0], 0x000000FFu);
  EXPECT_EQ((*both)[3] >> 24, 0xC0u);

  // The flag follows the resulting pixels: an opacity image that is white throughout leaves the
  // bitmap opaque.
  auto opaque = r.Image(color, r.Png("white.png", 5, 3, Pixels(15, 0xFFFFFFFF)), 0, 0);
  EXPECT_EQ(opaque->transparent, 0);
}

TEST(VMultiFrameBitmap, EmptyImagesAreRefusedWithTheReadersMessage) {
  Resources r;
  // The content is a valid PNG, so it is the extension that gets the file refused.
  const VString tif = r.Write("a.tif", images::RgbaPng(2, 2, Pixels(4, 0xFFFFFFFF)));
  EXPECT_EQ(Thrown<VBitmapReaderGdiPlus::VBitmapError>([&] { r.Image(tif, u"", 0, 0); }),
            VBitmapReaderGdiPlus::VBitmapError::Msg2.Format(tif));
  const VString png = r.Png("a.png", 2, 2, Pixels(4, 0xFFFFFFFF));
  // The message has to name the opacity file, as the colour image was read without trouble.
  EXPECT_EQ(Thrown<VBitmapReaderGdiPlus::VBitmapError>([&] { r.Image(png, tif, 0, 0); }),
            VBitmapReaderGdiPlus::VBitmapError::Msg2.Format(tif));
  // Just the two signature bytes of a BMP file. The failure comes as the error type of another
  // reader than the one above.
  const VString broken = r.Write("b.bmp", "BM");
  EXPECT_EQ(Thrown<VBitmapReaderBmp::VBitmapError>([&] { r.Image(broken, u"", 0, 0); }),
            VBitmapReaderBmp::VBitmapError::Msg2.Format(broken));
}

TEST(VMultiFrameBitmap, CopyFrameRotatesAndConverts) {
  Resources r;
  // A 3 x 2 frame: pixel (x, y) holds 10 y + x.
  const Pixels frame = Paint(3, 2, [](int x, int y) { return 0xFF000000u | uint32_t(10 * y + x); });
  const VString file = r.Png("f.png", 3, 2, frame);
  struct Case {
    int orientation, width, height;
    Pixels pixels;
  };
  // The frame's rows are 0 1 2 and 10 11 12. Orientation 1 is a quarter turn clockwise, so its top
  // row is the left column read upwards, 10 0; 2 is a half turn and 3 a quarter turn the other
  // way. Odd orientations swap width and height.
  const std::vector<Case> cases = {
      {0, 3, 2, {0, 1, 2, 10, 11, 12}},
      {1, 2, 3, {10, 0, 11, 1, 12, 2}},
      {2, 3, 2, {12, 11, 10, 2, 1, 0}},
      {3, 2, 3, {2, 12, 1, 11, 0, 10}},
  };
  for (const Case& c : cases) {
    auto bitmap = r.Image(file, u"", 0, 0, c.orientation);
    VBitmap out;
    bitmap->CopyFrame(out, 0);
    EXPECT_EQ(out.GetWidth(), c.width) << c.orientation;
    EXPECT_EQ(out.GetHeight(), c.height) << c.orientation;
    Pixels expected;
    for (uint32_t v : c.pixels) expected.push_back(0xFF000000u | v);
    EXPECT_EQ(Words(out), expected) << c.orientation;
  }
  // Into another format through the converter, sized like the rotated frame.
  auto bitmap = r.Image(r.Png("w.png", 3, 2, Pixels(6, 0xFF123456)), u"", 0, 0, 1);
  // Has a format but no size: CopyFrame keeps the format and sets the size.
  VBitmap reduced(Rgba4444);
  bitmap->CopyFrame(reduced, 0);
  EXPECT_EQ(reduced.GetFormat(), Rgba4444);
  EXPECT_EQ(reduced.GetWidth(), 2);
  EXPECT_EQ(reduced.GetHeight(), 3);
  // The frame has a single colour, so the expected pixels can be made without turning anything.
  VBitmap source(2, 3, Rgba8888), expected(2, 3, Rgba4444);
  source.Clear(0xFF123456);
  VBitmapConverter(&expected, &source).Convert();
  EXPECT_EQ(Words(reduced), Words(expected));
  // If the converter left the colour as it was, the comparison above would hold as well. This
  // shows that the colour was really reduced.
  EXPECT_NE(reduced[5], 0xFF123456u);
}

TEST(VMultiFrameBitmap, OpaqueAreaAndReduction) {
  Resources r;
  const Pixels hole = Paint(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 0u : 0xFF000000u; });
  auto holed = r.Image(r.Png("h.png", 5, 5, hole), u"", 0, 0);
  // The hole in the middle leaves four equally large rectangles of 10 pixels. The one at the left
  // is expected.
  EXPECT_EQ(holed->GetOpaqueArea(0), VRect(0, 0, 2, 5));
  // Black fits RGB565, so it is the hole's opacity that forbids the reduction.
  EXPECT_EQ(holed->CanReduceToRGB565(), 0);

  // Two frames side by side: the second is opaque only in its lower right.
  const Pixels two = Paint(8, 4, [](int x, int y) { return x < 4 || (x >= 5 && y >= 1) ? 0xFF000000u : 0u; });
  auto pair = r.Image(r.Png("p.png", 8, 4, two), u"", 4, 4);
  EXPECT_EQ(pair->GetOpaqueArea(0), VRect(0, 0, 4, 4));
  // Areas are relative to the frame: column 5 of the image is column 1 of the second frame.
  EXPECT_EQ(pair->GetOpaqueArea(1), VRect(1, 1, 4, 4));
  EXPECT_EQ(pair->GetOpaqueArea(2), VRect());

  auto clear = r.Image(r.Png("c.png", 2, 2, Pixels(4, 0)), u"", 0, 0);
  EXPECT_EQ(clear->GetOpaqueArea(0), VRect());
  clear->MakeOpaque();
  EXPECT_EQ(clear->transparent, 0);
  // MakeOpaque raises the opacity and leaves the colour, so clear pixels turn black, which RGB565
  // can hold.
  EXPECT_EQ((*clear)[3], 0xFF000000u);
  EXPECT_EQ(clear->CanReduceToRGB565(), 1);

  // RGB565 drops the low 3, 2 and 3 bits of the colour parts. They are clear in 0x08, 0xFC and
  // 0xF8 but not in 0x09, so a single pixel is enough to refuse the reduction.
  auto near = r.Image(r.Png("n.png", 2, 1, {0xFF08FC08, 0xFF08FC09}), u"", 0, 0);
  EXPECT_EQ(near->CanReduceToRGB565(), 0);
  auto same = r.Image(r.Png("s.png", 2, 1, {0xFF08FC08, 0xFFF8FCF8}), u"", 0, 0);
  EXPECT_EQ(same->CanReduceToRGB565(), 1);
}

TEST(VMultiFrameBitmap, ImageExtensionAndEncoding) {
  Resources r;
  const std::string jpegBytes = images::SolidJpeg(8, 8, 0xFF336699);
  const VString jpeg = r.Write("photo.JPG", jpegBytes);
  auto photo = r.Image(jpeg, u"", 0, 0);
  EXPECT_EQ(photo->GetImageExtension(), u"jpg");
  VMemoryStream copied;
  photo->EncodeImage(copied);
  // Compared as bytes: decoding and encoding the JPEG again would not give the same file.
  EXPECT_EQ(std::string(static_cast<const char*>(copied.GetMemory()), size_t(copied.GetSize())), jpegBytes);
  // The extension is worked out from the file at the time of the call. Once the file is gone there
  // is nothing to copy, and the answer changes to png.
  VFile(jpeg).Delete();
  EXPECT_EQ(photo->GetImageExtension(), u"png");

  // Duplicates removed: the grid is no longer the file, so it is encoded,
  // and the bitmap keeps its own pixels.
  const Pixels strip = Paint(6, 2, [](int x, int) { return x / 2 == 1 ? 0xFF0000FFu : 0x80FF0000u; });
  const VString png = r.Png("strip.png", 6, 2, strip);
  auto bitmap = r.Image(png, u"", 2, 2);
  ASSERT_EQ(bitmap->noOfDistinctFrames, 2);
  EXPECT_EQ(bitmap->GetImageExtension(), u"png");
  const Pixels before = Words(*bitmap);
  VMemoryStream encoded;
  bitmap->EncodeImage(encoded);
  EXPECT_EQ(Words(*bitmap), before);
  VBitmap decoded;
  VBitmapReaderGdiPlus(&decoded, encoded.GetMemory(), encoded.GetSize()).Read();
  // The whole grid is encoded, with the slot that the duplicate left unused: 3 * 2 = 6 pixels.
  EXPECT_EQ(decoded.GetWidth(), 6);
  EXPECT_EQ(Words(decoded), before);

  // An opaque PNG that the grid equals is copied as it is.
  const VString whole = r.Png("whole.png", 4, 2, Paint(4, 2, [](int x, int) { return 0xFF000000u | uint32_t(x); }));
  auto same = r.Image(whole, u"", 2, 2);
  VMemoryStream original;
  same->EncodeImage(original);
  VMemoryStream file;
  VFileStream in{VFile(whole), VStream::amRead};
  VStream::Copy(file, in);
  EXPECT_EQ(VStream::Compare(original, file), 1);
}

// JPEG images one after another, as a video without a container. Colours repeat after distinct
// frames, and steps of 20 keep neighbours apart in spite of the lossy coding.
std::string Sequence(int count, int width, int height, int distinct) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += images::SolidJpeg(width, height, 0xFF000000u | uint32_t((i % distinct) * 20));
  return bytes;
}

TEST(VMultiFrameBitmap, VideoGridIsTheSquarestShape) {
  struct Case {
    int width, height, cols, rows;
  };
  Resources r;
  // Both grids hold the 10 distinct frames exactly. Frames of 50 x 200 give 250 x 400 in 5
  // columns, where 2 columns would give 100 x 1000.
  for (const Case& c : {Case{100, 100, 2, 5}, Case{50, 200, 5, 2}}) {
    auto video = r.Video(r.Write("v.mjpg", Sequence(12, c.width, c.height, 10)));
    EXPECT_EQ(video->noOfFrames, 12);
    EXPECT_EQ(video->noOfDistinctFrames, 10);
    EXPECT_EQ(video->cols, c.cols) << c.width;
    EXPECT_EQ(video->rows, c.rows) << c.width;
    EXPECT_EQ(video->GetWidth(), c.cols * c.width);
    EXPECT_EQ(video->GetHeight(), c.rows * c.height);
    // Bare JPEG images state no frame rate, so this is the value used without one.
    EXPECT_EQ(video->frameDelay, 50);
    // Frames 10 and 11 start the colours over and point to the slots of frames 0 and 1.
    EXPECT_EQ(video->frameIndex[10], 0);
    EXPECT_EQ(video->frameIndex[11], 1);
    // Slot 9 was painted with 9 * 20 = 180; the tolerance allows for JPEG's loss.
    EXPECT_NEAR(int(FramePixels(*video, 9)[0] & 0xFF), 180, 3);
  }
  // An opacity video alone gives white frames.
  auto alpha = r.Video(u"", r.Write("a.mjpg", Sequence(2, 8, 8, 2)));
  EXPECT_EQ(alpha->transparent, 1);
  EXPECT_EQ(alpha->colorImage, 0);
  EXPECT_EQ((*alpha)[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(r.log.GetCount(0), 0);
}

// A grid that must grow while the frames come in ends as one laid out at once.
TEST(VMultiFrameBitmap, VideoGridGrowsToTheSameResult) {
  // Derives just to make the static member reachable from the test.
  struct SmallGrid : VMultiFrameBitmap {
    using VMultiFrameBitmap::firstVideoGridBytes;
  };
  Resources r;
  std::string bytes;
  // Frames 2, 5 and 8 take the colours 0, 1 and 2. Colour 2 has not occurred before frame 8, so
  // just two of them are repeats and 9 of the 11 frames are distinct.
  for (int i = 0; i < 11; ++i)
    bytes += images::SolidJpeg(6, 4, 0xFF000000u | uint32_t((i % 3 == 2 ? i / 3 : i) * 20));
  const VString path = r.Write("grow.mjpg", bytes);
  auto whole = r.Video(path);
  const uint64_t saved = SmallGrid::firstVideoGridBytes;
  for (uint64_t frames : {1, 2, 3}) {
    // Room for one, two or three frames of 6 x 4 pixels at 4 bytes, 96 to 288 bytes, so the grid
    // has to grow on its way to 9 frames.
    SmallGrid::firstVideoGridBytes = frames * 6 * 4 * 4;
    auto grown = r.Video(path);
    // The member is static and shared by all bitmaps, so it is put back before anything else is
    // built or checked.
    SmallGrid::firstVideoGridBytes = saved;
    EXPECT_EQ(grown->noOfDistinctFrames, whole->noOfDistinctFrames) << frames;
    EXPECT_EQ(grown->cols, whole->cols) << frames;
    EXPECT_EQ(grown->rows, whole->rows) << frames;
    EXPECT_EQ(Pixels(grown->frameIndex.get(), grown->frameIndex.get() + 11),
              Pixels(whole->frameIndex.get(), whole->frameIndex.get() + 11))
        << frames;
    EXPECT_EQ(Words(*grown), Words(*whole)) << frames;
  }
  EXPECT_EQ(whole->noOfDistinctFrames, 9);
}

// The grid of 7 frames of 6 x 4 has 2 x 4 slots, as that of 8: the slot
// that held the repeated last frame, or nothing, ends cleared.
TEST(VMultiFrameBitmap, UnusedVideoSlotsAreClear) {
  Resources r;
  for (int count : {7, 8}) {
    std::string bytes;
    // With 8 frames the last one repeats frame 3, so either count leaves 7 distinct frames.
    for (int i = 0; i < count; ++i)
      bytes += images::SolidJpeg(6, 4, 0xFF000000u | uint32_t((i == 7 ? 3 : i) * 30 + 10));
    auto video = r.Video(r.Write("slots.mjpg", bytes));
    ASSERT_EQ(video->noOfDistinctFrames, 7) << count;
    ASSERT_EQ(video->cols, 2) << count;
    ASSERT_EQ(video->rows, 4) << count;
    // Slot 7 is column 1 of row 3: x from 6 to 11 and y from 12 to 15 in a grid 12 pixels wide.
    for (int y = 12; y < 16; ++y)
      for (int x = 6; x < 12; ++x) EXPECT_EQ((*video)[y * 12 + x], 0u) << count << " " << x << "," << y;
    // The last column of slot 6 right beside it, which must not be cleared along with its
    // neighbour.
    EXPECT_NE((*video)[12 * 12 + 5], 0u) << count;
  }
}

TEST(VMultiFrameBitmap, LargeVideosAreAnnounced) {
  Resources r;
  // The header promises 2000 frames of 100 x 100 pixels; the file holds one.
  images::Avi avi;
  avi.width = avi.height = 100;
  avi.frames = 2000;
  avi.chunks = {images::Avi::Chunk("00dc", images::SolidJpeg(100, 100, 0xFF000000))};
  const VString path = r.Write("big.avi", avi.Bytes());
  // Reading fails as the promised frames are missing, yet the message must be in the log: it is
  // written before that failure, going by the header.
  EXPECT_EQ(Thrown<VAviParser::VParserError>([&] { r.Video(path); }), VAviParser::VParserError::Msg1.Format(path));
  ASSERT_EQ(r.log.GetCount(0), 1);
  EXPECT_EQ(r.log.At(0, 0)->GetMsg(),
            u"Loading and transcoding the MJPEG (motion JPEG) file specified in the bitmap resource 'Unit::Movie'. Due "
            u"to the large number of frames (2000) in the MJPEG file this operation can take few seconds ...");
  // Stops the test here on a null locator, which the next line would dereference.
  ASSERT_NE(r.log.At(0, 0)->GetLocator(), nullptr);
  EXPECT_EQ(r.log.At(0, 0)->GetLocator()->GetLocation(), u"Unit::Movie");
}

TEST(VMultiFrameBitmap, LongVideosAreCutWithAWarning) {
  Resources r;
  // Equal tiny frames share one slot, so the grid stays at a single frame however long the video
  // is.
  const std::string frame = images::SolidJpeg(8, 8, 0xFF000000);
  std::string bytes;
  bytes.reserve(frame.size() * 40000);
  for (int i = 0; i < 40000; ++i) bytes += frame;
  const VString path = r.Write("long.mjpg", bytes);
  auto video = r.Video(path);
  EXPECT_EQ(video->noOfFrames, 32752);
  EXPECT_EQ(video->noOfDistinctFrames, 1);
  // The warning about the limit is the one message. 40000 small frames bring no announcement like
  // the one for 2000 larger ones, so the number of frames alone does not cause it.
  ASSERT_EQ(r.log.GetCount(0), 1);
  EXPECT_EQ(r.log.At(0, 0)->GetMsg(),
            u"The MJPEG file '" + path +
                u"' contains 40000 frames with 8x8 pixel each. This motion JPEG content is too large for conversion as "
                u"Korvane animated bitmap. The number of frames has been limited to 32752.");
}

}  // namespace
