#pragma once

#include <cstdint>

// Pixel formats shared by bitmaps, palettes and glyph fonts. Whatever the
// format, a bitmap holds one 32-bit word per pixel (red in bits 0 to 7, green
// 8 to 15, blue 16 to 23, alpha 24 to 31); a reduced format only narrows the
// value range of each channel, a palette format keeps the index in bits 0 to 7.
// The numbers are stored and handed to modules: never renumber them.
enum VColorFormat : int32_t {
  Rgba8888 = 0,
  Rgb888 = 1,
  Rgba4444 = 2,
  Rgba5658 = 3,
  Rgba5654 = 4,
  Rgb565 = 5,
  Rgba5558 = 6,
  Rgb555 = 7,
  Graya88 = 8,
  Graya44 = 9,
  Gray8 = 10,
  Clut8 = 11,
  Gray1 = 12,
  Index8 = 13,
  Index4 = 14,
  Index2 = 15,
  Index1 = 16
};

// Layout of a palette's colour-to-index table: 4 bits each of red, green and
// blue with 2 (16384 entries) or 3 (32768 entries) bits of alpha.
enum VColorMappingFormat : int32_t {
  Mapping4442 = 0,
  Mapping4443 = 1
};

// The bits of a pixel word that a palette of the format keeps; all of them
// for Rgba8888 and for values outside the enumeration.
uint32_t GetColorFormatMask(VColorFormat format);

// Clut8 and Index8 to Index1: the formats whose bitmaps own a palette.
bool IsPaletteFormat(VColorFormat format);
