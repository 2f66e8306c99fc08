#pragma once

#include <cstdint>

// Pixel arithmetic shared by the drawing surface's sources. A surface pixel
// holds blue, green, red; a colour word red in bits 0 to 7, green 8 to 15,
// blue 16 to 23, alpha 24 to 31.
namespace dib {
inline uint32_t Red(uint32_t c) { return c & 0xFF; }
inline uint32_t Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t Blue(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t Alpha(uint32_t c) { return c >> 24; }

inline void Put(uint8_t* p, uint32_t color) {
  p[0] = static_cast<uint8_t>(Blue(color));
  p[1] = static_cast<uint8_t>(Green(color));
  p[2] = static_cast<uint8_t>(Red(color));
}

// Source colour over the pixel with the opacity a (0 < a < 255) through the
// reciprocal table; the pixel's opacity d becomes the combined one.
void Blend(uint8_t* p, uint8_t* d, uint32_t color, int a);
// a = 0 leaves the pixel, 255 copies the colour, the rest blends.
void Composite(uint8_t* p, uint8_t* d, uint32_t color, int a);

inline void SolidBlend(uint8_t* p, uint8_t* d, uint32_t color) {
  const uint32_t a = Alpha(color);
  if (a == 0) return;
  if (a == 255) {
    Put(p, color);
    *d = 255;
    return;
  }
  const uint32_t s[3] = {Blue(color), Green(color), Red(color)};
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(((a * s[i]) >> 8) + ((p[i] * (255 - a)) >> 8));
  *d = static_cast<uint8_t>(255 - (((255 - *d) * (255 - a)) >> 8));
}

inline void Tint(uint8_t* p, uint32_t color) {
  const uint32_t a = Alpha(color);
  if (a == 255) {
    Put(p, color);
    return;
  }
  const uint32_t s[3] = {Blue(color), Green(color), Red(color)};
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(((s[i] * (a + 1)) >> 8) + (((256 - a) * p[i]) >> 8));
}

// Strength 255 inverts, 0 leaves the pixel almost as it is.
inline void Invert(uint8_t* p, uint32_t strength) {
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<uint8_t>((((p[i] ^ 255u) * (strength + 1)) + p[i] * (255 - strength)) >> 8);
}
}  // namespace dib
