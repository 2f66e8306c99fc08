/*
 * Checks the conversions between texts and booleans, integers, handles and floats, in both
 * directions. A reader returns its value and also stores it through an optional pointer. On bad
 * text it throws a VConvertError with a message and a position, and the caller's variable keeps
 * its old value. Many tests walk a table of cases; the error tables go through ExpectErrors with a
 * lambda that calls the reader. The number messages are built from the constants at the top, so a
 * new wording in the converter has to be repeated there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>

#include "ConvertTesting.h"

namespace {

// Endings shared by the integer messages. Each case puts its own first sentence in front, and the
// signed and unsigned readers differ in what they say about '+' and '-'.
const VString kSignedTail{
    u"The Korvane accepts numbers in decimal and hexadecimal notation. The hexadecimal number has to start with "
    u"the '0x' prefix (e.g. 0xAB125DF0). An additional '+' or '-' can be used to specify the numbers sign."};
const VString kUnsignedTail{
    u"The Korvane accepts numbers in decimal and hexadecimal notation. The hexadecimal number has to start with "
    u"the '0x' prefix (e.g. 0xAB125DF0). The usage of the sign '+' or '-' in an unsigned number is not allowed."};

const VString kFloatExpected{u"Expected a floating point number. A floating point number consists of digits separated optionally by a '.' point (e.g. 12.758). An additional '+' or '-' can be used to specify the numbers sign."};
// Format replaces %0 with the whole input text, blanks included, and %1 with the sign that was not
// expected.
const VString kFloatSyntax{u"Syntax error in the floating point number '%0'. A floating point number consists of digits separated optionally by a '.' point (e.g. 12.758). An additional '+' or '-' can be used to specify the numbers sign."};
const VString kFloatExponent{u"Syntax error in the floating point number '%0'. Missing exponent value after the 'e' sign."};
const VString kFloatUnexpected{u"Unexpected sign '%1' found in the floating point number '%0'. A floating point number consists of digits separated optionally by a '.' point (e.g. 12.758). An additional '+' or '-' can be used to specify the numbers sign."};

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match itself, neither of which == on
// floats can do.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(VConvertError, IsAnExceptionWithAPosition) {
  VConvertError e(u"bad", 7);
  VConvertError copy = e;
  EXPECT_EQ(copy.GetPosition(), 7);
  EXPECT_EQ(copy, VString(u"bad"));
  try {
    // Throwing the copy and catching it by its base class shows that the text survives both steps.
    throw copy;
  } catch (const VException& caught) {
    EXPECT_EQ(caught, VString(u"bad"));
  }
}

TEST(LiteralBool, ReadsAndWritesTheTwoWords) {
  EXPECT_EQ(FromBool(1), VString(u"true"));
  // Any nonzero number counts as true when written, while the reader gives back exactly 1 or 0.
  EXPECT_EQ(FromBool(-5), VString(u"true"));
  EXPECT_EQ(FromBool(0), VString(u"false"));
  int value = 7;
  EXPECT_EQ(ToBool(u" \ttrue  ", &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ToBool(u"false", &value), 0);
  EXPECT_EQ(value, 0);
  // Without the NUL ending the text, the junk behind the word would raise the unexpected sign
  // error.
  EXPECT_EQ(ToBool(WithNul(u"false#junk")), 0);  // a NUL ends the text
}

// The position depends on the kind of error. Text with nothing but blanks reports 0, a wrong word
// reports its first letter, and extra text reports the first sign too many: in 'false 1' the word
// takes 0 to 4 and the blank 5, so the '1' is at 6.
TEST(LiteralBool, ErrorsNameTheTextAndThePosition) {
  int value = 7;
  ExpectErrors(
      {
          {u"", 0, u"Expected a boolean literal 'true' or 'false'."},
          {u"  \t", 0, u"Expected a boolean literal 'true' or 'false'."},
          {u"  True", 2, u"Syntax error in the boolean literal '  True'. The Korvane expects 'true' or 'false'."},
          {u"tru", 0, u"Syntax error in the boolean literal 'tru'. The Korvane expects 'true' or 'false'."},
          {u"truex", 4,
           u"Unexpected sign 'x' found in the boolean literal 'truex'. The Korvane expects 'true' or 'false'."},
          {u"false 1", 6,
           u"Unexpected sign '1' found in the boolean literal 'false 1'. The Korvane expects 'true' or 'false'."},
      },
      [&](const VString& text) { ToBool(text, &value); });
  // None of the failures above stored anything.
  EXPECT_EQ(value, 7);
}

TEST(LiteralInteger, WritesDecimalWithoutPlusOrLeadingZeros) {
  EXPECT_EQ(FromInt32(0), VString(u"0"));
  EXPECT_EQ(FromInt32(-17), VString(u"-17"));
  EXPECT_EQ(FromInt32(INT32_MAX), VString(u"2147483647"));
  // The magnitude 2147483648 does not fit an int32_t, so the writer cannot simply negate the value
  // and print it.
  EXPECT_EQ(FromInt32(INT32_MIN), VString(u"-2147483648"));
  EXPECT_EQ(FromInt64(INT64_MIN), VString(u"-9223372036854775808"));
  EXPECT_EQ(FromInt64(1234567890123LL), VString(u"1234567890123"));
  EXPECT_EQ(FromUInt32(UINT32_MAX), VString(u"4294967295"));
  EXPECT_EQ(FromUInt64(UINT64_MAX), VString(u"18446744073709551615"));
}

// The rewrite changes a buffer in place: it must never show through another
// holder of the text, nor through the shared texts of small numbers.
TEST(LiteralInteger, RewritesOnlyATextItAloneHolds) {
  // 40960 and -4097 both take five characters, so the new text fits the old buffer exactly. The
  // unchanged pointer below shows that the buffer itself was rewritten.
  VString text = FromInt32(40960);
  const char16_t* buffer = text.Get();
  ASSERT_TRUE(RewriteInt32(text, -4097));
  EXPECT_EQ(text, VString(u"-4097"));
  EXPECT_EQ(text.Get(), buffer);

  VString copy = text;
  // The same length again, but copy now holds the buffer too, so the rewrite has to refuse and
  // leave both texts alone.
  EXPECT_FALSE(RewriteInt32(text, -4098));
  EXPECT_EQ(copy, VString(u"-4097"));
  // Letting go of the copy makes text the only holder again, so the next two refusals have other
  // reasons.
  copy = VString();

  EXPECT_FALSE(RewriteInt32(text, 409700));  // another length
  EXPECT_FALSE(RewriteInt32(text, -10));    // a shared small number
  EXPECT_EQ(text, VString(u"-4097"));
  VString small = FromInt32(1000);
  // 1001 is as long as 1000, so only the sharing of small numbers can refuse here. A rewrite would
  // change what later calls of FromInt32(1000) return, which the next line checks.
  EXPECT_FALSE(RewriteInt32(small, 1001));
  EXPECT_EQ(FromInt32(1000), VString(u"1000"));
  VString literal = u"5000";
  // A text made from a literal is refused as well, although 5001 has the same length.
  EXPECT_FALSE(RewriteInt32(literal, 5001));
  EXPECT_EQ(literal, VString(u"5000"));
}

// Hex digits are filled up with zeros to 2, 4, 8, 12 or 16. 65536 needs five digits and gets
// eight; 1 << 32 needs nine and gets twelve.
TEST(LiteralInteger, HexPadsToTheValuesWidthClass) {
  struct Case {
    uint64_t value;
    const char16_t* hex32;
    const char16_t* hex64;
  } cases[] = {
      {0, u"0x00", u"0x00"},
      {7, u"0x07", u"0x07"},
      {255, u"0xFF", u"0xFF"},
      {256, u"0x0100", u"0x0100"},
      {65535, u"0xFFFF", u"0xFFFF"},
      {65536, u"0x00010000", u"0x00010000"},
      {0xABCDEF12u, u"0xABCDEF12", u"0xABCDEF12"},
      {1ull << 32, nullptr, u"0x000100000000"},
      {1ull << 48, nullptr, u"0x0001000000000000"},
      {UINT64_MAX, nullptr, u"0xFFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    // A null hex32 marks a value beyond 32 bits, which the cast would cut.
    if (c.hex32) {
      EXPECT_EQ(FromUInt32(static_cast<uint32_t>(c.value), 1), VString(c.hex32));
    }
    EXPECT_EQ(FromUInt64(c.value, 1), VString(c.hex64));
  }
}

// Too large a number is no error: the low bits are kept. 4294967295 has all 32 bits set and reads
// as -1, and 4294967296 is 2^32 and reads as 0. Blanks may stand around the number and between
// sign and digits, and the sign works with hex too.
TEST(LiteralInteger, ReadersWrapAtTheirWidth) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"0", 0},
      {u"  42\t", 42},
      {u"0x7FFFFFFF", 2147483647},
      {u"4294967295", -1},
      {u"4294967296", 0},
      {u"+ 12", 12},
      {u"-0x10", -16},
      {u"- 0x10", -16},
      {u"-2147483648", INT32_MIN},
      {u"0XfF", 255},
      {u"007", 7},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ToInt32(c.text, &value), c.value) << VString(c.text).ToUtf8();
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(ToInt32(WithNul(u"12# 3")), 12);
  EXPECT_EQ(ToInt64(u"18446744073709551615"), -1);
  EXPECT_EQ(ToInt64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ToInt64(u"0x123456789A"), 0x123456789ALL);
  EXPECT_EQ(ToUInt32(u" 0XfF "), 255u);
  EXPECT_EQ(ToUInt32(u"4294967297"), 1u);
  EXPECT_EQ(ToUInt64(u"18446744073709551615"), UINT64_MAX);
  // Seventeen hex digits are one too many for 64 bits, so the first F drops out and fifteen F and
  // the 1 remain.
  EXPECT_EQ(ToUInt64(u"0xFFFFFFFFFFFFFFFF1"), 0xFFFFFFFFFFFFFFF1ull);
}

TEST(LiteralInteger, SignedErrors) {
  // The messages do not name a width, so one list serves both readers. It is a
  // std::initializer_list whose elements live as long as cases. Errors after a prefix or sign
  // point behind it and any blanks skipped: '- ' fails at 2, the end of the text.
  auto cases = {
      ErrorCase{u"", 0, VString(u"Expected a signed number. ") + kSignedTail},
      ErrorCase{u" \t ", 0, VString(u"Expected a signed number. ") + kSignedTail},
      ErrorCase{u"0x", 2, VString(u"Syntax error in the signed number '0x'. ") + kSignedTail},
      ErrorCase{u"0x 1", 2, VString(u"Syntax error in the signed number '0x 1'. ") + kSignedTail},
      ErrorCase{u"- ", 2, VString(u"Syntax error in the signed number '- '. ") + kSignedTail},
      ErrorCase{u"abc", 0, VString(u"Syntax error in the signed number 'abc'. ") + kSignedTail},
      ErrorCase{u"12 3", 3, VString(u"Unexpected sign '3' found in the signed number '12 3'. ") + kSignedTail},
      ErrorCase{u"12L", 2, VString(u"Unexpected sign 'L' found in the signed number '12L'. ") + kSignedTail},
  };
  int32_t v32 = 5;
  int64_t v64 = 5;
  ExpectErrors(cases, [&](const VString& text) { ToInt32(text, &v32); });
  ExpectErrors(cases, [&](const VString& text) { ToInt64(text, &v64); });
  EXPECT_EQ(v32, 5);
  EXPECT_EQ(v64, 5);
}

// A sign is a syntax error at its own position, not an unexpected sign, because no digit has been
// read yet. In '0x1g' the 1 is already a number, so the 'g' is the unexpected one.
TEST(LiteralInteger, UnsignedErrorsRefuseASign) {
  auto cases = {
      ErrorCase{u"", 0, VString(u"Expected an unsigned number. ") + kUnsignedTail},
      ErrorCase{u"+5", 0, VString(u"Syntax error in the unsigned number '+5'. ") + kUnsignedTail},
      ErrorCase{u" -5", 1, VString(u"Syntax error in the unsigned number ' -5'. ") + kUnsignedTail},
      ErrorCase{u"0X", 2, VString(u"Syntax error in the unsigned number '0X'. ") + kUnsignedTail},
      ErrorCase{u"0x1g", 3, VString(u"Unexpected sign 'g' found in the unsigned number '0x1g'. ") + kUnsignedTail},
  };
  ExpectErrors(cases, [](const VString& text) { ToUInt32(text); });
  ExpectErrors(cases, [](const VString& text) { ToUInt64(text); });
}

TEST(LiteralHandle, NullIsZeroOtherHandlesAreHex) {
  EXPECT_EQ(FromHandle(0), VString(u"null"));
  EXPECT_EQ(FromHandle(0x1234), VString(u"0x1234"));
  EXPECT_EQ(FromHandle(0x10000), VString(u"0x00010000"));
  uint32_t handle = 9;
  EXPECT_EQ(ToHandle(u"null", &handle), 0u);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(ToHandle(u"0x00010000", &handle), 0x10000u);
  EXPECT_EQ(ToHandle(u"17", &handle), 17u);
  // The word null is only recognised at the very start. With a blank before it the text goes to
  // the unsigned reader, which skips the blank and fails at the 'n', hence the number message.
  VConvertError e = Failure([&] { ToHandle(u" null", &handle); });
  EXPECT_EQ(e, VString(u"Syntax error in the unsigned number ' null'. ") + kUnsignedTail);
  EXPECT_EQ(e.GetPosition(), 1);
  EXPECT_EQ(handle, 17u);
}

// Digits are cut, not rounded: 0.1f is 0.10000000149..., written as 1.000000014e-1. Large values
// keep ten digits before the point, so 1.0e15f, exactly 999999986991104, becomes 9999999869.0e5.
// Values below FLT_MIN lose their digits and read 0.0, and a NaN loses its sign and payload.
TEST(LiteralFloat, WritesUpToTenDigitsWithTheScaleTable) {
  struct Case {
    float value;
    const char16_t* text;
  } cases[] = {
      {1.0f, u"1.0"},
      {1.5f, u"1.5"},
      {100.0f, u"100.0"},
      {-7.25f, u"-7.25"},
      {0.3f, u"0.300000011"},
      {12.758f, u"12.758000373"},
      {0.1f, u"1.000000014e-1"},
      {1.0e-10f, u"1.000000013e-10"},
      {1.0e10f, u"10000000000.0"},
      {1.0e15f, u"9999999869.0e5"},
      {123456789.0f, u"123456792.0"},
      {FLT_MAX, u"3402823466.0e29"},
      {-FLT_MAX, u"-3402823466.0e29"},
      {FLT_MIN, u"0.117549435e-37"},
      {0.0f, u"0.0"},
      {-0.0f, u"0.0"},
      {FLT_MIN / 2, u"0.0"},
      {-FLT_TRUE_MIN, u"-0.0"},  // below 0.0, so signed, though its digits are zero
      {INFINITY, u"+INF"},
      {-INFINITY, u"-INF"},
      {NAN, u"NAN"},
      {FromBits(0xFFC12345u), u"NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromFloat(c.value), VString(c.text)) << c.value;
}

// The exponent is read like a signed integer, so blanks, a plus and hex are allowed: 1e0x10 is
// 1e16. Results too large become an infinity with the sign kept.
TEST(LiteralFloat, ReadsWithThePowerTable) {
  struct Case {
    const char16_t* text;
    float value;
  } cases[] = {
      {u"1.0", 1.0f},
      {u"5.", 5.0f},
      {u"1.e3", 1000.0f},
      {u"1E 2", 100.0f},
      {u"1e+2", 100.0f},
      {u"1e0x10", 1e16f},
      {u"2.5000", 2.5f},
      {u"1.0000000001", 1.0f},  // the tenth fraction digit is ignored
      {u"  - 12.5\t", -12.5f},
      {u"+0.5", 0.5f},
      {u"12.758", 12.758f},
      {u"0.000000001", 1e-9f},
      {u"10000000000000000000", 1e19f},
      {u"3402823466.0e29", FLT_MAX},
      {u"0.117549435e-37", FLT_MIN},
      {u"1e-60", 0.0f},
      {u"-1e-60", 0.0f},  // below the table even with a sign
      {u"1e47", INFINITY},
      {u"-1e47", -INFINITY},
      {u"-0.0", -0.0f},
      {u"NAN", FromBits(0x7FC00001u)},
      {u"+INF", INFINITY},
      {u"-INF", -INFINITY},
  };
  for (const Case& c : cases) {
    // No case expects 3.0, so a reader that forgot to store would be noticed.
    float value = 3.0f;
    EXPECT_EQ(Bits(ToFloat(c.text, &value)), Bits(c.value)) << VString(c.text).ToUtf8();
    EXPECT_EQ(Bits(value), Bits(c.value));
  }
}

// 1e47 already reads as infinity, and zero times infinity would be NaN. A zero mantissa therefore
// has to win over the exponent, and it keeps its sign.
TEST(LiteralFloat, ZeroMantissaStaysZeroUnderLargeExponents) {
  EXPECT_EQ(Bits(ToFloat(u"0e50")), Bits(0.0f));
  EXPECT_EQ(Bits(ToFloat(u"0.0e47")), Bits(0.0f));
  EXPECT_EQ(Bits(ToFloat(u"-0e50")), Bits(-0.0f));
  EXPECT_EQ(Bits(ToFloat(u"0.000000000000e4000")), Bits(0.0f));
}

TEST(LiteralFloat, LeadingFractionZerosDoNotUseUpTheNineDigits) {
  // Nine zeros stand before the 12345. If they counted as fraction digits, the limit would be
  // reached before the first digit that matters and the result would be 0.
  EXPECT_EQ(ToFloat(u"0.00000000012345"), 1.2345e-10f);
  // This is below FLT_MIN: the reader delivers subnormal floats, although the writer turns them
  // into 0.0.
  EXPECT_EQ(ToFloat(u"0.0000000000000000000000000000000000000012"), 1.2e-39f);
  // The 1 stands at the 57th place, so the power is -57 + 50 = -7. Place and exponent must be
  // added before the range is judged, since 1e-57 alone would be too small.
  EXPECT_EQ(ToFloat(u"0.000000000000000000000000000000000000000000000000000000001e50"), 1e-7f);
  EXPECT_EQ(ToFloat(u"-0.000000000001234567891e5"), -1.23456789e-7f);  // ten significant digits: the last ignored
  EXPECT_EQ(ToFloat(u"10.0000000001"), 10.0f);  // with an integer part zeros still count
}

// A digit must come before the point, so '.5' fails where '5.' is accepted. INF needs its sign,
// and NAN must start the text without a blank. A missing exponent is reported where its digits
// should begin.
TEST(LiteralFloat, Errors) {
  float value = 3.0f;
  ExpectErrors(
      {
          {u"", 0, kFloatExpected},
          {u" \t", 0, kFloatExpected},
          {u".5", 0, kFloatSyntax.Format(u".5")},
          {u"INF", 0, kFloatSyntax.Format(u"INF")},
          {u" NAN", 1, kFloatSyntax.Format(u" NAN")},
          {u"- x", 2, kFloatSyntax.Format(u"- x")},
          {u"1e", 2, kFloatExponent.Format(u"1e")},
          {u"1e+ ", 4, kFloatExponent.Format(u"1e+ ")},
          {u"1e0x", 4, kFloatExponent.Format(u"1e0x")},
          {u"1.5x", 3, kFloatUnexpected.Format(u"1.5x", u"x")},
          {u"1.5 .", 4, kFloatUnexpected.Format(u"1.5 .", u".")},
          {u"1..5", 2, kFloatUnexpected.Format(u"1..5", u".")},
      },
      [&](const VString& text) { ToFloat(text, &value); });
  EXPECT_EQ(value, 3.0f);
  // The table's messages pass through Format themselves, so this one is spelled out in full to
  // check the inserted text independently.
  EXPECT_EQ(VString(Failure([] { ToFloat(u"1e"); })),
            VString(u"Syntax error in the floating point number '1e'. Missing exponent value after the 'e' sign."));
}

// The full sweep of every float runs as a benchmark; this samples it.
TEST(LiteralFloat, NormalFloatsReadBackBitForBit) {
  // Runs from the smallest normal float up to just below infinity. The odd step of 102947 varies
  // the low mantissa bits and gives about 20700 patterns, each tried with both signs. Subnormals
  // are left out because they are written as 0.0.
  for (uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 7919u * 13u) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      float f = FromBits(bits | sign);
      ASSERT_EQ(Bits(ToFloat(FromFloat(f))), bits | sign) << FromFloat(f).ToUtf8();
    }
  }
}

// CTest runs each test in a process of its own, so these threads are the tables' first users.
TEST(LiteralFloat, TwoThreadsMayBuildTheTablesAtOnce) {
  std::atomic<int> go{0};
  std::atomic<int> wrong{0};
  auto work = [&] {
    ++go;
    // Each thread waits until both have arrived, so that their first conversions, and with them
    // the building of the tables, overlap as closely as possible.
    while (go.load() < 2) {
    }
    for (int i = 0; i < 200; ++i) {
      if (FromFloat(0.1f) != VString(u"1.000000014e-1")) ++wrong;
      // Reading and writing use different tables, so both directions run in each round.
      if (ToFloat(u"1.5e-20") != 1.5e-20f) ++wrong;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
