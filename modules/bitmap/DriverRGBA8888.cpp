// The driver part of the RGBA8888 build: 32-bit native pixels in the
// profile's channel order, and bitmaps of their own palette as Index8.
#include <memory>

#include "BitmapDriver.h"
#include "BitmapFrames.h"
#include "DriverRGBA8888.h"
#include "build/VEnvironment.h"
#include "imaging/VBitmapClutConverter.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"

using BitmapFrames::MakeBuffer;
using BitmapFrames::PutUInt32;

// The language is passed as %1 but not shown, which is why the number of colours is %2.
constinit const VString RGBA8888Format::ColorReduction{
    u"Performing color reduction of the Index8 bitmap resource '%0'. Due to the large number of color entries (%2) "
    u"this operation can take few seconds ..."};

namespace {

constinit const VString kVariant{u"KV_DRIVER_VARIANT_RGBA8888"};

}  // namespace

RGBA8888Format::RGBA8888Format(const VString& order, const VString& premult) {
  premultiplied = premult.Length() == 0 || premult == u"true";
  static const char16_t* const kNames[] = {u"Red", u"Green", u"Blue", u"Alpha"};
  // -1 marks a channel not named yet, so that a repeated name can be recognised below.
  int shifts[4] = {-1, -1, -1, -1};
  int position = 0;
  int start = 0;
  bool valid = true;
  // The loop runs one step past the last character, so the end of the text closes the last name
  // just as a comma does. The length is tested first, so order[i] is not read there.
  for (int i = 0; i <= order.Length() && valid; ++i) {
    if (i < order.Length() && order[i] != u',') continue;
    const VString name = order.Middle(start, i - start);
    start = i + 1;
    int channel = 0;
    while (channel < 4 && name != kNames[channel]) ++channel;
    // One unknown or repeated name rejects the whole order. An empty setting yields one empty name
    // and is rejected the same way. The test for channel 4 has to stay first, because shifts has
    // no such element.
    if (channel == 4 || shifts[channel] >= 0 || position == 4) {
      valid = false;
    } else {
      // Each accepted name takes the next higher byte: "Blue,Green,Red,Alpha" gives blue 0, green
      // 8, red 16 and alpha 24.
      shifts[channel] = 8 * position++;
    }
  }
  // Also catches a list that is too short, such as "Red,Green". All four shifts are replaced, so
  // nothing of a half-read order remains.
  if (!valid || position != 4) {
    shifts[0] = 0, shifts[1] = 8, shifts[2] = 16, shifts[3] = 24;
  }
  red = shifts[0], green = shifts[1], blue = shifts[2], alpha = shifts[3];
}

RGBA8888Format::RGBA8888Format(VEnvironment* environment)
    : RGBA8888Format(environment->GetChannelsOrder(), environment->GetColorsPremult()) {}

uint32_t RGBA8888Format::Pixel(uint32_t rgba) const {
  uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF;
  const uint32_t a = rgba >> 24;
  // Multiplying by alpha + 1 and shifting by 8 avoids a division and keeps both ends exact: alpha
  // 255 leaves the colour unchanged and alpha 0 gives 0. In between the result is rounded down, so
  // red 200 at alpha 128 becomes 25800 >> 8 = 100.
  if (premultiplied) {
    r = ((a + 1) * r) >> 8;
    g = ((a + 1) * g) >> 8;
    b = ((a + 1) * b) >> 8;
  }
  return (r << red) | (g << green) | (b << blue) | (a << alpha);
}

// The largest shift is 24, so each fits its 6 bits. The default order gives 0x610200, and
// 0x80610200 when premultiplied.
uint32_t RGBA8888Format::Header() const {
  return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 6 | static_cast<uint32_t>(blue) << 12 |
         static_cast<uint32_t>(alpha) << 18 | (premultiplied ? 0x80000000u : 0u);
}

namespace BitmapDriver {

const VString& GetDriverVariant() { return kVariant; }
int IsIndex8Supported() { return 1; }
int IsRGB565Supported() { return 1; }
int GetNativeFormatCode() { return 1; }
int GetNativeBitsPerPixel() { return 32; }
int GetNativeBitsPerPixel2() { return 0; }

// The compressor gets the pixels in the bitmap's own channel order and not premultiplied;
// RGBA8888Format is applied only to directly stored data.
int CompressNativeFrame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame, void*) {
  VBitmap copy(Rgba8888);
  bitmap->CopyFrame(copy, frame);
  std::vector<uint8_t> bytes = MakeBuffer(copy.GetPixelCount() * 4);
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) PutUInt32(bytes, copy.GetPixel()[i]);
  return BitmapFrames::CompressFrameBytes(compressor, bytes, 4 * copy.GetWidth());
}

int CompressNativeFrame2(VFrameCompressor*, VMultiFrameBitmap*, int, void*) { return 0; }

