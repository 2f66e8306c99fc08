// Evaluators of the casts. The casts of a type to itself are served by the
// identity evaluator in NumberOperators.cpp.
//
// Integer casts go through the source's two's-complement pattern widened to
// 64 bits (sign-extended for signed sources) and cut to the target's width.
#include <cmath>
#include <cstdint>

#include "foundation/VStringList.h"
#include "operators/OperandTypes.h"
#include "operators/OperatorEvaluators.h"

namespace {

using I32 = VInt32Operand;
using U32 = VUInt32Operand;
using I64 = VInt64Operand;
using U64 = VUInt64Operand;
using F32 = VFloatOperand;
using Chr = VCharOperand;

// --- Integer patterns of the sources ---------------------------------------------------

struct PI32 {
  // Sign extension fills the upper half, so -1 becomes 64 one bits and uint64(int32) gives
  // 18446744073709551615. The table uses this reader for int8 and int16 sources too.
  static uint64_t Read(const VString& text) { return uint64_t(int64_t(ToInt32(text))); }
};
// Zero-extended: 4294967295 keeps its value as int64 and becomes -1 only when cut to int32.
struct PU32 {
  static uint64_t Read(const VString& text) { return ToUInt32(text); }
};
// The conversion to unsigned keeps all 64 bits, so a cast to uint64 and back returns the same
// number.
struct PI64 {
  static uint64_t Read(const VString& text) { return uint64_t(ToInt64(text)); }
};
struct PU64 {
  static uint64_t Read(const VString& text) { return ToUInt64(text); }
};
// The character's code, zero-extended: code 233 stays 233 as int32 but becomes -23 as int8.
struct PChar {
  static uint64_t Read(const VString& text) { return ToChar(text); }
};

// A float converts only inside the target range: a bare C++ conversion of a
// NaN or of a value out of range is undefined. Those give the smallest value.
constexpr double kTwo31 = 2147483648.0;
// Powers of two are exact as doubles, whereas 2^63 - 1 would round up to 2^63. The upper limits
// are therefore tested with "<" against the power itself.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// Truncates toward zero, so -1.9 gives -1. A NaN fails both comparisons and takes the same way out
// as a value beyond the range: 2147483648.0 gives -2147483648.
int32_t TruncateToInt32(float f) {
  const double d = f;
  // The lower limit is exclusive and one below the smallest value, because everything above it
  // still truncates into the range.
  return d > -kTwo31 - 1.0 && d < kTwo31 ? int32_t(d) : INT32_MIN;
}

// Works like TruncateToInt32, but the lower limit is inclusive since a double cannot hold -2^63 -
// 1. Both 1e19 and a NaN give INT64_MIN.
int64_t TruncateToInt64(float f) {
  const double d = f;
  // No float lies between -2^63 - 1 and -2^63.
  return d >= -kTwo63 && d < kTwo63 ? int64_t(d) : INT64_MIN;
}

// Targets of up to 32 bits but uint32 truncate to int32.
struct PF32 {
  // The range check is that of int32, not of the final target, whose cut comes afterwards:
  // int8(float) turns 300.7 into 300 and then 44. A value such as 3e9 becomes INT32_MIN, whose low
  // 16 bits are zero, so the narrow targets get 0.
  static uint64_t Read(const VString& text) { return uint64_t(int64_t(TruncateToInt32(ToFloat(text)))); }
};
// uint32 and int64 truncate to int64.
struct PF64 {
  // uint32 needs the wider range: 3e9 stays 3000000000 here, while by way of int32 it would end as
  // 2147483648. Values past uint32 wrap, 5e9 to 705032704, and negative ones do too, -1 to
  // 4294967295.
  static uint64_t Read(const VString& text) { return uint64_t(TruncateToInt64(ToFloat(text))); }
};
// uint64 covers 2^63 up to below 2^64 too.
struct PFU64 {
  static uint64_t Read(const VString& text) {
    const float f = ToFloat(text);
    const double d = f;
    // Negative values take the signed way and wrap, so -1 gives 18446744073709551615. A NaN
    // becomes INT64_MIN, whose pattern is 2^63 as unsigned.
    if (std::isnan(f) || d < kTwo63) return uint64_t(TruncateToInt64(f));
    // The upper half does not fit int64, so 2^63 is taken off before the conversion and added back
    // as an integer. For 1.5 * 2^63 that is 2^62 + 2^63 = 13835058055282163712.
    if (d < kTwo64) return uint64_t(int64_t(d - kTwo63)) + (uint64_t(1) << 63);
    // From 2^64 on, infinity included, the result is the same pattern as for a NaN.
    return uint64_t(1) << 63;
  }
};

// --- Integer targets -----------------------------------------------------------------

struct WI8 {
  // The cast keeps the low 8 bits and reads them as signed, so 200 is written as -56.
  static VString Write(uint64_t bits) { return FromInt32(int8_t(bits)); }
};
struct WI16 {
  static VString Write(uint64_t bits) { return FromInt32(int16_t(bits)); }
};
struct WI32 {
  static VString Write(uint64_t bits) { return FromInt32(int32_t(bits)); }
};
// Nothing is cut here, only the sign is read anew: the uint64 18446744073709551615 is written as
// -1.
struct WI64 {
  static VString Write(uint64_t bits) { return FromInt64(int64_t(bits)); }
};
// The low 8 bits as an unsigned number: -1 gives 255 and 256 gives 0.
struct WU8 {
  static VString Write(uint64_t bits) { return FromUInt32(uint8_t(bits), 0); }
};
struct WU16 {
  static VString Write(uint64_t bits) { return FromUInt32(uint16_t(bits), 0); }
};
struct WU32 {
  static VString Write(uint64_t bits) { return FromUInt32(uint32_t(bits), 0); }
};
struct WU64 {
  static VString Write(uint64_t bits) { return FromUInt64(bits, 0); }
};
// Only the low 16 bits survive, so 65601 gives the character with code 65.
struct WChar {
  static VString Write(uint64_t bits) { return FromChar(char16_t(bits), 1); }
};

template <class Source, class Target>
VString IntegerCast(const VStringVector& arguments) {
  // Reader and target meet only in the 64-bit pattern, so a reader can be paired with every
  // integer target. Only the first argument is looked at.
  return Target::Write(Source::Read(arguments.Get(0)));
}

// --- Float and string targets --------------------------------------------------------

template <class K>
VString FloatCast(const VStringVector& arguments) {
  // Converts straight from the source type, so the value is rounded once. Integers beyond 2^24 can
  // lose their last digits: 16777217 becomes 16777216.
  return FromFloat(float(ReadOperand<K>(arguments, 0)));
}

// The source's own literal without quotes becomes the string's content.
template <class K>
VString StringCast(const VStringVector& arguments) {
  const VString text = K::Write(ReadOperand<K>(arguments, 0));
  // The view borrows from text, which is a named local so that it lives until the literal is
  // built.
  return StringLiteral(text.View());
}

VString StringFromChar(const VStringVector& arguments) {
  const char16_t ch = ReadOperand<Chr>(arguments, 0);
  // The length is given because ch is a single unit without a terminating NUL. The character
  // itself becomes the content, not its quoted literal.
  return StringLiteral(std::u16string_view(&ch, 1));
}

// Floats do not go through StringCast: their text comes from FixedFloatLiteral rather than from
// the operand type's own Write.
VString StringFromFloat(const VStringVector& arguments) {
  return FixedFloatLiteral(ReadOperand<F32>(arguments, 0), 0, -6);
}

// --- Bool targets --------------------------------------------------------------------

template <class K>
VString BoolFromNumber(const VStringVector& arguments) {
  // Floats: -0.0 equals 0, a NaN does not.
  return FromBool(ReadOperand<K>(arguments, 0) != 0);
}

VString BoolFromString(const VStringVector& arguments) {
  char16_t first;
  // Only the result of ToString decides; the one-unit buffer is there for the call and is not
  // looked at.
  return FromBool(ToString(arguments.Get(0), &first, 1) != 0);
}

VString BoolFromColor(const VStringVector& arguments) { return FromBool(ToColor(arguments.Get(0)) != 0); }

// False only for the origin; one coordinate other than 0 is enough for true.
VString BoolFromPoint(const VStringVector& arguments) {
  int x, y;
  ToPoint(arguments.Get(0), &x, &y);
  return FromBool(x != 0 || y != 0);
}

// Tests the four coordinates, not the area: the empty rectangle <5,5,5,5> is true, and only
// <0,0,0,0> is false.
VString BoolFromRect(const VStringVector& arguments) {
  int x1, y1, x2, y2;
  ToRect(arguments.Get(0), &x1, &y1, &x2, &y2);
  return FromBool(x1 != 0 || y1 != 0 || x2 != 0 || y2 != 0);
}

// Any name in the list makes it true; which names they are does not matter.
VString BoolFromList(const VStringVector& arguments) {
  VStringList names;
  ToList(arguments.Get(0), &names);
  return FromBool(names.GetCount() != 0);
}

// Compares the operand's text, so every language but the one spelled exactly "Default" is true.
VString BoolFromLanguage(const VStringVector& arguments) { return FromBool(arguments.Get(0) != VString(u"Default")); }

// References are tested as texts, not read: a handle "0x00" is true.
VString BoolFromReference(const VStringVector& arguments) { return FromBool(arguments.Get(0) != VString(u"null")); }

// The casts from null do not look at their operand.
VString BoolFromNull(const VStringVector&) { return FromBool(0); }

// One function serves every target that null can be cast to except bool, since the result is the
// same text for all of them.
VString NullFromNull(const VStringVector&) { return VString(u"null"); }

// Keys read "target(source)". The source picks the reader, with the small integers sharing the
// 32-bit ones; only for float does the target matter too: PF64 for uint32 and int64, PFU64 for
// uint64, PF32 for the rest. Using PF32 for uint32 would lose the values from 2^31 up.
constexpr VEvaluatorEntry kEntries[] = {
    {u"int8(int16)", &IntegerCast<PI32, WI8>},
    {u"int8(int32)", &IntegerCast<PI32, WI8>},
    {u"int8(int64)", &IntegerCast<PI64, WI8>},
    {u"int8(uint8)", &IntegerCast<PU32, WI8>},
    {u"int8(uint16)", &IntegerCast<PU32, WI8>},
    {u"int8(uint32)", &IntegerCast<PU32, WI8>},
    {u"int8(uint64)", &IntegerCast<PU64, WI8>},
    {u"int8(float)", &IntegerCast<PF32, WI8>},
    {u"int8(char)", &IntegerCast<PChar, WI8>},
    {u"int16(int8)", &IntegerCast<PI32, WI16>},
    {u"int16(int32)", &IntegerCast<PI32, WI16>},
    {u"int16(int64)", &IntegerCast<PI64, WI16>},
    {u"int16(uint8)", &IntegerCast<PU32, WI16>},
    {u"int16(uint16)", &IntegerCast<PU32, WI16>},
    {u"int16(uint32)", &IntegerCast<PU32, WI16>},
    {u"int16(uint64)", &IntegerCast<PU64, WI16>},
    {u"int16(float)", &IntegerCast<PF32, WI16>},
    {u"int16(char)", &IntegerCast<PChar, WI16>},
    {u"int32(int8)", &IntegerCast<PI32, WI32>},
    {u"int32(int16)", &IntegerCast<PI32, WI32>},
    {u"int32(int64)", &IntegerCast<PI64, WI32>},
    {u"int32(uint8)", &IntegerCast<PU32, WI32>},
    {u"int32(uint16)", &IntegerCast<PU32, WI32>},
    {u"int32(uint32)", &IntegerCast<PU32, WI32>},
    {u"int32(uint64)", &IntegerCast<PU64, WI32>},
    {u"int32(float)", &IntegerCast<PF32, WI32>},
    {u"int32(char)", &IntegerCast<PChar, WI32>},
    {u"int64(int8)", &IntegerCast<PI32, WI64>},
    {u"int64(int16)", &IntegerCast<PI32, WI64>},
    {u"int64(int32)", &IntegerCast<PI32, WI64>},
    {u"int64(uint8)", &IntegerCast<PU32, WI64>},
    {u"int64(uint16)", &IntegerCast<PU32, WI64>},
    {u"int64(uint32)", &IntegerCast<PU32, WI64>},
    {u"int64(uint64)", &IntegerCast<PU64, WI64>},
    {u"int64(float)", &IntegerCast<PF64, WI64>},
    {u"int64(char)", &IntegerCast<PChar, WI64>},
    {u"uint8(int8)", &IntegerCast<PI32, WU8>},
    {u"uint8(int16)", &IntegerCast<PI32, WU8>},
    {u"uint8(int32)", &IntegerCast<PI32, WU8>},
    {u"uint8(int64)", &IntegerCast<PI64, WU8>},
    {u"uint8(uint16)", &IntegerCast<PU32, WU8>},
    {u"uint8(uint32)", &IntegerCast<PU32, WU8>},
    {u"uint8(uint64)", &IntegerCast<PU64, WU8>},
    {u"uint8(float)", &IntegerCast<PF32, WU8>},
    {u"uint8(char)", &IntegerCast<PChar, WU8>},
    {u"uint16(int8)", &IntegerCast<PI32, WU16>},
    {u"uint16(int16)", &IntegerCast<PI32, WU16>},
    {u"uint16(int32)", &IntegerCast<PI32, WU16>},
    {u"uint16(int64)", &IntegerCast<PI64, WU16>},
    {u"uint16(uint8)", &IntegerCast<PU32, WU16>},
    {u"uint16(uint32)", &IntegerCast<PU32, WU16>},
    {u"uint16(uint64)", &IntegerCast<PU64, WU16>},
    {u"uint16(float)", &IntegerCast<PF32, WU16>},
    {u"uint16(char)", &IntegerCast<PChar, WU16>},
    {u"uint32(int8)", &IntegerCast<PI32, WU32>},
    {u"uint32(int16)", &IntegerCast<PI32, WU32>},
    {u"uint32(int32)", &IntegerCast<PI32, WU32>},
    {u"uint32(int64)", &IntegerCast<PI64, WU32>},
    {u"uint32(uint8)", &IntegerCast<PU32, WU32>},
    {u"uint32(uint16)", &IntegerCast<PU32, WU32>},
    {u"uint32(uint64)", &IntegerCast<PU64, WU32>},
    {u"uint32(float)", &IntegerCast<PF64, WU32>},
    {u"uint32(char)", &IntegerCast<PChar, WU32>},
    {u"uint64(int8)", &IntegerCast<PI32, WU64>},
    {u"uint64(int16)", &IntegerCast<PI32, WU64>},
    {u"uint64(int32)", &IntegerCast<PI32, WU64>},
    {u"uint64(int64)", &IntegerCast<PI64, WU64>},
    {u"uint64(uint8)", &IntegerCast<PU32, WU64>},
    {u"uint64(uint16)", &IntegerCast<PU32, WU64>},
    {u"uint64(uint32)", &IntegerCast<PU32, WU64>},
    {u"uint64(float)", &IntegerCast<PFU64, WU64>},
    {u"uint64(char)", &IntegerCast<PChar, WU64>},
    {u"char(int8)", &IntegerCast<PI32, WChar>},
    {u"char(int16)", &IntegerCast<PI32, WChar>},
    {u"char(int32)", &IntegerCast<PI32, WChar>},
    {u"char(int64)", &IntegerCast<PI64, WChar>},
    {u"char(uint8)", &IntegerCast<PU32, WChar>},
    {u"char(uint16)", &IntegerCast<PU32, WChar>},
    {u"char(uint32)", &IntegerCast<PU32, WChar>},
    {u"char(uint64)", &IntegerCast<PU64, WChar>},
    {u"float(int8)", &FloatCast<I32>},
    {u"float(int16)", &FloatCast<I32>},
    {u"float(int32)", &FloatCast<I32>},
    {u"float(int64)", &FloatCast<I64>},
    {u"float(uint8)", &FloatCast<U32>},
    {u"float(uint16)", &FloatCast<U32>},
    {u"float(uint32)", &FloatCast<U32>},
    {u"float(uint64)", &FloatCast<U64>},
    {u"string(char)", &StringFromChar},
    {u"string(int8)", &StringCast<I32>},
    {u"string(int16)", &StringCast<I32>},
    {u"string(int32)", &StringCast<I32>},
    {u"string(int64)", &StringCast<I64>},
    {u"string(uint8)", &StringCast<U32>},
    {u"string(uint16)", &StringCast<U32>},
    {u"string(uint32)", &StringCast<U32>},
    {u"string(uint64)", &StringCast<U64>},
    {u"string(float)", &StringFromFloat},
    {u"bool(int8)", &BoolFromNumber<I32>},
    {u"bool(int16)", &BoolFromNumber<I32>},
    {u"bool(int32)", &BoolFromNumber<I32>},
    {u"bool(int64)", &BoolFromNumber<I64>},
    {u"bool(uint8)", &BoolFromNumber<U32>},
    {u"bool(uint16)", &BoolFromNumber<U32>},
    {u"bool(uint32)", &BoolFromNumber<U32>},
    {u"bool(uint64)", &BoolFromNumber<U64>},
    {u"bool(float)", &BoolFromNumber<F32>},
    {u"bool(char)", &BoolFromNumber<Chr>},
    {u"bool(string)", &BoolFromString},
    {u"bool(slot)", &BoolFromReference},
    {u"bool(object)", &BoolFromReference},
    {u"bool(handle)", &BoolFromReference},
    {u"bool(class)", &BoolFromReference},
    {u"bool(ref)", &BoolFromReference},
    {u"bool(point)", &BoolFromPoint},
    {u"bool(rect)", &BoolFromRect},
    {u"bool(color)", &BoolFromColor},
    {u"bool(styles)", &BoolFromList},
    {u"bool(set)", &BoolFromList},
    {u"bool(language)", &BoolFromLanguage},
    {u"bool(null)", &BoolFromNull},
    {u"slot(null)", &NullFromNull},
    {u"object(null)", &NullFromNull},
    {u"class(null)", &NullFromNull},
    {u"ref(null)", &NullFromNull},
    {u"handle(null)", &NullFromNull},
};

}  // namespace

// With constinit the build fails if the table would need code at startup, so static initializers
// elsewhere can use it in any order. Being const, it has external linkage only through an earlier
// extern declaration.
constinit const VEvaluatorTable CastEvaluators{kEntries};
