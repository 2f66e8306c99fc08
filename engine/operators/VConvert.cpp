#include "operators/VConvert.h"

#include <type_traits>

namespace {

// --- Messages ----------------------------------------------------------------

#define KORVANE_NUMBER_FORMS u"The Korvane accepts numbers in decimal and hexadecimal notation. The hexadecimal number has to start with the '0x' prefix (e.g. 0xAB125DF0). "
#define KORVANE_SIGNED_TAIL KORVANE_NUMBER_FORMS u"An additional '+' or '-' can be used to specify the numbers sign."
#define KORVANE_UNSIGNED_TAIL KORVANE_NUMBER_FORMS u"The usage of the sign '+' or '-' in an unsigned number is not allowed."

constinit const VString kSignedExpected{u"Expected a signed number. " KORVANE_SIGNED_TAIL};
constinit const VString kSignedSyntax{u"Syntax error in the signed number '%0'. " KORVANE_SIGNED_TAIL};
constinit const VString kSignedUnexpected{u"Unexpected sign '%1' found in the signed number '%0'. " KORVANE_SIGNED_TAIL};
constinit const VString kUnsignedExpected{u"Expected an unsigned number. " KORVANE_UNSIGNED_TAIL};
constinit const VString kUnsignedSyntax{u"Syntax error in the unsigned number '%0'. " KORVANE_UNSIGNED_TAIL};
constinit const VString kUnsignedUnexpected{u"Unexpected sign '%1' found in the unsigned number '%0'. " KORVANE_UNSIGNED_TAIL};

constinit const VString kBoolExpected{u"Expected a boolean literal 'true' or 'false'."};
constinit const VString kBoolSyntax{u"Syntax error in the boolean literal '%0'. The Korvane expects 'true' or 'false'."};
constinit const VString kBoolUnexpected{
    u"Unexpected sign '%1' found in the boolean literal '%0'. The Korvane expects 'true' or 'false'."};

constinit const VString kTrue{u"true"};
constinit const VString kFalse{u"false"};
constinit const VString kNull{u"null"};

// --- Reading -------------------------------------------------------------------

// The text a reader works on: up to its first NUL unit, which reads as the end.
class Text {
public:
  explicit Text(const VString& text) : text_(text), units_(text.Get()), length_(0) {
    int n = text.Length();
    while (length_ < n && units_[length_] != 0) ++length_;
  }
  Text(const VString& whole, int from) : Text(whole) {
    units_ += from;
    length_ -= from;
  }

  char16_t operator[](int i) const { return i < length_ ? units_[i] : 0; }
  int Length() const { return length_; }
  const VString& Whole() const { return text_; }
  bool Is(std::u16string_view word) const { return std::u16string_view(units_, length_) == word; }

  int SkipBlanks(int i) const {
    while (i < length_ && (units_[i] == u' ' || units_[i] == u'\t')) ++i;
    return i;
  }
  bool AtEnd(int i) const { return i >= length_; }

private:
  const VString& text_;
  const char16_t* units_;
  int length_;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// A one-unit string for the messages; a NUL unit stays in it.
VString Unit(char16_t c) {
  VString s(u' ', 1);
  s[0] = c;
  return s;
}

// Blanks, then "0x" and hexadecimal digits or decimal digits, accumulated
// modulo the width of U. On failure pos is where the digits were expected.
template <typename U>
bool ReadMagnitude(const Text& t, int& pos, U& value) {
  static_assert(std::is_unsigned_v<U>);
  int i = t.SkipBlanks(pos);
  U v = 0;
  if (t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    i += 2;
    int d = HexValue(t[i]);
    if (d < 0) {
      pos = i;
      return false;
    }
    do {
      v = static_cast<U>(v * 16u + static_cast<unsigned>(d));
      d = HexValue(t[++i]);
    } while (d >= 0);
  } else {
    if (!IsDigit(t[i])) {
      pos = i;
      return false;
    }
    do {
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
  pos = i;
  if (!ReadMagnitude(t, pos, value)) return false;
  if (negative) value = static_cast<U>(0u - value);
  return true;
}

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
  const NumberMessages& messages = Signed ? kSignedMessages : kUnsignedMessages;
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(messages.expected, 0);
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

template <typename U>
char16_t* PutDecimal(char16_t* end, U value) {
  do {
    *--end = static_cast<char16_t>(u'0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  return end;
}

char16_t* PutHex(char16_t* end, uint64_t value, int digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (int i = 0; i < digits; ++i, value >>= 4) *--end = kDigits[value & 15u];
  return end;
}

template <typename S>
VString SignedText(S value) {
  using U = std::make_unsigned_t<S>;
  char16_t buffer[kNumberRoom];
  char16_t* end = buffer + kNumberRoom;
  // The magnitude of the smallest value only fits the unsigned type.
  U magnitude = value < 0 ? static_cast<U>(0u - static_cast<U>(value)) : static_cast<U>(value);
  char16_t* p = PutDecimal(end, magnitude);
  if (value < 0) *--p = u'-';
  return Made(p, end);
}

VString UnsignedText(uint64_t value, int hexDigits) {
  char16_t buffer[kNumberRoom];
  char16_t* end = buffer + kNumberRoom;
  char16_t* p;
  if (hexDigits == 0) {
    p = PutDecimal(end, value);
  } else {
    p = PutHex(end, value, hexDigits);
    *--p = u'x';
    *--p = u'0';
  }
  return Made(p, end);
}

}  // namespace

// --- Booleans ------------------------------------------------------------------

VString FromBool(int value) { return value ? kTrue : kFalse; }

int ToBool(const VString& text, int* value) {
  Text t(text);
  int i = t.SkipBlanks(0);
  if (t.AtEnd(i)) throw VConvertError(kBoolExpected, 0);
  int result;
  int end;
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
  if (value) *value = result;
  return result;
}

// --- Integers ------------------------------------------------------------------

VString FromInt32(int32_t value) { return SignedText(value); }

VString FromInt64(int64_t value) { return SignedText(value); }

VString FromUInt32(uint32_t value, int hex) {
  int digits = 0;
  if (hex) digits = value <= 0xFFu ? 2 : value <= 0xFFFFu ? 4 : 8;
  return UnsignedText(value, digits);
}

VString FromUInt64(uint64_t value, int hex) {
  int digits = 0;
  if (hex) {
    digits = value <= 0xFFu                ? 2
             : value <= 0xFFFFu            ? 4
             : value <= 0xFFFFFFFFu        ? 8
             : value <= 0xFFFFFFFFFFFFull ? 12
                                           : 16;
  }
  return UnsignedText(value, digits);
}

VString FromHandle(uint32_t handle) { return handle == 0 ? kNull : FromUInt32(handle, 1); }

int32_t ToInt32(const VString& text, int32_t* value) {
  int32_t result = static_cast<int32_t>(ReadIntegerLiteral<uint32_t, true>(text));
  if (value) *value = result;
  return result;
}

int64_t ToInt64(const VString& text, int64_t* value) {
  int64_t result = static_cast<int64_t>(ReadIntegerLiteral<uint64_t, true>(text));
  if (value) *value = result;
  return result;
}

uint32_t ToUInt32(const VString& text, uint32_t* value) {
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
  uint32_t result = Text(text).Is(u"null") ? 0 : ToUInt32(text);
  if (handle) *handle = result;
  return result;
}
