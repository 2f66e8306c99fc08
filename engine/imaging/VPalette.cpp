#include "imaging/VPalette.h"

#include <algorithm>

VPalette::VPalette(VColorFormat format) : format_(format) {}

VPalette::VPalette(const uint32_t* colors, int count, VColorMappingFormat mapping)
    : format_(Rgba8888), mapping_(mapping), noOfColors_(std::clamp(count, 0, MaxColors)) {
  for (int i = 0; i < noOfColors_; ++i) {
    colors_[i] = colors[i];
    used_[i] = 1;
  }
  CalcIndexTable();
}

VPalette::~VPalette() = default;

void VPalette::SetColor(uint8_t index, uint32_t color) {
  colors_[index] = color & GetColorFormatMask(format_);
  used_[index] = 1;
}

int VPalette::GetIndex(uint32_t color) const {
  return FindNearest(color & GetColorFormatMask(format_));
}

int VPalette::Distance(uint32_t wanted, uint32_t entry) {
  const int a = static_cast<int>(wanted >> 24);
  const int A = static_cast<int>(entry >> 24);
  int sum = (A - a) * (A - a);
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>((wanted >> shift) & 0xFF);
    const int C = static_cast<int>((entry >> shift) & 0xFF);
    const int d = (C * A - c * a) / 255;
    sum += d * d;
  }
  return sum;
}

int VPalette::FindNearest(uint32_t color) const {
  int best = -1;
  int bestDistance = 0;
  for (int i = 0; i < MaxColors; ++i) {
    if (!used_[i]) continue;
    const int d = Distance(color, colors_[i]);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best < 0 ? 0 : best;
}

void VPalette::CalcIndexTable() {
  int levels;
  int step;
  if (mapping_ == Mapping4442) {
    levels = 4;
    step = 85;
  } else if (mapping_ == Mapping4443) {
    levels = 8;
    step = 36;
  } else {
    return;
  }
  // Alpha in bits 12 and up, red 8 to 11, blue 4 to 7, green 0 to 3.
  for (int n = 0; n < levels; ++n) {
    const uint32_t alpha = static_cast<uint32_t>(n * step) << 24;
    for (uint32_t r = 0; r < 16; ++r)
      for (uint32_t b = 0; b < 16; ++b)
        for (uint32_t g = 0; g < 16; ++g) {
          const uint32_t sample = alpha | (b * 17) << 16 | (g * 17) << 8 | r * 17;
          indexTable_[n * 4096 + r * 256 + b * 16 + g] = static_cast<uint8_t>(FindNearest(sample));
        }
  }
}
