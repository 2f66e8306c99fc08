#pragma once

#include "foundation/VString.h"

// Wildcard matching: "*" any run, "?" one unit, "\" takes the next unit
// literally. Case matters.
class VRegExp {
public:
  VRegExp(const VString& pattern = VString::Empty) : pattern_(pattern) {}

  int DoesMatch(const VString& text) const;

  // For tests of long segments: the longest transform, a power of two of at
  // least 4096, or 0 for the default of 2^23.
  static void LimitTransform(int size);

protected:
  int Match(int patternPos, int textPos, const VString& text) const;

private:
  VString pattern_;
};
