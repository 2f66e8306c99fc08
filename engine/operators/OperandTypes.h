#pragma once

// Internal to the operators library: the native forms of the number types,
// each with the codec reader and writer that belong to it.

#include <cstdint>
#include <type_traits>

#include "foundation/VStringVector.h"
#include "operators/VConvert.h"

struct VInt32Operand {
  using T = int32_t;
  static T Read(const VString& text) { return ToInt32(text); }
  static VString Write(T value) { return FromInt32(value); }
};

struct VUInt32Operand {
  using T = uint32_t;
  static T Read(const VString& text) { return ToUInt32(text); }
  static VString Write(T value) { return FromUInt32(value, 0); }
};

struct VInt64Operand {
  using T = int64_t;
  static T Read(const VString& text) { return ToInt64(text); }
  static VString Write(T value) { return FromInt64(value); }
};

struct VUInt64Operand {
  using T = uint64_t;
  static T Read(const VString& text) { return ToUInt64(text); }
  static VString Write(T value) { return FromUInt64(value, 0); }
};

struct VFloatOperand {
  using T = float;
  static T Read(const VString& text) { return ToFloat(text); }
  static VString Write(T value) { return FromFloat(value); }
};

struct VBoolOperand {
  using T = int;
  static T Read(const VString& text) { return ToBool(text); }
  static VString Write(T value) { return FromBool(value); }
};

struct VCharOperand {
  using T = char16_t;
  static T Read(const VString& text) { return ToChar(text); }
  static VString Write(T value) { return FromChar(value, 1); }
};

// Reads argument i; a missing argument raises VStringVector::VInvalidIndex
// before anything is read.
template <class K>
typename K::T ReadOperand(const VStringVector& arguments, int i) {
  return K::Read(arguments.Get(i));
}
