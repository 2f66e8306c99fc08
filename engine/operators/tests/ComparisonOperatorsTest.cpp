/*
 * Checks the comparison operators on pairs of operand texts, type by type: integers of mixed sign
 * and width, floats, characters, strings, shapes, sets, references and handles. Tables of Case
 * rows run through ExpectComparisons, which calls the built-in operator and compares its answer
 * with the text true or false. The last test covers operands that are missing or cannot be read.
 */
#include <gtest/gtest.h>

#include "operators/VConvert.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

// One row of a table: the operator's signature, its two operand texts in order, and the expected
// answer.
struct Case {
  const char16_t* key;
  const char16_t* left;
  const char16_t* right;
  bool result;
};

void ExpectComparisons(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // Puts the signature and both operands into a failure report, since the rows of a table share
    // one source line.
    SCOPED_TRACE(VString(c.key).ToUtf8() + " " + VString(c.left).ToUtf8() + " " + VString(c.right).ToUtf8());
    EXPECT_EQ(CallBuiltIn(c.key, {c.left, c.right}), VString(c.result ? u"true" : u"false"));
  }
}

TEST(ComparisonOperators, MixedSignsCompareTheBitPatterns) {
  // When one side is unsigned, a negative operand counts as its bit pattern: -1 beside a uint32 is
  // 4294967295, so 1 is not greater. With a 64-bit operand the pattern is widened first, so int64
  // -1 is 18446744073709551615 and differs from uint32 4294967295. Two signed operands compare by
  // value.
  ExpectComparisons({
      {u">(uint32,int32)", u"1", u"-1", false},
      {u">(int32,int32)", u"1", u"-1", true},
      {u">=(int64,uint64)", u"-1", u"18446744073709551615", true},
      {u"==(int32,int64)", u"-5", u"-5", true},
      {u"<(int32,uint64)", u"-1", u"5", false},
      {u"<(int32,uint32)", u"-1", u"1", false},
      {u"==(int32,uint32)", u"-1", u"4294967295", true},
      {u"<(int64,uint32)", u"-1", u"0", false},
      {u"==(uint32,int64)", u"4294967295", u"-1", false},
      {u"<(int64,int32)", u"-1", u"0", true},
      // A 32-bit text beside a 64-bit operand is read at 64 bits.
      {u"==(int32,int64)", u"4294967295", u"-1", false},
      {u"==(int32,int32)", u"4294967295", u"-1", true},
      {u"<=(uint64,uint32)", u"4294967296", u"4294967295", false},
      {u"!=(uint32,uint32)", u"0x10", u"16", false},
      {u"<=(int32,int32)", u"3", u"3", true},
      {u">=(int64,int64)", u"2", u"3", false},
  });
}

TEST(ComparisonOperators, FloatsFollowIeeeRules) {
  // NAN is unequal to everything, itself included, and every ordering with it is false. Operands
  // are rounded to single precision before they are compared, so 1.0000000001 equals 1.0.
  ExpectComparisons({
      {u"==(float,float)", u"NAN", u"NAN", false},
      {u"!=(float,float)", u"NAN", u"NAN", true},
      {u"<(float,float)", u"NAN", u"1.0", false},
      {u">=(float,float)", u"NAN", u"NAN", false},
      {u"==(float,float)", u"0.0", u"-0.0", true},
      {u"<(float,float)", u"-INF", u"-3.0e38", true},
      {u"<=(float,float)", u"1.5", u"1.5", true},
      {u"==(float,float)", u"1.0000000001", u"1.0", true},
  });
}

TEST(ComparisonOperators, BooleansAndCharactersCompareTheirValues) {
  // A leading space before a boolean is skipped. Characters compare as unsigned code units, which
  // puts '\xFFFF' above 'a'.
  ExpectComparisons({
      {u"==(bool,bool)", u"true", u" true", true},
      {u"!=(bool,bool)", u"true", u"false", true},
      {u"<(char,char)", u"'a'", u"'\\xFFFF'", true},
      {u"==(char,char)", u"'A'", u"'\\x41'", true},
      {u">(char,char)", u"'b'", u"'a'", true},
  });
}

TEST(ComparisonOperators, StringsCompareDecodedCodeUnitsUpToTheirFirstNul) {
  // Escapes are decoded first, so \t and \x0009 are the same unit. What follows a NUL is ignored,
  // and a prefix sorts before the longer string. The order is by code unit, not by alphabet: "Z"
  // is 0x5A and comes before "a" at 0x61.
  ExpectComparisons({
      {u"==(string,string)", u"\"a\\0b\"", u"\"a\\0c\"", true},
      {u"!=(string,string)", u"\"a\\tb\"", u"\"a\\x0009b\"", false},
      {u"<(string,string)", u"\"Z\"", u"\"a\"", true},
      {u"<(string,string)", u"\"\"", u"\"a\"", true},
      {u"<(string,string)", u"\"a\"", u"\"a\"", false},
      {u"<(string,string)", u"\"abc\"", u"\"abd\"", true},
      {u"<(string,string)", u"\"ab\"", u"\"abc\"", true},
      {u">(string,string)", u"\"\\xFFFF\"", u"\"z\"", true},
      {u"<=(string,string)", u"\"a\"", u"\"a\"", true},
      {u">=(string,string)", u"\"B\"", u"\"a\"", false},
  });
}

