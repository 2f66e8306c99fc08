#include "foundation/VScanner.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <string>
#include <type_traits>
#include <wctype.h>

#include "foundation/VCharClass.h"
#include "foundation/VStream.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
  if (current_ == 0) return;
  // The stream may have been rewound or rewritten since the last read (a
  // courier's content is refilled between two restores): the unread is then
  // meaningless and is left out, for a destructor must not throw.
  try {
    const int position = stream_->GetPosition();
    if (position >= 2) stream_->SetPosition(position - 2);
  } catch (...) {
  }
}

namespace {

bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool AsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Plain ASCII, which the classifying locale sorts the same way, skips the library call.
bool AlphaUnit(char16_t c) { return c < 128 ? AsciiLetter(c) : iswalpha_l(c, ClassifyLocale()) != 0; }
bool AlphaNumUnit(char16_t c) {
  return c < 128 ? AsciiLetter(c) || AsciiDigit(c) : iswalnum_l(c, ClassifyLocale()) != 0;
}
bool DigitUnit(char16_t c) { return c < 128 ? AsciiDigit(c) : iswdigit_l(c, ClassifyLocale()) != 0; }
bool SpaceUnit(char16_t c) { return c == u' ' || c == u'\t'; }

// Any unit of a line. Runs of it are searched eight units at a time.
struct LineUnit {
  bool operator()(char16_t c) const { return c != u'\n'; }
};

}  // namespace

int VScanner::IsAlpha() const { return AlphaUnit(current_) ? 1 : 0; }
int VScanner::IsAlphaNum() const { return AlphaNumUnit(current_) ? 1 : 0; }
int VScanner::IsDigit() const { return DigitUnit(current_) ? 1 : 0; }
int VScanner::IsHexDigit() const { return iswxdigit_l(current_, ClassifyLocale()) ? 1 : 0; }
int VScanner::IsLower() const { return iswlower_l(current_, ClassifyLocale()) ? 1 : 0; }
int VScanner::IsUpper() const { return iswupper_l(current_, ClassifyLocale()) ? 1 : 0; }

int VScanner::IsEqual(const char16_t* set) const {
  if (current_ == 0 || !set) return 0;
  for (; *set; ++set)
    if (*set == current_) return 1;
  return 0;
}

template <class Keep>
int VScanner::TakeRun(Keep keep, int limit, const char16_t*& run) {
  // The current unit is run[0]; the run goes on from run[1].
  const int n = BlockAhead(run, limit);
  if (n == 0 || current_ == u'\n') return 0;
  int i = 1;
  bool stopped = false;
#ifdef __SSE2__
  if constexpr (std::is_same_v<Keep, LineUnit>) {
    // Comments and code lines are long: blocks of eight units without any
    // unit that ends a run are passed at once.
    const __m128i lineEnd = _mm_set1_epi16(static_cast<short>(u'\n'));
    const __m128i zero = _mm_setzero_si128();
    const __m128i bFeed = _mm_set1_epi16(static_cast<short>(BFeedChar));
    const __m128i fFeed = _mm_set1_epi16(static_cast<short>(FFeedChar));
    for (; n - i >= 8; i += 8) {
      __m128i units;
      std::memcpy(&units, run + i, sizeof units);
      __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, lineEnd), _mm_cmpeq_epi16(units, zero)),
                                   _mm_or_si128(_mm_cmpeq_epi16(units, bFeed), _mm_cmpeq_epi16(units, fFeed)));
      if (int mask = _mm_movemask_epi8(stops)) {
        i += __builtin_ctz(static_cast<unsigned>(mask)) >> 1;
        stopped = true;
        break;
      }
    }
  }
#endif
  for (; !stopped && i < n; ++i)
    if (IsPassStop(run[i]) || !keep(run[i])) break;
  Pass(i);
  return i;
}

template <class Keep>
int VScanner::AsciiToken(Keep keep, int limit, const char16_t*& run) const {
  const int n = BlockAhead(run, limit);
  int length = 0;
  while (length < n && run[length] < 128 && keep(run[length])) ++length;
  if (length == 0 || length == n) return 0;
  const char16_t end = run[length];
  return end < 128 && end != BFeedChar && end != FFeedChar ? length : 0;
}

template <class Keep>
VString VScanner::ScanWhile(Keep keep, int limit) {
  std::u16string units;
  while (static_cast<int>(units.size()) < limit && current_ != 0 && keep(current_)) {
    const char16_t* run;
    int n = TakeRun(keep, limit - static_cast<int>(units.size()), run);
    if (n == 0) {
      units += GetChar();
      continue;
    }
    // A token that ends with its run is made from the block directly.
    if (units.empty() && (n >= limit || current_ == 0 || !keep(current_))) return VString(run, run + n);
    units.append(run, static_cast<size_t>(n));
  }
  return Text(units);
}

template <class Keep>
void VScanner::AppendWhile(Keep keep, int limit, std::u16string& units) {
  for (int taken = 0; taken < limit && current_ != 0 && keep(current_);) {
    const char16_t* run;
    if (int n = TakeRun(keep, limit - taken, run)) {
      units.append(run, static_cast<size_t>(n));
      taken += n;
    } else {
      units += GetChar();
      ++taken;
    }
  }
}

