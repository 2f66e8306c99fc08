#include "foundation/VScanner.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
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

constexpr int kMaxToken = VScanner::MaxToken;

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

constexpr bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
constexpr bool AsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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

// The units of an identifier. Plain ASCII ones are looked up in a table, as
// every name of a text runs through here.
struct IdentifierUnit {
  static constexpr std::array<bool, 128> kAscii = [] {
    std::array<bool, 128> ascii{};
    for (int c = 0; c < 128; ++c) ascii[c] = c == '_' || AsciiLetter(c) || AsciiDigit(c);
    return ascii;
  }();
  bool operator()(char16_t c) const { return c < 128 ? kAscii[c] : AlphaNumUnit(c); }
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

void VScanner::PassFeeds() {
  do {
    freeze_ = current_ == BFeedChar ? 1 : 0;
    // The feed that ends a freeze takes the run's one column.
    if (!freeze_) ++column_;
    current_ = block_ ? block_->ReadUnit() : stream_->ReadChar();
  } while (current_ == BFeedChar || current_ == FFeedChar);
}

void VScanner::MoveToEnd() {
  block_->Pass(block_->VBufferStream::GetSize() - block_->VBufferStream::GetPosition());
  current_ = 0;
}

namespace {

// Where the run of units from p on ends before end: at the first unit that
// is a pass stop or for which keep does not hold.
template <class Keep>
const char16_t* RunEnd(Keep keep, const char16_t* p, const char16_t* end) {
#ifdef __SSE2__
  if constexpr (std::is_same_v<Keep, LineUnit>) {
    // Comments and code lines are long: blocks of eight units without any
    // unit that ends a run are passed at once.
    const __m128i lineEnd = _mm_set1_epi16(static_cast<short>(u'\n'));
    const __m128i zero = _mm_setzero_si128();
    const __m128i bFeed = _mm_set1_epi16(static_cast<short>(VScanner::BFeedChar));
    const __m128i fFeed = _mm_set1_epi16(static_cast<short>(VScanner::FFeedChar));
    // Every stop is below 12: a block without such units needs no closer look.
    const __m128i belowStops = _mm_set1_epi16(11);
    for (; end - p >= 8; p += 8) {
      __m128i units;
      std::memcpy(&units, p, sizeof units);
      if (!_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, belowStops), zero))) continue;
      __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, lineEnd), _mm_cmpeq_epi16(units, zero)),
                                   _mm_or_si128(_mm_cmpeq_epi16(units, bFeed), _mm_cmpeq_epi16(units, fFeed)));
      if (int mask = _mm_movemask_epi8(stops)) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    }
  }
#endif
  if constexpr (std::is_same_v<Keep, IdentifierUnit>) {
#ifdef __SSE2__
    // Plain ASCII letters, digits and '_' eight units a step; the unit that
    // ends such a block is looked at below, as any other unit is.
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; end - p >= 8; p += 8) {
      __m128i units;
      std::memcpy(&units, p, sizeof units);
      const __m128i lower = _mm_or_si128(units, caseBit);
      const __m128i letter = _mm_and_si128(_mm_cmpgt_epi16(lower, _mm_set1_epi16(u'a' - 1)),
                                           _mm_cmplt_epi16(lower, _mm_set1_epi16(u'z' + 1)));
      const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(u'0' - 1)),
                                          _mm_cmplt_epi16(units, _mm_set1_epi16(u'9' + 1)));
      const __m128i under = _mm_cmpeq_epi16(units, _mm_set1_epi16(u'_'));
      const auto kept = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), under)));
      if (kept != 0xFFFFu) {
        p += __builtin_ctz(~kept) >> 1;
        // Most names end at a plain ASCII unit, which no table entry keeps.
        if (*p < 128) return p;
        break;
      }
    }
#endif
    // No pass stop is an identifier unit.
    while (p < end && keep(*p)) ++p;
    return p;
  }
  while (p < end && !VScanner::IsPassStop(*p) && keep(*p)) ++p;
  return p;
}

