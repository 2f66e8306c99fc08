/*
 * Checks the built-in operators that join, index, search, cut, parse and format strings and
 * characters. Operands and results are quoted literals, so escapes such as \0 and \x0531 are
 * decoded on the way in and written again on the way out. A recurring question is whether an
 * operation sees past an embedded NUL: joining, indexing, length and case conversion do, while
 * substrings and searches stop there. Further tests cover the limit on string length, which a
 * local object lowers for part of one test, and the errors for missing or unreadable operands.
 */
#include <gtest/gtest.h>

#include <string>

#include "operators/OperatorEvaluators.h"
#include "operators/VConvert.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

// The decoded units are joined, not the literal texts, so the inner quotes vanish and a NUL does
// not end the left string: "a\0b" plus 'c' has four units.
TEST(StringOperators, ConcatenationKeepsEveryDecodedUnit) {
  ExpectResults({
      {u"+(string,string)", {u"\"ab\"", u"\"cd\""}, u"\"abcd\""},
      {u"+(string,string)", {u"\"\"", u"\"\\x0531\\\"\""}, u"\"\\x0531\\\"\""},
      {u"+(string,char)", {u"\"a\\0b\"", u"'c'"}, u"\"a\\0bc\""},
      {u"+(char,string)", {u"'x'", u"\"\""}, u"\"x\""},
      {u"+(char,string)", {u"'\\n'", u"\"yz\""}, u"\"\\nyz\""},
  });
}

// Only the low 16 bits of the number matter when a character results: adding 65536 changes
// nothing, 0xFFFFFFFF00000001 adds 1, and 0 - 'A' is -65, written as '\xFFBF'. The difference of
// two characters is an integer and does not wrap, so it ranges from -65535 to 65535.
TEST(StringOperators, CharacterArithmeticWrapsAt16Bits) {
  ExpectResults({
      {u"+(char,int32)", {u"'A'", u"1"}, u"'B'"},
      {u"+(char,int32)", {u"'Z'", u"1"}, u"'['"},
      {u"+(char,uint32)", {u"'a'", u"65536"}, u"'a'"},
      {u"+(int64,char)", {u"-1", u"'B'"}, u"'A'"},
      {u"+(uint64,char)", {u"0xFFFFFFFF00000001", u"'A'"}, u"'B'"},
      {u"-(char,int32)", {u"'\\0'", u"1"}, u"'\\xFFFF'"},
      {u"-(char,uint64)", {u"'b'", u"0x10001"}, u"'a'"},
      {u"-(int32,char)", {u"0", u"'A'"}, u"'\\xFFBF'"},
      {u"-(uint32,char)", {u"66", u"'A'"}, u"'\\x0001'"},
      {u"-(char,char)", {u"'A'", u"'a'"}, u"-32"},
      {u"-(char,char)", {u"'\\xFFFF'", u"'\\0'"}, u"65535"},
      {u"-(char,char)", {u"'\\0'", u"'\\xFFFF'"}, u"-65535"},
  });
}

// Reading outside the string, before its start or past its end, gives '\0' without an error.
// Writing there raises an error, because the setter replaces a unit and does not extend the
// string. A successful setter returns the whole changed string.
TEST(StringOperators, IndexReadsAnyPositionAndTheSetterOnlyInsideTheString) {
  ExpectResults({
      {u"[](string,int32)", {u"\"abc\"", u"1"}, u"'b'"},
      {u"[](string,int32)", {u"\"abc\"", u"3"}, u"'\\0'"},
      {u"[](string,int32)", {u"\"abc\"", u"-1"}, u"'\\0'"},
      {u"[](string,int32)", {u"\"a\\0b\"", u"2"}, u"'b'"},
      {u"[](string,int32)=", {u"\"abc\"", u"0", u"'X'"}, u"\"Xbc\""},
      {u"[](string,int32)=", {u"\"a\\0b\"", u"2", u"'\\\\'"}, u"\"a\\0\\\\\""},
  });
  EXPECT_EQ(RaisedBy<VOperator::VError>(u"[](string,int32)=", {u"\"abc\"", u"3", u"'X'"}),
            VString(u"String character index '3' out of range"));
  // The message quotes the index operand as it was written, so 0x5 appears in hexadecimal.
  EXPECT_EQ(RaisedBy<VOperator::VError>(u"[](string,int32)=", {u"\"abc\"", u"0x5", u"'X'"}),
            VString(u"String character index '0x5' out of range"));
  // An empty string has no position that can be written.
  EXPECT_EQ(RaisedBy<VOperator::VError>(u"[](string,int32)=", {u"\"\"", u"-1", u"'X'"}),
            VString(u"String character index '-1' out of range"));
  // The character is read before the index is checked.
  EXPECT_THROW(CallBuiltIn(u"[](string,int32)=", {u"\"abc\"", u"3", u"X"}), VConvertError);
}

