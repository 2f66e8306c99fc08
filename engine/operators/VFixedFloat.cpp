#include "operators/VFixedFloat.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

// 416 bits of fixed point, least significant word first: 160 fraction bits
// hold the smallest subnormal (2^-149) exactly, 256 integer bits the largest
// float times 10^32.
constexpr int kWords = 13;
constexpr int kFractionWords = 5;
constexpr int kMaxWidth = 128;
constexpr int kMaxPrecision = 32;

using VFixed = uint32_t[kWords];

void MultiplyBy10(VFixed& x) {
  uint64_t carry = 0;
  for (uint32_t& w : x) {
    uint64_t v = uint64_t(w) * 10 + carry;
    w = uint32_t(v);
    carry = v >> 32;
  }
}

void IncrementInteger(VFixed& x) {
  for (int i = kFractionWords; i < kWords; ++i)
    if (++x[i] != 0) break;
}

bool IntegerIsZero(const VFixed& x) {
  return std::all_of(x + kFractionWords, x + kWords, [](uint32_t w) { return w == 0; });
}

// Divides the integer part by 10 and returns the remainder.
int DivideIntegerBy10(VFixed& x) {
  uint64_t rem = 0;
  for (int i = kWords - 1; i >= kFractionWords; --i) {
    uint64_t v = (rem << 32) | x[i];
    x[i] = uint32_t(v / 10);
    rem = v % 10;
  }
  return int(rem);
}

}  // namespace

int FormatFixedFloat(char16_t* buffer, float value, int width, int precision, int plus) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent == 0xFF) return 0;
  const bool negative = (bits >> 31) != 0;
  const bool strip = precision < 0;
  // Capped before the magnitude is taken: the smallest int has none.
  const int n = precision < 0 ? -std::max(precision, -kMaxPrecision) : std::min(precision, kMaxPrecision);
  // A width of 0 or less pads nothing; clamped so the padding count cannot overflow.
  width = std::clamp(width, 0, kMaxWidth);

  // The value is mantissa * 2^(shift - 160) in units of the lowest fraction bit.
  uint32_t mantissa = bits & 0x7FFFFF;
  int shift;
  if (exponent == 0) {
    shift = 160 - 149;
  } else {
    mantissa |= 0x800000;
    shift = 160 + int(exponent) - 150;
  }
  VFixed x{};
  for (int b = 0; b < 24; ++b)
    if (mantissa & (1u << b)) x[(shift + b) / 32] |= 1u << ((shift + b) % 32);

  for (int i = 0; i < n; ++i) MultiplyBy10(x);
  if (x[kFractionWords - 1] & 0x80000000u) IncrementInteger(x);

  // Digits from the least significant end, written backwards into the tail.
  // Room for the widest padding measured from a tail that stripping may
  // have shortened by up to kMaxPrecision digits.
  constexpr int kRoom = kMaxWidth + kMaxPrecision + 1;
  char16_t text[kRoom];
  int begin = kRoom;
  for (int i = 0; i < n; ++i) text[--begin] = char16_t(u'0' + DivideIntegerBy10(x));
  if (n > 0) text[--begin] = u'.';
  do
    text[--begin] = char16_t(u'0' + DivideIntegerBy10(x));
  while (!IntegerIsZero(x));

  int end = kRoom;
  if (strip)
    while (end - 1 > begin && text[end - 1] == u'0' && text[end - 2] != u'.') --end;

  const bool sign = negative || plus != 0;
  int remaining = width - (sign ? 1 : 0) - (end - begin);
  while (remaining-- > 0) text[--begin] = u'0';
  if (negative)
    text[--begin] = u'-';
  else if (plus != 0)
    text[--begin] = u'+';

  std::copy(text + begin, text + end, buffer);
  return end - begin;
}
