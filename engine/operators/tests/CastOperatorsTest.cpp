/*
 * Checks the cast operators by calling them through their signature texts and comparing the
 * literal texts they return. A table row holds the signature, the operand texts and the expected
 * result. The tests go from integer and float sources to strings, booleans and null, and end with
 * the errors raised for missing or unreadable operands.
 */
#include <gtest/gtest.h>

#include "operators/VConvert.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

TEST(CastOperators, IntegersCutOrExtendTheirPattern) {
  // Narrowing keeps the low bits: 300 is 0x12C, whose low byte 0x2C is 44, and 200 read as a
  // signed byte is 200 - 256 = -56. Widening follows the sign of the source, so -1 as int32 fills
  // all 64 bits of a uint64, while uint32 4294967295 keeps its value as int64. Characters count as
  // unsigned 16-bit values: '\xFFFF' is 65535 in an int64 but -1 in an int16.
  ExpectResults({
      {u"int8(int32)", {u"300"}, u"44"},
      {u"int8(int32)", {u"200"}, u"-56"},
      {u"uint8(int8)", {u"-1"}, u"255"},
      {u"uint16(int8)", {u"-1"}, u"65535"},
      {u"uint32(int32)", {u"-1"}, u"4294967295"},
      {u"uint32(int32)", {u"-2147483648"}, u"2147483648"},
      {u"uint64(int32)", {u"-1"}, u"18446744073709551615"},
      {u"int64(uint32)", {u"4294967295"}, u"4294967295"},
      {u"int32(uint32)", {u"4294967295"}, u"-1"},
      {u"uint16(int32)", {u"65536"}, u"0"},
      {u"int16(uint16)", {u"32768"}, u"-32768"},
      {u"uint64(int64)", {u"-1"}, u"18446744073709551615"},
      {u"int64(uint64)", {u"18446744073709551615"}, u"-1"},
      {u"int32(int64)", {u"0x1FFFFFFFF"}, u"-1"},
      {u"uint8(uint64)", {u"0x1234"}, u"52"},
      {u"int16(char)", {u"'\\xFFFF'"}, u"-1"},
      {u"int64(char)", {u"'\\xFFFF'"}, u"65535"},
      {u"uint32(char)", {u"'A'"}, u"65"},
      {u"char(int8)", {u"-1"}, u"'\\xFFFF'"},
      {u"char(uint32)", {u"65601"}, u"'A'"},
      {u"char(int64)", {u"65536"}, u"'\\0'"},
      {u"char(int32)", {u"9"}, u"'\\t'"},
      {u"char(uint8)", {u"65"}, u"'A'"},
      {u"char(uint64)", {u"0x10000000000000041"}, u"'A'"},
  });
}

