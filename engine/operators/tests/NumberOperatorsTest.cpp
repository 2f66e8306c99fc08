/*
 * Exercises the built-in arithmetic, shift, bit, logical, unary and increment operators on
 * numbers, passing operands as literal text and comparing the text that comes back. A key such as
 * "+(int32,uint32)" names the operator and its operand types, and is looked up in one operator
 * table shared by the tests. Plain cases go through ExpectResults, which reports a raised
 * VException as a failure of its row and carries on with the next. Float results and expected
 * errors have loops of their own, because they are compared as values or caught as exceptions.
 */
#include <gtest/gtest.h>

#include <limits>

#include "operators/VConvert.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

// Mixed operands are brought to one type before computing, and that type decides where the result
// wraps. An int64 with a uint32 computes as int64, so 0 - 1 is -1. An int32 with a uint64 computes
// as uint64, so -1 becomes 18446744073709551615. 65536 * 65536 is 2^32, whose low 32 bits are 0.
TEST(NumberOperators, IntegersWrapAtTheirWidth) {
  ExpectResults({
      {u"+(int32,int32)", {u"2147483647", u"1"}, u"-2147483648"},
      {u"-(uint32,uint32)", {u"0", u"1"}, u"4294967295"},
      {u"+(int32,uint32)", {u"-1", u"1"}, u"0"},
      {u"+(int64,int64)", {u"9223372036854775807", u"1"}, u"-9223372036854775808"},
      {u"-(int64,uint32)", {u"0", u"1"}, u"-1"},
      {u"-(uint32,int64)", {u"0", u"1"}, u"-1"},
      {u"-(int32,uint64)", {u"-1", u"0"}, u"18446744073709551615"},
      {u"*(int32,int32)", {u"65536", u"65536"}, u"0"},
      {u"*(int32,int32)", {u"-2147483648", u"-1"}, u"-2147483648"},
      {u"*(int64,int64)", {u"4294967296", u"4294967296"}, u"0"},
      {u"*(uint64,int32)", {u"2", u"-1"}, u"18446744073709551614"},
      {u"+(uint32,uint32)", {u"0x10", u"0x01"}, u"17"},
  });
}

// Quotients are cut towards zero and the remainder takes the sign of the left operand: -7 / 2 is
// -3 with remainder -1. With int32 and uint32 both sides become unsigned first, so -7 turns into
// 4294967289 and half of it is 2147483644, while 7 / -1 is 7 / 4294967295, which is 0.
TEST(NumberOperators, DivisionTruncatesInTheResultsSignedness) {
  ExpectResults({
      {u"/(int32,int32)", {u"-7", u"2"}, u"-3"},
      {u"%(int32,int32)", {u"-7", u"2"}, u"-1"},
      {u"%(int32,int32)", {u"7", u"-2"}, u"1"},
      {u"/(int32,uint32)", {u"-7", u"2"}, u"2147483644"},
      {u"/(uint32,int32)", {u"7", u"-1"}, u"0"},
      {u"/(int32,int64)", {u"-7", u"2"}, u"-3"},
      {u"/(uint64,int64)", {u"18446744073709551615", u"2"}, u"9223372036854775807"},
      // Overflowing quotients wrap to the smallest value, with remainder 0.
      {u"/(int32,int32)", {u"-2147483648", u"-1"}, u"-2147483648"},
      {u"%(int32,int32)", {u"-2147483648", u"-1"}, u"0"},
      {u"/(int64,int64)", {u"-9223372036854775808", u"-1"}, u"-9223372036854775808"},
      {u"%(int64,int32)", {u"-9223372036854775808", u"-1"}, u"0"},
  });
}

// A 32-bit left operand uses the count modulo 32: 33 shifts by 1, and -1 shifts by 31. A 64-bit
// one takes the count modulo 256, and 64 or more then pushes every bit out: 320 becomes 64 and
// gives 0, 256 becomes 0 and leaves 1 unchanged, 257 shifts by 1. Right shifts of signed values
// fill with the sign bit, so -8 shifted by 64 ends at -1.
TEST(NumberOperators, ShiftCountsAreMaskedByTheLeftWidth) {
  ExpectResults({
      {u"<<(int32,int32)", {u"1", u"32"}, u"1"},
      {u"<<(int32,int32)", {u"1", u"33"}, u"2"},
      {u"<<(int32,int32)", {u"1", u"-1"}, u"-2147483648"},
      {u"<<(int32,uint64)", {u"1", u"18446744073709551615"}, u"-2147483648"},
      {u"<<(uint32,int64)", {u"3", u"4294967297"}, u"6"},
      {u">>(int32,int32)", {u"-8", u"1"}, u"-4"},
      {u">>(uint32,int32)", {u"4294967288", u"1"}, u"2147483644"},
      {u">>(int64,int32)", {u"-8", u"64"}, u"-1"},
      {u">>(int64,int32)", {u"8", u"200"}, u"0"},
      {u">>(int64,uint32)", {u"-8", u"1"}, u"-4"},
      {u">>(uint64,int32)", {u"8", u"64"}, u"0"},
      {u"<<(int64,int32)", {u"1", u"63"}, u"-9223372036854775808"},
      {u"<<(int64,int32)", {u"1", u"64"}, u"0"},
      {u"<<(int64,int32)", {u"1", u"320"}, u"0"},
      {u"<<(int64,int32)", {u"1", u"256"}, u"1"},
      {u"<<(int64,int32)", {u"1", u"-1"}, u"0"},
      {u"<<(uint64,uint64)", {u"1", u"257"}, u"2"},
  });
}

