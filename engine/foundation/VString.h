#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

// The one text value of the engine: UTF-16 code units with a length. Copies
// share one reference-counted buffer; a string made from a literal refers to
// it and owns nothing. Operations build new strings and leave their operands
// untouched.
//
// Comparisons return a positive number when this string orders before the
// other one, a negative number when after, 0 when equal.
class VString {
public:
  static const VString Empty;

  constexpr VString() noexcept : text_(EmptyText()), capacity_(0), length_(0) {}
  VString(const VString& other) noexcept : text_(other.text_), capacity_(other.capacity_), length_(other.length_) {
    Share();
  }
  VString(VString&& other) noexcept : text_(other.text_), capacity_(other.capacity_), length_(other.length_) {
    other.Init();
  }
  // Refers to the text without copying: its creator keeps it alive.
  constexpr VString(const char16_t* text) noexcept
      : text_(text ? const_cast<char16_t*>(text) : EmptyText()), capacity_(0), length_(text ? Measure(text) : 0) {}
  // Copies the zero-terminated text; the int only selects this overload.
  VString(const char16_t* text, int);
  // Copies from first up to last (excluded), or up to the terminator when last is null.
  VString(const char16_t* first, const char16_t* last);
  // Each byte becomes one code unit of the same value.
  VString(const char* text);
  VString(char16_t unit, int count);
  constexpr ~VString() {
    if (capacity_ != 0) Release();
  }

  VString& operator=(const VString& other);
  VString& operator=(VString&& other) noexcept;

  int Length() const { return length_; }
  const char16_t* Get() const { return text_; }
  char16_t operator[](int pos) const { return pos >= 0 && pos < length_ ? text_[pos] : 0; }
  char16_t& operator[](int pos);
  char16_t GetLastChar() const { return length_ > 0 ? text_[length_ - 1] : 0; }
  std::u16string_view View() const { return {text_, static_cast<size_t>(length_)}; }

  friend bool operator==(const VString& a, const VString& b) {
    return a.length_ == b.length_ && (a.text_ == b.text_ || a.View() == b.View());
  }
  int Compare(const VString& other) const;
  int CompareI(const VString& other) const;
  bool StartsWith(const VString& s) const;
  bool EndsWith(const VString& s) const;

  int Find(const VString& s, int from = 0) const;
  int Find(char16_t unit, int from = 0) const;
  int FindLast(char16_t unit) const;
  int FindDigit(int from = 0) const;
  int FindNoDigit(int from = 0) const;
  int FindNoWhitespace(int from = 0) const;
  // Index of the first entry equal to the whole string; the table ends with null.
  int IsToken(const char16_t* const* table) const;
  // Index of the first entry that occurs in the text at pos.
  int ContainsToken(const char16_t* const* table, int pos) const;

  friend VString operator+(const VString& a, const VString& b);
  VString& operator+=(const VString& s);
  VString Left(int n) const;
  VString Right(int n) const;
  VString Middle(int pos, int n) const;
  VString Insert(int pos, const VString& s) const;
  VString Remove(int pos, int n) const;
  VString Trim() const;
  VString SimpleTrim() const;
  VString LowerCase() const;
  VString UpperCase() const;
  VString Convert2LFNL() const;
  VString ConvertToNL() const;
  VString ConvertNL2Para() const;
  VString ConvertPara2NL() const;
  VString ConvertNL2Space() const;

  // Message templates: "%0" to "%9" insert an argument, "%%" gives "%", any
  // other "%" vanishes with the unit after it.
  VString Format(const VString& a0 = Empty, const VString& a1 = Empty, const VString& a2 = Empty,
                 const VString& a3 = Empty, const VString& a4 = Empty, const VString& a5 = Empty,
                 const VString& a6 = Empty, const VString& a7 = Empty, const VString& a8 = Empty,
                 const VString& a9 = Empty) const;
  // printf-style formatting, independent of the process locale. "%s" takes a
  // const char16_t*, "%S" and "%hs" a const char*; "%c" a code unit.
  VString& PrintF(const char16_t* format, ...);

  static VString Hex(int value, int digits);
  static VString Hex(unsigned int value, int digits);
  static VString Hex(long value, int digits);
  static VString Hex(unsigned long value, int digits);
  static VString Hex(long long value, int digits);
  static VString Hex(unsigned long long value, int digits);
  static VString Int(int value);
  static VString Int(unsigned int value);
  static VString Int(long value);
  static VString Int(unsigned long value);
  static VString Int(long long value);
  static VString Int(unsigned long long value);
  // A display helper: "$" and the full address in upper-case hex, at least 8 digits.
  static VString Addr(const void* address);
  unsigned int ToUInt(unsigned int defaultValue) const;

  // Bridges to the byte strings of the host (paths, environment, tests).
  std::string ToUtf8() const;
  static VString FromUtf8(std::string_view bytes);
  // Decodes n bytes of UTF-8 into out, which has room for n units; returns
  // the number of units written. A byte that begins no valid sequence gives
  // U+FFFD; characters beyond U+FFFF give surrogate pairs.
  static int DecodeUtf8(const char* bytes, int n, char16_t* out);
  // DecodeUtf8 that reads CR LF as LF (any other CR stays), as text files
  // are read.
  static int DecodeUtf8Lines(const char* bytes, int n, char16_t* out);

