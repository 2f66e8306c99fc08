/*
 * Looks up by format number which bits a pixel keeps and whether they are a palette index.
 */
#include "imaging/VColorFormat.h"

#include <iterator>

uint32_t GetColorFormatMask(VColorFormat format) {
  static constexpr uint32_t masks[] = {
      0xFFFFFFFF, 0x00FFFFFF, 0xF0F0F0F0, 0xFFF8FCF8, 0xF0F8FCF8, 0x00F8FCF8, 0xFFF8F8F8, 0x00F8F8F8, 0xFF0000FF,
      0xF00000F0, 0x000000FF, 0x000000FF, 0x00000080, 0x000000FF, 0x0000000F, 0x00000003, 0x00000001};
  // Unsigned, a negative format turns huge, so one comparison rejects it too.
  auto value = static_cast<uint32_t>(format);
  return value < std::size(masks) ? masks[value] : 0xFFFFFFFF;
}

bool IsPaletteFormat(VColorFormat format) {
  return format == Clut8 || (format >= Index8 && format <= Index1);
}
