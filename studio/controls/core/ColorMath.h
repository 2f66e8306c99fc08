#pragma once

#include <cstdint>

#include "imaging/VBitmap.h"

// The colour picker's arithmetic. Colours are bitmap pixels: red in bits 0 to
// 7, green 8 to 15, blue 16 to 23, alpha 24 to 31.

// One channel of the full-brightness colour at angle degrees (red at 0,
// counter-clockwise) with saturation 0..255.
int HueChannel(double angle, double saturation);

// The wheel colour at a point relative to the wheel's centre (96-DPI pixels,
// y downward); points beyond the 102-pixel radius take its full saturation.
uint32_t PointToColor(int x, int y);

struct VColorPoint {
  int x;
  int y;
};
// Where a full-brightness colour sits on the wheel; white is the centre.
VColorPoint ColorToPoint(uint32_t color);

// The colour at full brightness (largest channel 255), alpha kept; black gives white.
uint32_t NormalizeColor(uint32_t color);

// Rows from top to bottom, every channel interpolated in integers.
void FillGradient(VBitmap& bitmap, uint32_t top, uint32_t bottom);
// 7 x 7 squares of first and second, shifted by the offsets.
void FillChecker(VBitmap& bitmap, uint32_t first, uint32_t second, int columnOffset, int rowOffset);
