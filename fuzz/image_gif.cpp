// GIF images from memory through the platform image reader, which tells
// PNG, JPEG, GIF and BMP apart by their first bytes. A refused image is the
// reader's exception; anything else that escapes, and every sanitizer
// report, is a fault.

#include <cstddef>
#include <cstdint>

#include "imaging/VBitmapReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  VBitmap bitmap;
  try {
    VBitmapReaderGdiPlus(&bitmap, data, static_cast<int>(size)).Read();
  } catch (const VBitmapReaderGdiPlus::VBitmapError&) {
  }
  return 0;
}
