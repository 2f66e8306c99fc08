#pragma once

// Internal to the operators library: the native forms of the number types,
// each with the codec reader and writer that belong to it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/VStringVector.h"
#include "operators/VConvert.h"
#include "operators/VLiteralValue.h"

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

// Colours as red, green, blue and alpha, each 0 to 255.
struct VColorOperand {
  using T = std::array<int, 4>;
  static T Read(const VString& text) {
    T c;
    ToColor(text, &c[0], &c[1], &c[2], &c[3]);
    return c;
  }
  static VString Write(const T& c) { return FromColor(c[0], c[1], c[2], c[3]); }
};

// Points as x and y.
struct VPointOperand {
  using T = std::array<int32_t, 2>;
  static T Read(const VString& text) {
    T p;
    ToPoint(text, &p[0], &p[1]);
    return p;
  }
  static VString Write(const T& p) { return FromPoint(p[0], p[1]); }
};

// Rectangles as x1, y1, x2 and y2.
struct VRectOperand {
  using T = std::array<int32_t, 4>;
  static T Read(const VString& text) {
    T r;
    ToRect(text, &r[0], &r[1], &r[2], &r[3]);
    return r;
  }
  static VString Write(const T& r) { return FromRect(r[0], r[1], r[2], r[3]); }
};

// 32-bit coordinates wrap; signed overflow is undefined in C++, so these
// compute on the unsigned patterns.
inline int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSubtract(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMultiply(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)); }
inline int32_t WrapNegate(int32_t a) { return static_cast<int32_t>(0u - uint32_t(a)); }

// Reads argument i; a missing argument raises VStringVector::VInvalidIndex
// before anything is read.
template <class K>
typename K::T ReadOperand(const VStringVector& arguments, int i) {
  return K::Read(arguments.Get(i));
}

// A rectangle and a point given in either order; operand 0 is read first.
struct VRectAndPoint {
  VRectOperand::T rect;
  VPointOperand::T point;
};

template <bool PointFirst>
VRectAndPoint ReadRectAndPoint(const VStringVector& arguments) {
  VRectAndPoint operands;
  if constexpr (PointFirst) {
    operands.point = ReadOperand<VPointOperand>(arguments, 0);
    operands.rect = ReadOperand<VRectOperand>(arguments, 1);
  } else {
    operands.rect = ReadOperand<VRectOperand>(arguments, 0);
    operands.point = ReadOperand<VPointOperand>(arguments, 1);
  }
  return operands;
}

// The decoded code units of a string literal, NUL units included. The buffer
// is sized by the literal, which the decoded text never exceeds.
inline std::u16string DecodeStringLiteral(const VString& text) {
  std::u16string units(static_cast<size_t>(text.Length()) + 1, u'\0');
  int count = 0;
  ToString(text, units.data(), text.Length() + 1, &count);
  units.resize(static_cast<size_t>(count));
  return units;
}

// The text as the zero-terminated operations see it: up to its first NUL.
inline std::u16string_view UpToNul(std::u16string_view units) { return units.substr(0, units.find(u'\0')); }

// A string result: the units as an escaped string literal.
inline VString StringLiteral(std::u16string_view units) {
  return FromString(units.data(), static_cast<int>(units.size()), 1);
}

// --- Decoded operands ----------------------------------------------------------
inline const VString kTrueLiteral{u"true"};
inline const VString kFalseLiteral{u"false"};
// The kind under which a decoded value of the operand type travels; vkText
// for the types that travel as text.
template <class K>
constexpr VLiteralValue::VKind kValueKind = VLiteralValue::vkText;
template <>
inline constexpr VLiteralValue::VKind kValueKind<VInt32Operand> = VLiteralValue::vkInt32;
template <>
inline constexpr VLiteralValue::VKind kValueKind<VUInt32Operand> = VLiteralValue::vkUInt32;
template <>
inline constexpr VLiteralValue::VKind kValueKind<VInt64Operand> = VLiteralValue::vkInt64;
template <>
inline constexpr VLiteralValue::VKind kValueKind<VUInt64Operand> = VLiteralValue::vkUInt64;
template <>
inline constexpr VLiteralValue::VKind kValueKind<VBoolOperand> = VLiteralValue::vkBool;

// A value decoded as this type is taken as it is; any other is read from its
// text, exactly as the text evaluator reads it.
template <class K>
typename K::T ReadValue(const VLiteralValue& value) {
  if constexpr (kValueKind<K> != VLiteralValue::vkText)
    if (value.GetKind() == kValueKind<K>) return static_cast<typename K::T>(value.GetBits());
  return K::Read(value.Text());
}

template <class K>
VLiteralValue ValueOf(typename K::T v) {
  if constexpr (kValueKind<K> == VLiteralValue::vkBool)
    return VLiteralValue(VLiteralValue::vkBool, v ? 1 : 0, v ? kTrueLiteral : kFalseLiteral);
  else if constexpr (kValueKind<K> == VLiteralValue::vkUInt64)
    return VLiteralValue(VLiteralValue::vkUInt64, static_cast<int64_t>(v));
  else if constexpr (kValueKind<K> != VLiteralValue::vkText)
    return VLiteralValue(kValueKind<K>, static_cast<int64_t>(v));
  else
    return VLiteralValue(K::Write(v));
}

// The two forms of an evaluator's operands and result: literal texts, or
// decoded values. One evaluator body serves both, so both compute alike.
struct VTextIO {
  using In = const VStringVector&;
  using Out = VString;
  template <class K>
  static typename K::T Read(In arguments, int i) {
    return ReadOperand<K>(arguments, i);
  }
  template <class K>
  static Out Write(typename K::T v) {
    return K::Write(v);
  }
  static Out Same(In arguments) { return arguments.Get(0); }
};

struct VLiteralIO {
  using In = const VLiteralValue*;
  using Out = VLiteralValue;
  template <class K>
  static typename K::T Read(In arguments, int i) {
    return ReadValue<K>(arguments[i]);
  }
  template <class K>
  static Out Write(typename K::T v) {
    return ValueOf<K>(v);
  }
  static Out Same(In arguments) { return arguments[0]; }
};

// Two bool operands, the left one read first, combined by Op::Apply into a bool.
template <class Op>
struct BoolPair {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    int left = IO::template Read<VBoolOperand>(arguments, 0);
    int right = IO::template Read<VBoolOperand>(arguments, 1);
    return IO::template Write<VBoolOperand>(Op::Apply(left, right));
  }
};

// An evaluator E (a struct with a Run template over the IO forms) as the two
// function pointers of its table row.
template <class E>
VString TextEvaluator(const VStringVector& arguments) {
  return E::template Run<VTextIO>(arguments);
}
template <class E>
VLiteralValue NativeEvaluator(const VLiteralValue* arguments) {
  return E::template Run<VLiteralIO>(arguments);
}
#define V_ROW(key, ...) {key, &TextEvaluator<__VA_ARGS__>, &NativeEvaluator<__VA_ARGS__>}
