/*
 * Turns a bitmap resource's attributes into a loaded multi-frame bitmap, picks the pixel format
 * for it, and converts single frames into bytes. LoadBitmapResource comes first; its result goes
 * to GetDriverFormat, and the format decides which producer the caller uses. The Compress
 * functions feed a shared compressor, while the Store functions append to a shared stream. Each
 * producer returns where its frame starts, which depends on what earlier frames left there, so
 * frames must be produced in order into the same target.
 */
#include "BitmapFrames.h"

#include <new>

#include "BitmapDriver.h"
#include "BitmapTexts.h"
#include "build/VEnvironment.h"
#include "foundation/VException.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "operators/VConvert.h"

namespace BitmapFrames {

namespace {

// A missing attribute arrives as a null value and takes the fallback; an attribute that is present
// but empty keeps its empty text.
VString ValueText(VValue* value, const VString& fallback) { return value ? value->GetValue() : fallback; }

// Without a tag there is no position to report, so the message gets a null locator.
VPathLocator* LocatorAt(VTag* tag) { return tag ? VPathLocator::New(tag->GetPath()) : nullptr; }

// The frame copied into a bitmap of the format, rotated and dithered by the engine.
VBitmap CopyFrame(VMultiFrameBitmap* bitmap, int frame, VColorFormat format) {
  VBitmap copy(format);
  bitmap->CopyFrame(copy, frame);
  return copy;
}

// Reads red from the lowest byte of the pixel, green from the second and blue from the third, and
// drops the low 3, 2 and 3 bits. Green always sits at bit 5, while the shifts place the other two.
// Pure red, 0x000000FF, becomes 0xF800 with a red shift of 11 and 0x001F with a red shift of 0.
uint16_t Pack565(uint32_t pixel, int redShift, int blueShift) {
  const uint32_t red = (pixel & 0xFF) >> 3;
  const uint32_t green = ((pixel >> 8) & 0xFF) >> 2;
  const uint32_t blue = ((pixel >> 16) & 0xFF) >> 3;
  return static_cast<uint16_t>((red << redShift) | (green << 5) | (blue << blueShift));
}

}  // namespace

// Reserves the capacity but leaves the size at zero, so callers must append and not index. A
// request beyond the vector's maximum raises length_error instead of bad_alloc; both become
// VOutOfMemory, which the module's own error handling can deal with.
std::vector<uint8_t> MakeBuffer(size_t bytes) {
  try {
    std::vector<uint8_t> buffer;
    buffer.reserve(bytes);
    return buffer;
  } catch (const std::bad_alloc&) {
    throw VOutOfMemory();
  } catch (const std::length_error&) {
    throw VOutOfMemory();
  }
}

// Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12.
void PutUInt16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Low byte first as well: 0x12345678 is appended as 78 56 34 12.
void PutUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

int CompressFrameBytes(VFrameCompressor* compressor, const std::vector<uint8_t>& bytes, int bytesPerRow) {
  // GetSize counts bits, so 96 bits already stored give offset 12. It has to be read before the
  // frame is fed, and the previous call's Align makes the division exact.
  const int offset = compressor->GetSize(0) / 8;
  // An empty frame feeds nothing but still gets an offset and the same flush and alignment.
  if (!bytes.empty()) compressor->ProcessBytes(bytes.data(), 0, bytes.size(), bytesPerRow);
  compressor->Flush();
  compressor->Align(4);
  return offset;
}

// Surrounds the frame with one zero pixel on each side. The first frame writes its own top border;
// a later one reuses the bottom border of its predecessor, which works because the frames in a
// stream share one width. For 4 x 2 pixels a row takes 6 bytes: the first frame writes 24 bytes at
// offset 0, the second adds 18 and starts at 24 - 6 = 18.
int StoreByteFrame(VMemoryStream* stream, const std::vector<uint8_t>& pixels, int width, int height) {
  const size_t rowBytes = static_cast<size_t>(width) + 2;
  std::vector<uint8_t> data = MakeBuffer(rowBytes * (static_cast<size_t>(height) + 2));
  int offset = 0;
  if (stream->GetSize() == 0)
    data.insert(data.end(), rowBytes, 0);
  else
    offset = stream->GetPosition() - static_cast<int>(rowBytes);
  for (int y = 0; y < height; ++y) {
    data.push_back(0);
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    // The pixels must hold at least width * height bytes, row after row without padding.
    data.insert(data.end(), row, row + width);
    data.push_back(0);
  }
  data.insert(data.end(), rowBytes, 0);
  stream->WriteData(data.data(), static_cast<int>(data.size()));
  return offset;
}

// Reads the attributes for the language, translates them to the codes of the bitmap's constructor
// and loads the image. Attributes that are absent fall back to Native, Auto and Default, and a
// missing size or delay to zero.
VMultiFrameBitmap* LoadBitmapResource(VEnvironment* environment, VEntity* resource, const VString& language) {
  const VString path = resource->GetPath();
  VValue* fileValue = environment->GetValueOf(resource, u"FileName", language);
  const VString file = ValueText(fileValue, VString());
  const VString format = ValueText(environment->GetValueOf(resource, u"Format", language), u"Native");
  const VString dithering = ValueText(environment->GetValueOf(resource, u"Dithering", language), u"Auto");
  VString mode = ValueText(environment->GetValueOf(resource, u"Mode", language), u"Default");
  // Default, whether written or implied, defers to the mode set for the whole build.
  if (mode == u"Default") mode = environment->GetBitmapsMode();
  if (file.Length() == 0) {
    environment->LogError(BitmapTexts::MissingFileName.Format(path), LocatorAt(fileValue));
    return nullptr;
  }
  VValue* sizeValue = environment->GetValueOf(resource, u"FrameSize", language);
  VValue* delayValue = environment->GetValueOf(resource, u"FrameDelay", language);
  try {
    int frameWidth = 0, frameHeight = 0, frameDelay = 0;
    if (sizeValue) ToPoint(sizeValue->GetValue(), &frameWidth, &frameHeight);
    if (delayValue) frameDelay = ToInt32(delayValue->GetValue());
    // Auto means error diffusion, code 2. A text other than the three tested here gives 0.
    const int ditheringCode =
        dithering == u"ErrorDiffusion" || dithering == u"Auto" ? 2 : dithering == u"OrderedDithering" ? 1 : 0;
    const VString orientation = environment->GetOrientation();
    // These codes are the ones BitmapPixels::RotationSuffix turns into names; an unrotated or
    // unknown orientation is 0.
    const int orientationCode = orientation == u"Rotated_90"    ? 1
                                : orientation == u"Rotated_180" ? 2
                                : orientation == u"Rotated_270" ? 3
                                                                : 0;
    const int compressed = mode == u"Compressed" ? 1 : 0;
    const VFile image(file);
    // Lower-cased so that "AVI" and "avi" are treated alike.
    const VString extension = image.GetExtension().LowerCase();
    const bool motion = extension == u"mjpeg" || extension == u"avi";
    const bool alpha = format == u"Alpha8";
    // An Alpha8 resource hands its image over as the alpha file and leaves the colour file empty;
    // the other formats do the reverse.
    const VFile colorFile = alpha ? VFile() : image;
    const VFile alphaFile = alpha ? image : VFile();
    std::unique_ptr<VMultiFrameBitmap> bitmap;
    if (motion) {
      // This constructor takes no frame size, so the size comes from the motion file itself. A
      // FrameSize attribute is merely compared with it, and a zero component is not compared: for
      // a 320 x 240 film, 320,0 passes silently and 320,200 gives a warning.
      bitmap = std::make_unique<VMultiFrameBitmap>(colorFile, alphaFile, frameDelay, orientationCode, compressed,
                                                   ditheringCode, path, language, environment->GetLogSink());
      if ((frameWidth != 0 && frameWidth != bitmap->frameWidth) ||
          (frameHeight != 0 && frameHeight != bitmap->frameHeight))
        environment->LogWarning(
            BitmapTexts::MjpegFrameSize.Format(path, image.GetShortPath(), VString::Int(frameWidth),
                                               VString::Int(frameHeight), VString::Int(bitmap->frameWidth),
                                               VString::Int(bitmap->frameHeight)),
            LocatorAt(sizeValue));
    } else {
      bitmap = std::make_unique<VMultiFrameBitmap>(colorFile, alphaFile, frameWidth, frameHeight, frameDelay,
                                                   orientationCode, compressed, ditheringCode, path, language,
                                                   environment->GetLogSink());
    }
    // Ownership passes to the caller here; until this point an exception would still delete the
    // bitmap.
    return bitmap.release();
  } catch (const VException& error) {
    environment->LogFatalError(BitmapTexts::ConversionFailure.Format(path, language, error),
                               VPathLocator::New(resource->GetPath()));
    return nullptr;
  }
}

// Unsupported or unsuitable formats fall back to native with a warning, so this function never
// fails. A null bitmap gives dfNative without a message, since the load has already logged one.
int GetDriverFormat(VEnvironment* environment, VEntity* resource, const VString& language, VMultiFrameBitmap* bitmap) {
  VValue* value = environment->GetValueOf(resource, u"Format", language);
  const VString format = ValueText(value, u"Native");
  if (!bitmap) return dfNative;
  const VString path = resource->GetPath();
  if (format == u"Alpha8") return dfAlpha8;
  if (format == u"RGB565") {
    if (!BitmapDriver::IsRGB565Supported()) {
      environment->LogWarning(BitmapTexts::UnsupportedRGB565.Format(path, format), LocatorAt(value));
      return dfNative;
    }
    // Transparency does not change the choice: the user is warned and the frame is still generated
    // as RGB565.
    if (bitmap->transparent)
      environment->LogWarning(BitmapTexts::RGB565Opacity.Format(path, bitmap->GetColorFile().GetShortPath()),
                              LocatorAt(value));
    return dfRGB565;
  }
  if (format == u"Index8") {
    if (!BitmapDriver::IsIndex8Supported()) {
      environment->LogWarning(BitmapTexts::UnsupportedIndex8.Format(path, format), LocatorAt(value));
      return dfNative;
    }
    // The size includes a border of one pixel on each side. An 18 x 18 bitmap gives 20 * 20 = 400
    // and stays Index8, while 17 x 18 gives 380 and becomes native. The 64-bit product keeps large
    // bitmaps from overflowing.
    const int64_t area = (static_cast<int64_t>(bitmap->GetWidth()) + 2) * (static_cast<int64_t>(bitmap->GetHeight()) + 2);
    if (area >= 400) return dfIndex8;
    environment->LogWarning(BitmapTexts::SmallIndex8.Format(path, format), LocatorAt(value));
    return dfNative;
  }
  return dfNative;
}

int CompressAlpha8Frame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame) {
  const VBitmap copy = CopyFrame(bitmap, frame, Rgba8888);
  std::vector<uint8_t> bytes = MakeBuffer(copy.GetPixelCount());
  // Alpha is the top byte of the pixel; the colour bytes are dropped.
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) bytes.push_back(static_cast<uint8_t>(copy.GetPixel()[i] >> 24));
  return CompressFrameBytes(compressor, bytes, copy.GetWidth());
}