  // A new string of n units, written in place by fill (char16_t* out), which
  // returns how many it wrote (at most n; none gives the empty string).
  template <typename Fill>
  static VString Filled(int n, Fill fill);

  // Reference count of the owned buffer; 0 for a string that owns none.
  int RefCount() const;
  // Hints that the count of the buffer's holders, a 32-bit integer just
  // before the text, is soon written.
  void FetchCount() const {
    if (capacity_ != 0) __builtin_prefetch(reinterpret_cast<const char*>(text_) - sizeof(int32_t), 1);
  }

  // For a holder that hands out many copies of one string on one thread:
  // Reserve counts n holders more in one step, each Adopt makes a copy that
  // takes one of them without counting, and Unreserve gives back those not
  // taken while the holder keeps its own. Once threads exist every count is
  // an atomic step, and these copies are made by the hundred thousand.
  void Reserve(int n) const noexcept;
  void Unreserve(int n) const noexcept;
  static VString Adopt(const VString& reserved) noexcept {
    VString copy;
    copy.text_ = reserved.text_;
    copy.capacity_ = reserved.capacity_;
    copy.length_ = reserved.length_;
    return copy;
  }
  int Capacity() const { return capacity_; }

protected:
  void Alloc(int n);
  // Inline for the strings that own no buffer, which copies meet most.
  void Share() const noexcept {
    if (capacity_ != 0) ShareOwned();
  }
  void ShareOwned() const noexcept;
  void Release() noexcept;
  void Init() noexcept {
    text_ = EmptyText();
    capacity_ = 0;
    length_ = 0;
  }
  void Shrink(int n);
  void Copy(const char16_t* units, int n, int pos);

private:
  static constexpr char16_t* EmptyText() { return const_cast<char16_t*>(kEmptyText); }
  static constexpr int32_t Measure(const char16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
  }
  static constexpr char16_t kEmptyText[1] = {0};

  char16_t* text_;
  int32_t capacity_;
  int32_t length_;
};

// Hands out copies of one string from one thread, counting them in batches
// that grow; what is left of the last batch is given back when it goes.
class VStringReserve {
public:
  explicit VStringReserve(VString text = VString()) noexcept : text_(std::move(text)) {}
  ~VStringReserve() {
    if (spare_ != 0) text_.Unreserve(spare_);
  }
  VStringReserve(const VStringReserve&) = delete;
  VStringReserve& operator=(const VStringReserve&) = delete;

  const VString& Get() const { return text_; }
  VString Take() noexcept {
    if (spare_ == 0) {
      batch_ = batch_ == 0 ? 1 : std::min(2 * batch_, kMostBatch);
      text_.Reserve(batch_);
      spare_ = batch_;
    }
    --spare_;
    return VString::Adopt(text_);
  }
  void Reset(VString text) noexcept {
    if (spare_ != 0) text_.Unreserve(spare_);
    spare_ = batch_ = 0;
    text_ = std::move(text);
  }

private:
  static constexpr int32_t kMostBatch = 1024;
  VString text_;
  int32_t spare_ = 0;
  int32_t batch_ = 0;
};

template <typename Fill>
VString VString::Filled(int n, Fill fill) {
  if (n <= 0) return Empty;
  VString s;
  s.Alloc(n);
  int used = fill(s.text_);
  if (used <= 0) return Empty;
  if (used < n) s.Shrink(used);
  return s;
}

template <>
struct std::hash<VString> {
  size_t operator()(const VString& s) const noexcept { return std::hash<std::u16string_view>()(s.View()); }
};

// gtest prints strings through this.
void PrintTo(const VString& s, std::ostream* os);

// A position in a text: line, column and position, all 0-based.
class VStringCursor {
public:
  VStringCursor() = default;
  VStringCursor(int line, int column, int position) : line_(line), column_(column), position_(position) {}
  VStringCursor(const VString& text, int position);
  VStringCursor(const VString& text, int line, int column);

  int GetLine() const { return line_; }
  int GetColumn() const { return column_; }
  int GetPosition() const { return position_; }

private:
  int line_ = 0;
  int column_ = 0;
  int position_ = 0;
};

// A search pattern with match-case and whole-words flags; the wildcards flag
// is kept for the callers that pass it along.
class VSearchString {
public:
  VSearchString(const VString& text, int matchCase, int wholeWords, int wildCards)
      : text_(text), matchCase_(matchCase), wholeWords_(wholeWords), wildCards_(wildCards) {}

  int Length() const { return text_.Length(); }
  const VString& GetText() const { return text_; }
  int GetMatchCase() const { return matchCase_; }
  int GetWholeWords() const { return wholeWords_; }
  int GetWildCards() const { return wildCards_; }
  int Search(const VString& text, int from) const;

private:
  VString text_;
  int matchCase_;
  int wholeWords_;
  int wildCards_;
};