// Case conversion maps one unit to one unit, so the length never changes: ß stays as it is instead
// of becoming SS, and \x0130 lowers to a single i. Characters without a mapping here, such as
// \x0531, pass through unchanged. Units after a NUL are converted too.
TEST(StringOperators, LengthAndCaseSeeEveryUnit) {
  ExpectResults({
      {u"string.length", {u"\"a\\0b\""}, u"3"},
      {u"string.length", {u"\"\""}, u"0"},
      {u"string.upper", {u"\"straße\\0x\""}, u"\"STRAßE\\0X\""},
      {u"string.lower", {u"\"ÀB\\x0130\""}, u"\"àbi\""},
      {u"string.upper", {u"\"\\x0265\\x0531\""}, u"\"\u0265\\x0531\""},
      {u"char.upper", {u"'\\x03C2'"}, u"'\u03A3'"},
      {u"char.lower", {u"'\\x023A'"}, u"'\\x2C65'"},
      {u"char.lower", {u"'\\x0531'"}, u"'\\x0531'"},
  });
}

// A range is cut to the part that lies inside the string, with its end worked out from the
// original start. middle(-2, 4) covers positions -2 to 1, of which 0 and 1 exist, giving "He";
// remove(-1, 3) likewise drops two characters. Insert positions are moved to the nearest end.
// Strings count only up to their first NUL, so inserting "X\0Y" into "ab\0c" at 1 gives "aXb".
TEST(StringOperators, SubstringsClampTheirPositionsAndStopAtNul) {
  const char16_t* hello = u"\"Hello\"";
  ExpectResults({
      {u"string.left()", {hello, u"0"}, u"\"\""},
      {u"string.left()", {hello, u"-1"}, u"\"\""},
      {u"string.left()", {hello, u"9"}, u"\"Hello\""},
      {u"string.left()", {u"\"a\\0b\"", u"3"}, u"\"a\""},
      {u"string.right()", {hello, u"2"}, u"\"lo\""},
      {u"string.right()", {hello, u"-5"}, u"\"\""},
      {u"string.right()", {hello, u"2147483647"}, u"\"Hello\""},
      {u"string.middle()", {hello, u"-2", u"4"}, u"\"He\""},
      {u"string.middle()", {hello, u"-2", u"5"}, u"\"Hel\""},
      {u"string.middle()", {hello, u"5", u"1"}, u"\"\""},
      {u"string.middle()", {hello, u"1", u"0"}, u"\"\""},
      {u"string.middle()", {hello, u"3", u"99"}, u"\"lo\""},
      {u"string.middle()", {hello, u"-2147483648", u"2147483647"}, u"\"\""},
      {u"string.insert()", {hello, u"\"X\"", u"99"}, u"\"HelloX\""},
      {u"string.insert()", {hello, u"\"X\"", u"-3"}, u"\"XHello\""},
      {u"string.insert()", {u"\"ab\\0c\"", u"\"X\\0Y\"", u"1"}, u"\"aXb\""},
      {u"string.remove()", {hello, u"-1", u"3"}, u"\"llo\""},
      {u"string.remove()", {hello, u"3", u"99"}, u"\"Hel\""},
      {u"string.remove()", {hello, u"5", u"1"}, u"\"Hello\""},
      {u"string.remove()", {hello, u"1", u"-1"}, u"\"Hello\""},
  });
}

