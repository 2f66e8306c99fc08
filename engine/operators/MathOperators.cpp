// Evaluators of the math functions and number properties.
//
// Floats are single precision; a function said to work in double precision
// widens its operand, computes in double and rounds once. Domain errors and
// overflows give the IEEE NaN and infinities.
#include <bit>
#include <cmath>
#include <type_traits>

#include "operators/OperandTypes.h"
#include "operators/OperatorEvaluators.h"
#include "operators/VRandom.h"

namespace {

using I32 = VInt32Operand;
using U32 = VUInt32Operand;
using I64 = VInt64Operand;
using U64 = VUInt64Operand;
using F32 = VFloatOperand;
using Char = VCharOperand;
using Color = VColorOperand;
using Point = VPointOperand;
using Rect = VRectOperand;

// Angles convert with this ten-place value of pi, not the full-precision
// one, so sin 180 is about 9e-11 rather than 0.
constexpr double kPi = 3.1415926535;

constexpr uint32_t kNaNBits = 0x7FC00001u;
constexpr uint32_t kPlusInfinityBits = 0x7F800000u;
constexpr uint32_t kMinusInfinityBits = 0xFF800000u;

// The float nearest to 1 / 32767.
constexpr float kInverseRandMax = 3.0518509e-05f;

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ArcSin(double x) { return std::asin(x); }
double ArcCos(double x) { return std::acos(x); }
double ArcTan(double x) { return std::atan(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
// Halves round up, so -2.5 gives -2.
double Round(double x) { return std::floor(x + 0.5); }
// A NaN takes the floor and stays NaN.
double Trunc(double x) { return x < 0.0 ? std::ceil(x) : std::floor(x); }

float ReadFloat(const VStringVector& arguments, int i) { return ReadOperand<F32>(arguments, i); }

template <double (*F)(double)>
VString OfFloat(const VStringVector& arguments) {
  return FromFloat(static_cast<float>(F(ReadFloat(arguments, 0))));
}

template <double (*F)(double)>
VString OfDegrees(const VStringVector& arguments) {
  double angle = ReadFloat(arguments, 0);
  return FromFloat(static_cast<float>(F(angle * kPi / 180.0)));
}

// The radians are rounded to single precision before they become degrees.
VString Degrees(double radians) {
  double single = static_cast<float>(radians);
  return FromFloat(static_cast<float>(single * 180.0 / kPi));
}

template <double (*F)(double)>
VString DegreesOf(const VStringVector& arguments) {
  return Degrees(F(ReadFloat(arguments, 0)));
}

VString ArcTan2(const VStringVector& arguments) {
  double y = ReadFloat(arguments, 0);
  double x = ReadFloat(arguments, 1);
  return Degrees(std::atan2(y, x));
}

VString Power(const VStringVector& arguments) {
  double a = ReadFloat(arguments, 0);
  double b = ReadFloat(arguments, 1);
  return FromFloat(static_cast<float>(std::pow(a, b)));
}

// Subtracted in single precision; an infinity gives NaN.
VString Fraction(const VStringVector& arguments) {
  float value = ReadFloat(arguments, 0);
  return FromFloat(value - static_cast<float>(Trunc(value)));
}

// The sum of squares is single precision, its root double.
VString Length(float x, float y) {
  float squares = x * x + y * y;
  return FromFloat(static_cast<float>(std::sqrt(static_cast<double>(squares))));
}

VString LengthOfCoordinates(const VStringVector& arguments) {
  float x = ReadFloat(arguments, 0);
  float y = ReadFloat(arguments, 1);
  return Length(x, y);
}

VString LengthOfPoint(const VStringVector& arguments) {
  Point::T p = ReadOperand<Point>(arguments, 0);
  return Length(static_cast<float>(p[0]), static_cast<float>(p[1]));
}

// Both bounds are read before the draw, so a bad call draws nothing. The
// difference and the product are formed in 64 bits: any two int32 bounds
// stay exact and the result between them, and ranges narrow enough for
// 32 bits give the same results.
VString RandomInteger(const VStringVector& arguments) {
  int64_t low = ReadOperand<I32>(arguments, 0);
  int64_t high = ReadOperand<I32>(arguments, 1);
  int64_t r = VRandom::Next();
  return FromInt32(static_cast<int32_t>(low + r * (high - low) / VRandom::RandMax));
}

VString RandomFloat(const VStringVector& arguments) {
  float low = ReadFloat(arguments, 0);
  float high = ReadFloat(arguments, 1);
  float r = static_cast<float>(VRandom::Next());
  return FromFloat(r * (high - low) * kInverseRandMax + low);
}

// Replaces running only on a strict ordered comparison: a NaN never enters
// after the first operand, and a NaN first operand is never replaced.
template <bool Max, class T>
void Keep(T& running, const T& value) {
  if (Max ? running < value : value < running) running = value;
}

// Composite values compare component by component.
template <bool Max, class T, size_t N>
void Keep(std::array<T, N>& running, const std::array<T, N>& value) {
  for (size_t i = 0; i < N; ++i) Keep<Max>(running[i], value[i]);
}

template <class K, bool Max>
VString Extreme(const VStringVector& arguments) {
  typename K::T running = ReadOperand<K>(arguments, 0);
  for (int i = 1; i < arguments.GetSize(); ++i) Keep<Max>(running, ReadOperand<K>(arguments, i));
  return K::Write(running);
}

template <uint32_t Bits>
VString FloatConstant(const VStringVector&) {
  return FromFloat(std::bit_cast<float>(Bits));
}

uint32_t FloatBits(const VStringVector& arguments) { return std::bit_cast<uint32_t>(ReadFloat(arguments, 0)); }

VString FloatIsNaN(const VStringVector& arguments) {
  uint32_t bits = FloatBits(arguments);
  return FromBool((bits & kPlusInfinityBits) == kPlusInfinityBits && (bits & 0x007FFFFFu) != 0);
}

template <uint32_t Bits>
VString FloatIs(const VStringVector& arguments) {
  return FromBool(FloatBits(arguments) == Bits);
}

VString FloatIsInfinite(const VStringVector& arguments) {
  uint32_t bits = FloatBits(arguments);
  return FromBool(bits == kPlusInfinityBits || bits == kMinusInfinityBits);
}

// -0.0 and NaN do not compare below 0 and come back unchanged.
VString FloatAbs(const VStringVector& arguments) {
  float value = ReadFloat(arguments, 0);
  return FromFloat(value < 0.0f ? -value : value);
}

template <class T>
std::make_unsigned_t<T> Magnitude(T value) {
  using U = std::make_unsigned_t<T>;
  return value < 0 ? U(U(0) - U(value)) : U(value);
}

// Negated in the width of Narrow, so its smallest value gives itself.
template <class K, class Narrow>
VString Abs(const VStringVector& arguments) {
  return K::Write(static_cast<Narrow>(Magnitude(ReadOperand<K>(arguments, 0))));
}

// The exact magnitude, in the unsigned type of the same width.
template <class K, class Result, class Narrow>
VString UnsignedAbs(const VStringVector& arguments) {
  return Result::Write(static_cast<Narrow>(Magnitude(ReadOperand<K>(arguments, 0))));
}

// Each component in 32 bits; the smallest int32 stays negative.
template <class K>
VString ComponentAbs(const VStringVector& arguments) {
  typename K::T value = ReadOperand<K>(arguments, 0);
  for (int32_t& c : value) c = static_cast<int32_t>(Magnitude(c));
  return K::Write(value);
}

#define V_EXTREME_ROWS(name, Max) \
  {u"" name "(int32)", &Extreme<I32, Max>}, \
  {u"" name "(uint32)", &Extreme<U32, Max>}, \
  {u"" name "(int64)", &Extreme<I64, Max>}, \
  {u"" name "(uint64)", &Extreme<U64, Max>}, \
  {u"" name "(float)", &Extreme<F32, Max>}, \
  {u"" name "(char)", &Extreme<Char, Max>}, \
  {u"" name "(color)", &Extreme<Color, Max>}, \
  {u"" name "(point)", &Extreme<Point, Max>}, \
  {u"" name "(rect)", &Extreme<Rect, Max>},

constexpr VEvaluatorEntry kEntries[] = {
    {u"math_sin()", &OfDegrees<Sin>},
    {u"math_cos()", &OfDegrees<Cos>},
    {u"math_tan()", &OfDegrees<Tan>},
    {u"math_asin()", &DegreesOf<ArcSin>},
    {u"math_acos()", &DegreesOf<ArcCos>},
    {u"math_atan()", &DegreesOf<ArcTan>},
    {u"math_atan2()", &ArcTan2},
    {u"math_sqrt()", &OfFloat<Sqrt>},
    {u"math_exp()", &OfFloat<Exp>},
    {u"math_log()", &OfFloat<Log>},
    {u"math_log10()", &OfFloat<Log10>},
    {u"math_pow()", &Power},
    {u"math_round()", &OfFloat<Round>},
    {u"math_ceil()", &OfFloat<Ceil>},
    {u"math_floor()", &OfFloat<Floor>},
    {u"math_trunc()", &OfFloat<Trunc>},
    {u"math_fract()", &Fraction},
    {u"float.round", &OfFloat<Round>},
    {u"float.ceil", &OfFloat<Ceil>},
    {u"float.floor", &OfFloat<Floor>},
    {u"float.trunc", &OfFloat<Trunc>},
    {u"float.fract", &Fraction},
    {u"math_length()", &LengthOfCoordinates},
    {u"math_length(point)", &LengthOfPoint},
    {u"point.length", &LengthOfPoint},
    {u"math_rand()", &RandomInteger},
    {u"math_rand(float,#1)", &RandomFloat},
    V_EXTREME_ROWS("math_min", false)
    V_EXTREME_ROWS("math_max", true)
    {u"float_nan(#0)", &FloatConstant<kNaNBits>},
    {u"float_infp(#0)", &FloatConstant<kPlusInfinityBits>},
    {u"float_infn(#0)", &FloatConstant<kMinusInfinityBits>},
    {u"float.isnan", &FloatIsNaN},
    {u"float.isinf", &FloatIsInfinite},
    {u"float.isinfp", &FloatIs<kPlusInfinityBits>},
    {u"float.isinfn", &FloatIs<kMinusInfinityBits>},
    {u"float.abs", &FloatAbs},
    {u"int8.abs", &Abs<I32, int8_t>},
    {u"int16.abs", &Abs<I32, int16_t>},
    {u"int32.abs", &Abs<I32, int32_t>},
    {u"int64.abs", &Abs<I64, int64_t>},
    {u"int8.uabs", &UnsignedAbs<I32, U32, uint8_t>},
    {u"int16.uabs", &UnsignedAbs<I32, U32, uint16_t>},
    {u"int32.uabs", &UnsignedAbs<I32, U32, uint32_t>},
    {u"int64.uabs", &UnsignedAbs<I64, U64, uint64_t>},
    {u"point.abs", &ComponentAbs<Point>},
    {u"rect.abs", &ComponentAbs<Rect>},
};

}  // namespace

constinit const VEvaluatorTable MathEvaluators{kEntries};
