// Evaluators of the string and character operations.
//
// Concatenation, the index, length and case see every decoded code unit; the
// substring, find and parse functions see the text up to its first NUL, as
// zero-terminated texts do.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "operators/OperandTypes.h"
#include "operators/OperatorEvaluators.h"
#include "operators/VCharCase.h"
#include "operators/VFixedFloat.h"

namespace {

using I32 = VInt32Operand;
using U32 = VUInt32Operand;
using I64 = VInt64Operand;
using U64 = VUInt64Operand;
using F32 = VFloatOperand;
using Chr = VCharOperand;

// The upper limit for the width of a formatted integer. It leaves ample room for the longest
// number, 64 binary digits and a sign.
constexpr int kMaxDigits = 128;

// Gives all decoded units, NULs included. Functions that treat the text as zero-terminated cut it
// with UpToNul afterwards.
std::u16string ReadString(const VStringVector& arguments, int i) { return DecodeStringLiteral(arguments.Get(i)); }

// --- Concatenation and character arithmetic ------------------------------------------

VString StringPlusString(const VStringVector& arguments) {
  const VString& right = arguments.Get(1);
  const VString& left = arguments.Get(0);
  // One buffer for both texts. The lengths of the two literals serve as capacity, and they are
  // widened before the addition so that the sum cannot overflow an int.
  std::u16string units(static_cast<size_t>(left.Length()) + static_cast<size_t>(right.Length()), u'\0');
  int leftCount = 0;
  int rightCount = 0;
  ToString(left, units.data(), left.Length(), &leftCount);
  // Starts right behind the units that the left text really produced, not behind its capacity, so
  // the two texts meet without a gap.
  ToString(right, units.data() + leftCount, right.Length(), &rightCount);
  // Checked on a 64-bit sum, before the int sum in the next line is formed. That line then cuts
  // off the unused rest of the buffer.
  VOperator::CheckStringLength(int64_t(leftCount) + rightCount);
  return StringLiteral(std::u16string_view(units).substr(0, static_cast<size_t>(leftCount + rightCount)));
}

VString StringPlusChar(const VStringVector& arguments) {
  std::u16string units = ReadString(arguments, 0);
  // The length is checked as it will be after the append, before the text grows.
  VOperator::CheckStringLength(int64_t(units.size()) + 1);
  units += ReadOperand<Chr>(arguments, 1);
  return StringLiteral(units);
}

VString CharPlusString(const VStringVector& arguments) {
  (void)arguments.Get(1);
  const char16_t ch = ReadOperand<Chr>(arguments, 0);
  const std::u16string units = ReadString(arguments, 1);
  VOperator::CheckStringLength(int64_t(units.size()) + 1);
  return StringLiteral(ch + units);
}

// Characters count modulo 65536 with the low 16 bits of the number.
template <class L, class R, class Op>
VString CharArithmetic(const VStringVector& arguments) {
  const auto left = ReadOperand<L>(arguments, 0);
  const auto right = ReadOperand<R>(arguments, 1);
  // Both sides are cut to 16 bits and calculated as uint32_t, where wrapping is well defined, and
  // the result is cut to 16 bits again. A character plus 65536 is itself, and character 0 minus 1
  // is 65535.
  return FromChar(char16_t(Op()(uint32_t(uint16_t(left)), uint32_t(uint16_t(right)))), 1);
}

// Unlike the other differences with a character this one is a signed int32: 'a' - 'c' gives -2.
// Two 16-bit values cannot overflow it. The left operand has its own statement so that it is read
// first.
VString CharMinusChar(const VStringVector& arguments) {
  const int left = ReadOperand<Chr>(arguments, 0);
  return FromInt32(left - int(ReadOperand<Chr>(arguments, 1)));
}

// --- Index, length and case ----------------------------------------------------------

VString StringIndex(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  const int32_t index = ReadOperand<I32>(arguments, 1);
  // An index outside the text yields the NUL character and no error, so the result looks the same
  // as that of a NUL held in the text. StringIndexSetter raises in this case.
  const bool inside = index >= 0 && size_t(index) < units.size();
  return FromChar(inside ? units[size_t(index)] : u'\0', 1);
}

VString StringIndexSetter(const VStringVector& arguments) {
  std::u16string units = ReadString(arguments, 0);
  const int32_t index = ReadOperand<I32>(arguments, 1);
  const char16_t ch = ReadOperand<Chr>(arguments, 2);
  // The index equal to the length is outside too: in a text of three units index 3 raises, so the
  // setter can replace a unit but not append one. The message is given the index as its literal
  // text.
  if (index < 0 || size_t(index) >= units.size())
    throw VOperator::VError(VOperator::VError::Msg3.Format(arguments.Get(1)));
  units[size_t(index)] = ch;
  return StringLiteral(units);
}

// Counts UTF-16 code units, including those behind a NUL. A character outside the basic plane
// counts as two.
VString StringLength(const VStringVector& arguments) {
  return FromInt32(static_cast<int32_t>(ReadString(arguments, 0).size()));
}

template <char16_t (*Map)(char16_t)>
VString CharCase(const VStringVector& arguments) {
  return FromChar(Map(ReadOperand<Chr>(arguments, 0)), 1);
}

// Maps unit by unit, so the length never changes, and the halves of a surrogate pair reach Map
// separately.
template <char16_t (*Map)(char16_t)>
VString StringCase(const VStringVector& arguments) {
  std::u16string units = ReadString(arguments, 0);
  std::transform(units.begin(), units.end(), units.begin(), Map);
  return StringLiteral(units);
}

// --- Substrings and find -------------------------------------------------------------

// A count of at most 0 is nothing, one beyond the text all of it.
size_t Clip(int64_t count, size_t length) { return count <= 0 ? 0 : std::min(size_t(count), length); }

VString StringLeft(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  // The view points into units, which therefore has to live until the literal is built. The same
  // holds for the other functions that keep a view of their text.
  const std::u16string_view text = UpToNul(units);
  return StringLiteral(text.substr(0, Clip(ReadOperand<I32>(arguments, 1), text.size())));
}

VString StringRight(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  const std::u16string_view text = UpToNul(units);
  // Since Clip returns at most the text's length, the start cannot fall below 0. For "hello" and 2
  // it is 5 - 2 = 3, which gives "lo"; a count of 9 gives the whole text.
  return StringLiteral(text.substr(text.size() - Clip(ReadOperand<I32>(arguments, 1), text.size())));
}

// The run of code units that middle and remove address: a negative index moves
// to 0 and shortens the count by as much; the run ends at the text's end.
struct VRun {
  // At most the length of the text, a position that substr and erase accept without throwing.
  size_t index;
  size_t count;
};

VRun ReadRun(const VStringVector& arguments, size_t length) {
  // Both numbers are widened to 64 bits because the sum below could leave the int32 range when
  // both are strongly negative.
  int64_t index = ReadOperand<I32>(arguments, 1);
  int64_t count = ReadOperand<I32>(arguments, 2);
  if (index < 0) {
    // For "hello" with index -2 and count 4 the count drops to 2 and the run covers "he", as if
    // the text had two units before its start.
    count += index;
    index = 0;
  }
  // An empty run is placed at the end of the text, so callers can use it without a test of their
  // own.
  if (size_t(index) >= length || count <= 0) return {length, 0};
  return {size_t(index), Clip(count, length - size_t(index))};
}

VString StringMiddle(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  const std::u16string_view text = UpToNul(units);
  const VRun run = ReadRun(arguments, text.size());
  return StringLiteral(text.substr(run.index, run.count));
}

VString StringRemove(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  // A copy and not a view, because erase changes it. Units behind the first NUL are dropped here,
  // so they are missing from the result even when the run is empty.
  std::u16string text(UpToNul(units));
  const VRun run = ReadRun(arguments, text.size());
  return StringLiteral(text.erase(run.index, run.count));
}

VString StringInsert(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  std::u16string text(UpToNul(units));
  const std::u16string inserted = ReadString(arguments, 1);
  const int64_t index = ReadOperand<I32>(arguments, 2);
  VOperator::CheckStringLength(int64_t(text.size()) + int64_t(UpToNul(inserted).size()));
  // An index below 0 inserts at the front and one past the end appends, so insert never sees a
  // position it would throw on.
  return StringLiteral(text.insert(size_t(std::clamp<int64_t>(index, 0, int64_t(text.size()))), UpToNul(inserted)));
}

// -1 unless the start lies inside the text; a NUL is found at the terminator.
template <class K>
VString StringFind(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  const std::u16string_view text = UpToNul(units);
  std::u16string needle;
  // The character form becomes a text of one unit, so both forms share the search below.
  if constexpr (std::is_same_v<K, Chr>)
    needle.assign(1, ReadOperand<Chr>(arguments, 1));
  else
    needle = ReadString(arguments, 1);
  const int32_t start = ReadOperand<I32>(arguments, 2);
  // Comes before any look at the needle. An empty text therefore gives -1 for every needle, even
  // for an empty one or a NUL.
  if (start < 0 || size_t(start) >= text.size()) return FromInt32(-1);
  // Needs its own answer, because UpToNul would make an empty needle of it and that matches at the
  // start. In "abc" a NUL is found at 3.
  if constexpr (std::is_same_v<K, Chr>)
    if (needle[0] == u'\0') return FromInt32(static_cast<int32_t>(text.size()));
  // The position counts from the beginning of the text, not from start. An empty needle is found
  // at start itself.
  const size_t found = text.find(UpToNul(needle), size_t(start));
  return FromInt32(found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found));
}