// A start position must lie inside the text and is not clamped as in the substring operators: -1
// and 5 both give -1 for "Hello", even when searching for an empty string. From a valid start,
// '\0' is found at the terminator, here 5. The text searched for also ends at its NUL, so "lo\0x"
// matches as "lo".
TEST(StringOperators, FindStartsInsideTheTextUpToItsNul) {
  const char16_t* hello = u"\"Hello\"";
  ExpectResults({
      {u"string.find(char,#1)", {hello, u"'l'", u"0"}, u"2"},
      {u"string.find(char,#1)", {hello, u"'l'", u"3"}, u"3"},
      {u"string.find(char,#1)", {hello, u"'l'", u"5"}, u"-1"},
      {u"string.find(char,#1)", {hello, u"'l'", u"-1"}, u"-1"},
      {u"string.find(char,#1)", {hello, u"'\\0'", u"0"}, u"5"},
      {u"string.find(char,#1)", {u"\"\"", u"'\\0'", u"0"}, u"-1"},
      {u"string.find(char,#1)", {u"\"a\\0b\"", u"'b'", u"0"}, u"-1"},
      {u"string.find()", {hello, u"\"\"", u"1"}, u"1"},
      {u"string.find()", {hello, u"\"lo\"", u"0"}, u"3"},
      {u"string.find()", {hello, u"\"lo\\0x\"", u"0"}, u"3"},
      {u"string.find()", {hello, u"\"He\"", u"1"}, u"-1"},
      {u"string.find()", {hello, u"\"\"", u"5"}, u"-1"},
  });
}

// Parsing skips leading white space, takes an optional sign and reads digits up to the first
// character that does not fit the base: "1012" in base 2 stops before the 2 and gives 5. A
// hexadecimal prefix is not recognised, so "0x1F" in base 16 gives 0. Without a digit, the default
// operand comes back as written, which keeps 0x07 from turning into 7. Too large values wrap, so
// 4294967296 becomes 0 as an int32.
TEST(StringOperators, IntegerParsingWrapsAndFallsBackToTheDefaultText) {
  ExpectResults({
      {u"string.parse_int32()", {u"\" \\t-42xyz\"", u"7"}, u"-42"},
      {u"string.parse_int32()", {u"\"\\n+12abc\"", u"7"}, u"12"},
      {u"string.parse_int32()", {u"\"abc\"", u"0x07"}, u"0x07"},
      {u"string.parse_int32()", {u"\"- 5\"", u"7"}, u"7"},
      {u"string.parse_int32()", {u"\"\\05\"", u"7"}, u"7"},
      {u"string.parse_int32()", {u"\"4294967296\"", u"7"}, u"0"},
      {u"string.parse_int32()", {u"\"2147483648\"", u"7"}, u"-2147483648"},
      {u"string.parse_uint32()", {u"\"-1\"", u"7"}, u"4294967295"},
      {u"string.parse_int64()", {u"\"9223372036854775808\"", u"7"}, u"-9223372036854775808"},
      {u"string.parse_uint64()", {u"\"-1\"", u"7"}, u"18446744073709551615"},
      {u"string.parse_int32(#2)", {u"\"ff\"", u"7", u"16"}, u"255"},
      {u"string.parse_int32(#2)", {u"\"-FFx\"", u"7", u"16"}, u"-255"},
      {u"string.parse_int32(#2)", {u"\"FF\"", u"7", u"3"}, u"7"},
      {u"string.parse_uint32(#2)", {u"\"101\"", u"7", u"2"}, u"5"},
      {u"string.parse_uint32(#2)", {u"\"1012\"", u"7", u"2"}, u"5"},
      {u"string.parse_int64(#2)", {u"\"0x1F\"", u"7", u"16"}, u"0"},
      {u"string.parse_uint64(#2)", {u"\"777\"", u"7", u"8"}, u"511"},
      {u"string.parse_uint64(#2)", {u"\"8\"", u"7", u"8"}, u"7"},
  });
}

