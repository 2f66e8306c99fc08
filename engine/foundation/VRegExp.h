#pragma once

#include "foundation/VString.h"

// Wildcard matching: "*" any run, "?" one unit, "\" takes the next unit
// literally. Case matters.
class VRegExp {
public:
  VRegExp(const VString& pattern = VString::Empty) : pattern_(pattern) {}

  int DoesMatch(const VString& text) const;

protected:
  int Match(int patternPos, int textPos, const VString& text) const;

private:
  VString pattern_;
};
