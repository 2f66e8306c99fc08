/*
 * Maps one UTF-16 unit to lower or upper case with one array lookup; both arrays are unpacked from
 * range lists during compilation, so no setup has to run before a call.
 */
#include "operators/VCharCase.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::size_t kCaseLimit = 0x531;

struct VCaseRange {
  char16_t first;
  char16_t last;
  int delta;
  int stride;
};

#include "operators/VCharCaseTable.inc"

// The ranges unpacked at compile time into one entry per code unit.
template <std::size_t N>
constexpr std::array<char16_t, kCaseLimit> Unpack(const VCaseRange (&ranges)[N]) {
  std::array<char16_t, kCaseLimit> table{};
  for (std::size_t i = 0; i < kCaseLimit; ++i) table[i] = char16_t(i);
  // The last unit of a range must stay below kCaseLimit: a write outside the array would not
  // compile here.
  for (const VCaseRange& r : ranges)
    for (int c = r.first; c <= r.last; c += r.stride) table[std::size_t(c)] = char16_t(c + r.delta);
  return table;
}

constexpr std::array<char16_t, kCaseLimit> kLower = Unpack(kLowerRanges);
constexpr std::array<char16_t, kCaseLimit> kUpper = Unpack(kUpperRanges);

}  // namespace

char16_t CharToLower(char16_t ch) { return ch < kCaseLimit ? kLower[ch] : ch; }

char16_t CharToUpper(char16_t ch) { return ch < kCaseLimit ? kUpper[ch] : ch; }
