#pragma once

#include <cstdint>

#include "foundation/VString.h"

// The names that running objects answer to by their numbers: "@" and the
// number as 8 upper-case hexadecimal digits, the first a decimal one. Every
// other name that begins with "@" begins with a letter (the unit and member
// names of auto objects) and is found by name.
struct VObjectNames {
  // The number that the name gives, or 0 when it is no number's name.
  static uint32_t NumberOf(const char16_t* name, int length);
  static uint32_t NumberOf(const VString& name) { return NumberOf(name.Get(), name.Length()); }
};
