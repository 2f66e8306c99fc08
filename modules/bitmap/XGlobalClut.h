#pragma once

#include <cstdint>

class VPalette;

// The context of the Index8 build: the project's global colour table. Made
// empty when the module loads; the build and the prototyper fill it.
struct XGlobalClut {
  uint32_t* colors;      // 256 words, zero after the last colour
  uint8_t* indexTable;   // 16384 bytes, colour mapping format 0
  int32_t count;
  VPalette* palette;
};
