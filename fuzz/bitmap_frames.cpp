// The bitmap converter's frame producers over any image: three header bytes
// (frame width, frame height, orientation and dithering) and then the image
// file. Images the imaging classes refuse end in their exception; anything
// else that escapes, and every sanitizer report, is a fault.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "BitmapDriver.h"
#include "BitmapFrames.h"
#include "build/VEnvironment.h"
#include "imaging/Imaging.h"
#include "model/VStorage.h"

namespace {

// A file of its own per process, and the palette cache in a folder beside it.
const std::string& ImageFile() {
  static const std::string file = [] {
    char name[] = "/tmp/korvane-fuzz-XXXXXX";
    const std::string folder = mkdtemp(name) ? name : "/tmp";
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder + "/image.png";
  }();
  return file;
}

struct Environment {
  VLogSink sink;
  VStorage storage{&sink};
  VEnvironment environment{&storage, u"Fuzz", &sink};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1 << 20) return 0;
  static Environment env;
  std::ofstream(ImageFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(size - 3));
  std::unique_ptr<VMultiFrameBitmap> bitmap;
  try {
    bitmap = std::make_unique<VMultiFrameBitmap>(VFile(VString::FromUtf8(ImageFile())), VFile(), data[0] & 31,
                                                 data[1] & 31, 0, data[2] & 3, 1, (data[2] >> 2) % 3, u"Fuzz::Image",
                                                 u"Default", nullptr);
  } catch (const VException&) {
    return 0;
  }
  // Colour reduction of large images only measures time.
  if (bitmap->GetPixelCount() > 4096) return 0;
  std::unique_ptr<VPalette> palette(
      BitmapDriver::CreateBitmapPalette(&env.environment, u"Fuzz::Image", u"Default", bitmap.get()));
  VFrameCompressor compressor;
  VMemoryStream alpha, rgb565, native, index8;
  for (int n = 0; n < bitmap->noOfDistinctFrames; ++n) {
    BitmapFrames::CompressAlpha8Frame(&compressor, bitmap.get(), n);
    BitmapFrames::CompressRGB565Frame(&compressor, bitmap.get(), n);
    BitmapDriver::CompressNativeFrame(&compressor, bitmap.get(), n, nullptr);
    BitmapDriver::CompressIndex8Frame(&compressor, bitmap.get(), n, palette.get());
    BitmapFrames::StoreAlpha8Frame(&alpha, bitmap.get(), n);
    BitmapFrames::StoreRGB565Frame(&env.environment, &rgb565, bitmap.get(), n);
    BitmapDriver::StoreNativeFrame(&env.environment, &native, bitmap.get(), n, nullptr);
    BitmapDriver::StoreIndex8Frame(&env.environment, &index8, bitmap.get(), n, palette.get());
  }
  compressor.Finish();
  return 0;
}