TEST(ComparisonOperators, ShapesCompareAllTheirFields) {
  // The values are compared, not the spelling: a short color is filled with zeros on the left, so
  // #FF is #000000FF, and spaces inside a point do not count.
  ExpectComparisons({
      {u"==(color,color)", u"#10203040", u"#10203040", true},
      {u"==(color,color)", u"#FF", u"#000000FF", true},
      {u"!=(color,color)", u"#10203040", u"#10203041", true},
      {u"==(point,point)", u"<1,2>", u"< 1 , 2 >", true},
      {u"==(point,point)", u"<1,2>", u"<2,1>", false},
      {u"==(rect,rect)", u"<1,2,3,4>", u"<1,2,3,4>", true},
      {u"!=(rect,rect)", u"<1,2,3,4>", u"<1,2,3,5>", true},
  });
}

TEST(ComparisonOperators, APointEqualsARectangleThatHoldsIt) {
  // The left and top edges belong to the rectangle, the right and bottom ones do not: in
  // <0,0,10,30> the point <9,29> is inside, while x = 10 or y = 30 is outside. A rectangle with
  // its corners reversed holds no point, as <10,10,0,0> shows for <5,5>. The operands may come in
  // either order.
  ExpectComparisons({
      {u"==(point,rect)", u"<10,20>", u"<0,0,10,30>", false},
      {u"==(point,rect)", u"<0,0>", u"<0,0,1,1>", true},
      {u"==(point,rect)", u"<5,5>", u"<10,10,0,0>", false},
      {u"==(point,rect)", u"<9,29>", u"<0,0,10,30>", true},
      {u"==(point,rect)", u"<5,30>", u"<0,0,10,30>", false},
      {u"==(rect,point)", u"<0,0,1,1>", u"<0,0>", true},
      {u"!=(rect,point)", u"<0,0,10,30>", u"<10,20>", true},
      {u"!=(point,rect)", u"<-1,0>", u"<0,0,10,30>", true},
      {u"!=(point,rect)", u"<1,1>", u"<0,0,10,30>", false},
  });
}

TEST(ComparisonOperators, SetsCompareTheirSortedNames) {
  // Order, spaces and repeated names make no difference: [a,b,a] and [b,a] both reduce to a and b.
  ExpectComparisons({
      {u"==(set,set)", u"[a,b]", u"[b, a]", true},
      {u"==(set,set)", u"[a,b,a]", u"[b,a]", true},
      {u"==(set,set)", u"[a]", u"[a,b]", false},
      {u"==(set,set)", u"[]", u"[]", true},
      {u"!=(set,set)", u"[a]", u"[b]", true},
      {u"==(styles,styles)", u"[bold,italic]", u"[italic,bold]", true},
      {u"!=(styles,styles)", u"[bold]", u"[bold]", false},
  });
}

TEST(ComparisonOperators, ReferencesAndNamesCompareAsTexts) {
  // The texts must match exactly, in case and trailing spaces too. Against the null type only the
  // other operand is looked at, and it must be exactly null; what stands in the null position is
  // ignored, even when it is empty or junk.
  ExpectComparisons({
      {u"==(class,class)", u"Abc", u"abc", false},
      {u"==(enum,enum)", u"Colors:Red", u"Colors:Red", true},
      {u"!=(language,language)", u"German", u"German ", true},
      {u"==(object,object)", u"@1", u"@1", true},
      {u"==(ref,ref)", u"a", u"b", false},
      {u"!=(slot,slot)", u"a", u"a", false},
      {u"==(object,null)", u"null", u"", true},
      {u"==(object,null)", u" null", u"null", false},
      {u"==(null,class)", u"junk", u"null", true},
      {u"!=(ref,null)", u"x", u"null", true},
      {u"!=(null,slot)", u"null", u"null", false},
  });
}

TEST(ComparisonOperators, HandlesCompareTheirValues) {
  // Here null reads as 0, so a handle of 0x00 equals null, although casting that same handle to
  // bool gives true.
  ExpectComparisons({
      {u"==(handle,handle)", u"0x10", u"16", true},
      {u"==(handle,handle)", u"null", u"0", true},
      {u"!=(handle,null)", u"0x00", u"null", false},
      {u"==(handle,null)", u"null", u"junk", true},
      {u"==(null,handle)", u"null", u"7", false},
  });
  // A handle is parsed rather than matched as text, so the leading space is an error and not just
  // a mismatch.
  EXPECT_THROW(CallBuiltIn(u"==(handle,null)", {u" null", u"null"}), VConvertError);
}

TEST(ComparisonOperators, BadOrMissingOperandsRaise) {
  EXPECT_THROW(CallBuiltIn(u"==(int32,int32)", {u"1", u"x"}), VConvertError);
  EXPECT_THROW(CallBuiltIn(u"<(string,string)", {u"\"a\"", u"a"}), VConvertError);
  // A point text has two numbers where the rectangle operand needs four.
  EXPECT_THROW(CallBuiltIn(u"==(point,rect)", {u"<1,2>", u"<1,2>"}), VConvertError);
  // With the right operand left out, the error comes from the argument vector.
  EXPECT_THROW(CallBuiltIn(u"==(int32,int32)", {u"1"}), VStringVector::VInvalidIndex);
  EXPECT_THROW(CallBuiltIn(u"==(class,class)", {u"a"}), VStringVector::VInvalidIndex);
}

}  // namespace
