#pragma once

#include <cstdint>

#include "foundation/VString.h"

class VEnvironment;

// The native pixel word of the RGBA8888 build: the channel order names the
// channels from bit 0 upwards; an order not among the 24 permutations counts
// as "Red,Green,Blue,Alpha". Colours are premultiplied unless the setting is
// neither empty nor "true".
struct RGBA8888Format {
  static const VString ColorReduction;

  RGBA8888Format(const VString& order, const VString& premult);
  explicit RGBA8888Format(VEnvironment* environment);

  // From a bitmap pixel (red in bits 0 to 7, alpha in 24 to 31).
  uint32_t Pixel(uint32_t rgba) const;
  // The shifts of red, green, blue and alpha in 6 bits each, bit 31 premultiplied.
  uint32_t Header() const;

  int red = 0, green = 8, blue = 16, alpha = 24;
  bool premultiplied = true;
};