int StoreNativeFrame(VEnvironment* environment, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame, void*) {
  const RGBA8888Format format(environment);
  VBitmap copy(Rgba8888);
  bitmap->CopyFrame(copy, frame);
  const int width = copy.GetWidth();
  const int height = copy.GetHeight();
  // Each stored row has one empty pixel on its left and right, and an empty row lies above and
  // below each frame.
  const size_t rowWords = static_cast<size_t>(width) + 2;
  // Room for the header word, the pixel rows and both empty rows. Frames after the first need
  // less, as they write neither the header nor an upper empty row.
  std::vector<uint8_t> data = MakeBuffer(4 * (rowWords * (static_cast<size_t>(height) + 2) + 1));
  int offset = 0;
  if (stream->GetSize() == 0) {
    PutUInt32(data, format.Header());
    data.insert(data.end(), 4 * rowWords, 0);
  } else {
    // A later frame uses the empty row that ended the previous one as its upper border. Its offset
    // goes back over that row (4 * width + 8 bytes) and one more word, which stands where the
    // first frame has its header, so pixels lie equally far from the offset in every frame. With
    // frames of 10 x 5 the first takes 340 bytes and the second gets offset 340 - 52 = 288; its
    // first pixel is at 344, again 56 bytes further on. This needs frames of equal width and a
    // stream positioned at its end.
    offset = stream->GetPosition() - (4 * width + 12);
  }
  for (int y = 0; y < height; ++y) {
    PutUInt32(data, 0);
    const uint32_t* row = copy.GetPixel() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) PutUInt32(data, format.Pixel(row[x]));
    PutUInt32(data, 0);
  }
  // Closes this frame and serves as the upper border of the next one.
  data.insert(data.end(), 4 * rowWords, 0);
  stream->WriteData(data.data(), static_cast<int>(data.size()));
  return offset;
}

int StoreNativeFrame2(VEnvironment*, VMemoryStream*, VMultiFrameBitmap*, int, void*) { return 0; }

VPalette* CreateBitmapPalette(VEnvironment* environment, const VString& path, const VString& language,
                              VMultiFrameBitmap* bitmap) {
  VBitmapClutConverter converter;
  // The colours are collected from the whole multi-frame bitmap, so that one palette serves its
  // frames.
  converter.CollectColors(bitmap->GetPixel(), static_cast<int64_t>(bitmap->GetPixelCount()));
  const int colors = converter.GetCount();
  uint32_t palette[VBitmapClutConverter::MaxColors] = {};
  // Reducing thousands of colours takes long: a larger palette is kept per user.
  int count = colors > 1024 ? converter.LoadFromCache(palette) : 0;
  // Reached with 0 both when the palette was too small to ask the cache and when the cache had
  // nothing. A bitmap of 1500 colours is reduced without a message, one of 3000 with it, and
  // either is found in the cache next time if saving worked.
  if (count <= 0) {
    if (colors > 2048)
      environment->LogInformation(RGBA8888Format::ColorReduction.Format(path, language, VString::Int(colors)),
                                  VPathLocator::New(VPath(path)));
    count = converter.Convert(palette);
    // Uses the same limit as the lookup above, so that no palette is saved that would not be
    // looked for.
    if (colors > 1024) converter.SaveInCache(palette, count);
  }
  // The caller receives ownership of the palette.
  return new VPalette(palette, count, Mapping4442);
}

int CompressIndex8Frame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame, VPalette* palette) {
  VBitmap copy(*palette);
  bitmap->CopyFrame(copy, frame);
  std::vector<uint8_t> bytes = MakeBuffer(copy.GetPixelCount());
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) bytes.push_back(static_cast<uint8_t>(copy.GetPixel()[i]));
  return BitmapFrames::CompressFrameBytes(compressor, bytes, copy.GetWidth());
}

int StoreIndex8Frame(VEnvironment*, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame, VPalette* palette) {
  VBitmap copy(*palette);
  bitmap->CopyFrame(copy, frame);
  std::vector<uint8_t> indices = MakeBuffer(copy.GetPixelCount());
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) indices.push_back(static_cast<uint8_t>(copy.GetPixel()[i]));
  return BitmapFrames::StoreByteFrame(stream, indices, copy.GetWidth(), copy.GetHeight());
}

// Writes the number of colours and then the colours unconverted, so 3 colours take 16 bytes.
// StoreDirectClut has the same size but another first word and converted colours, so the two
// blocks are not interchangeable.
void StoreCompressedClut(VMemoryStream* stream, VPalette* palette) {
  std::vector<uint8_t> data = MakeBuffer(4 * (static_cast<size_t>(palette->GetNoOfColors()) + 1));
  PutUInt32(data, static_cast<uint32_t>(palette->GetNoOfColors()));
  for (int i = 0; i < palette->GetNoOfColors(); ++i) PutUInt32(data, palette->GetColor(static_cast<uint8_t>(i)));
  stream->WriteData(data.data(), static_cast<int>(data.size()));
}

void StoreDirectClut(VEnvironment* environment, VMemoryStream* stream, VPalette* palette) {
  const RGBA8888Format format(environment);
  std::vector<uint8_t> data = MakeBuffer(4 * (static_cast<size_t>(palette->GetNoOfColors()) + 1));
  // The format header takes the first word, as in directly stored native pixels, and the colours
  // below go through the same Pixel conversion to match it.
  PutUInt32(data, format.Header());
  for (int i = 0; i < palette->GetNoOfColors(); ++i)
    PutUInt32(data, format.Pixel(palette->GetColor(static_cast<uint8_t>(i))));
  stream->WriteData(data.data(), static_cast<int>(data.size()));
}

}  // namespace BitmapDriver
