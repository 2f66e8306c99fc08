/*
 * Converts between colours and points on a hue wheel and fills bitmaps with gradients and
 * checkerboards. PointToColor reads direction as hue and distance as saturation, then asks
 * HueChannel for red, green and blue at angles 120 degrees apart. ColorToPoint reverses this for
 * colours whose largest channel is 255, the form NormalizeColor produces. The fills write straight
 * into the pixel memory, with rows lying one after the other.
 */
#include "controls/core/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.1415926535;
constexpr int WheelRadius = 102;

int Channel(uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

uint32_t MakePixel(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
         static_cast<uint32_t>(b & 0xFF) << 16 | static_cast<uint32_t>(a & 0xFF) << 24;
}

}  // namespace

int HueChannel(double angle, double saturation) {
  const int s = static_cast<int>(saturation);
  const int l = 255 - s;
  // One turn is enough for PointToColor: its lowest angle, -420, becomes -60, and anything below
  // 60 gives 255 just as 300 to 360 does.
  if (angle < 0) angle += 360;
  if (angle < 60 || angle >= 300) return 255;
  if (angle >= 120 && angle < 240) return l;
  // Falls in a straight line from 255 to l: saturation 200 at 90 degrees gives 55 + 100 = 155.
  if (angle < 120) return l + static_cast<int>(s * (120 - angle) / 60);
  return l + static_cast<int>(s * (angle - 240) / 60);
}

uint32_t PointToColor(int x, int y) {
  if (x == 0 && y == 0) return 0xFFFFFFFF;
  const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
  // Halfway out, at (51, 0), s is 127.5 and the colour becomes 255, 128, 128.
  const double s = std::min(r, static_cast<double>(WheelRadius)) * 255 / WheelRadius;
  double angle;
  if (x != 0)
    angle = std::atan2(static_cast<double>(-y), static_cast<double>(x)) * 180 / Pi;
  else
    angle = y < 0 ? 90 : -90;
  return MakePixel(HueChannel(angle, s), HueChannel(angle - 120, s), HueChannel(angle - 240, s), 255);
}

VColorPoint ColorToPoint(uint32_t color) {
  const double r = Channel(color, 0) / 255.0;
  const double g = Channel(color, 8) / 255.0;
  const double b = Channel(color, 16) / 255.0;
  double h = 0;
  double s = 0;
  // The first case whose hue lands in its sextant; white matches none and
  // keeps hue 0 with saturation 0, the centre.
  auto fits = [&](double hue, double low, double high, double saturation) {
    if (hue < low || hue >= high) return false;
    h = hue;
    s = saturation;
    return true;
  };
  const bool found = (r == 1 && b < 1 && fits(60 * (1 + (g - 1) / (1 - b)), 0, 60, 1 - b)) ||
                     (g == 1 && b < 1 && fits(60 * (1 + (1 - r) / (1 - b)), 60, 120, 1 - b)) ||
                     (g == 1 && r < 1 && fits(60 * (3 + (b - 1) / (1 - r)), 120, 180, 1 - r)) ||
                     (b == 1 && r < 1 && fits(60 * (3 + (1 - g) / (1 - r)), 180, 240, 1 - r)) ||
                     (b == 1 && g < 1 && fits(60 * (5 + (r - 1) / (1 - g)), 240, 300, 1 - g));
  // Hues from 300 up to 360 end here. Pure magenta does too, since its hue of exactly 300 fails
  // the last range above.
  if (!found && r == 1 && g < 1) {
    h = 60 * (5 + (1 - b) / (1 - g));
    s = 1 - g;
  }
  // The sine is negated because y grows downward.
  return {static_cast<int>(std::cos(h * Pi / 180) * s * WheelRadius),
          static_cast<int>(std::sin(h * Pi / 180) * s * -WheelRadius)};
}

uint32_t NormalizeColor(uint32_t color) {
  const int largest = std::max({Channel(color, 0), Channel(color, 8), Channel(color, 16)});
  // Black has no channel to scale by and would divide by zero below.
  if (largest == 0) return color | 0x00FFFFFF;
  const double m = largest / 255.0;
  auto scale = [m](int channel) {
    // With a largest channel of 200, a channel of 50 becomes 63.75 and is rounded to 64.
    const double v = channel / m;
    const int whole = static_cast<int>(v);
    return v - whole > 0.5 ? whole + 1 : whole;
  };
  return MakePixel(scale(Channel(color, 0)), scale(Channel(color, 8)), scale(Channel(color, 16)), Channel(color, 24));
}

void FillGradient(VBitmap& bitmap, uint32_t top, uint32_t bottom) {
  const int rows = bitmap.GetHeight();
  const int width = bitmap.GetWidth();
  const int d = rows - 1;
  uint32_t* pixels = bitmap.GetPixel();
  for (int i = 0; i < rows; ++i) {
    uint32_t value = top;
    // A single row has no distance to interpolate over and takes the top colour. Otherwise the
    // weights d - i and i add up to d, so the first and last rows hit top and bottom exactly.
    if (d > 0) {
      value = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int64_t c = (static_cast<int64_t>(Channel(top, shift)) * (d - i) +
                           static_cast<int64_t>(Channel(bottom, shift)) * i) / d;
        value |= static_cast<uint32_t>(c & 0xFF) << shift;
      }
    }
    std::fill(pixels + static_cast<ptrdiff_t>(i) * width, pixels + static_cast<ptrdiff_t>(i + 1) * width, value);
  }
}

void FillChecker(VBitmap& bitmap, uint32_t first, uint32_t second, int columnOffset, int rowOffset) {
  const int width = bitmap.GetWidth();
  uint32_t* pixels = bitmap.GetPixel();
  // With both offsets 0, columns 0 to 6 of the first row take first and columns 7 to 13 take
  // second; the order swaps after 7 rows.
  for (int i = 0; i < bitmap.GetHeight(); ++i)
    for (int j = 0; j < width; ++j)
      pixels[static_cast<ptrdiff_t>(i) * width + j] =
          ((rowOffset + i) / 7 % 2) != ((columnOffset + j) / 7 % 2) ? second : first;
}