// Digits on one side of the point are enough, so ".5" and "3." both parse, and text after the
// number is ignored. Without digits the default is returned exactly as given: "1" does not become
// "1.0". Exponents beyond the float range end in an infinity or in zero.
TEST(StringOperators, FloatParsingBuildsInSinglePrecision) {
  ExpectResults({
      {u"string.parse_float()", {u"\".5\"", u"7.0"}, u"0.5"},
      {u"string.parse_float()", {u"\"1.5e2\"", u"7.0"}, u"150.0"},
      {u"string.parse_float()", {u"\" -2.5E-1x\"", u"7.0"}, u"-0.25"},
      {u"string.parse_float()", {u"\"3.\"", u"7.0"}, u"3.0"},
      {u"string.parse_float()", {u"\"1e400\"", u"7.0"}, u"+INF"},
      {u"string.parse_float()", {u"\"-1e400\"", u"7.0"}, u"-INF"},
      {u"string.parse_float()", {u"\"1e-400\"", u"7.0"}, u"0.0"},
      // Zero times any power of ten stays zero, not a NaN.
      {u"string.parse_float()", {u"\"0e400\"", u"7.0"}, u"0.0"},
      {u"string.parse_float()", {u"\"0.000e400\"", u"7.0"}, u"0.0"},
      {u"string.parse_float()", {u"\"e5\"", u"7.0"}, u"7.0"},
      {u"string.parse_float()", {u"\".e5\"", u"NAN"}, u"NAN"},
      {u"string.parse_float()", {u"\"-x\"", u"1"}, u"1"},
  });
  // The fraction digits add up in single precision.
  EXPECT_EQ(CallBuiltIn(u"string.parse_float()", {u"\"0.1\"", u"0"}), FromFloat(0.1f));
  // Going through FromFloat makes the expected text follow the way a negative zero is written.
  EXPECT_EQ(CallBuiltIn(u"string.parse_float()", {u"\"-0e400\"", u"0"}), FromFloat(-0.0f));
}

// The width is a minimum and includes the sign, with zeros placed after it: -5 at width 4 is
// "-005". Too small or negative widths add nothing and cut nothing. Other bases also write a sign
// and a magnitude, so -255 in base 16 is "-ff" and not a two's complement pattern.
TEST(StringOperators, IntegerFormattingPadsBetweenSignAndDigits) {
  ExpectResults({
      {u"string(#0)", {}, u"\"\""},
      {u"string(int32,#1)", {u"7", u"3"}, u"\"007\""},
      {u"string(int32,#1)", {u"-7", u"3"}, u"\"-07\""},
      {u"string(int32,#1)", {u"-7", u"1"}, u"\"-7\""},
      {u"string(int32,#1)", {u"-5", u"4"}, u"\"-005\""},
      {u"string(int32,#1)", {u"-2147483648", u"0"}, u"\"-2147483648\""},
      {u"string()", {u"4294967295", u"-3"}, u"\"4294967295\""},
      {u"string(int64,#1)", {u"-9223372036854775808", u"0"}, u"\"-9223372036854775808\""},
      {u"string(uint64,#1)", {u"18446744073709551615", u"21"}, u"\"018446744073709551615\""},
      {u"string(int32,#2)", {u"255", u"0", u"16"}, u"\"ff\""},
      {u"string(int32,#2)", {u"255", u"4", u"16"}, u"\"00ff\""},
      {u"string(int32,#2)", {u"-255", u"0", u"16"}, u"\"-ff\""},
      {u"string(int32,#2)", {u"5", u"2", u"7"}, u"\"05\""},
      {u"string(uint32,#2)", {u"8", u"0", u"8"}, u"\"10\""},
      {u"string(int64,#2)", {u"-5", u"0", u"2"}, u"\"-101\""},
      {u"string(uint64,#2)", {u"0xFFFFFFFFFFFFFFFF", u"0", u"2"},
       u"\"1111111111111111111111111111111111111111111111111111111111111111\""},
  });
  // A width of 500 yields only 128 characters, 127 zeros and the digit, so padding is capped.
  const std::u16string padded = u"\"" + std::u16string(127, u'0') + u"1\"";
  EXPECT_EQ(CallBuiltIn(u"string(int32,#1)", {u"1", u"500"}), VString(padded.c_str()));
}

// Halves round away from zero here, so 2.5 without decimals is "3". Infinities are written as
// "nan", like a real NaN. With both a width and a number of decimals, the point counts towards the
// width: 123.456 at 8 and 2 is "00123.46". Repeating a character zero or fewer times, or repeating
// '\0', gives an empty string.
TEST(StringOperators, FloatAndCharacterFormatting) {
  ExpectResults({
      {u"string(float,#1)", {u"2.5", u"0"}, u"\"3\""},
      {u"string(float,#1)", {u"-0.0", u"0"}, u"\"-0\""},
      {u"string(float,#1)", {u"+INF", u"0"}, u"\"nan\""},
      {u"string(float,#2)", {u"NAN", u"4", u"2"}, u"\"nan\""},
      {u"string(float,#2)", {u"1.0", u"0", u"-6"}, u"\"1.0\""},
      {u"string(float,#2)", {u"123.456", u"8", u"2"}, u"\"00123.46\""},
      {u"string(char,#1)", {u"'*'", u"3"}, u"\"***\""},
      {u"string(char,#1)", {u"'\"'", u"2"}, u"\"\\\"\\\"\""},
      {u"string(char,#1)", {u"'\\x2603'", u"2"}, u"\"\\x2603\\x2603\""},
      {u"string(char,#1)", {u"'*'", u"-1"}, u"\"\""},
      {u"string(char,#1)", {u"'\\0'", u"3"}, u"\"\""},
  });
}