TEST(CastOperators, FloatsTruncateInsideTheirRangeOnly) {
  // The fraction is dropped before the bits are cut: 300.7 becomes 300 and then 44, and 70000.0
  // becomes 70000 - 65536 = 4464. Values outside the range of int32 or int64, NAN included, give
  // the lowest number of that type. For int16 the low 16 bits of such a pattern are zero, which
  // agrees with the NAN row. A uint64 also takes values from 2^63 up to below 2^64, so 1.0e19
  // converts but 2.0e19 does not.
  ExpectResults({
      {u"int8(float)", {u"300.7"}, u"44"},
      {u"int8(float)", {u"-128.9"}, u"-128"},
      {u"uint8(float)", {u"-1.5"}, u"255"},
      {u"uint8(float)", {u"255.9"}, u"255"},
      {u"uint8(float)", {u"256.0"}, u"0"},
      {u"int16(float)", {u"NAN"}, u"0"},
      {u"int32(float)", {u"3.0e9"}, u"-2147483648"},
      {u"int32(float)", {u"-3.0e9"}, u"-2147483648"},
      {u"int32(float)", {u"+INF"}, u"-2147483648"},
      {u"int32(float)", {u"NAN"}, u"-2147483648"},
      {u"int32(float)", {u"-2147483648.0"}, u"-2147483648"},
      {u"int32(float)", {u"2147483520.0"}, u"2147483520"},
      {u"int32(float)", {u"-0.9"}, u"0"},
      {u"uint16(float)", {u"70000.0"}, u"4464"},
      {u"uint32(float)", {u"3.0e9"}, u"3000000000"},
      {u"uint32(float)", {u"-1.0"}, u"4294967295"},
      {u"uint32(float)", {u"1.0e19"}, u"0"},
      {u"int64(float)", {u"-1.0e19"}, u"-9223372036854775808"},
      {u"int64(float)", {u"9.0e18"}, u"9000000202358128640"},
      {u"int64(float)", {u"-INF"}, u"-9223372036854775808"},
      {u"uint64(float)", {u"-1.0"}, u"18446744073709551615"},
      {u"uint64(float)", {u"NAN"}, u"9223372036854775808"},
      {u"uint64(float)", {u"1.0e19"}, u"9999999980506447872"},
      {u"uint64(float)", {u"9223372036854775808.0"}, u"9223372036854775808"},
      {u"uint64(float)", {u"2.0e19"}, u"9223372036854775808"},
      {u"uint64(float)", {u"+INF"}, u"9223372036854775808"},
  });
}

TEST(CastOperators, NumbersBecomeTheNearestFloat) {
  // A float has 24 significant bits, so 16777217, which is 2^24 + 1, lies halfway between two
  // floats and goes to the even one, 16777216. The uint16 source is not cut to 16 bits first:
  // 0xFFFFFFFF still counts as 4294967295 and rounds up to 2^32.
  ExpectResults({
      {u"float(int32)", {u"16777217"}, u"16777216.0"},
      {u"float(int8)", {u"-3"}, u"-3.0"},
      {u"float(uint32)", {u"4294967295"}, u"4294967296.0"},
      {u"float(uint16)", {u"0xFFFFFFFF"}, u"4294967296.0"},
      {u"float(int64)", {u"-1"}, u"-1.0"},
      {u"float(uint64)", {u"18446744073709551615"}, u"1844674407.0e10"},
  });
}

TEST(CastOperators, StringsHoldTheSourcesLiteralText) {
  // The text is rebuilt from the value, not copied from the operand: 0x10 gives 16. Floats keep at
  // most six decimals, so 2.5e-7 shrinks to 0.0 and 0.0078125 rounds up to 0.007813. Infinities
  // and NAN share the text nan.
  ExpectResults({
      {u"string(int32)", {u"-12"}, u"\"-12\""},
      {u"string(int8)", {u"0x10"}, u"\"16\""},
      {u"string(uint32)", {u"0xFFFFFFFF"}, u"\"4294967295\""},
      {u"string(int64)", {u"-9223372036854775808"}, u"\"-9223372036854775808\""},
      {u"string(uint64)", {u"0xFFFFFFFFFFFFFFFF"}, u"\"18446744073709551615\""},
      {u"string(char)", {u"'\\n'"}, u"\"\\n\""},
      {u"string(char)", {u"'\\0'"}, u"\"\\0\""},
      {u"string(char)", {u"'\"'"}, u"\"\\\"\""},
      {u"string(float)", {u"1.5"}, u"\"1.5\""},
      {u"string(float)", {u"2.0"}, u"\"2.0\""},
      {u"string(float)", {u"0.333333343"}, u"\"0.333333\""},
      {u"string(float)", {u"1.0e-7"}, u"\"0.0\""},
      {u"string(float)", {u"2.5e-7"}, u"\"0.0\""},
      {u"string(float)", {u"-0.0"}, u"\"-0.0\""},
      {u"string(float)", {u"1234567.875"}, u"\"1234567.875\""},
      {u"string(float)", {u"0.0078125"}, u"\"0.007813\""},
      {u"string(float)", {u"NAN"}, u"\"nan\""},
      {u"string(float)", {u"-INF"}, u"\"nan\""},
  });
}

