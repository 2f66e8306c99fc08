/*
 * Checks the math functions, the float constants and properties, the absolute values and the
 * random generator behind them. Fixed results are listed in tables of signature, operands and
 * expected text. The random tests instead seed VRandom, record its draws, seed it again and
 * compute what the operators must return for the same draws. The generator is shared by the whole
 * process, so these tests rely on nothing else drawing meanwhile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "operators/VConvert.h"
#include "operators/VRandom.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

TEST(MathOperators, TrigonometryWorksInDegreesWithTheTenPlacePi) {
  // Angles are in degrees both ways: math_sin() takes 90 for a right angle and math_asin() returns
  // it. math_atan2() takes y before x, so 1 and 0 point straight up at 90. An operand outside the
  // domain gives NAN.
  ExpectResults({
      {u"math_sin()", {u"90"}, u"1.0"},
      {u"math_sin()", {u"30"}, u"0.5"},
      {u"math_cos()", {u"180"}, u"-1.0"},
      {u"math_tan()", {u"45"}, u"1.0"},
      {u"math_asin()", {u"1"}, u"90.0"},
      {u"math_acos()", {u"-1"}, u"180.0"},
      {u"math_atan()", {u"1"}, u"45.0"},
      {u"math_atan2()", {u"1", u"0"}, u"90.0"},
      {u"math_atan2()", {u"0", u"-1"}, u"180.0"},
      {u"math_atan2()", {u"-1", u"0"}, u"-90.0"},
      {u"math_asin()", {u"2"}, u"NAN"},
  });
  // The short pi leaves a remainder where the full one would give 0.
  EXPECT_NEAR(ToFloat(CallBuiltIn(u"math_cos()", {u"90"})), 4.49e-11f, 0.01e-11f);
  // Pi cut to ten places is about 8.98e-11 too small, and the sine near a half turn returns just
  // that gap. At 90 degrees the angle is half as large, and so is the remainder.
  EXPECT_NEAR(ToFloat(CallBuiltIn(u"math_sin()", {u"180"})), 8.98e-11f, 0.01e-11f);
}

TEST(MathOperators, PowersAndLogarithmsGiveIeeeResultsOutsideTheirDomain) {
  // Operands outside the domain do not raise an error: a negative square root or logarithm gives
  // NAN, the logarithm of 0 gives -INF, and an exponential too large for a float gives +INF.
  ExpectResults({
      {u"math_sqrt()", {u"2.25"}, u"1.5"},
      {u"math_sqrt()", {u"-1"}, u"NAN"},
      {u"math_exp()", {u"0"}, u"1.0"},
      {u"math_exp()", {u"1000"}, u"+INF"},
      {u"math_log()", {u"0"}, u"-INF"},
      {u"math_log()", {u"-1"}, u"NAN"},
      {u"math_log10()", {u"1000"}, u"3.0"},
      {u"math_pow()", {u"2", u"10"}, u"1024.0"},
      {u"math_pow()", {u"-8", u"0.5"}, u"NAN"},
      {u"math_length()", {u"3", u"4"}, u"5.0"},
      {u"math_length(point)", {u"<3,4>"}, u"5.0"},
      {u"point.length", {u"<-3,-4>"}, u"5.0"},
      // The squares overflow in single precision before the root is taken.
      {u"math_length()", {u"3.0e20", u"0"}, u"+INF"},
  });
}

TEST(MathOperators, RoundingFunctionsAndTheirProperties) {
  // Halves round upward, toward +INF: 2.5 gives 3 and -2.5 gives -2. The first row guards against
  // adding 0.5 in single precision, where 0.49999997 + 0.5 becomes 1.0 and would round to 1
  // instead of 0. The fraction keeps the sign of its operand, and infinity has none, so it gives
  // NAN.
  ExpectResults({
      {u"math_round()", {u"0.49999997"}, u"0.0"},
      {u"math_round()", {u"2.5"}, u"3.0"},
      {u"math_round()", {u"-2.5"}, u"-2.0"},
      {u"math_round()", {u"-0.5"}, u"0.0"},
      {u"float.round", {u"-2.6"}, u"-3.0"},
      {u"math_floor()", {u"-1.5"}, u"-2.0"},
      {u"float.floor", {u"1.5"}, u"1.0"},
      {u"math_ceil()", {u"-1.5"}, u"-1.0"},
      {u"float.ceil", {u"1.25"}, u"2.0"},
      {u"math_trunc()", {u"-1.7"}, u"-1.0"},
      {u"float.trunc", {u"1.7"}, u"1.0"},
      {u"math_trunc()", {u"NAN"}, u"NAN"},
      {u"math_fract()", {u"-1.25"}, u"-0.25"},
      {u"float.fract", {u"3.75"}, u"0.75"},
      {u"math_fract()", {u"+INF"}, u"NAN"},
      {u"math_floor()", {u"-INF"}, u"-INF"},
  });
}

TEST(MathOperators, MinimumAndMaximumCompareByTypeAndComponent) {
  // These take one or more operands. Colors, points and rectangles are compared component by
  // component, so the result may equal none of the operands: the smallest of #FF000010, #00FF0020
  // and #80808008 is #00000008. For floats the place of NAN matters: as the first operand it
  // stays, because no comparison with it succeeds, while later on it is passed over.
  ExpectResults({
      {u"math_min(int32)", {u"3", u"-1", u"2"}, u"-1"},
      {u"math_min(int32)", {u"7"}, u"7"},
      {u"math_max(int32)", {u"-3", u"-1", u"-2"}, u"-1"},
      {u"math_max(uint32)", {u"1", u"4294967295"}, u"4294967295"},
      {u"math_min(uint32)", {u"4294967295", u"0x10"}, u"16"},
      {u"math_min(int64)", {u"1", u"-9223372036854775808"}, u"-9223372036854775808"},
      {u"math_max(uint64)", {u"18446744073709551615", u"1"}, u"18446744073709551615"},
      {u"math_min(char)", {u"'b'", u"'\\xFFFF'", u"'a'"}, u"'a'"},
      {u"math_max(char)", {u"'b'", u"'\\xFFFF'", u"'a'"}, u"'\\xFFFF'"},
      {u"math_max(color)", {u"#FF000010", u"#00FF0020"}, u"#FFFF0020"},
      {u"math_min(color)", {u"#FF000010", u"#00FF0020", u"#80808008"}, u"#00000008"},
      {u"math_min(point)", {u"<1,-5>", u"<-2,3>"}, u"<-2,-5>"},
      {u"math_max(point)", {u"<1,-5>", u"<-2,3>"}, u"<1,3>"},
      {u"math_min(rect)", {u"<0,5,10,20>", u"<2,3,8,30>"}, u"<0,3,8,20>"},
      {u"math_max(rect)", {u"<0,5,10,20>", u"<2,3,8,30>"}, u"<2,5,10,30>"},
      {u"math_min(float)", {u"2.5", u"-0.5", u"1.0"}, u"-0.5"},
      {u"math_min(float)", {u"NAN", u"1.0"}, u"NAN"},
      {u"math_min(float)", {u"1.0", u"NAN"}, u"1.0"},
      {u"math_max(float)", {u"1.0", u"NAN", u"2.0"}, u"2.0"},
      {u"math_max(float)", {u"NAN", u"+INF"}, u"NAN"},
      {u"math_max(float)", {u"-INF", u"-1.0"}, u"-1.0"},
  });
  // At least one operand is required, as there is no neutral result for an empty list.
  EXPECT_EQ(RaisedBy<VStringVector::VInvalidIndex>(u"math_min(int32)", {}), VStringVector::VInvalidIndex::Msg);
  // The expected message is taken from ToRect on the same text, so the test holds even if the
  // wording of the error changes.
  EXPECT_EQ(RaisedBy<VConvertError>(u"math_max(rect)", {u"<0,0,1,1>", u"<0,0>"}),
            Thrown<VConvertError>([] { ToRect(u"<0,0>"); }));
}

TEST(MathOperators, FloatConstantsAndTheirTests) {
  ExpectResults({
      {u"float_nan(#0)", {}, u"NAN"},
      {u"float_infp(#0)", {}, u"+INF"},
      {u"float_infn(#0)", {}, u"-INF"},
      {u"float.isnan", {u"NAN"}, u"true"},
      {u"float.isnan", {u"+INF"}, u"false"},
      {u"float.isnan", {u"1.0"}, u"false"},
      {u"float.isinf", {u"-INF"}, u"true"},
      {u"float.isinf", {u"+INF"}, u"true"},
      {u"float.isinf", {u"NAN"}, u"false"},
      {u"float.isinfp", {u"-INF"}, u"false"},
      {u"float.isinfp", {u"+INF"}, u"true"},
      {u"float.isinfn", {u"-INF"}, u"true"},
      {u"float.isinfn", {u"3.0e38"}, u"false"},
      {u"float.abs", {u"-1.5"}, u"1.5"},
      {u"float.abs", {u"-INF"}, u"+INF"},
      {u"float.abs", {u"NAN"}, u"NAN"},
  });
  // Reads the constant's text back into a number. It needs isnan because NAN does not equal
  // itself.
  EXPECT_TRUE(std::isnan(ToFloat(CallBuiltIn(u"float_nan(#0)", {}))));
}

TEST(MathOperators, AbsoluteValuesWrapWhileUnsignedOnesAreExact) {
  // The lowest number of a signed type has no positive counterpart in that type, so abs returns it
  // unchanged: -128 stays -128 in an int8. The uabs properties have an unsigned result, which
  // holds 128. Points and rectangles apply abs to their fields separately.
  ExpectResults({
      {u"int8.abs", {u"-128"}, u"-128"},
      {u"int8.abs", {u"-5"}, u"5"},
      {u"int8.uabs", {u"-128"}, u"128"},
      {u"int16.abs", {u"-32768"}, u"-32768"},
      {u"int16.uabs", {u"-32768"}, u"32768"},
      {u"int32.abs", {u"-2147483648"}, u"-2147483648"},
      {u"int32.abs", {u"-7"}, u"7"},
      {u"int32.uabs", {u"-2147483648"}, u"2147483648"},
      {u"int32.uabs", {u"12"}, u"12"},
      {u"int64.abs", {u"-9223372036854775808"}, u"-9223372036854775808"},
      {u"int64.abs", {u"-4294967296"}, u"4294967296"},
      {u"int64.uabs", {u"-9223372036854775808"}, u"9223372036854775808"},
      {u"point.abs", {u"<-3,4>"}, u"<3,4>"},
      {u"rect.abs", {u"<-1,-2,3,-4>"}, u"<1,2,3,4>"},
      {u"rect.abs", {u"<-2147483648,0,0,0>"}, u"<-2147483648,0,0,0>"},
  });
}

// Returns the first draws after a seed. It leaves the generator advanced by that count, so a
// caller that wants to replay them must seed again.
std::vector<int> Draws(uint32_t seed, int count) {
  VRandom::Seed(seed);
  std::vector<int> draws(count);
  for (int& r : draws) r = VRandom::Next();
  return draws;
}

TEST(VRandom, ASeedRepeatsItsSequenceOverTheWholeRange) {
  EXPECT_EQ(Draws(12345, 50), Draws(12345, 50));
  EXPECT_NE(Draws(12345, 50), Draws(12346, 50));
  // With 32768 possible values, 400000 draws come to about twelve for each, enough to expect both
  // ends. The fixed seed makes the outcome the same on every run.
  std::vector<int> many = Draws(7, 400000);
  EXPECT_EQ(*std::min_element(many.begin(), many.end()), 0);
  EXPECT_EQ(*std::max_element(many.begin(), many.end()), VRandom::RandMax);
}

TEST(MathOperators, RandomIntegersScaleOneDrawBetweenTheBounds) {
  struct Bounds {
    int32_t low, high;
  };
  // The last two differ by more than 32-bit products allow.
  const Bounds cases[] = {
      {0, 32767}, {10, 0}, {-3, 3}, {0, 65538}, {-2147483647 - 1, 2147483647}, {2000000000, -2000000000},
  };
  for (const Bounds& b : cases) {
    SCOPED_TRACE(std::to_string(b.low) + " " + std::to_string(b.high));
    std::vector<int> draws = Draws(99, 300);
    // Going back to the same seed lines the calls up with the recorded draws. This works only
    // while math_rand() takes exactly one draw per call.
    VRandom::Seed(99);
    for (int r : draws) {
      VStringVector bounds(2);
      bounds.Set(0, FromInt32(b.low));
      bounds.Set(1, FromInt32(b.high));
      int32_t value = ToInt32(BuiltInOperators().Find(u"math_rand()")->Call(bounds));
      // The division truncates toward zero. With bounds 10 and 0 and a draw of 16384, 16384 * -10
      // / 32767 is -5, so the result is 5. The 64-bit operands hold the product even for the
      // widest bounds.
      EXPECT_EQ(value, b.low + int64_t(r) * (int64_t(b.high) - b.low) / 32767);
      // The bounds may come in descending order, so they are sorted before the range is tested.
      EXPECT_GE(value, std::min(b.low, b.high));
      EXPECT_LE(value, std::max(b.low, b.high));
    }
  }
  // Equal bounds have a difference of 0, which cancels whatever was drawn.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(CallBuiltIn(u"math_rand()", {u"5", u"5"}), VString(u"5"));
}

TEST(MathOperators, RandomFloatsScaleOneDrawInSinglePrecision) {
  std::vector<int> draws = Draws(3, 100);
  VRandom::Seed(3);
  for (int r : draws) {
    float value = ToFloat(CallBuiltIn(u"math_rand(float,#1)", {u"-1.5", u"2.5"}));
    // 4.0 is the distance from -1.5 to 2.5, and 3.0518509e-05 is 1/32767 in single precision. The
    // comparison is exact, so the operator has to multiply and add in this same order; another
    // order could differ in the last bit.
    EXPECT_EQ(value, float(r) * 4.0f * 3.0518509e-05f + -1.5f);
    EXPECT_GE(value, -1.5f);
    EXPECT_LE(value, 2.5f);
  }
  EXPECT_EQ(CallBuiltIn(u"math_rand(float,#1)", {u"1.0", u"1.0"}), VString(u"1.0"));
}

TEST(MathOperators, AFailedRandomCallDrawsNothing) {
  int first = Draws(5, 1)[0];
  VRandom::Seed(5);
  // Both operands must be fetched and converted before the generator is touched. One call lacks
  // its second bound and the next has one that is not a number.
  EXPECT_EQ(RaisedBy<VStringVector::VInvalidIndex>(u"math_rand()", {u"1"}), VStringVector::VInvalidIndex::Msg);
  EXPECT_EQ(RaisedBy<VConvertError>(u"math_rand(float,#1)", {u"1.0", u"x"}),
            Thrown<VConvertError>([] { ToFloat(u"x"); }));
  // The draw still matches the first one after the seed, which proves that neither failed call
  // advanced the sequence.
  EXPECT_EQ(VRandom::Next(), first);
}

}  // namespace
