#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ConvertTesting.h"

namespace {

const VString kCharExpected{u"Expected a character literal. A character literal starts with a single quote sign ' followed by the character itself and the second quote sign ' (e.g. 'A'). Optionally it is allowed to use escape sequences instead of the character to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. '\\x0458' or '\\\\' or '\\'' or '\\\"', etc.)."};
const VString kCharQuote{u"Unexpected sign '%1' found in the character literal '%0'. Expected a single quote sign '. A character literal starts with a single quote sign ' followed by the character itself and the second quote sign ' (e.g. 'A'). Optionally it is allowed to use escape sequences instead of the character to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. '\\x045A' or '\\\\' or '\\'' or '\\\"', etc.)."};
const VString kCharHex{u"Syntax error in the escape sequence \\x of a character literal '%0'. The \\x escape sequence allows the user to input special characters using the hexadecimal code of the required character. The prefix \\x has to be followed by a hexadecimal number (e.g. '\\x045A'). If you wish to input the \\ backslash sign itself try two backslash signs '\\\\'."};
const VString kCharEscape{u"Invalid escape sequence '\\%1' found in the character literal '%0'. The back slash sign \\ starts escape sequences. Escape sequences allow the user to input special characters which are not accessible from the keyboard. If you wish to input the \\ backslash sign itself try two backslash signs '\\\\'."};
const VString kCharEnd{u"Unexpected sign '%1' found at the end of the character literal '%0'. Expected a single quote sign '. A character literal starts with a single quote sign ' followed by the character itself and the second quote sign ' (e.g. 'A'). Optionally it is allowed to use escape sequences instead of the character to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. '\\x045A' or '\\\\' or '\\'' or '\\\"', etc.)."};
const VString kCharUnexpected{u"Unexpected sign '%1' found in the character literal '%0'."};
const VString kStringExpected{u"Expected a string literal. A string literal starts with a double quote sign \" followed by none, one or more characters and the second quote sign \" (e.g. \"Hello world\"). Optionally it is allowed to use escape sequences instead of characters to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. \"\\x0458\" or \"\\\\\" or \"\\'\" or \"\\\"\", etc.)."};
const VString kStringQuote{u"Unexpected sign '%0' found in the string literal. Expected a double quote sign \". A string literal starts with a double quote sign \" followed by none, one or more characters and the second quote sign \" (e.g. \"Hello world\"). Optionally it is allowed to use escape sequences instead of characters to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. \"\\x0458\" or \"\\\\\" or \"\\'\" or \"\\\"\", etc.)."};
const VString kStringHex{u"Syntax error in the escape sequence \\x of a string literal. The \\x escape sequence allows the user to input special characters using the hexadecimal code of the required character. The prefix \\x has to be followed by a hexadecimal number (e.g. \"\\x045A\"). If you wish to input the \\ backslash sign itself try two backslash signs \"\\\\\"."};
const VString kStringEscape{u"Invalid escape sequence '\\%0' found in the string literal. The back slash sign \\ starts escape sequences. Escape sequences allow the user to input special characters which are not accessible from the keyboard. If you wish to input the \\ backslash sign itself try two backslash signs \"\\\\\"."};
const VString kStringEnd{u"Unexpected sign '%0' found at the end of the string literal. Expected a double quote sign \". A string literal starts with a double quote sign \" followed by none, one or more characters and the second quote sign \" (e.g. \"Hello world\"). Optionally it is allowed to use escape sequences instead of characters to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. \"\\x0458\" or \"\\\\\" or \"\\'\" or \"\\\"\", etc.)."};
const VString kStringUnexpected{u"Unexpected sign '%0' found in the string literal."};
const VString kColorExpected{u"Expected color literal. A color literal has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
const VString kColorHash{u"Unexpected sign '%1' found in the color literal '%0'. Expected a '#' number sign. A color literal has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
const VString kColorMissing{u"Missing hexadecimal number in the color literal '%0'. A color literal has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
const VString kColorUnexpected{u"Unexpected sign '%1' found in the color literal '%0'."};
const VString kPointExpected{u"Expected a point literal. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
const VString kPointOpen{u"Unexpected sign '%1' found in the point literal '%0'. Expected a '<' sign. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
const VString kPointMissing{u"Missing number in the point literal '%0'. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
const VString kPointComma{u"Missing comma sign ',' in the point literal '%0'. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
const VString kPointClose{u"Unexpected sign '%1' found at the end of the point literal '%0'. Expected a '>' sign. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
const VString kPointUnexpected{u"Unexpected sign '%1' found in the point literal '%0'."};
const VString kRectExpected{u"Expected a rect literal. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
const VString kRectOpen{u"Unexpected sign '%1' found in the rect literal '%0'. Expected a '<' sign. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
const VString kRectMissing{u"Missing number in the rect literal '%0'. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
const VString kRectComma{u"Missing comma sign ',' in the rect literal '%0'. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
const VString kRectClose{u"Unexpected sign '%1' found at the end of the rect literal '%0'. Expected a '>' sign. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
const VString kRectUnexpected{u"Unexpected sign '%1' found in the rect literal '%0'."};
const VString kRangeMissingFirst{u"Missing 'first' character code in the character range definition. The code specifies the character the range starts with. The 'first' character code can be followed optionally by the 'last' and the 'map-to' character codes (e.g. 'A' - 'Z' : '\\x1234'). The codes can be specified as a Tulan 'char' literal or as an unsigned number."};
const VString kRangeMissingLast{u"Missing 'last' character code after the '-' minus sign in the character range definition. The code specifies the character the range ends with. The character code can be specified as a Tulan 'char' literal or as an unsigned number (e.g. 'A' - 'Z' : '\\x1234')."};
const VString kRangeMissingMapTo{u"Missing 'map-to' character code after the ':' colon sign in the character range definition. The code specifies the character code the range should be mapped to. The character code can be specified as a Tulan 'char' literal or as an unsigned number (e.g. 'A' - 'Z' : '\\x1234')."};
const VString kRangeWrongFirst{u"Wrong 'first' character code in the character range definition. The code specifies the character the range starts with. Valid values are 1 .. 65535 (or as a Tulan 'char' literal '\\x0001' .. '\\xFFFF')."};
const VString kRangeWrongLast{u"Wrong 'last' character code after the '-' minus sign in the character range definition. The code specifies the character the range ends with. Valid values are 1 .. 65535 (or as a Tulan 'char' literal '\\x0001' .. '\\xFFFF')."};
const VString kRangeWrongMapTo{u"Wrong 'map-to' character code after the ':' colon sign in the character range definition. The code specifies the character code the range should be mapped to. Valid values are 1 .. 65535 (or as a Tulan 'char' literal '\\x0001' .. '\\xFFFF')."};
const VString kRangeInvalid{u"Invalid character range specified. The 'first' character code is greater than the 'last' character code."};
const VString kRangeCanNotMap{u"Can not map the character range to the specified 'map-To' character code. The result lies outside the valid range 1 .. 65535."};
const VString kRangeUnexpected{u"Unexpected sign '%0' found in the character range. Only a ',' comma sign is allowed here to separate multiple character ranges."};

TEST(LiteralChar, WritesEscapesAndTheReadableRangeAsItself) {
  struct Case {
    char16_t ch;
    int escape;
    const char16_t* text;
  } cases[] = {
      {u'A', 1, u"'A'"},
      {0, 1, u"'\\0'"},
      {7, 0, u"'\\a'"},
      {8, 1, u"'\\b'"},
      {9, 1, u"'\\t'"},
      {10, 0, u"'\\n'"},
      {11, 1, u"'\\v'"},
      {12, 1, u"'\\f'"},
      {13, 1, u"'\\r'"},
      {u'\'', 1, u"'\\''"},
      {u'\\', 0, u"'\\\\'"},
      {u'"', 1, u"'\"'"},
      {0x0458, 1, u"'\u0458'"},  // inside 0x20..0x52F, so not escaped
      {0x0458, 0, u"'\u0458'"},
      {0x052F, 1, u"'\u052F'"},
      {0x0530, 1, u"'\\x0530'"},
      {0x001F, 1, u"'\\x001F'"},
      {0x001F, 0, u"'\x1F'"},
      {0xFFFF, 1, u"'\\xFFFF'"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromChar(c.ch, c.escape), VString(c.text)) << int(c.ch);
}

TEST(LiteralChar, ReadsOneCharacterOrEscape) {
  struct Case {
    const char16_t* text;
    char16_t ch;
  } cases[] = {
      {u"  'A'  ", u'A'},  {u"'''", u'\''},        {u"'\"'", u'"'},         {u"'\\\"'", u'"'},
      {u"'\\''", u'\''},   {u"'\\0'", 0},          {u"'\\\\'", u'\\'},      {u"'\\a'", 7},
      {u"'\\b'", 8},       {u"'\\f'", 12},         {u"'\\n'", 10},          {u"'\\r'", 13},
      {u"'\\t'", 9},       {u"'\\v'", 11},         {u"'\\x41'", 65},        {u"'\\x4'", 4},
      {u"'\\X00e9'", 233}, {u"'\\xFFFF'", 0xFFFF}, {u"'\u0458'", 0x0458}, {u"'\t'", 9},
  };
  for (const Case& c : cases) {
    char16_t ch = 1;
    EXPECT_EQ(ToChar(c.text, &ch), c.ch) << VString(c.text).ToUtf8();
    EXPECT_EQ(ch, c.ch);
  }
  for (char16_t ch : {char16_t(0), char16_t(9), char16_t('\''), char16_t(0x0458), char16_t(0xD800)})
    EXPECT_EQ(ToChar(FromChar(ch, 1)), ch);
}

TEST(LiteralChar, Errors) {
  char16_t ch = 1;
  ExpectErrors(
      {
          {u"", 0, kCharExpected},
          {u"  ", 0, kCharExpected},
          {u" A", 1, kCharQuote.Format(u" A", u"A")},
          {u"\"A\"", 0, kCharQuote.Format(u"\"A\"", u"\"")},
          {u"'AB'", 2, kCharEnd.Format(u"'AB'", u"B")},
          {u"'\\q'", 2, kCharEscape.Format(u"'\\q'", u"q")},
          {u"'\\x'", 3, kCharHex.Format(u"'\\x'")},
          {u"'\\X g'", 3, kCharHex.Format(u"'\\X g'")},
          {u"'\\x12345'", 7, kCharEnd.Format(u"'\\x12345'", u"5")},
          {u"'A", 2, kCharEnd.Format(u"'A", u"")},
          {u"'A' x", 4, kCharUnexpected.Format(u"'A' x", u"x")},
          {u"'A''", 3, kCharUnexpected.Format(u"'A''", u"'")},
          // A lone opening quote has no character.
          {u"'", 1, kCharEnd.Format(u"'", u"")},
          {u"  '", 3, kCharEnd.Format(u"  '", u"")},
      },
      [&](const VString& text) { ToChar(text, &ch); });
  EXPECT_EQ(ch, 1);
}

TEST(LiteralString, WritesQuotedUnitsWithEscapes) {
  const char16_t units[] = {u'a', 0, u'"', u'\'', u'\\', 10, 0x0458, 0x0530};
  EXPECT_EQ(FromString(units, 8, 1), VString(u"\"a\\0\\\"'\\\\\\n\u0458\\x0530\""));
  EXPECT_EQ(FromString(units, 8, 0), VString(u"\"a\\0\\\"'\\\\\\n\u0458\u0530\""));
  EXPECT_EQ(FromString(units, 0, 1), VString(u"\"\""));
  EXPECT_EQ(FromString(nullptr, 0, 1), VString(u"\"\""));
}

TEST(LiteralString, LongTextsCrossTheChunkBoundaries) {
  std::u16string text;
  std::u16string expected = u"\"";
  for (int i = 0; i < 3000; ++i) {
    char16_t c = i % 3 == 0 ? char16_t(0x2000 + i) : i % 3 == 1 ? u'x' : u'\n';
    text.push_back(c);
    if (i % 3 == 0)
      expected += FromChar(c, 1).Middle(1, 6).View();
    else
      expected += i % 3 == 1 ? u"x" : u"\\n";
  }
  expected += u"\"";
  VString written = FromString(text.data(), static_cast<int>(text.size()), 1);
  EXPECT_EQ(written.View(), expected);

  std::u16string decoded(text.size() + 1, u'?');
  int count = 0;
  EXPECT_EQ(ToString(written, decoded.data(), static_cast<int>(decoded.size()), &count), 3000);
  EXPECT_EQ(count, 3000);
  decoded.resize(3000);
  EXPECT_EQ(decoded, text);
}

TEST(LiteralString, ReadsIntoTheBufferUpToItsCapacity) {
  char16_t buffer[8] = {};
  int count = -1;
  EXPECT_EQ(ToString(u"\"a\\tb\"", buffer, 8, &count), 3);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::u16string(buffer, 3), u"a\tb");

  char16_t one[2] = {u'?', u'?'};
  EXPECT_EQ(ToString(u"\"a\\tb\"", one, 1, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(one[0], u'a');
  EXPECT_EQ(one[1], u'?');

  EXPECT_EQ(ToString(u" \"'\\\"\\x41\\0\" ", buffer, 8, &count), 4);
  EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"'\"A\0", 4));
  EXPECT_EQ(ToString(u"\"\"", buffer, 8), 0);
  EXPECT_EQ(ToString(u"\"abc\"", nullptr, 0), 0);  // validation only
}

TEST(LiteralString, Errors) {
  char16_t buffer[8];
  int count = -1;
  ExpectErrors(
      {
          {u"", 0, kStringExpected},
          {u" \t", 0, kStringExpected},
          {u" 'a'", 1, kStringQuote.Format(u"'")},
          {u"\"abc", 4, kStringEnd.Format(u"")},
          {u"\"a\\", 3, kStringEscape.Format(u"")},
          {u"\"\\q\"", 2, kStringEscape.Format(u"q")},
          {u"\"\\xg\"", 3, kStringHex},
          {u"\"a\" b", 4, kStringUnexpected.Format(u"b")},
      },
      [&](const VString& text) { ToString(text, buffer, 8, &count); });
  EXPECT_EQ(count, -1);
  // The end of the text is no sign: the message names none and holds no NUL.
  VString end = Failure([] { ToString(u"\"abc", nullptr, 0); });
  EXPECT_EQ(end.Find(char16_t(0)), -1);
  EXPECT_TRUE(end.StartsWith(u"Unexpected sign '' found at the end of the string literal."));
}

TEST(LiteralColor, WritesAndReadsRGBA) {
  EXPECT_EQ(FromColor(0xAF, 0x12, 0x50, 0xFF), VString(u"#AF1250FF"));
  EXPECT_EQ(FromColor(0x1AF, -1, 0, 7), VString(u"#AFFF0007"));
  struct Case {
    const char16_t* text;
    int r, g, b, a;
  } cases[] = {
      {u"#AF1250FF", 0xAF, 0x12, 0x50, 0xFF},
      {u"  #af1250ff\t", 0xAF, 0x12, 0x50, 0xFF},
      {u"#FF", 0, 0, 0, 0xFF},
      {u"#1234567890", 0x34, 0x56, 0x78, 0x90},
  };
  for (const Case& c : cases) {
    int r = -1, g = -1, b = -1, a = -1;
    ToColor(c.text, &r, &g, &b, &a);
    EXPECT_EQ(r, c.r) << VString(c.text).ToUtf8();
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(a, c.a);
  }
  EXPECT_EQ(ToColor(u"#01020304"), 0x01020304u);
}

TEST(LiteralColor, Errors) {
  int red = -1;
  ExpectErrors(
      {
          {u"", 0, kColorExpected},
          {u" AF", 1, kColorHash.Format(u" AF", u"A")},
          {u"# FF", 1, kColorMissing.Format(u"# FF")},
          {u"#", 1, kColorMissing.Format(u"#")},
          {u"#FFG", 3, kColorUnexpected.Format(u"#FFG", u"G")},
      },
      [&](const VString& text) { ToColor(text, &red); });
  EXPECT_EQ(red, -1);
}

TEST(LiteralPoint, WritesAndReadsBothForms) {
  EXPECT_EQ(FromPoint(10, -20), VString(u"<10,-20>"));
  EXPECT_EQ(FromPoint(VPoint(INT32_MIN, 0)), VString(u"<-2147483648,0>"));
  EXPECT_EQ(FromRect(1, 2, 3, 4), VString(u"<1,2,3,4>"));
  EXPECT_EQ(FromRect(VRect(-1, 20, 64, -48)), VString(u"<-1,20,64,-48>"));

  int x = 0, y = 0;
  ToPoint(u" < 10 , -20 > ", &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -20);
  EXPECT_EQ(ToPoint(u"<0x10,+ 4294967295>"), VPoint(16, -1));
  EXPECT_EQ(ToRect(u"<10, 20, 64, 48>"), VRect(10, 20, 64, 48));
  EXPECT_EQ(ToRect(FromRect(VRect(-5, 6, -7, 8))), VRect(-5, 6, -7, 8));
  int x1 = 0, y2 = 0;
  ToRect(u"<1,2,3,4>", &x1, nullptr, nullptr, &y2);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y2, 4);
}

TEST(LiteralPoint, Errors) {
  int x = -1;
  ExpectErrors(
      {
          {u"\t", 0, kPointExpected},
          {u" (1,2)", 1, kPointOpen.Format(u" (1,2)", u"(")},
          {u"<,2>", 1, kPointMissing.Format(u"<,2>")},
          {u"<1, - >", 6, kPointMissing.Format(u"<1, - >")},
          {u"<10 20>", 4, kPointComma.Format(u"<10 20>")},
          {u"<10,20", 6, kPointClose.Format(u"<10,20", u"")},
          {u"<10,20 ,", 7, kPointClose.Format(u"<10,20 ,", u",")},
          {u"<1,2> >", 6, kPointUnexpected.Format(u"<1,2> >", u">")},
      },
      [&](const VString& text) { ToPoint(text, &x, nullptr); });
  EXPECT_EQ(x, -1);
  ExpectErrors(
      {
          {u"", 0, kRectExpected},
          {u"1,2,3,4", 0, kRectOpen.Format(u"1,2,3,4", u"1")},
          {u"<1,2,,4>", 5, kRectMissing.Format(u"<1,2,,4>")},
          {u"<1,2,3>", 6, kRectComma.Format(u"<1,2,3>")},
          {u"<1,2,3,4,5>", 8, kRectClose.Format(u"<1,2,3,4,5>", u",")},
          {u"<1,2,3,4>x", 9, kRectUnexpected.Format(u"<1,2,3,4>x", u"x")},
      },
      [](const VString& text) { ToRect(text); });
}

TEST(LiteralList, WritesAndReadsBracketedNames) {
  VStringList list;
  ToList(u"[b, a,b]", &list);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetString(0), VString(u"a"));
  EXPECT_EQ(list.GetString(1), VString(u"b"));
  EXPECT_EQ(list.GetData(0), nullptr);
  EXPECT_EQ(FromList(&list), VString(u"[a,b]"));
  ToList(u"[c,a]", &list);
  EXPECT_EQ(FromList(&list), VString(u"[a,b,c]"));

  VStringList empty;
  ToList(u"[]", &empty);
  ToList(u"[  ]", &empty);
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(FromList(&empty), VString(u"[]"));
  EXPECT_EQ(FromList(nullptr), VString(u"[]"));

  VStringList gaps;
  ToList(u"[a,,b]", &gaps);
  ASSERT_EQ(gaps.GetCount(), 3);
  EXPECT_EQ(gaps.GetString(0), VString::Empty);
  ToList(u"(x\ty)", &gaps);  // the brackets are not looked at; tabs stay
  EXPECT_EQ(gaps.IndexOf(u"x\ty"), 3);
}

TEST(LiteralList, TooShortTextsAddNothing) {
  VStringList list;
  ToList(u"", &list);
  ToList(u"[", &list);
  ToList(u"]", &list);
  EXPECT_EQ(list.GetCount(), 0);
  ToList(u"[a]", nullptr);
}

TEST(LiteralVector, ConvertsEveryElementInOrder) {
  VIndexVector values(3);
  values.Set(0, -1);
  values.Set(1, 0);
  values.Set(2, INT32_MAX);
  VStringVector texts = FromInt32Vector(values);
  EXPECT_EQ(texts, VStringVector(VString(u"-1"), VString(u"0"), VString(u"2147483647")));
  EXPECT_EQ(ToInt32Vector(texts), values);
  EXPECT_EQ(ToInt32Vector(VStringVector()).GetSize(), 0);

  VConvertError e = Failure([] { ToInt32Vector(VStringVector(VString(u"1"), VString(u"x"), VString(u"y y"))); });
  EXPECT_EQ(e.GetPosition(), 0);
  EXPECT_TRUE(e.StartsWith(u"Syntax error in the signed number 'x'."));
}

VIndexVector Triples(std::initializer_list<int> values) {
  VIndexVector v(static_cast<int>(values.size()));
  int i = 0;
  for (int value : values) v.Set(i++, value);
  return v;
}

TEST(LiteralCharRanges, ReadsMergedRangesSortedByTarget) {
  struct Case {
    const char16_t* text;
    VIndexVector triples;
  } cases[] = {
      {u"'a'-'c':'A', 'A'", Triples({65, 65, 65, 98, 99, 66})},
      {u"0x41-0x5A", Triples({65, 90, 65})},
      {u"'A'-'Z':'a','0'", Triples({48, 48, 48, 65, 90, 97})},
      {u"65535:2", Triples({65535, 65535, 2})},
      {u" 'A' - 'C' : 0x100 , ", Triples({65, 67, 256})},
      {u"'A'-'C','D'-'F'", Triples({65, 70, 65})},
      {u"'\\x0001'-'\\xFFFF'", Triples({1, 65535, 1})},
      {u"", Triples({})},
      {u"  ", Triples({})},
  };
  for (const Case& c : cases) EXPECT_EQ(ToCharRanges(c.text), c.triples) << VString(c.text).ToUtf8();
}

TEST(LiteralCharRanges, WritesEachRangeInItsShortestForm) {
  EXPECT_EQ(FromCharRanges(Triples({48, 48, 48, 65, 90, 97})), VString(u"'0','A'-'Z':'a'"));
  EXPECT_EQ(FromCharRanges(Triples({10, 10, 0x0530})), VString(u"'\\n':'\\x0530'"));
  EXPECT_EQ(FromCharRanges(Triples({})), VString::Empty);
  VIndexVector triples = Triples({1, 31, 1, 39, 39, 40, 65, 90, 0x2000});
  EXPECT_EQ(ToCharRanges(FromCharRanges(triples)), triples);
}

TEST(LiteralCharRanges, Errors) {
  ExpectErrors(
      {
          {u"-'A'", 0, kRangeMissingFirst},
          {u"'A',  x", 6, kRangeMissingFirst},
          {u"'A'- ", 5, kRangeMissingLast},
          {u"'A':", 4, kRangeMissingMapTo},
          {u"0x'A'", 2, kRangeMissingFirst},
          {u"'A'- 0X'B'", 7, kRangeMissingLast},
          {u"0", 0, kRangeWrongFirst},
          {u"65536", 0, kRangeWrongFirst},
          {u"1- 0x10000", 3, kRangeWrongLast},
          {u" 'A':'\\0'", 5, kRangeWrongMapTo},
          {u"'Z'-'A'", 0, kRangeInvalid},
          {u"0x41-0x5A:0xFFF0", 10, kRangeCanNotMap},
          {u"'A' 'B'", 4, kRangeUnexpected.Format(u"'")},
          {u"1;2", 1, kRangeUnexpected.Format(u";")},
          // A character literal's own messages quote the rest of the text and count from its quote.
          {u"'A'-'BC'", 2, kCharEnd.Format(u"'BC'", u"C")},
          {u"1:  '\\q'", 2, kCharEscape.Format(u"'\\q'", u"q")},
      },
      [](const VString& text) { ToCharRanges(text); });
}

}  // namespace

TEST(LiteralErrors, TheEndOfTheTextIsNamedAsAnEmptySign) {
  struct Case {
    std::function<void(const VString&)> read;
    VString text;
    VString start;
  };
  const auto toChar = [](const VString& t) { ToChar(t); };
  const auto toString = [](const VString& t) { ToString(t, nullptr, 0); };
  const Case cases[] = {
      {toChar, u"'A", u"Unexpected sign '' found at the end of the character literal ''A'."},
      {toChar, u"'\\", u"Invalid escape sequence '\\' found in the character literal"},
      {toString, u"\"abc", u"Unexpected sign '' found at the end of the string literal."},
      {toString, u"\"a\\", u"Invalid escape sequence '\\' found in the string literal."},
      {[](const VString& t) { ToPoint(t); }, u"<10,20", u"Unexpected sign '' found at the end of the point literal"},
      {[](const VString& t) { ToRect(t); }, u"<1,2,3,4", u"Unexpected sign '' found at the end of the rect literal"},
  };
  for (const Case& c : cases) {
    VConvertError e = Failure([&] { c.read(c.text); });
    EXPECT_EQ(e.Find(char16_t(0)), -1) << c.text.ToUtf8();
    EXPECT_TRUE(e.StartsWith(c.start)) << e.ToUtf8();
  }
}