TEST(CastOperators, BooleansTestForAnythingButZeroOrNull) {
  // Numbers are tested after they are read at their own width: 4294967296 is 2^32, which leaves 0
  // in an int32. A string is true once it holds a code unit, even a NUL. Handles and references
  // are matched against the exact text null, so 0x00 and a null with a leading space both count as
  // true.
  ExpectResults({
      {u"bool(int8)", {u"0"}, u"false"},
      {u"bool(uint64)", {u"0x8000000000000000"}, u"true"},
      {u"bool(int32)", {u"4294967296"}, u"false"},
      {u"bool(char)", {u"'\\0'"}, u"false"},
      {u"bool(char)", {u"' '"}, u"true"},
      {u"bool(float)", {u"-0.0"}, u"false"},
      {u"bool(float)", {u"NAN"}, u"true"},
      {u"bool(float)", {u"1.0e-45"}, u"true"},
      {u"bool(string)", {u"\"\""}, u"false"},
      {u"bool(string)", {u"\"\\0\""}, u"true"},
      {u"bool(color)", {u"#00000000"}, u"false"},
      {u"bool(color)", {u"#00000001"}, u"true"},
      {u"bool(point)", {u"<0,0>"}, u"false"},
      {u"bool(point)", {u"<0,-1>"}, u"true"},
      {u"bool(rect)", {u"<0,0,0,0>"}, u"false"},
      {u"bool(rect)", {u"<0,0,0,3>"}, u"true"},
      {u"bool(set)", {u"[]"}, u"false"},
      {u"bool(styles)", {u"[bold]"}, u"true"},
      {u"bool(language)", {u"Default"}, u"false"},
      {u"bool(language)", {u"German"}, u"true"},
      {u"bool(handle)", {u"null"}, u"false"},
      {u"bool(handle)", {u"0x00"}, u"true"},
      {u"bool(object)", {u"null"}, u"false"},
      {u"bool(class)", {u"Button"}, u"true"},
      {u"bool(ref)", {u" null"}, u"true"},
      {u"bool(slot)", {u"null"}, u"false"},
      {u"bool(null)", {}, u"false"},
  });
}

TEST(CastOperators, NullCastsIgnoreTheirOperand) {
  // Calling with no operands proves that these casts never read one; a read would raise
  // VInvalidIndex.
  for (const char16_t* key : {u"class(null)", u"ref(null)", u"slot(null)", u"object(null)", u"handle(null)"})
    EXPECT_EQ(CallBuiltIn(key, {}), VString(u"null")) << VString(key).ToUtf8();
  // A cast to the same type hands its text back unchanged, so 0x10 is not rewritten as 16.
  ExpectResults({
      {u"int32(int32)", {u"0x10"}, u"0x10"},
      {u"handle(handle)", {u"0x00"}, u"0x00"},
  });
}

TEST(CastOperators, MissingOrBadOperandsRaise) {
  // An absent operand fails at the argument vector, before there is any text to convert, hence the
  // different exception type.
  EXPECT_THROW(CallBuiltIn(u"int8(float)", {}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"bool(language)", {}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"uint32(int32)", {u"1.5"}), VConvertError);
  // The operand is read as its source type, and an unsigned text may not carry a minus sign,
  // although the target could hold -1.
  EXPECT_THROW(CallBuiltIn(u"int32(uint32)", {u"-1"}), VConvertError);
  EXPECT_THROW(CallBuiltIn(u"bool(point)", {u"<1>"}), VConvertError);
  // The exception is caught by hand because its position is examined too.
  try {
    CallBuiltIn(u"int8(int32)", {u"1.5"});
    FAIL();
  } catch (const VConvertError& e) {
    // Position 1 is the dot: the digit before it was accepted as an integer.
    EXPECT_EQ(e.GetPosition(), 1);
  }
}

}  // namespace
