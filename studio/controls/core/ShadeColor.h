#pragma once

#include <cstdint>

// Colours of the controls are colour references: red in bits 0 to 7, green
// in 8 to 15, blue in 16 to 23 (the reverse of a QRgb).
using VColorRef = uint32_t;

constexpr VColorRef MakeColorRef(int r, int g, int b) {
  return static_cast<VColorRef>(r & 0xFF) | static_cast<VColorRef>(g & 0xFF) << 8 |
         static_cast<VColorRef>(b & 0xFF) << 16;
}

// A lighter (positive step) or darker (negative step) shade that moves the
// sum of the three channels by three times the step; when that would leave
// 0..765 the shade goes the other way. Step 0 returns the colour unchanged.
VColorRef ShadeColor(VColorRef color, int step);

// value * numerator / denominator in 64 bits, rounded to nearest with halves
// away from zero; -1 for a zero denominator.
int MulDiv(int value, int numerator, int denominator);