// The common type also decides how the bits are written: -1 | 0 gives 18446744073709551615 when
// one side is uint64, but -1 when the result is int64. Operands may be hexadecimal, yet results
// come out in decimal, so 0xFF ^ 0x0F is 240.
TEST(NumberOperators, BitOperatorsWorkOnTheResultPattern) {
  ExpectResults({
      {u"&(int32,uint32)", {u"-1", u"255"}, u"255"},
      {u"|(int64,uint64)", {u"-1", u"0"}, u"18446744073709551615"},
      {u"|(int32,int64)", {u"-1", u"0"}, u"-1"},
      {u"^(uint32,uint32)", {u"0xFF", u"0x0F"}, u"240"},
      {u"&&(bool,bool)", {u"true", u"false"}, u"false"},
      {u"&&(bool,bool)", {u"true", u"true"}, u"true"},
      {u"||(bool,bool)", {u"false", u"true"}, u"true"},
      {u"||(bool,bool)", {u"false", u"false"}, u"false"},
  });
}

// Integer operands are converted to float before the operation. 16777217 is 2^24 + 1, which a
// float cannot hold, so it is already 16777216 when multiplied by 1.0.
TEST(NumberOperators, FloatsComputeInSinglePrecision) {
  struct FloatCase {
    const char16_t* key;
    std::initializer_list<const char16_t*> arguments;
    float result;
  };
  const FloatCase cases[] = {
      {u"+(int32,float)", {u"1", u"0.5"}, 1.5f},
      {u"*(int64,float)", {u"16777217", u"1.0"}, 16777216.0f},
      {u"+(float,float)", {u"16777216.0", u"1.0"}, 16777216.0f},
      {u"+(uint64,float)", {u"18446744073709551615", u"0.0"}, 18446744073709551616.0f},
      {u"-(float,uint32)", {u"0.5", u"1"}, -0.5f},
      {u"/(float,int32)", {u"-3.0", u"2"}, -1.5f},
      {u"/(float,float)", {u"1.0", u"3.0"}, 1.0f / 3.0f},
      {u"*(float,float)", {u"3.0e38", u"10.0"}, std::numeric_limits<float>::infinity()},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(VString(c.key).ToUtf8());
    VString result = CallBuiltIn(c.key, c.arguments);
    // The text is checked first, then read back, so a case also shows that writing and reading the
    // result loses nothing.
    EXPECT_EQ(result, FromFloat(c.result));
    EXPECT_EQ(ToFloat(result), c.result);
  }
  // NaN is unequal to itself, so this case would fail the float comparison in the loop; only its
  // text is compared.
  EXPECT_EQ(CallBuiltIn(u"/(float,float)", {u"1.0", u"NAN"}), VString(u"NAN"));
  EXPECT_EQ(CallBuiltIn(u"+(int32,float)", {u"0x10", u"0.5"}), VString(u"16.5"));
}

// Division and remainder by zero raise different messages, Msg1 and Msg2. Float division raises as
// well, where plain IEEE arithmetic would give an infinity, and -0.0 counts as zero because it
// compares equal to 0.0.
TEST(NumberOperators, ZeroDivisorsRaiseOperatorErrors) {
  struct ErrorCase {
    const char16_t* key;
    std::initializer_list<const char16_t*> arguments;
    const VString& message;
  };
  const ErrorCase cases[] = {
      {u"/(int32,int32)", {u"5", u"0"}, VOperator::VError::Msg1},
      {u"/(uint64,int32)", {u"5", u"0x0"}, VOperator::VError::Msg1},
      {u"/(float,float)", {u"1.5", u"0.0"}, VOperator::VError::Msg1},
      {u"/(float,float)", {u"1.0", u"-0.0"}, VOperator::VError::Msg1},
      {u"/(float,int32)", {u"1.5", u"0"}, VOperator::VError::Msg1},
      {u"%(int32,int32)", {u"5", u"0"}, VOperator::VError::Msg2},
      {u"%(int64,uint64)", {u"5", u"0"}, VOperator::VError::Msg2},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(VString(c.key).ToUtf8());
    try {
      CallBuiltIn(c.key, c.arguments);
      // Reached only if the call returns normally. ADD_FAILURE does not stop the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const VOperator::VError& e) {
      EXPECT_EQ(e, c.message);
    }
  }
}