// At most limit units from first on.
const char16_t* Capped(const char16_t* first, const char16_t* end, int limit) {
  return end - first > limit ? first + limit : end;
}

}  // namespace

template <class Keep>
VString VScanner::ScanWhile(Keep keep, int limit) {
  std::u16string units;
  while (static_cast<int>(units.size()) < limit && current_ != 0 && keep(current_)) {
    const char16_t* first;
    const char16_t* end;
    const int room = limit - static_cast<int>(units.size());
    const char16_t* stop = Ahead(first, end) ? RunEnd(keep, first, Capped(first, end, room)) : nullptr;
    if (!stop || stop == first) {
      units += GetChar();
      continue;
    }
    TakeTo(first, stop, end);
    // A token that ends with its run is made from the block directly.
    if (units.empty() && (stop - first >= limit || current_ == 0 || !keep(current_))) return VString(first, stop);
    units.append(first, stop);
  }
  return Text(units);
}

template <class Keep>
void VScanner::AppendWhile(Keep keep, int limit, std::u16string& units) {
  for (int taken = 0; taken < limit && current_ != 0 && keep(current_);) {
    const char16_t* first;
    const char16_t* end;
    const char16_t* stop = Ahead(first, end) ? RunEnd(keep, first, Capped(first, end, limit - taken)) : nullptr;
    if (stop && stop != first) {
      TakeTo(first, stop, end);
      units.append(first, stop);
      taken += static_cast<int>(stop - first);
    } else {
      units += GetChar();
      ++taken;
    }
  }
}

template <class Keep>
int VScanner::SkipWhile(Keep keep) {
  if (current_ == 0 || !keep(current_)) return 0;
  while (current_ != 0 && keep(current_)) {
    const char16_t* first;
    const char16_t* end;
    const char16_t* stop = Ahead(first, end) ? RunEnd(keep, first, end) : nullptr;
    if (stop && stop != first)
      TakeTo(first, stop, end);
    else
      GetChar();
  }
  return 1;
}

int VScanner::SkipBlanks() {
  // Mostly one short run that the block shows whole.
  const char16_t* first;
  const char16_t* end;
  if (Ahead(first, end)) [[likely]] {
    const char16_t* p = first + 1;
    while (p < end && SpaceUnit(*p)) ++p;
    TakeTo(first, p, end);
    if (!SpaceUnit(current_)) [[likely]]
      return 1;
  }
  SkipWhile([](char16_t c) { return SpaceUnit(c); });
  return 1;
}

int VScanner::SkipLine() { return SkipWhile(LineUnit()); }

void VScanner::PassLines(int n, int lines, int lineStart) {
  const char16_t* first;
  const char16_t* end;
  if (n <= 0 || !Ahead(first, end) || n > end - first) {
    for (int i = 0; i < n; ++i) GetChar();
    return;
  }
  MoveLines(first, first + n, end, lines, first + lineStart);
}

void VScanner::PassLines(int n) {
  const char16_t* first;
  const char16_t* end;
  if (n <= 0 || !Ahead(first, end) || n > end - first) {
    for (int i = 0; i < n; ++i) GetChar();
    return;
  }
  const char16_t* stop = first + n;
  const char16_t* lineStart = nullptr;
  int32_t lines = 0;
  const char16_t* p = first;
#ifdef __SSE2__
  // Whole code blocks pass here: the line ends are counted eight units a step.
  const __m128i lineEnd = _mm_set1_epi16(static_cast<short>(u'\n'));
  for (; stop - p >= 8; p += 8) {
    __m128i units;
    std::memcpy(&units, p, sizeof units);
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, lineEnd))) & 0x5555u) {
      lines += __builtin_popcount(mask);
      lineStart = p + ((31 - __builtin_clz(mask)) >> 1) + 1;
    }
  }
#endif
  for (; p < stop; ++p)
    if (*p == u'\n') {
      ++lines;
      lineStart = p + 1;
    }
  MoveLines(first, stop, end, lines, lineStart);
}

