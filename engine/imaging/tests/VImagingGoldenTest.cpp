// The results of the imaging pipeline on a fixed set of images, compared
// byte for byte with outputs recorded before the pipeline was made faster:
// palettes and colour lists of the reductions, converted and dithered
// pixels, the packed frame grid of a motion-JPEG video, composited and
// resampled surfaces and the own PNG decoder's pixels. A mismatch means a
// change of behaviour, not of cost. KORVANE_WRITE_GOLDEN=1 records the files
// anew (only ever from a trusted tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/TempFolder.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

const std::string kSource = KORVANE_SOURCE_DIR;

// A file that cannot be opened gives an empty string, which Check reports as a failure.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collects one test's results as a flat run of bytes and compares them with the recorded file in a
// single step. The bytes carry no names or separators, so the order of the calls is part of the
// format: adding, dropping or moving one invalidates the record.
class Golden {
public:
  // Writes the low byte first by shifting, so the files do not depend on the byte order of the
  // machine.
  void Word(uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(w >> (8 * i)));
  }
  void Words(const uint32_t* w, size_t n) {
    for (size_t i = 0; i < n; ++i) Word(w[i]);
  }
  void Bytes(const uint8_t* b, size_t n) { bytes_.append(reinterpret_cast<const char*>(b), n); }
  // Size and format go ahead of the pixels. A first difference at byte 14 of a bitmap therefore
  // lies behind the 12 header bytes, in bits 16 to 23 of the first pixel.
  void Bitmap(const VBitmap& bitmap) {
    Word(static_cast<uint32_t>(bitmap.GetWidth()));
    Word(static_cast<uint32_t>(bitmap.GetHeight()));
    Word(static_cast<uint32_t>(bitmap.GetFormat()));
    Words(bitmap.GetPixel(), bitmap.GetPixelCount());
  }
  // While recording, nothing is compared, so the test passes whatever the results are. The
  // assertions leave Check alone; the calling test goes on with its next case.
  void Check(const std::string& name) const {
    const std::string path = kSource + "/fixtures/golden/imaging/" + name + ".bin";
    if (std::getenv("KORVANE_WRITE_GOLDEN")) {
      std::ofstream(path, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
      return;
    }
    const std::string expected = ReadAll(path);
    ASSERT_FALSE(expected.empty()) << path;
    // The loop below indexes both strings up to the expected size, so the sizes must agree first.
    ASSERT_EQ(expected.size(), bytes_.size()) << name;
    size_t first = 0;
    while (first < expected.size() && expected[first] == bytes_[first]) ++first;
    EXPECT_EQ(first, expected.size()) << name << ": first difference at byte " << first;
  }

private:
  std::string bytes_;
};

// Limits before converting, since a negative double has no defined value as an unsigned integer.
// Fractions are cut off: 254.9 becomes 254.
uint32_t Clamp(double v) { return static_cast<uint32_t>(std::min(255.0, std::max(0.0, v))); }

// A smooth picture with noise: thousands of distinct colours.
std::vector<uint32_t> Photo(int width, int height) {
  // The seed is fixed so that each run paints the same picture. Another seed, or a changed number
  // of draws, changes the records made from it.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::vector<uint32_t> pixels;
  // The term with height / 3 lifts bits 16 to 23 by 60 in the top third, which puts one hard edge
  // into the otherwise smooth picture.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back(0xFF000000u |
                       Clamp(90 + 60 * std::sin((x + y) / 9.0) + 60 * (y < height / 3) + noise(random)) << 16 |
                       Clamp(110 + 80 * std::cos(y / 13.0 + x / 40.0) + noise(random)) << 8 |
                       Clamp(120 + 90 * std::sin(x / 17.0) + noise(random)));
  return pixels;
}

// A few flat colours, as a drawn graphic.
std::vector<uint32_t> Graphic(int width, int height) {
  static const uint32_t colors[5] = {0xFFFFFFFFu, 0xFF2040E0u, 0xFF10C020u, 0xFF000000u, 0xFFE0E020u};
  std::vector<uint32_t> pixels;
  // The colour number mixes stripes, bands and a curved term. At (10, 12) it is 1 + 2 * 3 + 1 = 8,
  // and 8 % 5 picks colour 3, black.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(colors[((x / 7) + (y / 5) * 3 + (x * y) / 97) % 5]);
  return pixels;
}