// Minus on 8-bit and 16-bit operands is computed in 32 bits, so -(-128) is 128 and does not wrap,
// whereas the smallest int32 and int64 values wrap to themselves. The ~ operator gives an unsigned
// result of at least 32 bits: ~5 is 4294967290, not -6.
TEST(NumberOperators, UnaryOperatorsKeepTheirOwnWidth) {
  ExpectResults({
      {u"-(int8)", {u"-128"}, u"128"},
      {u"-(int16)", {u"-32768"}, u"32768"},
      {u"-(int32)", {u"-2147483648"}, u"-2147483648"},
      {u"-(int32)", {u"0x10"}, u"-16"},
      {u"-(int64)", {u"-9223372036854775808"}, u"-9223372036854775808"},
      {u"-(uint8)", {u"200"}, u"-200"},
      {u"-(uint16)", {u"65535"}, u"-65535"},
      {u"-(uint32)", {u"1"}, u"4294967295"},
      {u"-(uint64)", {u"1"}, u"18446744073709551615"},
      {u"-(float)", {u"1.5"}, u"-1.5"},
      {u"-(float)", {u"-INF"}, u"+INF"},
      {u"-(float)", {u"NAN"}, u"NAN"},
      {u"~(int8)", {u"-1"}, u"0"},
      {u"~(int32)", {u"5"}, u"4294967290"},
      {u"~(uint16)", {u"0"}, u"4294967295"},
      {u"~(int64)", {u"0"}, u"18446744073709551615"},
      {u"~(uint64)", {u"18446744073709551614"}, u"1"},
      {u"!(bool)", {u"true"}, u"false"},
      {u"!(bool)", {u" false "}, u"true"},
  });
  // -0.0 is written as "0.0".
  EXPECT_EQ(CallBuiltIn(u"-(float)", {u"0.0"}), VString(u"0.0"));
}

// These operators hand back the operand's text without parsing it. That is why 0x10 stays
// hexadecimal, 300 passes through int8 although it is out of range, and junk raises no conversion
// error.
TEST(NumberOperators, IdentityReturnsTheOperandTextUnread) {
  VStringVector arguments(VString(u"0x10", 0));
  // Called directly rather than through CallBuiltIn, which builds its own argument vector; this
  // one must still exist afterwards to be compared with the result.
  VString result = BuiltInOperators().Find(u"+(int32)")->Call(arguments);
  EXPECT_EQ(result, VString(u"0x10"));
  EXPECT_EQ(result.Get(), arguments.Get(0).Get());
  ExpectResults({
      {u"+(point)", {u"< 1, 2 >"}, u"< 1, 2 >"},
      {u"int8(int8)", {u"300"}, u"300"},
      {u"handle(handle)", {u"junk"}, u"junk"},
  });
}

// Unlike unary minus, ++ and -- wrap at the width of the named type, so int8 goes from 127 to
// -128. A char counts as an unsigned 16-bit value, so '\xFFFF' is followed by '\0'.
TEST(NumberOperators, IncrementsWrapInTheirTypesWidth) {
  ExpectResults({
      {u"++int8", {u"127"}, u"-128"},
      {u"--int8", {u"-128"}, u"127"},
      {u"++int16", {u"32767"}, u"-32768"},
      {u"++int32", {u"2147483647"}, u"-2147483648"},
      {u"--int64", {u"-9223372036854775808"}, u"9223372036854775807"},
      {u"++uint8", {u"255"}, u"0"},
      {u"--uint8", {u"0"}, u"255"},
      {u"++uint16", {u"65535"}, u"0"},
      {u"--uint32", {u"0"}, u"4294967295"},
      {u"++uint64", {u"18446744073709551615"}, u"0"},
      {u"++float", {u"1.5"}, u"2.5"},
      {u"--float", {u"0.5"}, u"-0.5"},
      {u"++char", {u"'\\xFFFF'"}, u"'\\0'"},
      {u"++char", {u"'A'"}, u"'B'"},
      {u"--char", {u"'\\0'"}, u"'\\xFFFF'"},
  });
}

// A missing operand shows up as the argument vector's own VInvalidIndex, and unreadable text as
// VConvertError. A minus sign is refused for uint32, although computed uint32 results do wrap.
TEST(NumberOperators, MissingOrBadOperandsRaiseBeforeComputing) {
  EXPECT_THROW(CallBuiltIn(u"+(int32,int32)", {u"1"}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"++int8", {}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"+(int32,int32)", {u"abc", u"1"}), VConvertError);
  EXPECT_THROW(CallBuiltIn(u"+(uint32,uint32)", {u"1", u"-1"}), VConvertError);
  // The left operand is read first, so a bad one wins over a missing divisor.
  EXPECT_THROW(CallBuiltIn(u"/(int32,int32)", {u"x"}), VConvertError);
  // The left operand is converted before the divisor is tested, so the conversion error comes
  // instead of the division error.
  EXPECT_THROW(CallBuiltIn(u"/(int32,int32)", {u"x", u"0"}), VConvertError);
}

}  // namespace
