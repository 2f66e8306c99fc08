#include "foundation/VScanner.h"

#include <algorithm>
#include <locale.h>
#include <string>
#include <wctype.h>

#include "foundation/VCharClass.h"
#include "foundation/VStream.h"

namespace {

constexpr int kMaxToken = 255;

const char16_t* const kOperators[] = {
    u"!",  u"~",  u"+",  u"-",  u"*",  u"/",  u"%",  u"&",  u"|",  u"^",  u"=",  u"<",
    u">",  u"?",  u"<<", u">>", u"+=", u"-=", u"*=", u"/=", u"%=", u"&=", u"|=", u"^=",
    u"==", u"<=", u">=", u"!=", u"++", u"--", u"&&", u"||", u"<<=", u">>=", nullptr};
const char16_t* const kDelimiters[] = {u"(", u")", u"[",  u"]",  u"{",  u"}",  u".",
                                       u";", u":", u",", u"::", u"[<", u">]", u">", nullptr};
const char16_t* const kCombiOperators[] = {u"+", u"-", u"++", u"--", u"+++", u"---", nullptr};

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

VString Text(const std::u16string& units) { return VString(units.data(), units.data() + units.size()); }

}  // namespace

VScanner::VScanner(VStream* stream)
    : stream_(stream), block_(dynamic_cast<VBufferStream*>(stream)), current_(0), line_(0), column_(0), freeze_(0) {
  Advance();
}

VScanner::~VScanner() {
  if (current_ != 0) stream_->SetPosition(stream_->GetPosition() - 2);
}