int CompressRGB565Frame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame) {
  const VBitmap copy = CopyFrame(bitmap, frame, Rgba5658);
  std::vector<uint8_t> bytes = MakeBuffer(copy.GetPixelCount() * 2);
  // The channel order is fixed here, red in the low bits and blue in the high ones, unlike in
  // StoreRGB565Frame, which asks the environment.
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) PutUInt16(bytes, Pack565(copy.GetPixel()[i], 0, 11));
  // The row length is given in bytes, two per pixel, not in pixels.
  return CompressFrameBytes(compressor, bytes, 2 * copy.GetWidth());
}

int StoreAlpha8Frame(VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame) {
  const VBitmap copy = CopyFrame(bitmap, frame, Rgba8888);
  std::vector<uint8_t> alpha = MakeBuffer(copy.GetPixelCount());
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) alpha.push_back(static_cast<uint8_t>(copy.GetPixel()[i] >> 24));
  return StoreByteFrame(stream, alpha, copy.GetWidth(), copy.GetHeight());
}

// Stores 16-bit pixels whose edges are repeated outwards by one, where StoreByteFrame uses a zero
// border. A 4 x 2 frame becomes 4 rows of 6 pixels, 48 bytes, plus 2 leading bytes in an empty
// stream.
int StoreRGB565Frame(VEnvironment* environment, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame) {
  // The text must match exactly; with other orders red goes to the low bits.
  const bool blueLow = environment->GetChannelsOrderRGB565() == u"Blue,Green,Red";
  const int redShift = blueLow ? 11 : 0;
  const int blueShift = blueLow ? 0 : 11;
  const VBitmap copy = CopyFrame(bitmap, frame, Rgba5658);
  const int width = copy.GetWidth();
  const int height = copy.GetHeight();
  const size_t rowBytes = (static_cast<size_t>(width) + 2) * 2;
  std::vector<uint8_t> data = MakeBuffer(rowBytes * (static_cast<size_t>(height) + 2) + 2);
  int offset = 0;
  if (stream->GetSize() == 0)
    PutUInt16(data, static_cast<uint16_t>(blueShift * 256 + redShift + 0x50));
  else
    offset = stream->GetPosition() - 2;
  // The width test protects row[0] and row[width - 1] below, which do not exist in an empty row.
  for (int y = 0; width > 0 && y < height; ++y) {
    const uint32_t* row = copy.GetPixel() + static_cast<size_t>(y) * width;
    const size_t start = data.size();
    PutUInt16(data, Pack565(row[0], redShift, blueShift));
    for (int x = 0; x < width; ++x) PutUInt16(data, Pack565(row[x], redShift, blueShift));
    PutUInt16(data, Pack565(row[width - 1], redShift, blueShift));
    // The first and the last row stand twice, so that filters may read one row beyond.
    if (y == 0 || y == height - 1) {
      // Copied out first, because a vector must not be given a range of its own elements to
      // insert.
      const std::vector<uint8_t> again(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
      data.insert(data.end(), again.begin(), again.end());
    }
  }
  stream->WriteData(data.data(), static_cast<int>(data.size()));
  return offset;
}

}  // namespace BitmapFrames
