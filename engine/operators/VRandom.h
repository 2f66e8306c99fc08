#pragma once

#include <cstdint>

// The process's pseudo-random generator behind the language's random
// functions: integers 0 to RandMax, the range their formulas divide by. It
// starts from seed 1 until the prototype's start task seeds it with the tick
// count; a given seed always repeats its sequence.
class VRandom {
public:
  static constexpr int RandMax = 32767;

  static void Seed(uint32_t seed);
  // One draw, 0 to RandMax.
  static int Next();
};