namespace {

bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool AsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Plain ASCII, which the classifying locale sorts the same way, skips the library call.
int VScanner::IsAlpha() const {
  return current_ < 128 ? AsciiLetter(current_) : iswalpha_l(current_, ClassifyLocale()) ? 1 : 0;
}
int VScanner::IsAlphaNum() const {
  return current_ < 128 ? AsciiLetter(current_) || AsciiDigit(current_)
                        : iswalnum_l(current_, ClassifyLocale()) ? 1 : 0;
}
int VScanner::IsDigit() const { return current_ < 128 ? AsciiDigit(current_) : iswdigit_l(current_, ClassifyLocale()) ? 1 : 0; }
int VScanner::IsHexDigit() const { return iswxdigit_l(current_, ClassifyLocale()) ? 1 : 0; }
int VScanner::IsLower() const { return iswlower_l(current_, ClassifyLocale()) ? 1 : 0; }
int VScanner::IsUpper() const { return iswupper_l(current_, ClassifyLocale()) ? 1 : 0; }

int VScanner::IsEqual(const char16_t* set) const {
  if (current_ == 0 || !set) return 0;
  for (; *set; ++set)
    if (*set == current_) return 1;
  return 0;
}

int VScanner::SkipSpace() {
  int skipped = IsSpace();
  while (IsSpace()) GetChar();
  return skipped;
}

int VScanner::SkipLine() {
  int skipped = !IsEOL() && !IsEOF();
  while (!IsEOL() && !IsEOF()) GetChar();
  return skipped;
}

VString VScanner::ScanIdentifier() {
  if (!IsAlpha() && current_ != u'_') return VString();
  char16_t units[kMaxToken];
  int n = 0;
  while (n < kMaxToken && (IsAlphaNum() || current_ == u'_')) units[n++] = GetChar();
  return VString(units, units + n);
}

VString VScanner::ScanNumber() {
  std::u16string units;
  while (static_cast<int>(units.size()) < kMaxToken && IsDigit()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanHexNumber() {
  std::u16string units;
  while (static_cast<int>(units.size()) < kMaxToken && IsHexDigit()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanSpace() {
  std::u16string units;
  while (IsSpace()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanLine() {
  std::u16string units;
  while (!IsEOL() && !IsEOF()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanUntil(char16_t stop) {
  std::u16string units;
  while (current_ != stop && !IsEOL() && !IsEOF()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanUntil(const char16_t* stops) {
  std::u16string units;
  while (!IsEqual(stops) && !IsEOL() && !IsEOF()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanOperator() { return ScanTable(kOperators); }
VString VScanner::ScanDelimiter() { return ScanTable(kDelimiters); }
VString VScanner::ScanCombiOperator() { return ScanTable(kCombiOperators); }

// Every prefix of a longer entry is itself an entry, so growing the candidate
// one character at a time finds the longest match.
VString VScanner::ScanTable(const char16_t* const* table) {
  std::u16string candidate;
  std::u16string result;
  if (IsEOF()) return VString();
  candidate += current_;
  while (VString(candidate.c_str()).IsToken(table) >= 0) {
    GetChar();
    result = candidate;
    if (IsEOF()) break;
    candidate += current_;
  }
  return Text(result);
}

VString VScanner::ScanEscape(int zeroEscape) {
  VMarker marker(this, 0);
  GetChar();
  char16_t c = current_;
  switch (c) {
    case u'0':
      if (!zeroEscape) break;
      [[fallthrough]];
    case u'"':
    case u'\'':
    case u'\\': {
      GetChar();
      const char16_t units[] = {u'\\', c};
      return VString(units, units + 2);
    }
    case u'a':
    case u'b':
    case u'f':
    case u'n':
    case u'r':
    case u't':
    case u'v': {
      GetChar();
      static constexpr char16_t kLetters[] = u"abfnrtv";
      static constexpr char16_t kControls[] = {7, 8, 12, 10, 13, 9, 11};
      return VString(kControls[std::u16string_view(kLetters).find(c)], 1);
    }
    case u'x':
    case u'X': {
      GetChar();
      if (HexValue(current_) < 0) break;
      unsigned code = 0;
      for (int i = 0; i < 4 && HexValue(current_) >= 0; ++i) code = code * 16 + HexValue(GetChar());
      char16_t escaped = 0;
      switch (code) {
        case 0: escaped = u'0'; break;
        case 0x22: escaped = u'"'; break;
        case 0x27: escaped = u'\''; break;
        case 0x5C: escaped = u'\\'; break;
      }
      if (escaped) {
        const char16_t units[] = {u'\\', escaped};
        return VString(units, units + 2);
      }
      return VString(static_cast<char16_t>(code), 1);
    }
    default:
      break;
  }
  marker.Restore();
  return VString();
}

VString VScanner::ScanCharacter() {
  if (current_ == u'\\') return ScanEscape(1);
  if (current_ == u'\'' || IsEOF()) return VString();
  return VString(GetChar(), 1);
}

VString VScanner::ScanString() {
  std::u16string units;
  while (current_ != u'"' && !IsEOL() && !IsEOF()) {
    if (current_ != u'\\') {
      units += GetChar();
      continue;
    }
    VString escape = ScanEscape(0);
    if (escape.Length() == 0) break;
    units += escape.View();
  }
  return Text(units);
}

VString VScanner::ScanCode() {
  int depth = 1;
  int minIndent = 64;
  int blanks = 0;
  int content = 0;
  bool pendingLine = false;
  std::u16string result;
  std::u16string line;
  auto keep = [&](char16_t c) {
    minIndent = std::min(minIndent, blanks);
    line += c;
    ++content;
  };
  while (!IsEOF() && depth > 0) {
    char16_t c = current_;
    if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      if (--depth == 0) break;
    } else if (c == u'\\') {
      GetChar();
      if (current_ == u'{' || current_ == u'}') {
        keep(GetChar());
      } else {
        line += c;
      }
      continue;
    }
    GetChar();
    if (c == u'\n') {
      if (content > 0) {
        if (pendingLine) result += u'\n';
        result += line;
        result += u'\n';
        pendingLine = false;
      } else {
        // A run of blank lines becomes one empty line before the next content.
        pendingLine = true;
      }
      line.clear();
      blanks = 0;
      content = 0;
    } else if (c == u' ' || c == u'\t') {
      if (blanks >= minIndent) line += c;
      ++blanks;
    } else {
      keep(c);
    }
  }
  if (content > 0) {
    if (pendingLine) result += u'\n';
    result += line;
  }
  size_t first = result.find_first_not_of(u'\n');
  if (first == std::u16string::npos) return VString();
  size_t last = result.find_last_not_of(u'\n');
  return VString(result.data() + first, result.data() + last + 1).SimpleTrim();
}

VScanner::VMarker::VMarker(VScanner* scanner, int enabled)
    : scanner_(scanner),
      position_(scanner->stream_->GetPosition()),
      line_(scanner->line_),
      column_(scanner->column_),
      freeze_(scanner->freeze_),
      current_(scanner->current_),
      enabled_(enabled) {}

VScanner::VMarker::~VMarker() {
  if (enabled_) Restore();
}

void VScanner::VMarker::Restore() {
  scanner_->stream_->SetPosition(position_);
  scanner_->line_ = line_;
  scanner_->column_ = column_;
  scanner_->freeze_ = freeze_;
  scanner_->current_ = current_;
}