int VScanner::RunBeforeStop(const char16_t* units, int n) {
  return n > 0 ? static_cast<int>(RunEnd(LineUnit(), units, units + n) - units) : 0;
}

void VScanner::SkipBlankRun() {
  // Blank, tab and line end as one bit test.
  constexpr uint64_t kBlanks = uint64_t{1} << u' ' | uint64_t{1} << u'\t' | uint64_t{1} << u'\n';
  auto blank = [](char16_t c) { return c < 64 && ((kBlanks >> c) & 1) != 0; };
  do {
    const char16_t* first;
    const char16_t* end;
    if (!Ahead(first, end)) [[unlikely]] {
      GetChar();
      continue;
    }
    const char16_t* p = first;
    const char16_t* lineStart = nullptr;
    int32_t lines = 0;
    for (; p < end && blank(*p); ++p)
      if (*p == u'\n') {
        ++lines;
        lineStart = p + 1;
      }
    MoveLines(first, p, end, lines, lineStart);
  } while (blank(current_));
}

VString VScanner::ScanIdentifier() {
  if (!IsAlpha() && current_ != u'_') return VString();
  return ScanWhile(IdentifierUnit(), kMaxToken);
}

void VScanner::ScanIdentifier(std::u16string& units) {
  if (!IsAlpha() && current_ != u'_') return;
  AppendWhile(IdentifierUnit(), kMaxToken, units);
}

std::u16string_view VScanner::ViewIdentifier(std::u16string& spare) {
  spare.clear();
  if (!IsAlpha() && current_ != u'_') return {};
  auto keep = IdentifierUnit();
  const char16_t* first;
  const char16_t* end;
  if (Ahead(first, end)) {
    const char16_t* cap = Capped(first, end, kMaxToken);
    const char16_t* stop = RunEnd(keep, first, cap);
    // A feed character ends the run but not the token: the unit behind it may go on with it.
    if (stop == cap || (*stop != BFeedChar && *stop != FFeedChar)) {
      TakeTo(first, stop, end);
      return {first, static_cast<size_t>(stop - first)};
    }
  }
  AppendWhile(keep, kMaxToken, spare);
  return spare;
}

VString VScanner::ScanNumber() { return ScanWhile([](char16_t c) { return DigitUnit(c); }, kMaxToken); }

void VScanner::ScanNumber(std::u16string& units) {
  AppendWhile([](char16_t c) { return DigitUnit(c); }, kMaxToken, units);
}

VString VScanner::ScanHexNumber() {
  std::u16string units;
  while (static_cast<int>(units.size()) < kMaxToken && IsHexDigit()) units += GetChar();
  return Text(units);
}

VString VScanner::ScanSpace() {
  return ScanWhile([](char16_t c) { return SpaceUnit(c); }, INT_MAX);
}

VString VScanner::ScanLine() { return ScanWhile(LineUnit(), INT_MAX); }

void VScanner::ScanLine(std::u16string& units) { AppendWhile(LineUnit(), INT_MAX, units); }

std::u16string_view VScanner::ViewLine(std::u16string& spare) {
  spare.clear();
  const char16_t* first;
  const char16_t* end;
  if (current_ != u'\n' && Ahead(first, end)) {
    const char16_t* stop = RunEnd(LineUnit(), first, end);
    TakeTo(first, stop, end);
    // A line that the block shows whole is not copied.
    if (current_ == 0 || current_ == u'\n') return {first, static_cast<size_t>(stop - first)};
    spare.assign(first, stop);
  }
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
      // A block's position is read without a virtual call: readers mark often.
      position_(scanner->block_ ? scanner->block_->VBufferStream::GetPosition() : scanner->stream_->GetPosition()),
      line_(scanner->line_),
      column_(scanner->column_),
      freeze_(scanner->freeze_),
      current_(scanner->current_),
      enabled_(enabled) {}

void VScanner::VMarker::Restore() {
  scanner_->stream_->SetPosition(position_);
  scanner_->line_ = line_;
  scanner_->column_ = column_;
  scanner_->freeze_ = freeze_;
  scanner_->current_ = current_;
}