// A round icon whose opacity falls off at the border.
std::vector<uint32_t> Icon(int size) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Distance from the icon's centre to the centre of the pixel. Opacity is full up to size / 2
      // - 6 and zero from size / 2 - 2: for size 48 it is 255 at distance 18, 127 at 20 and 0 at
      // 22. The colour stays in the pixel even where the opacity is 0.
      const double d = std::hypot(x - size / 2.0 + 0.5, y - size / 2.0 + 0.5);
      pixels.push_back(Clamp(255 * (size / 2.0 - 2 - d) / 4) << 24 | Clamp(255.0 * x / size) << 16 |
                       Clamp(255.0 * y / size) << 8 | 0x40);
    }
  return pixels;
}

// The bitmap gets a bare pointer without a length, so pixels must hold at least width * height
// words.
VBitmap Make(int width, int height, const std::vector<uint32_t>& pixels) {
  return VBitmap(width, height, pixels.data());
}

// A colour statistic as the prototyper records it: binned colours with
// counts that repeat, so that many merges meet equal counts and distances.
// Unbinned, the colours are any words with some translucent ones.
void FillStatistic(VClutConverter& converter, int colors, unsigned seed, bool binned = true) {
  std::mt19937 random(seed);
  // Spreads 5 bits over 8 by repeating the upper three below, so that both ends are met: 0 stays
  // 0, 16 becomes 132 and 31 becomes 255.
  auto widen5 = [](uint32_t c5) { return static_cast<int>(c5 << 3 | c5 >> 2); };
  for (int i = 0; i < colors; ++i) {
    if (!binned) {
      // Drawn in a statement of its own, so that the colour takes its number before the count
      // does.
      const uint32_t c = random();
      converter.AddColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, i % 5 == 0 ? c >> 24 : 255,
                         static_cast<int32_t>(1 + random() % 50));
      continue;
    }
    // 19 random bits: three colour parts of 5 bits and, lowest, 4 bits of opacity.
    const uint32_t bin = random() & 0x7FFFF;
    // Each seventh colour takes its opacity from the bin, where 15 * 17 = 255 reaches full
    // opacity. The others are opaque and ignore those four bits, so different bins can give the
    // same colour.
    const int alpha = (i % 7 == 0) ? static_cast<int>((bin & 15) * 17) : 255;
    converter.AddColor(widen5(bin >> 14 & 31), widen5(bin >> 9 & 31), widen5(bin >> 4 & 31), alpha,
                       static_cast<int32_t>(1 + random() % (i % 3 == 0 ? 4 : 400)));
  }
}

TEST(ImagingGolden, ClutGenerationKeepsItsColourLists) {
  struct Case {
    const char* name;
    VClutStrategy strategy;
    int colors;
    int free;
    bool reserve;
    bool binned = true;
  };
  const Case cases[] = {
      {"clut_majority", Majority, 3000, 0, false},
      {"clut_majority_free", Majority, 1200, 16, false},
      {"clut_majority_reserved", Majority, 900, 0, true},
      {"clut_majority_large", Majority, 20000, 0, false},
      {"clut_majority_raw", Majority, 8000, 0, true, false},
      {"clut_diversity", Diversity, 700, 0, false},
      {"clut_popularity", Popularity, 700, 8, true},
  };
  for (const Case& c : cases) {
    VClutConverter converter(nullptr);
    // The seed is the same for all cases, so the diversity and popularity cases start from one
    // identical statistic of 700 colours and differ in how it is reduced.
    FillStatistic(converter, c.colors, 7, c.binned);
    if (c.reserve) {
      // One colour already in the list (reserved where it stands), one new.
      const VClutEntry* middle = converter.GetFirst();
      // Half the count in steps from the first entry ends on an entry as long as the list is not
      // empty.
      for (int i = 0; i < converter.GetCount() / 2; ++i) middle = middle->next;
      converter.ReserveColor(middle->red, middle->green, middle->blue, middle->alpha);
      // Of the cases that reserve, just the popularity one gets here; the majority cases reserve
      // the existing colour alone.
      if (c.strategy != Majority) converter.ReserveColor(255, 0, 255, 255);
    }
    Golden golden;
    // Convert changes the list, so it has to run before the count and the entries are read.
    golden.Word(static_cast<uint32_t>(converter.Convert(c.strategy, c.free)));
    golden.Word(static_cast<uint32_t>(converter.GetCount()));
    // The entries are recorded in list order. The same colours in another order count as a change.
    for (const VClutEntry* e = converter.GetFirst(); e; e = e->next) {
      golden.Word(e->GetKey());
      golden.Word(static_cast<uint32_t>(e->count));
    }
    golden.Check(c.name);
  }
}

