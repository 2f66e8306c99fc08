/*
 * Converts values to literal text and literal text back to values, from booleans and integers to
 * character ranges and floats. Most readers work on a Text cursor: small readers take a position
 * by reference and move it past what they accept, and the public function then allows only blanks
 * up to the end. Bad input throws VConvertError with a message and an index into the text. Number
 * writers fill a local buffer from its end, while strings and lists are measured first and written
 * once. Two tables, of small integer texts and of powers of ten, are built on first use and kept.
 */
#include "operators/VConvert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// --- Messages ----------------------------------------------------------------

#define KORVANE_NUMBER_FORMS u"The Korvane accepts numbers in decimal and hexadecimal notation. The hexadecimal number has to start with the '0x' prefix (e.g. 0xAB125DF0). "
// Adjacent u literals are joined into one, so the shared sentence brings its own trailing blank to
// keep it apart from the sign rule added here.
#define KORVANE_SIGNED_TAIL KORVANE_NUMBER_FORMS u"An additional '+' or '-' can be used to specify the numbers sign."
#define KORVANE_UNSIGNED_TAIL KORVANE_NUMBER_FORMS u"The usage of the sign '+' or '-' in an unsigned number is not allowed."

// The placeholders follow the argument order of the Format calls: %0 is the whole text and %1 the
// unit found. ReadIntegerLiteral tells three failures apart: nothing but blanks, no digits where
// they were due, and something left over after the number.
constinit const VString kSignedExpected{u"Expected a signed number. " KORVANE_SIGNED_TAIL};
constinit const VString kSignedSyntax{u"Syntax error in the signed number '%0'. " KORVANE_SIGNED_TAIL};
constinit const VString kSignedUnexpected{u"Unexpected sign '%1' found in the signed number '%0'. " KORVANE_SIGNED_TAIL};
constinit const VString kUnsignedExpected{u"Expected an unsigned number. " KORVANE_UNSIGNED_TAIL};
constinit const VString kUnsignedSyntax{u"Syntax error in the unsigned number '%0'. " KORVANE_UNSIGNED_TAIL};
constinit const VString kUnsignedUnexpected{u"Unexpected sign '%1' found in the unsigned number '%0'. " KORVANE_UNSIGNED_TAIL};

#undef KORVANE_NUMBER_FORMS
#undef KORVANE_SIGNED_TAIL
#undef KORVANE_UNSIGNED_TAIL

constinit const VString kBoolExpected{u"Expected a boolean literal 'true' or 'false'."};
constinit const VString kBoolSyntax{u"Syntax error in the boolean literal '%0'. The Korvane expects 'true' or 'false'."};
constinit const VString kBoolUnexpected{
    u"Unexpected sign '%1' found in the boolean literal '%0'. The Korvane expects 'true' or 'false'."};