// --- Parsing -------------------------------------------------------------------------

// Reads code units past the end as NUL.
struct VScan {
  std::u16string_view text;
  size_t i = 0;

  // NUL is neither blank, sign nor digit, so every scanning loop ends at the end of the text
  // without a bounds test of its own.
  char16_t Peek(size_t ahead = 0) const { return i + ahead < text.size() ? text[i + ahead] : u'\0'; }
  void SkipBlanks() {
    while (Peek() == u' ' || (Peek() >= 9 && Peek() <= 13)) ++i;
  }
  // Skips a "+" or "-" and tells whether it was a "-".
  bool Sign() {
    // Takes one sign at most. In "+-5" the "-" is left standing, and the caller then fails because
    // it is no digit.
    if (Peek() != u'+' && Peek() != u'-') return false;
    return text[i++] == u'-';
  }
};

bool IsDecimal(char16_t c) { return c >= u'0' && c <= u'9'; }

// The digit's value, or a value of at least 36 for any other unit.
unsigned DigitValue(char16_t c) {
  // Callers compare the result with their radix. One test so rejects foreign units, which give 36,
  // and digits too large for the radix, such as 8 in radix 8.
  if (IsDecimal(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 36;
}

// Digits wrap at the width of U; false when no digit of the radix follows the
// blanks and the sign.
template <class U>
bool ParseInteger(std::u16string_view text, unsigned radix, U& value) {
  VScan scan{text};
  scan.SkipBlanks();
  const bool negative = scan.Sign();
  // Leaves value untouched when it returns false, as for an empty text or a sign alone. What
  // follows the last digit is not looked at, so " -12abc" reads as -12.
  if (DigitValue(scan.Peek()) >= radix) return false;
  U v = 0;
  // Overflow is no failure: 4294967297 read into 32 bits gives 1.
  for (unsigned d; (d = DigitValue(scan.Peek())) < radix; ++scan.i) v = U(v * radix + d);
  // Negation modulo the width of U serves signed and unsigned results alike. "-1" becomes
  // 4294967295 in 32 bits, which the caller's cast turns into -1 for an int32 and leaves as it is
  // for a uint32.
  value = negative ? U(U(0) - v) : v;
  return true;
}

template <class K, bool WithRadix>
VString ParseIntegerOperand(const VStringVector& arguments) {
  using U = std::make_unsigned_t<typename K::T>;
  const std::u16string units = ReadString(arguments, 0);
  // Returned as its own literal text when nothing can be parsed, without being read as a number
  // here.
  const VString& fallback = arguments.Get(1);
  unsigned radix = 10;
  if constexpr (WithRadix) {
    const int32_t r = ReadOperand<I32>(arguments, 2);
    // Any other radix, 7 for instance, silently counts as 10. FormatInteger follows the same rule.
    if (r == 2 || r == 8 || r == 16) radix = unsigned(r);
  }
  U value = 0;
  if (!ParseInteger(UpToNul(units), radix, value)) return fallback;
  return K::Write(typename K::T(value));
}

VString ParseFloatOperand(const VStringVector& arguments) {
  const std::u16string units = ReadString(arguments, 0);
  const VString& fallback = arguments.Get(1);
  VScan scan{UpToNul(units)};
  scan.SkipBlanks();
  const bool negative = scan.Sign();
  // At least one digit must follow the sign, directly or behind a point. ".5" and "5." are
  // numbers, "." and "-." return the fallback.
  if (!IsDecimal(scan.Peek()) && !(scan.Peek() == u'.' && IsDecimal(scan.Peek(1)))) return fallback;
  float v = 0.0f;
  // Accumulates in float, so long digit runs are rounded at each step. The result can differ in
  // the last bits from that of a correctly rounding parser.
  for (; IsDecimal(scan.Peek()); ++scan.i) v = v * 10.0f + float(scan.Peek() - u'0');
  if (scan.Peek() == u'.') {
    // The weight of the next decimal place, reduced tenfold after each digit: "2.25" adds 2 * 0.1
    // and then 5 * 0.01 to 2.
    float f = 0.1f;
    for (++scan.i; IsDecimal(scan.Peek()); ++scan.i, f *= 0.1f) v += float(scan.Peek() - u'0') * f;
  }
  if (scan.Peek() == u'e' || scan.Peek() == u'E') {
    ++scan.i;
    const bool negativeExponent = scan.Sign();
    // Stays 0 when no digit follows the "e", so "1e" is 1. The digits wrap at 32 bits, and being
    // unsigned they may do so, as may the negation below.
    uint32_t x = 0;
    for (; IsDecimal(scan.Peek()); ++scan.i) x = x * 10u + unsigned(scan.Peek() - u'0');
    const int32_t exponent = int32_t(negativeExponent ? 0u - x : x);
    // A zero stays zero: 0 times an infinite power would be a NaN.
    if (exponent != 0 && v != 0.0f) v *= float(std::pow(10.0, double(exponent)));
  }
  return FromFloat(negative ? -v : v);
}

// --- Formatting ----------------------------------------------------------------------

VString EmptyString(const VStringVector&) { return VString(u"\"\""); }

VString RepeatChar(const VStringVector& arguments) {
  const char16_t ch = ReadOperand<Chr>(arguments, 0);
  const int32_t count = ReadOperand<I32>(arguments, 1);
  // A NUL gives the empty text just like a count of 0 or less.
  if (count <= 0 || ch == 0) return EmptyString(arguments);
  VOperator::CheckStringLength(count);
  // The literal of one unit gives the form of every unit; the result is
  // written once, without a decoded copy of its own size before it.
  const VString one = StringLiteral(std::u16string_view(&ch, 1));
  // The length of one unit in literal form, without the two quotes. A unit written as a
  // two-character escape and repeated 3 times needs 3 * 2 + 2 = 8.
  const int unit = one.Length() - 2;
  const int size = count * unit + 2;
  return VString::Filled(size, [&](char16_t* out) {
    char16_t* p = out;
    *p++ = u'"';
    // A unit that stands for itself is a plain fill with the character behind the opening quote.
    // An escaped one has to be copied as a whole each time.
    if (unit == 1) {
      p = std::fill_n(p, count, one[1]);
    } else {
      for (int i = 0; i < count; ++i) p = std::copy_n(one.Get() + 1, unit, p);
    }
    *p++ = u'"';
    return static_cast<int>(p - out);
  });
}

// The magnitude in the radix (2, 8, 16, else 10), zeros after the sign up to
// the width.
template <class K, bool WithRadix>
VString FormatInteger(const VStringVector& arguments) {
  using T = typename K::T;
  using U = std::make_unsigned_t<T>;
  const T value = ReadOperand<K>(arguments, 0);
  // A negative width is allowed and adds no zeros, since the padding loop below then never runs.
  const int width = std::min<int32_t>(ReadOperand<I32>(arguments, 1), kMaxDigits);
  unsigned radix = 10;
  if constexpr (WithRadix) {
    const int32_t r = ReadOperand<I32>(arguments, 2);
    if (r == 2 || r == 8 || r == 16) radix = unsigned(r);
  }
  const bool negative = value < 0;
  // Negated as an unsigned number, because the lowest value has no positive form in T: int32
  // -2147483648 gives the magnitude 2147483648.
  U magnitude = negative ? U(U(0) - U(value)) : U(value);
  char16_t digits[kMaxDigits + 1];
  // The buffer is filled from its end backward, as the division yields the lowest digit first.
  int begin = kMaxDigits + 1;
  // The body runs once before the test, so that 0 is written as "0" and not as nothing.
  do {
    digits[--begin] = u"0123456789abcdef"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  // The sign counts toward the width and is put in front of the zeros: -5 with width 4 becomes
  // "-005". A number longer than the width is not cut.
  for (int length = kMaxDigits + 1 - begin + (negative ? 1 : 0); length < width; ++length) digits[--begin] = u'0';
  if (negative) digits[--begin] = u'-';
  return StringLiteral(std::u16string_view(digits + begin, size_t(kMaxDigits + 1 - begin)));
}

template <bool WithPrecision>
VString FormatFloat(const VStringVector& arguments) {
  const float value = ReadOperand<F32>(arguments, 0);
  const int32_t width = ReadOperand<I32>(arguments, 1);
  return FixedFloatLiteral(value, width, WithPrecision ? ReadOperand<I32>(arguments, 2) : 0);
}

// clang-format off
#define CHARACTER_ARITHMETIC(symbol, Op)                                    \
  {u"" symbol "(char,int32)", &CharArithmetic<Chr, I32, Op>},               \
  {u"" symbol "(char,uint32)", &CharArithmetic<Chr, U32, Op>},              \
  {u"" symbol "(int32,char)", &CharArithmetic<I32, Chr, Op>},               \
  {u"" symbol "(uint32,char)", &CharArithmetic<U32, Chr, Op>},              \
  {u"" symbol "(char,int64)", &CharArithmetic<Chr, I64, Op>},               \
  {u"" symbol "(char,uint64)", &CharArithmetic<Chr, U64, Op>},              \
  {u"" symbol "(int64,char)", &CharArithmetic<I64, Chr, Op>},               \
  {u"" symbol "(uint64,char)", &CharArithmetic<U64, Chr, Op>}

// Rows that share a name are told apart by the part in parentheses, and each picks the operand
// types for its template. The type given to StringFind is only a tag: anything but Chr selects the
// search for a text. The difference of two characters has a row of its own because it gives an
// int32.
constexpr VEvaluatorEntry kEntries[] = {
    {u"+(string,string)", &StringPlusString},
    {u"+(string,char)", &StringPlusChar},
    {u"+(char,string)", &CharPlusString},
    CHARACTER_ARITHMETIC("+", std::plus<uint32_t>),
    CHARACTER_ARITHMETIC("-", std::minus<uint32_t>),
    {u"-(char,char)", &CharMinusChar},
    {u"[](string,int32)", &StringIndex},
    {u"[](string,int32)=", &StringIndexSetter},
    {u"char.upper", &CharCase<CharToUpper>},
    {u"char.lower", &CharCase<CharToLower>},
    {u"string.upper", &StringCase<CharToUpper>},
    {u"string.lower", &StringCase<CharToLower>},
    {u"string.length", &StringLength},
    {u"string.left()", &StringLeft},
    {u"string.right()", &StringRight},
    {u"string.middle()", &StringMiddle},
    {u"string.insert()", &StringInsert},
    {u"string.remove()", &StringRemove},
    {u"string.find(char,#1)", &StringFind<Chr>},
    {u"string.find()", &StringFind<VString>},
    {u"string.parse_int32()", &ParseIntegerOperand<I32, false>},
    {u"string.parse_int32(#2)", &ParseIntegerOperand<I32, true>},
    {u"string.parse_uint32()", &ParseIntegerOperand<U32, false>},
    {u"string.parse_uint32(#2)", &ParseIntegerOperand<U32, true>},
    {u"string.parse_int64()", &ParseIntegerOperand<I64, false>},
    {u"string.parse_int64(#2)", &ParseIntegerOperand<I64, true>},
    {u"string.parse_uint64()", &ParseIntegerOperand<U64, false>},
    {u"string.parse_uint64(#2)", &ParseIntegerOperand<U64, true>},
    {u"string.parse_float()", &ParseFloatOperand},
    {u"string(#0)", &EmptyString},
    {u"string(char,#1)", &RepeatChar},
    {u"string()", &FormatInteger<U32, false>},
    {u"string(int32,#1)", &FormatInteger<I32, false>},
    {u"string(int64,#1)", &FormatInteger<I64, false>},
    {u"string(uint64,#1)", &FormatInteger<U64, false>},
    {u"string(uint32,#2)", &FormatInteger<U32, true>},
    {u"string(int32,#2)", &FormatInteger<I32, true>},
    {u"string(int64,#2)", &FormatInteger<I64, true>},
    {u"string(uint64,#2)", &FormatInteger<U64, true>},
    {u"string(float,#1)", &FormatFloat<false>},
    {u"string(float,#2)", &FormatFloat<true>},
};
// clang-format on

}  // namespace

VString FixedFloatLiteral(float value, int width, int precision) {
  char16_t buffer[129];
  const int n = FormatFixedFloat(buffer, value, width, precision, 0);
  // A count of 0 means that the value had no digits to write.
  return n == 0 ? VString(u"\"nan\"") : StringLiteral(std::u16string_view(buffer, size_t(n)));
}

// kEntries lies in this source's unnamed namespace, so the table of the same name in another
// source does not clash with it. Only this span is visible outside.
constinit const VEvaluatorTable StringEvaluators{kEntries};
