#include "controls/core/ShadeColor.h"

#include <algorithm>
#include <cstdlib>

VColorRef ShadeColor(VColorRef color, int step) {
  if (step == 0) return color;
  step = std::clamp(step, -255, 255);
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const int sum = r + g + b;
  int target = sum + 3 * step;
  if (target < 0 || target > 765) target = sum - 3 * step;
  const int delta = target - sum;
  const int r2 = std::clamp(r + delta / 3, 0, 255);
  const int g2 = std::clamp(g + (delta - (r2 - r)) / 2, 0, 255);
  // Blue takes the rest of the sum; on its own it may leave a byte (strong
  // colours, or a sum outside 0..765 both ways) and would spill into the
  // neighbouring bits.
  const int b2 = std::clamp(target - r2 - g2, 0, 255);
  return MakeColorRef(r2, g2, b2);
}

int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
  return static_cast<int>(negative ? -magnitude : magnitude);
}