TEST(ImagingGolden, BitmapPalettesStayTheSame) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint32_t> pixels;
    bool eliminate;
  };
  const Case cases[] = {
      {"palette_photo", 160, 160, Photo(160, 160), false},
      {"palette_photo_eliminated", 160, 160, Photo(160, 160), true},
      {"palette_graphic", 64, 48, Graphic(64, 48), false},
      {"palette_icon", 48, 48, Icon(48), false},
  };
  for (const Case& c : cases) {
    VBitmapClutConverter converter;
    converter.CollectColors(c.pixels.data(), static_cast<int64_t>(c.pixels.size()));
    if (c.eliminate) converter.EliminateColors();
    uint32_t palette[VBitmapClutConverter::MaxColors] = {};
    Golden golden;
    // Taken before Convert, so that a change in collecting or eliminating colours shows even where
    // the final palette comes out the same.
    golden.Word(static_cast<uint32_t>(converter.GetCount()));
    const int count = converter.Convert(palette);
    golden.Word(static_cast<uint32_t>(count));
    golden.Words(palette, static_cast<size_t>(count));
    golden.Check(c.name);
  }
}

TEST(ImagingGolden, ConvertedPixelsStayTheSame) {
  const int size = 24;
  const std::vector<uint32_t> inputs[3] = {Photo(size, size), Graphic(size, size), Icon(size)};
  const char* names[3] = {"photo", "graphic", "icon"};
  const VColorFormat formats[] = {Rgba8888, Rgba4444, Rgba5658, Rgba5654, Rgba5558, Graya88, Graya44, Clut8};
  for (int i = 0; i < 3; ++i) {
    const VBitmap source = Make(size, size, inputs[i]);
    VBitmapClutConverter clut;
    clut.CollectColors(source.GetPixel(), static_cast<int64_t>(source.GetPixelCount()));
    uint32_t colors[VBitmapClutConverter::MaxColors] = {};
    const int count = clut.Convert(colors);
    const VPalette palette(colors, count, Mapping4442);
    Golden golden;
    // The index table leads the record. A first difference within the first 16384 bytes lies in
    // the palette's mapping and not in the converter.
    golden.Bytes(palette.GetIndexTable(), 16384);
    for (VColorFormat format : formats)
      for (int dithering = 0; dithering < 3; ++dithering) {
        // An indexed destination needs its palette from the start, as the converter is given none.
        // With 576 pixels a bitmap takes 12 + 2304 = 2316 bytes in the record, so a difference at
        // byte 20000 falls into the second bitmap: the first format with dithering 1.
        VBitmap destination = format == Clut8 ? VBitmap(size, size, palette) : VBitmap(size, size, format);
        VBitmapConverter(&destination, &source, nullptr, dithering).Convert();
        golden.Bitmap(destination);
      }
    // Opacity from a second image.
    VBitmap destination(size, size, Rgba5658);
    // The opacity sources rotate: the photo takes the graphic, the graphic the icon and the icon
    // the photo.
    const VBitmap alpha = Make(size, size, inputs[(i + 1) % 3]);
    VBitmapConverter(&destination, &source, &alpha, 1).Convert();
    golden.Bitmap(destination);
    golden.Check(std::string("converted_") + names[i]);
  }
}

// A frame grid's shape, one further field, its frame order and its pixels.
void Grid(Golden& golden, const VMultiFrameBitmap& bitmap, int field) {
  golden.Word(static_cast<uint32_t>(bitmap.noOfFrames));
  golden.Word(static_cast<uint32_t>(bitmap.noOfDistinctFrames));
  golden.Word(static_cast<uint32_t>(bitmap.cols));
  golden.Word(static_cast<uint32_t>(bitmap.rows));
  golden.Word(static_cast<uint32_t>(field));
  // One entry for each frame of the video, repeats included, while the grid's pixels hold the
  // distinct frames.
  for (int i = 0; i < bitmap.noOfFrames; ++i) golden.Word(static_cast<uint32_t>(bitmap.frameIndex[i]));
  golden.Bitmap(bitmap);
}

