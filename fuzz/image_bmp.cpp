// BMP images from memory through the engine's own reader. A refused image is
// the reader's exception (or VOutOfMemory for pixels that cannot be had);
// anything else that escapes, and every sanitizer report, is a fault.

#include <cstddef>
#include <cstdint>

#include "imaging/VBitmapReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  VBitmap bitmap;
  try {
    VBitmapReaderBmp(&bitmap, data, static_cast<int>(size)).Read();
  } catch (const VBitmapReaderBmp::VBitmapError&) {
  } catch (const VOutOfMemory&) {
  }
  return 0;
}
