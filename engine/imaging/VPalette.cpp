/*
 * Stores colours together with precomputed keys and finds the nearest entry by comparing the keys
 * of all 256 entries. Store is the one place that writes a colour, and it updates keys and used
 * marks with it, because the search never looks at the colours themselves. The constructor from an
 * array stores its colours first and then runs one search per cell of the index table. The search
 * takes eight entries at a time where the processor has AVX2 and one at a time elsewhere, with the
 * same result.
 */
#include "imaging/VPalette.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Above every distance of two colours (4 x 255 x 255).
constexpr int32_t kUnused = 1 << 30;

}  // namespace

VPalette::VPalette(VColorFormat format) : format_(format) { ClearKeys(); }

VPalette::VPalette(const uint32_t* colors, int count, VColorMappingFormat mapping)
    : format_(Rgba8888), mapping_(mapping), noOfColors_(std::clamp(count, 0, MaxColors)) {
  // The key arrays have no initial values, so entries beyond the given colours must be marked
  // unused before the table is calculated.
  ClearKeys();
  for (int i = 0; i < noOfColors_; ++i) Store(i, colors[i]);
  CalcIndexTable();
}

VPalette::~VPalette() = default;

void VPalette::ClearKeys() {
  for (int i = 0; i < MaxColors; ++i) {
    for (auto& key : keys_) key[i] = 0;
    unused_[i] = kUnused;
  }
}

// Multiplying by alpha here saves it in each search: 0x80FF4000 has alpha 128 and gives the keys
// 0, 64 x 128 = 8192 and 255 x 128 = 32640. With alpha 0 all keys are 0, so fully transparent
// colours are equal to the search whatever their colour.
void VPalette::Store(int index, uint32_t color) {
  colors_[index] = color;
  used_[index] = 1;
  const int32_t alpha = static_cast<int32_t>(color >> 24);
  for (int k = 0; k < 3; ++k) keys_[k][index] = static_cast<int32_t>((color >> (8 * k)) & 0xFF) * alpha;
  keys_[3][index] = alpha;
  unused_[index] = 0;
}

void VPalette::SetColor(uint8_t index, uint32_t color) { Store(index, color & GetColorFormatMask(format_)); }

int VPalette::GetIndex(uint32_t color) const {
  return FindNearest(color & GetColorFormatMask(format_));
}

// For opaque red 100 against red 100 with alpha 128, alpha adds 127 x 127 = 16129. Red differs by
// 12700 / 255, cut to 49, and adds 2401, which makes 18530.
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

namespace {

// |x| / 255 rounded down, exact for |x| up to 255 x 255; the sign does not
// matter, the result is squared.
inline int32_t Per255(int32_t x) { return (std::abs(x) * 32897) >> 23; }

#if defined(__x86_64__)
// The distances of eight entries at a time; each lane keeps the first of
// its smallest, and the lanes are joined with the same rule.
__attribute__((target("avx2"))) int NearestAvx2(const int32_t (*keys)[VPalette::MaxColors], const int32_t* unused,
                                                const int32_t wanted[4]) {
  __m256i want[4];
  for (int k = 0; k < 4; ++k) want[k] = _mm256_set1_epi32(wanted[k]);
  const __m256i scale = _mm256_set1_epi32(32897);
  __m256i best = _mm256_set1_epi32(INT32_MAX), bestIndex = _mm256_setzero_si256();
  __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step = _mm256_set1_epi32(8);
  for (int i = 0; i < VPalette::MaxColors; i += 8) {
    // Starts at 0 for used entries and at 2^30 for unused ones. Even with the largest distance of
    // 260100 added, the sum stays within 32 bits.
    __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(unused + i));
    for (int k = 0; k < 3; ++k) {
      const __m256i x = _mm256_abs_epi32(
          _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys[k] + i)), want[k]));
      // The largest product, 65025 x 32897 = 2139127425, fits 32 bits, so the low half that the
      // multiplication keeps is the whole product.
      const __m256i d = _mm256_srli_epi32(_mm256_mullo_epi32(x, scale), 23);
      sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(d, d));
    }
    const __m256i da = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys[3] + i)), want[3]);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(da, da));
    // Strictly greater, so a later equal entry does not replace the earlier one of its lane.
    const __m256i less = _mm256_cmpgt_epi32(best, sum);
    best = _mm256_blendv_epi8(best, sum, less);
    bestIndex = _mm256_blendv_epi8(bestIndex, index, less);
    index = _mm256_add_epi32(index, step);
  }
  alignas(32) int32_t values[8], indices[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), best);
  _mm256_store_si256(reinterpret_cast<__m256i*>(indices), bestIndex);
  // Lane order is not index order: lane 0 may hold entry 8 and lane 1 entry 1 at the same
  // distance, so equal values are decided by the index.
  int nearest = indices[0], smallest = values[0];
  for (int k = 1; k < 8; ++k)
    if (values[k] < smallest || (values[k] == smallest && indices[k] < nearest)) smallest = values[k], nearest = indices[k];
  return smallest >= kUnused ? 0 : nearest;
}
#endif

}  // namespace

// The first used entry at the smallest distance (as Distance).
int VPalette::FindNearest(uint32_t color) const {
  const int32_t alpha = static_cast<int32_t>(color >> 24);
  int32_t wanted[4];
  for (int k = 0; k < 3; ++k) wanted[k] = static_cast<int32_t>((color >> (8 * k)) & 0xFF) * alpha;
  wanted[3] = alpha;
#if defined(__x86_64__)
  // The processor is asked once, and the AVX2 function may run only where the answer is yes.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return NearestAvx2(keys_, unused_, wanted);
#endif
  int best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int i = 0; i < MaxColors; ++i) {
    int32_t d = unused_[i] + (keys_[3][i] - alpha) * (keys_[3][i] - alpha);
    for (int k = 0; k < 3; ++k) d += Per255(keys_[k][i] - wanted[k]) * Per255(keys_[k][i] - wanted[k]);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  // A smallest sum this large means that no entry is used.
  return bestDistance >= kUnused ? 0 : best;
}

void VPalette::CalcIndexTable() {
  int levels;
  int step;
  if (mapping_ == Mapping4442) {
    levels = 4;
    // Alpha levels 0, 85, 170 and 255 fill 4 x 4096 = 16384 cells; the rest of the table stays 0.
    step = 85;
  } else if (mapping_ == Mapping4443) {
    levels = 8;
    // Alpha levels from 0 to 252 fill all 8 x 4096 = 32768 cells.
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
          // Multiplying by 17 spreads 0 to 15 over 0 to 255. Level 3 of four with red 15, blue 0
          // and green 1 is the sample 0xFF0011FF, stored at 12288 + 3840 + 0 + 1 = 16129.
          const uint32_t sample = alpha | (b * 17) << 16 | (g * 17) << 8 | r * 17;
          indexTable_[n * 4096 + r * 256 + b * 16 + g] = static_cast<uint8_t>(FindNearest(sample));
        }
  }
}