TEST(ImagingGolden, MotionJpegGridStaysTheSame) {
  const int width = 32, height = 24, frames = 7;
  images::Avi avi;
  avi.width = width, avi.height = height, avi.frames = frames;
  for (int i = 0; i < frames; ++i) {
    // Frame 4 repeats frame 1, so that the duplicate search has work.
    const int k = i == 4 ? 1 : i;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels.push_back(0xFF000000u | uint32_t((x * 5 + 9 * k) & 0xFF) | uint32_t((y * 7 + k * 20) & 0xFF) << 8 |
                         uint32_t(((x ^ y) * 3 + k) & 0xFF) << 16);
    avi.chunks.push_back(images::Avi::Chunk("00dc", images::Jpeg(width, height, pixels, 85)));
  }
  TempFolder folder;
  folder.Write("movie.avi", avi.Bytes());
  Golden golden;
  // Both passes go into one record, the one with dithering 0 first.
  for (int dithering : {0, 2}) {
    VMultiFrameBitmap bitmap(VFile(folder.Text("movie.avi")), VFile(), 0, 0, 0, dithering, u"Unit::Movie",
                             u"Default", nullptr);
    Grid(golden, bitmap, bitmap.frameDelay);
    // The frame has a format other than the default, so CopyFrame has to convert and not just
    // copy.
    VBitmap frame(Rgba5658);
    bitmap.CopyFrame(frame, 2);
    golden.Bitmap(frame);
  }
  golden.Check("mjpeg_grid");
}

// Many repeats, so that the grid shape of the distinct frames differs from
// that of all frames, read once as colour and once as opacity video.
TEST(ImagingGolden, MotionJpegGridWithRepeatsStaysTheSame) {
  const int width = 24, height = 16, frames = 13;
  images::Avi avi;
  avi.width = width, avi.height = height, avi.frames = frames;
  for (int i = 0; i < frames; ++i) {
    // Frames 3, 7 and 11 repeat frames 0, 1 and 2, which leaves 10 distinct pictures out of 13.
    const int k = i % 4 == 3 ? i / 4 : i;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels.push_back(0xFF000000u | uint32_t((x * 11 + 13 * k) & 0xFF) | uint32_t((y * 5 + k * 31) & 0xFF) << 8 |
                         uint32_t(((x + y) * 7 + k) & 0xFF) << 16);
    avi.chunks.push_back(images::Avi::Chunk("00dc", images::Jpeg(width, height, pixels, 90)));
    // A chunk of a second stream between two frames. Its length is odd, and RIFF pads such data to
    // an even length, so finding frame 6 depends on the right step over it.
    if (i == 5) avi.chunks.push_back(images::Avi::Chunk("01wb", std::string(7, '\x55')));
  }
  TempFolder folder;
  folder.Write("movie.avi", avi.Bytes());
  const VFile movie(folder.Text("movie.avi"));
  Golden golden;
  // The same movie is read twice, each time with the other source left empty.
  for (bool opacity : {false, true}) {
    VMultiFrameBitmap bitmap(opacity ? VFile() : movie, opacity ? movie : VFile(), 0, 1, 0, 1, u"Unit::Movie",
                             u"Default", nullptr);
    Grid(golden, bitmap, bitmap.transparent);
  }
  golden.Check("mjpeg_grid_repeats");
}

// Composites over translucent and transparent pixels, through an opacity
// and through a palette, and resampling of a surface whose opacity varies,
// growing and shrinking each way.
TEST(ImagingGolden, SurfaceBlendsAndStretchesStayTheSame) {
  const int size = 37;
  const VBitmap photo = Make(size, size, Photo(size, size)), icon = Make(size, size, Icon(size));
  std::vector<uint32_t> noise(static_cast<size_t>(size) * size);
  std::mt19937 random(7);
  for (uint32_t& w : noise) {
    w = static_cast<uint32_t>(random());
    // The second test sees the word as the first one left it. A word just made opaque can still
    // become transparent, so swapping the two lines gives other noise.
    if (w % 5 == 0) w |= 0xFF000000u;
    if (w % 7 == 0) w &= 0x00FFFFFFu;
  }
  const VBitmap noisy = Make(size, size, noise);
  Golden golden;
  auto surface = [&](const VDib& dib) {
    golden.Word(static_cast<uint32_t>(dib.GetWidth()));
    golden.Word(static_cast<uint32_t>(dib.GetHeight()));
    // Colour rows are recorded with their full stride, including any bytes beyond the last pixel,
    // whereas the opacity is one byte a pixel without padding.
    golden.Bytes(dib.GetPixel(), static_cast<size_t>(dib.GetStride()) * dib.GetHeight());
    golden.Bytes(dib.GetAlpha(), static_cast<size_t>(dib.GetWidth()) * dib.GetHeight());
  };
  VDib canvas(noisy);  // translucent and transparent pixels
  // Covers 37 / 3 = 12 rows, so that the draws that follow meet opaque as well as translucent
  // pixels. Each draw blends with what the one before left, so their order is part of the result.
  canvas.DrawBitmap(photo, 0, 0, 0, 0, size, size / 3);
  // The offsets together with the full size reach past the edges, here and with the icon's
  // negative position, so clipping is recorded too.
  canvas.DrawBitmap(noisy, 5, 3, 2, 1, size, size);
  canvas.DrawBitmap(icon, -4, 6, 0, 0, size, size);
  surface(canvas);
  VDib veiled(photo);
  veiled.DrawBitmapWithAlpha(noisy, 0, 0, 0, 0, size, size, 100);
  veiled.DrawBitmapWithColor(icon, 2, 2, 0, 0, size, size, 0xC0336699u);
  surface(veiled);
  VPalette palette;
  // The palette takes the first 256 noise words and so has transparent and translucent entries as
  // well.
  for (int i = 0; i < 256; ++i) palette.SetColor(static_cast<uint8_t>(i), noise[static_cast<size_t>(i)]);
  VBitmap indexed(size, size, palette);
  // The pixels hold palette indices here. As 7 and 256 share no factor, the first 256 pixels use
  // each entry once.
  for (size_t i = 0; i < indexed.GetPixelCount(); ++i) indexed.GetPixel()[i] = static_cast<uint32_t>(i * 7 % 256);
  VDib drawn(photo);
  drawn.DrawBitmap(indexed, 1, 1, 0, 0, size, size);
  surface(drawn);
  // The source is 37 x 37: the sizes double it, keep it, shrink it to one pixel, and with 111 x
  // 40, 15 x 90 and 36 x 38 treat the two directions differently.
  for (const auto& [w, h] : {std::pair{74, 74}, std::pair{55, 55}, std::pair{111, 40}, std::pair{15, 90},
                             std::pair{37, 37}, std::pair{1, 1}, std::pair{36, 38}}) {
    VDib stretched(w, h);
    stretched.StretchDib(canvas);
    surface(stretched);
  }
  golden.Check("surfaces_blends");
}