template <class Keep>
int VScanner::SkipWhile(Keep keep) {
  if (current_ == 0 || !keep(current_)) return 0;
  // Most runs are a unit or two: those go unit by unit.
  for (int i = 0; i < 2; ++i) {
    GetChar();
    if (current_ == 0 || !keep(current_)) return 1;
  }
  while (current_ != 0 && keep(current_)) {
    const char16_t* run;
    if (!TakeRun(keep, INT_MAX, run)) GetChar();
  }
  return 1;
}

int VScanner::BlockAhead(const char16_t*& units, int limit) const {
  if (!block_ || freeze_ || !(block_->GetMode() & VStream::amRead)) return 0;
  if (current_ == 0 || limit <= 0) return 0;
  const int position = block_->VBufferStream::GetPosition();
  const uint8_t* ahead = static_cast<const uint8_t*>(block_->GetMemory()) + position;
  // The current unit must be the one just before the position, on a unit edge.
  if (position < 2 || (reinterpret_cast<uintptr_t>(ahead) & 1) != 0) return 0;
  const char16_t* first = reinterpret_cast<const char16_t*>(ahead) - 1;
  if (first[0] != current_) return 0;
  units = first;
  return std::min((block_->VBufferStream::GetSize() - position) / 2 + 1, limit);
}

void VScanner::Pass(int n) {
  // The units before the last one move one column each; the last goes
  // through GetChar, which reads on behind them by the usual rules.
  if (n > 1) {
    const int position = block_->VBufferStream::GetPosition();
    const uint8_t* ahead = static_cast<const uint8_t*>(block_->GetMemory()) + position;
    column_ += n - 1;
    std::memcpy(&current_, ahead + 2 * (n - 2), sizeof current_);
    block_->Pass(2 * (n - 1));
  }
  GetChar();
}

int VScanner::SkipSpace() { return SkipWhile(SpaceUnit); }

int VScanner::SkipLine() {
  return SkipWhile(LineUnit());
}

namespace {

bool IdentifierUnit(char16_t c) { return c == u'_' || AlphaNumUnit(c); }

}  // namespace

template <class Keep>
VString VScanner::ScanToken(Keep keep) {
  const char16_t* run = nullptr;
  if (const int length = AsciiToken(keep, kMaxToken, run)) {
    VString token(run, run + length);
    Pass(length);
    return token;
  }
  return ScanWhile(keep, kMaxToken);
}

template <class Keep>
void VScanner::AppendToken(Keep keep, std::u16string& units) {
  const char16_t* run = nullptr;
  if (const int length = AsciiToken(keep, kMaxToken, run)) {
    units.append(run, static_cast<size_t>(length));
    Pass(length);
    return;
  }
  AppendWhile(keep, kMaxToken, units);
}

VString VScanner::ScanIdentifier() {
  if (!IsAlpha() && current_ != u'_') return VString();
  return ScanToken([](char16_t c) { return IdentifierUnit(c); });
}

void VScanner::ScanIdentifier(std::u16string& units) {
  if (!IsAlpha() && current_ != u'_') return;
  AppendToken([](char16_t c) { return IdentifierUnit(c); }, units);
}

std::u16string_view VScanner::ViewIdentifier(std::u16string& spare) {
  spare.clear();
  if (!IsAlpha() && current_ != u'_') return {};
  auto keep = [](char16_t c) { return IdentifierUnit(c); };
  const char16_t* run = nullptr;
  if (const int length = AsciiToken(keep, kMaxToken, run)) {
    Pass(length);
    return {run, static_cast<size_t>(length)};
  }
  AppendWhile(keep, kMaxToken, spare);
  return spare;
}

VString VScanner::ScanNumber() { return ScanToken([](char16_t c) { return DigitUnit(c); }); }

void VScanner::ScanNumber(std::u16string& units) { AppendToken([](char16_t c) { return DigitUnit(c); }, units); }

VString VScanner::ScanHexNumber() {
  std::u16string units;
  while (static_cast<int>(units.size()) < kMaxToken && IsHexDigit()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanSpace() { return ScanWhile(SpaceUnit, INT_MAX); }

VString VScanner::ScanLine() {
  return ScanWhile(LineUnit(), INT_MAX);
}

void VScanner::ScanLine(std::u16string& units) {
  AppendWhile(LineUnit(), INT_MAX, units);
}

std::u16string_view VScanner::ViewLine(std::u16string& spare) {
  spare.clear();
  const char16_t* run = nullptr;
  const int n = current_ != 0 ? TakeRun(LineUnit(), INT_MAX, run) : 0;
  // A line that the block shows whole is not copied.
  if (n > 0 && (current_ == 0 || current_ == u'\n')) return {run, static_cast<size_t>(n)};
  spare.assign(run ? run : u"", static_cast<size_t>(n));
  AppendWhile(LineUnit(), INT_MAX, spare);
  return spare;
}

VString VScanner::ScanUntil(char16_t stop) {
  return ScanWhile([stop](char16_t c) { return c != stop && c != u'\n'; }, INT_MAX);
}

VString VScanner::ScanUntil(const char16_t* stops) {
  return ScanWhile(
      [stops](char16_t c) {
        if (c == u'\n') return false;
        if (stops)
          for (const char16_t* s = stops; *s; ++s)
            if (*s == c) return false;
        return true;
      },
      INT_MAX);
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