constinit const VString kFloatExpected{u"Expected a floating point number. A floating point number consists of digits separated optionally by a '.' point (e.g. 12.758). An additional '+' or '-' can be used to specify the numbers sign."};
constinit const VString kFloatSyntax{u"Syntax error in the floating point number '%0'. A floating point number consists of digits separated optionally by a '.' point (e.g. 12.758). An additional '+' or '-' can be used to specify the numbers sign."};
constinit const VString kFloatExponent{u"Syntax error in the floating point number '%0'. Missing exponent value after the 'e' sign."};
constinit const VString kFloatUnexpected{u"Unexpected sign '%1' found in the floating point number '%0'. A floating point number consists of digits separated optionally by a '.' point (e.g. 12.758). An additional '+' or '-' can be used to specify the numbers sign."};
constinit const VString kCharExpected{u"Expected a character literal. A character literal starts with a single quote sign ' followed by the character itself and the second quote sign ' (e.g. 'A'). Optionally it is allowed to use escape sequences instead of the character to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. '\\x0458' or '\\\\' or '\\'' or '\\\"', etc.)."};
constinit const VString kCharQuote{u"Unexpected sign '%1' found in the character literal '%0'. Expected a single quote sign '. A character literal starts with a single quote sign ' followed by the character itself and the second quote sign ' (e.g. 'A'). Optionally it is allowed to use escape sequences instead of the character to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. '\\x045A' or '\\\\' or '\\'' or '\\\"', etc.)."};
constinit const VString kCharHex{u"Syntax error in the escape sequence \\x of a character literal '%0'. The \\x escape sequence allows the user to input special characters using the hexadecimal code of the required character. The prefix \\x has to be followed by a hexadecimal number (e.g. '\\x045A'). If you wish to input the \\ backslash sign itself try two backslash signs '\\\\'."};
constinit const VString kCharEscape{u"Invalid escape sequence '\\%1' found in the character literal '%0'. The back slash sign \\ starts escape sequences. Escape sequences allow the user to input special characters which are not accessible from the keyboard. If you wish to input the \\ backslash sign itself try two backslash signs '\\\\'."};
constinit const VString kCharEnd{u"Unexpected sign '%1' found at the end of the character literal '%0'. Expected a single quote sign '. A character literal starts with a single quote sign ' followed by the character itself and the second quote sign ' (e.g. 'A'). Optionally it is allowed to use escape sequences instead of the character to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. '\\x045A' or '\\\\' or '\\'' or '\\\"', etc.)."};
constinit const VString kCharUnexpected{u"Unexpected sign '%1' found in the character literal '%0'."};
constinit const VString kStringExpected{u"Expected a string literal. A string literal starts with a double quote sign \" followed by none, one or more characters and the second quote sign \" (e.g. \"Hello world\"). Optionally it is allowed to use escape sequences instead of characters to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. \"\\x0458\" or \"\\\\\" or \"\\'\" or \"\\\"\", etc.)."};
// The string messages do not quote the text, so %0 is the unit here. Passing the text first, as
// the character messages need it, would put the whole literal in the unit's place.
constinit const VString kStringQuote{u"Unexpected sign '%0' found in the string literal. Expected a double quote sign \". A string literal starts with a double quote sign \" followed by none, one or more characters and the second quote sign \" (e.g. \"Hello world\"). Optionally it is allowed to use escape sequences instead of characters to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. \"\\x0458\" or \"\\\\\" or \"\\'\" or \"\\\"\", etc.)."};
constinit const VString kStringHex{u"Syntax error in the escape sequence \\x of a string literal. The \\x escape sequence allows the user to input special characters using the hexadecimal code of the required character. The prefix \\x has to be followed by a hexadecimal number (e.g. \"\\x045A\"). If you wish to input the \\ backslash sign itself try two backslash signs \"\\\\\"."};
constinit const VString kStringEscape{u"Invalid escape sequence '\\%0' found in the string literal. The back slash sign \\ starts escape sequences. Escape sequences allow the user to input special characters which are not accessible from the keyboard. If you wish to input the \\ backslash sign itself try two backslash signs \"\\\\\"."};
constinit const VString kStringEnd{u"Unexpected sign '%0' found at the end of the string literal. Expected a double quote sign \". A string literal starts with a double quote sign \" followed by none, one or more characters and the second quote sign \" (e.g. \"Hello world\"). Optionally it is allowed to use escape sequences instead of characters to cover some special characters. Escape sequences have to start with a back slash sign \\ followed by the sequence code (e.g. \"\\x0458\" or \"\\\\\" or \"\\'\" or \"\\\"\", etc.)."};
constinit const VString kStringUnexpected{u"Unexpected sign '%0' found in the string literal."};
constinit const VString kColorExpected{u"Expected color literal. A color literal has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString kColorHash{u"Unexpected sign '%1' found in the color literal '%0'. Expected a '#' number sign. A color literal has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString kColorMissing{u"Missing hexadecimal number in the color literal '%0'. A color literal has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString kColorUnexpected{u"Unexpected sign '%1' found in the color literal '%0'."};
constinit const VString kPointExpected{u"Expected a point literal. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
constinit const VString kPointOpen{u"Unexpected sign '%1' found in the point literal '%0'. Expected a '<' sign. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
constinit const VString kPointMissing{u"Missing number in the point literal '%0'. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
// Like kRectComma this has no %1, so ReadTuple passes only the text to Format.
constinit const VString kPointComma{u"Missing comma sign ',' in the point literal '%0'. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
constinit const VString kPointClose{u"Unexpected sign '%1' found at the end of the point literal '%0'. Expected a '>' sign. A point literal consists of 2 numbers (x, y) separated by the ',' comma sign. A point literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20>)"};
constinit const VString kPointUnexpected{u"Unexpected sign '%1' found in the point literal '%0'."};
constinit const VString kRectExpected{u"Expected a rect literal. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
constinit const VString kRectOpen{u"Unexpected sign '%1' found in the rect literal '%0'. Expected a '<' sign. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
constinit const VString kRectMissing{u"Missing number in the rect literal '%0'. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
constinit const VString kRectComma{u"Missing comma sign ',' in the rect literal '%0'. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
constinit const VString kRectClose{u"Unexpected sign '%1' found at the end of the rect literal '%0'. Expected a '>' sign. A rect literal consists of 4 numbers (x1, y1, x2, y2) separated by the ',' comma sign. A rect literal has to start with the '<' sign and it has to end with the '>' sign (e.g. <10, 20, 64, 48>)"};
constinit const VString kRectUnexpected{u"Unexpected sign '%1' found in the rect literal '%0'."};
constinit const VString kRangeMissingFirst{u"Missing 'first' character code in the character range definition. The code specifies the character the range starts with. The 'first' character code can be followed optionally by the 'last' and the 'map-to' character codes (e.g. 'A' - 'Z' : '\\x1234'). The codes can be specified as a Tulan 'char' literal or as an unsigned number."};
constinit const VString kRangeMissingLast{u"Missing 'last' character code after the '-' minus sign in the character range definition. The code specifies the character the range ends with. The character code can be specified as a Tulan 'char' literal or as an unsigned number (e.g. 'A' - 'Z' : '\\x1234')."};
constinit const VString kRangeMissingMapTo{u"Missing 'map-to' character code after the ':' colon sign in the character range definition. The code specifies the character code the range should be mapped to. The character code can be specified as a Tulan 'char' literal or as an unsigned number (e.g. 'A' - 'Z' : '\\x1234')."};
constinit const VString kRangeWrongFirst{u"Wrong 'first' character code in the character range definition. The code specifies the character the range starts with. Valid values are 1 .. 65535 (or as a Tulan 'char' literal '\\x0001' .. '\\xFFFF')."};
constinit const VString kRangeWrongLast{u"Wrong 'last' character code after the '-' minus sign in the character range definition. The code specifies the character the range ends with. Valid values are 1 .. 65535 (or as a Tulan 'char' literal '\\x0001' .. '\\xFFFF')."};
constinit const VString kRangeWrongMapTo{u"Wrong 'map-to' character code after the ':' colon sign in the character range definition. The code specifies the character code the range should be mapped to. Valid values are 1 .. 65535 (or as a Tulan 'char' literal '\\x0001' .. '\\xFFFF')."};
constinit const VString kRangeInvalid{u"Invalid character range specified. The 'first' character code is greater than the 'last' character code."};
constinit const VString kRangeCanNotMap{u"Can not map the character range to the specified 'map-To' character code. The result lies outside the valid range 1 .. 65535."};
// The one range message with a placeholder: %0 is the unit standing where a comma or the end was
// due.
constinit const VString kRangeUnexpected{u"Unexpected sign '%0' found in the character range. Only a ',' comma sign is allowed here to separate multiple character ranges."};

// ToBool compares with these same two constants and takes their lengths from them, so a changed
// spelling reaches both directions at once.
constinit const VString kTrue{u"true"};
constinit const VString kFalse{u"false"};
constinit const VString kNull{u"null"};
// ToFloat recognises the three float words through literals of its own, and ToHandle does the same
// for null, so a new spelling has to be entered there too.
constinit const VString kNan{u"NAN"};
constinit const VString kPlusInf{u"+INF"};
constinit const VString kMinusInf{u"-INF"};

// --- Reading -------------------------------------------------------------------

// The text a reader works on: up to its first NUL unit, which reads as the
// end. A reader may also start inside a text (a character literal within
// character ranges); its positions and messages then refer to that rest.
class Text {
public:
  // Keeps a reference to the string and a pointer into it, so the string has to outlive the reader
  // and stay unchanged meanwhile. from must lie between 0 and the length. When a text holds 12, a
  // NUL and more, the loop stops at length 2 and the readers ignore the rest.
  explicit Text(const VString& text, int from = 0) : text_(text), units_(text.Get() + from), from_(from) {
    int n = text.Length() - from;
    while (length_ < n && units_[length_] != 0) ++length_;
  }

  // Past the end this gives 0 without touching the buffer. The readers can therefore look ahead,
  // as in t[i + 1] or t[++i], with no bounds test: 0 is no digit, sign, quote or separator, so it
  // ends their loops and fails their checks.
  char16_t operator[](int i) const { return i < length_ ? units_[i] : 0; }
  bool AtEnd(int i) const { return i >= length_; }
  // An exact comparison in which case and surrounding blanks count.
  bool Is(std::u16string_view word) const { return std::u16string_view(units_, length_) == word; }
  int SkipBlanks(int i) const {
    while (i < length_ && (units_[i] == u' ' || units_[i] == u'\t')) ++i;
    return i;
  }
  // Index in the whole text.
  int Offset(int i) const { return from_ + i; }
  // ReadRangeCode needs the unshifted string, together with Offset, to open a second reader inside
  // it.
  const VString& Whole() const { return text_; }
  // The text the messages quote.
  VString Source() const { return from_ == 0 ? text_ : VString(units_, text_.Get() + text_.Length()); }

private:
  const VString& text_;
  const char16_t* units_;
  int from_;
  int length_ = 0;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Gives -1 for what is no hexadecimal digit, including the 0 read past the end, so the digit loops
// need only test the sign of the result.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// A one-unit string for the messages. The NUL that the readers see at the end
// of the text becomes the empty text: a NUL would cut the message short.
VString Unit(char16_t c) {
  if (c == 0) return VString::Empty;
  VString s(u' ', 1);
  s[0] = c;
  return s;
}

// Blanks, then "0x" and hexadecimal digits or decimal digits, accumulated
// modulo the width of U. On failure pos is where the digits were expected.
template <typename U>
bool ReadMagnitude(const Text& t, int& pos, U& value) {
  // The accumulation below may wrap, which is defined for unsigned types only.
  static_assert(std::is_unsigned_v<U>);
  int i = t.SkipBlanks(pos);
  U v = 0;
  // Only a 0 directly followed by x or X selects hexadecimal. "0" and "007" take the decimal
  // branch and give 0 and 7.
  if (t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    i += 2;
    int d = HexValue(t[i]);
    // The prefix needs at least one digit: for "0x" the call fails with pos at 2 and does not fall
    // back to the 0 alone. value stays unwritten on failure.
    if (d < 0) {
      pos = i;
      return false;
    }
    do {
      // For "0xAB" v is 10 after the first digit and 10 * 16 + 11 = 171 after the second.
      v = static_cast<U>(v * 16u + static_cast<unsigned>(d));
      d = HexValue(t[++i]);
    } while (d >= 0);
  } else {
    if (!IsDigit(t[i])) {
      pos = i;
      return false;
    }
    do {
      // Too large a number wraps and is not refused: in 32 bits 4294967297 comes out as 1.
      v = static_cast<U>(v * 10u + static_cast<unsigned>(t[i] - u'0'));
    } while (IsDigit(t[++i]));
  }
  pos = i;
  value = v;
  return true;
}

// Blanks, an optional sign with blanks after it, a magnitude; "-" negates modulo the width.
template <typename U>
bool ReadSigned(const Text& t, int& pos, U& value) {
  int i = t.SkipBlanks(pos);
  bool negative = t[i] == u'-';
  if (negative || t[i] == u'+') ++i;
  // Set before the magnitude is read and past the sign, so "- 5" is accepted. "+-5" fails, because
  // ReadMagnitude finds the second sign where a digit is due.
  pos = i;
  if (!ReadMagnitude(t, pos, value)) return false;
  // In 32 bits 0 - 5 is 0xFFFFFFFB, which the cast to int32_t in the callers turns into -5. The
  // sign works on hexadecimal numbers too: "-0x10" gives -16.
  if (negative) value = static_cast<U>(0u - value);
  return true;
}

// The members share one type, so the initialisers below must keep this order; a swap would still
// compile and report the wrong text.
struct NumberMessages {
  const VString& expected;
  const VString& syntax;
  const VString& unexpected;
};
const NumberMessages kSignedMessages{kSignedExpected, kSignedSyntax, kSignedUnexpected};
const NumberMessages kUnsignedMessages{kUnsignedExpected, kUnsignedSyntax, kUnsignedUnexpected};

// A whole integer literal: the number, then only blanks.
template <typename U, bool Signed>
U ReadIntegerLiteral(const VString& text) {
  // The common form, decimal digits after an optional minus and nothing
  // else, is read in one pass; it comes to the same value as the full reader.
  {
    const char16_t* p = text.Get();
    const int n = text.Length();
    // In an unsigned literal the minus is left in place. It is no digit, so the loop below stops
    // at once and the full reader reports it as a syntax error.
    const bool negative = Signed && n > 0 && p[0] == u'-';
    int i = negative ? 1 : 0;
    // An empty text and a lone "-" hold no digits and must not pass as 0; the full reader turns
    // them into errors.
    if (i < n) {
      U v = 0;
      for (; i < n && IsDigit(p[i]); ++i) v = static_cast<U>(v * 10u + static_cast<unsigned>(p[i] - u'0'));
      // The end is reached only if each unit after the sign was a digit. "12 ", "+5" and "0x1F"
      // leave the loop early, as does a NUL inside the text; v is then dropped and the text read
      // again from its start.
      if (i == n) return negative ? static_cast<U>(0u - v) : v;
    }
  }
  const NumberMessages& messages = Signed ? kSignedMessages : kUnsignedMessages;
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(messages.expected, 0);
  // Needs no initial value: the readers write it when they succeed, and a failure throws before it
  // is used. i then tells where the digits were due, for example 1 for "-x".
  U value;
  if (!(Signed ? ReadSigned(t, i, value) : ReadMagnitude(t, i, value)))
    throw VConvertError(messages.syntax.Format(text), i);
  i = t.SkipBlanks(i);
  if (!t.AtEnd(i)) throw VConvertError(messages.unexpected.Format(text, Unit(t[i])), i);
  return value;
}

// --- Writing -------------------------------------------------------------------

// Writers fill a small local buffer from its end and make the string once.
constexpr int kNumberRoom = 24;

VString Made(const char16_t* first, const char16_t* end) { return VString(first, end); }

// Digits and signs hold no NUL unit: copied without looking for one.
VString MadeOfDigits(const char16_t* first, const char16_t* end) {
  const int n = static_cast<int>(end - first);
  // The writer passed to Filled returns how many units it stored, here the full size asked for.
  return VString::Filled(n, [&](char16_t* out) {
    std::copy(first, end, out);
    return n;
  });
}

template <typename U>
char16_t* PutDecimal(char16_t* end, U value) {
  // The test comes after the digit, so 0 still gives one. For 305 the units 5, 0 and 3 are stored
  // from right to left, and the returned pointer is at the 3, where a caller can go on to put a
  // sign or separator in front.
  do {
    *--end = static_cast<char16_t>(u'0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  return end;
}

char16_t* PutHex(char16_t* end, uint64_t value, int digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Writes exactly the given number of digits: 0xABC with 4 gives 0ABC, and higher bits are
  // dropped, so the caller has to pick a count that covers the value.
  for (int i = 0; i < digits; ++i, value >>= 4) *--end = kDigits[value & 15u];
  return end;
}

template <typename S>
char16_t* PutSigned(char16_t* end, S value) {
  using U = std::make_unsigned_t<S>;
  // The magnitude of the smallest value only fits the unsigned type.
  U magnitude = value < 0 ? static_cast<U>(0u - static_cast<U>(value)) : static_cast<U>(value);
  char16_t* p = PutDecimal(end, magnitude);
  if (value < 0) *--p = u'-';
  return p;
}

template <typename S>
VString SignedText(S value) {
  // The longest text is that of the smallest int64_t, a minus and 19 digits, which makes 20 units.
  char16_t buffer[kNumberRoom];
  char16_t* end = buffer + kNumberRoom;
  return MadeOfDigits(PutSigned(end, value), end);
}

VString UnsignedText(uint64_t value, int hexDigits) {
  char16_t buffer[kNumberRoom];
  char16_t* end = buffer + kNumberRoom;
  char16_t* p;
  // A count of 0 asks for decimal, at most 20 digits. Otherwise the callers pass up to 16 digits,
  // which makes 18 units with the prefix.
  if (hexDigits == 0) {
    p = PutDecimal(end, value);
  } else {
    p = PutHex(end, value, hexDigits);
    *--p = u'x';
    *--p = u'0';
  }
  return MadeOfDigits(p, end);
}

}  // namespace

// --- Booleans ------------------------------------------------------------------

VString FromBool(int value) { return value ? kTrue : kFalse; }

// The word must be in lower case; blanks may stand on both sides. The result is both returned and
// stored, and value may be null.
int ToBool(const VString& text, int* value) {
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(kBoolExpected, 0);
  int result;
  int end;
  // Tests only whether the text continues with the word. A text that ends early fails the
  // comparison, since reading past its end gives 0. What follows the word is judged later: "truex"
  // matches here and is then refused for the x at index 4.
  auto matches = [&](const VString& word) {
    for (int k = 0; k < word.Length(); ++k)
      if (t[i + k] != word.Get()[k]) return false;
    return true;
  };
  if (matches(kTrue)) {
    result = 1;
    end = i + kTrue.Length();
  } else if (matches(kFalse)) {
    result = 0;
    end = i + kFalse.Length();
  } else {
    throw VConvertError(kBoolSyntax.Format(text), i);
  }
  end = t.SkipBlanks(end);
  if (!t.AtEnd(end)) throw VConvertError(kBoolUnexpected.Format(text, Unit(t[end])), end);
  // Stored last, so the caller's variable keeps its old value when a check above throws. The
  // integer readers do the same.
  if (value) *value = result;
  return result;
}

// --- Integers ------------------------------------------------------------------

// The small numbers that counters, indices and arguments meet most are
// written once and shared.
constexpr int32_t kFirst = -128, kLast = 1023;

VString FromInt32(int32_t value) {
  // Filled once, on the first call, with the texts of the 1152 numbers from -128 to 1023; the
  // language makes other threads wait until it is complete.
  static const std::vector<VString> kSmall = [] {
    std::vector<VString> texts;
    for (int32_t n = kFirst; n <= kLast; ++n) texts.push_back(SignedText(n));
    return texts;
  }();
  // The offset moves the range to start at 0: -128 is entry 0 and 5 is entry 133.
  if (value >= kFirst && value <= kLast) return kSmall[static_cast<size_t>(value - kFirst)];
  return SignedText(value);
}

// Overwrites the digits in place to spare a new string. Returns 1 when text now holds the value
// and 0 when it was left alone, in which case the caller still has to make the new text. A text
// held by more than one string is refused, as the change would show in all of them.
int RewriteInt32(VString& text, int32_t value) {
  // A number of the shared table must stay the table's text.
  if ((value >= kFirst && value <= kLast) || text.Capacity() == 0 || text.RefCount() != 1) return 0;
  char16_t buffer[kNumberRoom];
  char16_t* end = buffer + kNumberRoom;
  char16_t* first = PutSigned(end, value);
  const int n = static_cast<int>(end - first);
  // Only a text of the same length fits without touching the string's length: "1999" can become
  // "2000", but "9999" cannot become "10000".
  if (n != text.Length()) return 0;
  // Its own heap buffer, held by no other string: writable.
  std::copy(first, end, const_cast<char16_t*>(text.Get()));
  return 1;
}

// Does not use the table of small numbers, unlike FromInt32.
VString FromInt64(int64_t value) { return SignedText(value); }

VString FromUInt32(uint32_t value, int hex) {
  int digits = 0;
  // Hexadecimal texts are padded to whole steps of 2, 4 or 8 digits: 0xAB gives "0xAB", 0x100
  // gives "0x0100" and 0x10000 gives "0x00010000".
  if (hex) digits = value <= 0xFFu ? 2 : value <= 0xFFFFu ? 4 : 8;
  return UnsignedText(value, digits);
}

VString FromUInt64(uint64_t value, int hex) {
  int digits = 0;
  if (hex) {
    // The same steps as for 32 bits, extended by 12 and 16 digits: 0x100000000 gives
    // "0x000100000000". Each limit is the largest value its digit count can show, so PutHex drops
    // no bits.
    digits = value <= 0xFFu                ? 2
             : value <= 0xFFFFu            ? 4
             : value <= 0xFFFFFFFFu        ? 8
             : value <= 0xFFFFFFFFFFFFull ? 12
                                           : 16;
  }
  return UnsignedText(value, digits);
}

// Handle 0 is written as null and the others in hexadecimal; ToHandle reads both forms back.
VString FromHandle(uint32_t handle) { return handle == 0 ? kNull : FromUInt32(handle, 1); }

int32_t ToInt32(const VString& text, int32_t* value) {
  // Read as 32 unsigned bits and then reinterpreted, so "-1", "4294967295" and "0xFFFFFFFF" all
  // give -1.
  int32_t result = static_cast<int32_t>(ReadIntegerLiteral<uint32_t, true>(text));
  if (value) *value = result;
  return result;
}

int64_t ToInt64(const VString& text, int64_t* value) {
  // Wraps at 64 bits, so a number that ToInt32 would cut down to its low 32 bits is kept here.
  int64_t result = static_cast<int64_t>(ReadIntegerLiteral<uint64_t, true>(text));
  if (value) *value = result;
  return result;
}

uint32_t ToUInt32(const VString& text, uint32_t* value) {
  // No sign is accepted, not even a plus: "+5" is a syntax error at index 0.
  uint32_t result = ReadIntegerLiteral<uint32_t, false>(text);
  if (value) *value = result;
  return result;
}

uint64_t ToUInt64(const VString& text, uint64_t* value) {
  uint64_t result = ReadIntegerLiteral<uint64_t, false>(text);
  if (value) *value = result;
  return result;
}

uint32_t ToHandle(const VString& text, uint32_t* handle) {
  // The word has to be the whole text. " null" with a blank in front goes on to ToUInt32, which
  // throws because it finds no digit.
  uint32_t result = Text(text).Is(u"null") ? 0 : ToUInt32(text);
  if (handle) *handle = result;
  return result;
}

// --- Characters and strings ------------------------------------------------------

namespace {

// The letter of the two-unit escape that always stands for the unit, or 0.
// The quote is the one of the literal (' in characters, " in strings).
char16_t EscapeLetter(char16_t c, char16_t quote) {
  switch (c) {
    // The NUL gets the letter for the digit zero, not the value 0, so a result of 0 still means
    // that there is no such escape.
    case 0: return u'0';
    case 7: return u'a';
    case 8: return u'b';
    case 9: return u't';
    case 10: return u'n';
    case 11: return u'v';
    case 12: return u'f';
    case 13: return u'r';
    case u'\\': return u'\\';
    // Only the literal's own quote is escaped: an apostrophe stands as it is in a string, and a
    // double quote in a character literal.
    default: return c == quote ? quote : 0;
  }
}

// Writes the unit as it stands in a literal; returns the number of units written (at most 6).
int PutUnit(char16_t* out, char16_t c, char16_t quote, int escape) {
  // These escapes are used even when escape is 0; without them a quote or backslash in the value
  // would end or garble the literal.
  if (char16_t letter = EscapeLetter(c, quote)) {
    out[0] = u'\\';
    out[1] = letter;
    return 2;
  }
  // With escape set, units outside 0x20 to 0x52F take the \x form below; without it they are
  // copied raw.
  if (!escape || (c >= 0x20 && c <= 0x52F)) {
    out[0] = c;
    return 1;
  }
  out[0] = u'\\';
  out[1] = u'x';
  // Fills out[2] to out[5]. The padding to four digits matters, because ReadEscape takes up to
  // four: unit 0x7 followed by 0x2028 and the letter A is written \a\x2028A, and the A is not read
  // as part of the code.
  PutHex(out + 6, c, 4);
  return 6;
}

// The messages of the escape reader, which differ between characters and strings.
struct EscapeMessages {
  const VString& hex;
  const VString& invalid;
  bool quotesText;  // character messages quote the text as %0 and the unit as %1
};
const EscapeMessages kCharEscapes{kCharHex, kCharEscape, true};
const EscapeMessages kStringEscapes{kStringHex, kStringEscape, false};

// Reads the escape whose code is at pos (after the backslash); pos moves past it.
char16_t ReadEscape(const Text& t, int& pos, const EscapeMessages& messages) {
  // A backslash at the very end of the text gives 0 here, which is not the digit '0' and so
  // reaches the default case and throws.
  char16_t c = t[pos];
  char16_t value;
  switch (c) {
    case u'"': value = u'"'; break;
    case u'\'': value = u'\''; break;
    case u'0': value = 0; break;
    case u'\\': value = u'\\'; break;
    case u'a': value = 7; break;
    case u'b': value = 8; break;
    case u'f': value = 12; break;
    case u'n': value = 10; break;
    case u'r': value = 13; break;
    case u't': value = 9; break;
    case u'v': value = 11; break;
    case u'x':
    case u'X': {
      int i = pos + 1;
      int d = HexValue(t[i]);
      // The string version of this message has no placeholder and is thrown as it is.
      if (d < 0) throw VConvertError(messages.quotesText ? messages.hex.Format(t.Source()) : messages.hex, i);
      unsigned v = 0;
      // Takes one to four digits and leaves i at the first unit not used: \x41 gives 0x41, and in
      // \x0041B the B stays behind as the next character.
      for (int n = 0; n < 4 && d >= 0; ++n, d = HexValue(t[++i])) v = v * 16u + static_cast<unsigned>(d);
      pos = i;
      // Returns from here because pos already stands behind the digits; the step at the bottom
      // would skip one unit more.
      return static_cast<char16_t>(v);
    }
    default:
      throw VConvertError(messages.quotesText ? messages.invalid.Format(t.Source(), Unit(c))
                                              : messages.invalid.Format(Unit(c)),
                          pos);
  }
  ++pos;
  return value;
}

// A character literal from pos (blanks first); pos moves past its closing quote.
char16_t ReadCharLiteral(const Text& t, int& pos) {
  // Works on a copy of pos, which moves only once the closing quote has been found.
  int i = t.SkipBlanks(pos);
  if (t.AtEnd(i)) throw VConvertError(kCharExpected, 0);
  if (t[i] != u'\'') throw VConvertError(kCharQuote.Format(t.Source(), Unit(t[i])), i);
  ++i;
  char16_t c = t[i];
  // A lone opening quote has nothing to close.
  if (t.AtEnd(i)) throw VConvertError(kCharEnd.Format(t.Source(), Unit(c)), i);
  if (c == u'\\')
    c = ReadEscape(t, ++i, kCharEscapes);
  else
    ++i;
  // The unit after the opening quote is taken without a look at what it is. So ''' gives the quote
  // itself, while '' takes its second quote as the character and fails here for want of a closing
  // one.
  if (t[i] != u'\'') throw VConvertError(kCharEnd.Format(t.Source(), Unit(t[i])), i);
  pos = i + 1;
  return c;
}

// The number of units PutUnit writes for c.
int UnitSize(char16_t c, char16_t quote, int escape) {
  // Has to make the same decisions as PutUnit, since FromString sizes its buffer by this function
  // and fills it with the other. A change to one needs the same change in the other.
  if (EscapeLetter(c, quote)) return 2;
  return !escape || (c >= 0x20 && c <= 0x52F) ? 1 : 6;
}

}  // namespace

VString FromChar(char16_t ch, int escape) {
  // Room for the longest form: two quotes around the six units of a \x escape.
  char16_t buffer[8];
  buffer[0] = u'\'';
  int n = 1 + PutUnit(buffer + 1, ch, u'\'', escape);
  buffer[n++] = u'\'';
  return Made(buffer, buffer + n);
}

VString FromString(const char16_t* text, int count, int escape) {
  // Sized first, so that the literal is written once into its own buffer.
  int64_t size = 2;
  // Starts from the 2 quotes. The units a, " and b without further escapes give 2 + 1 + 2 + 1 = 6.
  // The sum has 64 bits because six units for each of up to 2^31 characters do not fit an int.
  for (int i = 0; i < count; ++i) size += UnitSize(text[i], u'"', escape);
  if (size > std::numeric_limits<int32_t>::max()) throw VOutOfMemory();
  return VString::Filled(static_cast<int>(size), [&](char16_t* out) {
    char16_t* p = out;
    *p++ = u'"';
    for (int i = 0; i < count; ++i) p += PutUnit(p, text[i], u'"', escape);
    *p++ = u'"';
    // Equals the size computed above as long as UnitSize and PutUnit agree.
    return static_cast<int>(p - out);
  });
}

char16_t ToChar(const VString& text, char16_t* ch) {
  Text t(text);
  int i = 0;
  // Moves i past the closing quote, so that only blanks may follow.
  char16_t c = ReadCharLiteral(t, i);
  i = t.SkipBlanks(i);
  if (!t.AtEnd(i)) throw VConvertError(kCharUnexpected.Format(text, Unit(t[i])), i);
  if (ch) *ch = c;
  return c;
}

// Unescapes a string literal into buffer and returns the number of units stored, at most capacity.
// No terminating NUL is added. When an error is thrown, buffer may already hold the characters
// read before it, but count is left alone.
int ToString(const VString& text, char16_t* buffer, int capacity, int* count) {
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(kStringExpected, 0);
  if (t[i] != u'"') throw VConvertError(kStringQuote.Format(Unit(t[i])), i);
  ++i;
  int stored = 0;
  for (;;) {
    char16_t c = t[i];
    if (t.AtEnd(i)) throw VConvertError(kStringEnd.Format(Unit(0)), i);
    // Tested before escapes are read, so only a bare quote ends the literal; an escaped one is
    // consumed by ReadEscape and stored.
    if (c == u'"') break;
    if (c == u'\\')
      c = ReadEscape(t, ++i, kStringEscapes);
    else
      ++i;
    // Characters beyond capacity are still parsed, so their syntax is checked, but they are
    // dropped without an error. With a null buffer the units are only counted, up to capacity.
    if (stored < capacity) {
      if (buffer) buffer[stored] = c;
      ++stored;
    }
  }
  i = t.SkipBlanks(i + 1);
  if (!t.AtEnd(i)) throw VConvertError(kStringUnexpected.Format(Unit(t[i])), i);
  if (count) *count = stored;
  return stored;
}

// --- Colours, points and rectangles ---------------------------------------------

VString FromColor(int red, int green, int blue, int alpha) {
  // The number sign and eight digits.
  char16_t buffer[9];
  buffer[0] = u'#';
  // Each component keeps its low 8 bits: 256 becomes 00 and -1 becomes FF. The wide type lets red
  // move up by 24 bits without reaching a sign bit.
  uint64_t rgba = (static_cast<uint64_t>(red & 0xFF) << 24) | (static_cast<uint64_t>(green & 0xFF) << 16) |
                  (static_cast<uint64_t>(blue & 0xFF) << 8) | static_cast<uint64_t>(alpha & 0xFF);
  PutHex(buffer + 9, rgba, 8);
  return Made(buffer, buffer + 9);
}

uint32_t ToColor(const VString& text, int* red, int* green, int* blue, int* alpha) {
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(kColorExpected, 0);
  if (t[i] != u'#') throw VConvertError(kColorHash.Format(text, Unit(t[i])), i);
  int d = HexValue(t[++i]);
  if (d < 0) throw VConvertError(kColorMissing.Format(text), i);
  uint32_t rgba = 0;
  do {
    // Red ends up in the highest byte because it is read first: #AF1250FF gives red 175, green 18,
    // blue 80 and alpha 255. With fewer digits the number fills the low end, so #FF gives alpha
    // 255 and 0 for the others.
    rgba = rgba * 16u + static_cast<uint32_t>(d);
    d = HexValue(t[++i]);
  } while (d >= 0);
  i = t.SkipBlanks(i);
  if (!t.AtEnd(i)) throw VConvertError(kColorUnexpected.Format(text, Unit(t[i])), i);
  if (red) *red = static_cast<int>(rgba >> 24);
  if (green) *green = static_cast<int>((rgba >> 16) & 0xFF);
  if (blue) *blue = static_cast<int>((rgba >> 8) & 0xFF);
  if (alpha) *alpha = static_cast<int>(rgba & 0xFF);
  return rgba;
}

namespace {

// Six references of one type, one for each place where ReadTuple can throw. The initialisers below
// depend on the member order.
struct TupleMessages {
  const VString& expected;
  const VString& open;
  const VString& missing;
  const VString& comma;
  const VString& close;
  const VString& unexpected;
};
const TupleMessages kPointMessages{kPointExpected, kPointOpen,  kPointMissing,
                                   kPointComma,    kPointClose, kPointUnexpected};
const TupleMessages kRectMessages{kRectExpected, kRectOpen, kRectMissing, kRectComma, kRectClose, kRectUnexpected};

// "<" and n signed numbers separated by "," and ">", blanks before every token.
void ReadTuple(const VString& text, int n, int32_t* values, const TupleMessages& messages) {
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(messages.expected, 0);
  if (t[i] != u'<') throw VConvertError(messages.open.Format(text, Unit(t[i])), i);
  ++i;
  // Values are stored as they are read, so a later error leaves the array partly filled. The
  // callers pass a local array for this reason and copy it out only after success.
  for (int k = 0; k < n; ++k) {
    if (k > 0) {
      i = t.SkipBlanks(i);
      // A text that ends here, such as "<10", reads as 0 and is reported as a missing comma as
      // well.
      if (t[i] != u',') throw VConvertError(messages.comma.Format(text), i);
      ++i;
    }
    uint32_t v;
    // Each number may have its own sign, blanks or hexadecimal form, and wraps at 32 bits as in
    // ToInt32.
    if (!ReadSigned(t, i, v)) throw VConvertError(messages.missing.Format(text), i);
    values[k] = static_cast<int32_t>(v);
  }
  i = t.SkipBlanks(i);
  if (t[i] != u'>') throw VConvertError(messages.close.Format(text, Unit(t[i])), i);
  i = t.SkipBlanks(i + 1);
  if (!t.AtEnd(i)) throw VConvertError(messages.unexpected.Format(text, Unit(t[i])), i);
}

// "<" and the numbers separated by "," and ">", without blanks.
VString TupleText(std::initializer_list<int32_t> values) {
  // Sized for at most four numbers: 11 units for the longest int32_t and one for a comma, plus the
  // two brackets.
  char16_t buffer[4 * 12 + 2];
  char16_t* end = buffer + sizeof buffer / sizeof buffer[0];
  char16_t* p = end;
  *--p = u'>';
  for (auto v = std::rbegin(values); v != std::rend(values); ++v) {
    // The text grows from right to left, so the comma is placed before the number to its left is
    // written. For {10, 20} the steps are >, 20, comma, 10 and <, which read as <10,20>.
    if (v != std::rbegin(values)) *--p = u',';
    p = PutSigned(p, *v);
  }
  *--p = u'<';
  return Made(p, end);
}

}  // namespace

VString FromPoint(const VPoint& point) { return TupleText({point.x, point.y}); }

VString FromPoint(int x, int y) { return TupleText({x, y}); }

// The order of the fields has to match the order in which ToRect stores them.
VString FromRect(const VRect& rect) { return TupleText({rect.left, rect.top, rect.right, rect.bottom}); }

VString FromRect(int x1, int y1, int x2, int y2) { return TupleText({x1, y1, x2, y2}); }

// Either pointer may be null, and both targets keep their values when the text is refused.
void ToPoint(const VString& text, int* x, int* y) {
  int32_t v[2];
  ReadTuple(text, 2, v, kPointMessages);
  if (x) *x = v[0];
  if (y) *y = v[1];
}

VPoint ToPoint(const VString& text) {
  VPoint point;
  ToPoint(text, &point.x, &point.y);
  return point;
}

void ToRect(const VString& text, int* x1, int* y1, int* x2, int* y2) {
  int32_t v[4];
  // The array size and the count passed here have to agree, since ReadTuple writes exactly that
  // many numbers on success.
  ReadTuple(text, 4, v, kRectMessages);
  if (x1) *x1 = v[0];
  if (y1) *y1 = v[1];
  if (x2) *x2 = v[2];
  if (y2) *y2 = v[3];
}

VRect ToRect(const VString& text) {
  VRect rect;
  ToRect(text, &rect.left, &rect.top, &rect.right, &rect.bottom);
  return rect;
}

// --- Lists and vectors -----------------------------------------------------------

VString FromList(const VStringList* list) {
  // A null list is treated like an empty one and gives "[]".
  int n = list ? list->GetCount() : 0;
  // Two brackets and one comma fewer than there are names: for "ab" and "c" the size is 2 + 1 + 3
  // = 6, the length of [ab,c].
  int64_t size = 2 + (n > 0 ? n - 1 : 0);
  for (int i = 0; i < n; ++i) size += list->GetString(i).Length();
  if (size > std::numeric_limits<int32_t>::max()) throw VOutOfMemory();
  return VString::Filled(static_cast<int>(size), [&](char16_t* out) {
    char16_t* p = out;
    *p++ = u'[';
    for (int i = 0; i < n; ++i) {
      if (i > 0) *p++ = u',';
      // Names are copied without quotes or escapes, so only names free of commas and spaces come
      // back unchanged from ToList.
      const VString& name = list->GetString(i);
      p = std::copy_n(name.Get(), name.Length(), p);
    }
    *p++ = u']';
    return static_cast<int>(p - out);
  });
}

void ToList(const VString& text, VStringList* list) {
  Text t(text);
  // The first and last units are the brackets; a shorter text holds no names.
  int end = 0;
  while (!t.AtEnd(end)) ++end;
  // Nothing is thrown for a null list or a text without names; the list simply stays as it is.
  if (!list || end < 2) return;
  // All spaces are removed, also those inside names: "[a b, c]" gives ab and c. Tabs are kept.
  std::u16string names;
  for (int i = 1; i < end - 1; ++i)
    if (t[i] != u' ') names.push_back(t[i]);
  // Without this test "[]" would add one empty name, because the loop below handles at least one.
  if (names.empty()) return;
  size_t from = 0;
  for (;;) {
    size_t comma = names.find(u',', from);
    // The last name has no comma after it and runs to the end. For "a,b" the first pass takes 0 to
    // 1 and sets from to 2, and the second takes 2 to 3 and leaves the loop.
    size_t to = comma == std::u16string::npos ? names.size() : comma;
    VString name(names.data() + from, names.data() + to);
    // Adds to what the list already holds, skipping names it finds there, so a repeated name
    // enters once.
    if (!list->Find(name, nullptr)) list->Add(name, nullptr);
    if (comma == std::u16string::npos) break;
    from = comma + 1;
  }
}

VStringVector FromInt32Vector(const VIndexVector& values) {
  VStringVector texts(values.GetSize());
  for (int i = 0; i < values.GetSize(); ++i) texts.Set(i, FromInt32(values.Get(i)));
  return texts;
}

// The first text that is no integer ends the conversion with the error of ToInt32, whose position
// counts within that element. No partly filled vector is returned.
VIndexVector ToInt32Vector(const VStringVector& texts) {
  VIndexVector values(texts.GetSize());
  for (int i = 0; i < texts.GetSize(); ++i) values.Set(i, ToInt32(texts.Get(i)));
  return values;
}

// --- Character ranges ------------------------------------------------------------

namespace {

struct RangeCode {
  uint32_t value;
  int position;  // of its first unit
};

// An unsigned number or a character literal from pos (blanks first); pos moves past it.
RangeCode ReadRangeCode(const Text& t, int& pos, const VString& missing) {
  // Tries the number on a copy, because a failed ReadMagnitude still moves its position to where
  // the digits broke off.
  int i = pos;
  uint32_t value;
  if (ReadMagnitude(t, i, value)) {
    RangeCode code{value, t.SkipBlanks(pos)};
    pos = i;
    return code;
  }
  // Only a quote where the code starts opens a literal: "0x'A'" is a broken number.
  int start = t.SkipBlanks(pos);
  // For "0x'A'" i is 2 while the code started at 0, so the error points behind the prefix.
  if (i != start || t[i] != u'\'') throw VConvertError(missing, i);
  // The literal's messages quote the text from its opening quote and count from there.
  Text literal(t.Whole(), t.Offset(i));
  int end = 0;
  char16_t c = ReadCharLiteral(literal, end);
  RangeCode code{c, i};
  // end counts from the opening quote, so it is added to the quote's index: in 65-'Z' the quote is
  // at 3, end is 3 and pos becomes 6.
  pos = i + end;
  return code;
}

}  // namespace

VString FromCharRanges(const VIndexVector& triples) {
  VString text;
  // Each entry is first, last and target code; an incomplete group at the end is ignored.
  for (int i = 0; i + 2 < triples.GetSize(); i += 3) {
    int first = triples.Get(i);
    int last = triples.Get(i + 1);
    int target = triples.Get(i + 2);
    if (i > 0) text += u",";
    text += FromChar(static_cast<char16_t>(first), 1);
    // Parts that say nothing new are left out: 65, 90, 97 gives 'A'-'Z':'a', while 65, 65, 65
    // gives just 'A'. ToCharRanges fills them in again from the first code.
    if (first != last) text += VString(u"-") + FromChar(static_cast<char16_t>(last), 1);
    if (target != first) text += VString(u":") + FromChar(static_cast<char16_t>(target), 1);
  }
  return text;
}

VIndexVector ToCharRanges(const VString& text) {
  // Source code by target code; a later range overwrites an earlier one.
  auto sources = std::make_unique<uint16_t[]>(65536);
  Text t(text);
  int i = t.SkipBlanks(0);
  // A blank text has no ranges and gives an empty vector.
  while (!t.AtEnd(i)) {
    RangeCode first = ReadRangeCode(t, i, kRangeMissingFirst);
    // Without a last code the range holds one character, and without a target it maps to itself.
    RangeCode last = first;
    RangeCode target = first;
    int k = t.SkipBlanks(i);
    if (t[k] == u'-') {
      i = k + 1;
      last = ReadRangeCode(t, i, kRangeMissingLast);
      k = t.SkipBlanks(i);
    }
    if (t[k] == u':') {
      i = k + 1;
      target = ReadRangeCode(t, i, kRangeMissingMapTo);
    }
    // Code 0 is refused because a 0 in the sources table means that no range maps to that target.
    auto valid = [](uint32_t code) { return code >= 1 && code <= 65535; };
    if (!valid(first.value)) throw VConvertError(kRangeWrongFirst, first.position);
    if (!valid(last.value)) throw VConvertError(kRangeWrongLast, last.position);
    if (!valid(target.value)) throw VConvertError(kRangeWrongMapTo, target.position);
    if (first.value > last.value) throw VConvertError(kRangeInvalid, first.position);
    // The checks above limit all three codes to 65535, so this sum cannot wrap. With 65 to 90
    // mapped to 65520 the last target would be 65545, which is refused.
    if (target.value + (last.value - first.value) > 65535) throw VConvertError(kRangeCanNotMap, target.position);
    for (uint32_t c = first.value; c <= last.value; ++c)
      sources[target.value + (c - first.value)] = static_cast<uint16_t>(c);
    i = t.SkipBlanks(i);
    if (t.AtEnd(i)) break;
    if (t[i] != u',') throw VConvertError(kRangeUnexpected.Format(Unit(t[i])), i);
    // At the end of the text after a comma the loop simply stops, so a trailing comma is accepted.
    i = t.SkipBlanks(i + 1);
  }
  // Runs of targets whose source keeps the same distance become one triple each.
  std::vector<int> triples;
  // Walks the targets in rising order, so the triples come out sorted by target and not as they
  // were written. 'A'-'M':'a','N'-'Z':'n' keeps the distance -32 throughout and becomes the single
  // triple 65, 90, 97.
  for (int target = 1; target < 65536;) {
    if (sources[target] == 0) {
      ++target;
      continue;
    }
    int start = target;
    int shift = sources[target] - target;
    while (target + 1 < 65536 && sources[target + 1] != 0 && sources[target + 1] - (target + 1) == shift) ++target;
    // The same layout that FromCharRanges reads: first source, last source, first target.
    triples.insert(triples.end(), {sources[start], sources[target], start});
    // target stands on the last unit of the run, so one step leads to the first unit not yet
    // handled.
    ++target;
  }
  VIndexVector result(static_cast<int>(triples.size()));
  for (size_t k = 0; k < triples.size(); ++k) result.Set(static_cast<int>(k), triples[k]);
  return result;
}

// --- Floats ------------------------------------------------------------------------

namespace {

constexpr int kLowestPower = -53;
constexpr int kHighestPower = 46;

// Built on first use; the language guarantees one complete build even when two
// threads arrive at once. Both tables come from repeated multiplication, so
// their entries are what that gives, not the correctly rounded powers: the
// written texts depend on it.
struct FloatTables {
  double power[kHighestPower - kLowestPower + 1];  // 10^j at j - kLowestPower
  int digits[255];                                 // N(k): exponent m = k - 127 times log10(2), truncated
  double scale[255];                               // S(k): 10^-N(k)

  FloatTables() {
    double p = 1.0;
    // Both loops start from 1 at j = 0, which is index 53, and work outwards.
    for (int j = 0; j <= kHighestPower; ++j, p *= 10.0) power[j - kLowestPower] = p;
    p = 1.0;
    for (int j = 0; j >= kLowestPower; --j, p *= 0.1) power[j - kLowestPower] = p;

    constexpr double kLog2 = 0.301029995663981195;
    // Exponent field 0 belongs to zero and the subnormal numbers. The scale of 0 makes FromFloat
    // write both with the digits 0.0.
    digits[0] = 0;
    scale[0] = 0.0;
    for (int k = 1; k < 255; ++k) {
      int m = k - 127;
      // Truncated towards zero on both sides: m = 10 gives 3 and m = -10 gives -3.
      digits[k] = m >= 0 ? static_cast<int>(m * kLog2) : -static_cast<int>(-m * kLog2);
    }
    double s = 1.0;
    scale[127] = s;
    // The scale changes only where the decimal exponent steps: N goes from 0 to 1 at k = 131, and
    // the factor becomes 0.1 there. The loop below mirrors this downwards with factors of 10.
    for (int k = 128; k < 255; ++k) scale[k] = s *= digits[k] > digits[k - 1] ? 0.1 : 1.0;
    s = 1.0;
    for (int k = 126; k >= 1; --k) scale[k] = s *= digits[k] < digits[k + 1] ? 10.0 : 1.0;
  }

  // Performs no check, so j must lie within kLowestPower and kHighestPower.
  double Power(int64_t j) const { return power[j - kLowestPower]; }
};

const FloatTables& Tables() {
  static const FloatTables tables;
  return tables;
}

float ReadFloat(const Text& t, const VString& text) {
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(kFloatExpected, 0);
  bool negative = t[i] == u'-';
  if (negative || t[i] == u'+') i = t.SkipBlanks(i + 1);
  // At least one digit must stand before the point, so ".5" is refused while "5." is accepted.
  if (!IsDigit(t[i])) throw VConvertError(kFloatSyntax.Format(text), i);
  uint64_t integer = 0;
  do integer = integer * 10u + static_cast<unsigned>(t[i] - u'0');
  while (IsDigit(t[++i]));

  // Nine significant fraction digits count; when the integer part is 0 the
  // zeros before the first of them only shift the value.
  int64_t fractionDigits = 0;  // C: digits up to the last counted non-zero one
  uint32_t fraction = 0;       // F: the number they form
  if (t[i] == u'.') {
    int64_t zeros = 0;
    int counted = 0;
    uint32_t digits = 0;
    // A non-zero integer part makes the fraction's leading zeros count. It also keeps
    // fractionDigits at 9 or less, within the range of Power below.
    bool significant = integer != 0;
    for (++i; IsDigit(t[i]); ++i) {
      unsigned d = t[i] - u'0';
      if (!significant && d == 0) {
        ++zeros;
        continue;
      }
      significant = true;
      // Further digits are read past but cut off, not rounded in.
      if (counted == 9) continue;
      digits = digits * 10u + d;
      ++counted;
      // Trailing zeros are left out of both results. "12.750" gives fraction 75 with 2 digits, and
      // "0.00125" gives 125 with 2 zeros + 3 counted = 5 digits.
      if (d != 0) {
        fraction = digits;
        fractionDigits = zeros + counted;
      }
    }
  }
  uint32_t exponent = 0;
  if (t[i] == u'e' || t[i] == u'E') {
    ++i;
    if (!ReadSigned(t, i, exponent)) throw VConvertError(kFloatExponent.Format(text), i);
  }
  i = t.SkipBlanks(i);
  if (!t.AtEnd(i)) throw VConvertError(kFloatUnexpected.Format(text, Unit(t[i])), i);

  // The cast to int32_t brings back the sign of the exponent. The subtraction runs in 64 bits
  // because it could pass the smallest int32_t. This test and the one against kHighestPower keep q
  // inside the power table.
  int64_t q = static_cast<int64_t>(static_cast<int32_t>(exponent)) - fractionDigits;
  if (q < kLowestPower) return 0.0f;
  // A zero mantissa stays zero under any exponent.
  if (integer == 0 && fraction == 0) return negative ? -0.0f : 0.0f;
  if (q > kHighestPower) return negative ? -std::numeric_limits<float>::infinity()
                                         : std::numeric_limits<float>::infinity();
  const FloatTables& tables = Tables();
  // The number is put together as an integer and then scaled: for 12.75 it is 75 + 12 * 10^2 =
  // 1275, times 10^-2.
  double mantissa = fraction;
  // Unsigned, so that integer parts above the signed range keep their sign.
  if (integer != 0) mantissa += static_cast<double>(integer) * tables.Power(fractionDigits);
  double value = mantissa * tables.Power(q);
  return static_cast<float>(negative ? -value : value);
}

}  // namespace

VString FromFloat(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  // Infinities and NaN have exponent field 255, for which the tables have no entry, so they must
  // be gone before the lookup. The payload and sign of a NaN are not written.
  if (bits == 0x7F800000u) return kPlusInf;
  if (bits == 0xFF800000u) return kMinusInf;
  if (std::isnan(value)) return kNan;

  const FloatTables& tables = Tables();
  // False for negative zero, which is therefore written as 0.0 without a sign.
  bool negative = value < 0.0f;
  int k = static_cast<int>((bits >> 23) & 0xFF);
  int n = tables.digits[k];
  // 9 to 11 digits of the magnitude: the value is v times 10^(n - 9).
  double magnitude = std::fabs(static_cast<double>(value));
  // The cast cuts off the remaining digits. 12.75 has n = 0 and gives v = 12750000000; with p = -9
  // the last nine digits form the fraction.
  uint64_t v = static_cast<uint64_t>(magnitude * tables.scale[k] * 1e9);
  int p = n - 9;
  int exponent = 0;
  int fractionDigits;
  // Three layouts follow from n. Below 0 one factor of 10^n moves into the exponent, so 0.001f is
  // written 1.000000047e-3. From 0 to 9 there is no exponent: 1500 has n = 3, six fraction digits
  // and gives 1500.0. Above 9 all digits stand before the point, so n = 19 ends in .0e10.
  if (p < -9) {
    exponent = n;
    fractionDigits = 9;
  } else if (p > 0) {
    exponent = p;
    fractionDigits = 0;
  } else {
    fractionDigits = -p;
  }
  uint64_t unit = 1;
  for (int d = 0; d < fractionDigits; ++d) unit *= 10u;

  char16_t buffer[40];
  char16_t* end = buffer + 40;
  char16_t* q = end;
  // Comes first because the text is built from its end; an exponent of 0 is left out.
  if (exponent != 0) {
    q = PutSigned(q, exponent);
    *--q = u'e';
  }
  // Fraction digits without trailing zeros, at least one.
  uint64_t fraction = v % unit;
  int written = fractionDigits;
  while (written > 1 && fraction % 10u == 0) {
    fraction /= 10u;
    --written;
  }
  // Happens from n = 9 upwards, where v has no fraction digits; the 0 keeps a digit after the
  // point.
  if (written == 0) {
    *--q = u'0';
  } else {
    // Runs by count and not until the fraction is 0, so leading zeros survive: 47 with nine digits
    // is written 000000047.
    for (int d = 0; d < written; ++d, fraction /= 10u) *--q = static_cast<char16_t>(u'0' + fraction % 10u);
  }
  *--q = u'.';
  q = PutDecimal(q, v / unit);
  if (negative) *--q = u'-';
  return Made(q, end);
}

float ToFloat(const VString& text, float* value) {
  Text t(text);
  float result;
  // The three words must match exactly. "INF" without a sign or " NAN" with a blank goes to
  // ReadFloat, which throws a syntax error.
  if (t.Is(u"NAN"))
    result = std::bit_cast<float>(0x7FC00001u);
  else if (t.Is(u"+INF"))
    result = std::numeric_limits<float>::infinity();
  else if (t.Is(u"-INF"))
    result = -std::numeric_limits<float>::infinity();
  else
    result = ReadFloat(t, text);
  if (value) *value = result;
  return result;
}