TEST(ImagingGolden, SurfacesStayTheSame) {
  const int size = 40;
  const VBitmap photo = Make(size, size, Photo(size, size)), icon = Make(size, size, Icon(size));
  Golden golden;
  auto surface = [&](const VDib& dib) {
    golden.Word(static_cast<uint32_t>(dib.GetWidth()));
    golden.Word(static_cast<uint32_t>(dib.GetHeight()));
    golden.Bytes(dib.GetPixel(), static_cast<size_t>(dib.GetStride()) * dib.GetHeight());
    golden.Bytes(dib.GetAlpha(), static_cast<size_t>(dib.GetWidth()) * dib.GetHeight());
  };
  VDib canvas(photo);
  canvas.DrawBitmap(icon, 3, -2, 0, 0, size, size);
  surface(canvas);
  VDib clear(size, size);
  // The icon is blended onto a fully transparent surface here, while the canvas above starts from
  // an opaque photo.
  clear.Clear(0x00000000u);
  clear.DrawBitmap(icon, 0, 0, 0, 0, size, size);
  surface(clear);
  // From 40 x 40 these are the factors 2, 1.5 and 0.5, then one that grows in width and shrinks in
  // height.
  for (const auto& [w, h] : {std::pair{80, 80}, std::pair{60, 60}, std::pair{20, 20}, std::pair{57, 23}}) {
    VDib stretched(w, h);
    stretched.StretchDib(canvas);
    surface(stretched);
  }
  golden.Check("surfaces");
}

TEST(ImagingGolden, OwnPngDecoderKeepsItsPixels) {
  Golden golden;
  // The seeds that the decoder read before it was made faster.
  for (const char* name : {"fixed.png", "grey16.png", "grey2_interlaced.png", "interlaced.png", "palette.png",
                           "rgba.png", "stored.png"}) {
    const std::string bytes = ReadAll(kSource + "/fuzz/corpus/png_own/" + name);
    // Declared outside the try block, since the bitmap is recorded even when the decoder refuses
    // the file. The word in front tells the two outcomes apart, so both acceptance and what a
    // failure leaves behind are held fixed.
    VBitmap bitmap;
    try {
      VBitmapReaderPng(&bitmap, bytes.data(), static_cast<int>(bytes.size())).Read();
      golden.Word(1);
    } catch (const VBitmapReaderPng::VBitmapError&) {
      golden.Word(0);
    }
    golden.Bitmap(bitmap);
    // Bitmap records an indexed image's pixels but not its colours, so they are added here.
    if (const VPalette* palette = bitmap.GetPalette())
      for (int i = 0; i < 256; ++i) golden.Word(palette->GetColor(static_cast<uint8_t>(i)));
  }
  golden.Check("png_own");
}

}  // namespace
