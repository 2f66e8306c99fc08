// PNG images from memory through the engine's own decoder and inflate. A
// refused image is the reader's exception; anything else that escapes, and
// every sanitizer report, is a fault.

#include <cstddef>
#include <cstdint>

#include "imaging/VBitmapReaderPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  VBitmap bitmap;
  try {
    VBitmapReaderPng(&bitmap, data, static_cast<int>(size)).Read();
  } catch (const VBitmapReaderPng::VBitmapError&) {
  }
  return 0;
}