// Every operation that lengthens a string stops at the limit before it builds
// the result; a count read modulo 2^32 counts as its wrapped value.
TEST(StringOperators, ResultsLongerThanTheLimitAreRefused) {
  // 18888888888 - 4 * 2^32 is 1709019704, the length the message names. This check has to come
  // before the limit is lowered below, since it expects the usual 16777216.
  try {
    CallBuiltIn(u"string(char,#1)", {u"'n'", u"18888888888"});
    ADD_FAILURE() << "no error";
  } catch (const VOperator::VTooLong& e) {
    EXPECT_EQ(e.ToUtf8(), "The resulting string would have 1709019704 characters, more than the 16777216 a string "
                          "can hold");
  }
  VOperator::VStringLimit limit(4);
  struct Case {
    const char16_t* op;
    // The operands in fits make a result of exactly 4 units, those in passes one of 5, so both
    // sides of the boundary are tested.
    std::initializer_list<const char16_t*> fits, passes;
  };
  // Decoded units count, not the characters of the literal: "\x2603\n" is 2 units, and the two
  // NULs in "\0\0" count as well.
  const Case cases[] = {
      {u"string(char,#1)", {u"'\\x2603'", u"4"}, {u"'a'", u"5"}},
      {u"+(string,string)", {u"\"ab\"", u"\"\\x2603\\n\""}, {u"\"abc\"", u"\"\\0\\0\""}},
      {u"+(string,char)", {u"\"abc\"", u"'d'"}, {u"\"abcd\"", u"'e'"}},
      {u"+(char,string)", {u"'a'", u"\"bcd\""}, {u"'a'", u"\"bcde\""}},
      {u"string.insert()", {u"\"ab\"", u"\"cd\"", u"1"}, {u"\"ab\"", u"\"cde\"", u"9"}},
  };
  for (const Case& c : cases) {
    EXPECT_NO_THROW(CallBuiltIn(c.op, c.fits)) << VString(c.op).ToUtf8();
    EXPECT_THROW(CallBuiltIn(c.op, c.passes), VOperator::VTooLong) << VString(c.op).ToUtf8();
  }
}

// A lone x is both unquoted and one operand short, so the exception shows which problem an
// operator meets first.
TEST(StringOperators, MissingOrBadOperandsRaise) {
  // Both operands are fetched before either is decoded, so the missing one is reported.
  EXPECT_THROW(CallBuiltIn(u"+(string,string)", {u"x"}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"+(char,string)", {u"x"}), VStringVector::VInvalidIndex);
  // Here the string is decoded before the character is fetched, so the bad literal is reported
  // instead.
  EXPECT_THROW(CallBuiltIn(u"+(string,char)", {u"x"}), VConvertError);
  EXPECT_THROW(CallBuiltIn(u"string.middle()", {u"\"abc\"", u"1"}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"string.parse_int32(#2)", {u"\"1\"", u"7"}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"string.length", {u"abc"}), VConvertError);
  // A character literal is not accepted where a string is expected; the search for a single
  // character has its own key.
  EXPECT_THROW(CallBuiltIn(u"string.find()", {u"\"abc\"", u"'a'", u"0"}), VConvertError);
  EXPECT_THROW(CallBuiltIn(u"string(float,#1)", {u"1", u"x"}), VConvertError);
}

// Pins the sizes of the two evaluator tables, so adding or removing a row means changing the
// number here too.
TEST(StringOperators, EveryStringAndCharacterRowHasAnEvaluator) {
  EXPECT_EQ(StringEvaluators.size(), 55u);
  EXPECT_EQ(CastEvaluators.size(), 126u);
}

}  // namespace
