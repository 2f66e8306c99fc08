#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/VStream.h"
#include "foundation/VString.h"

// Reads UTF-16 text from a stream with one character of look-ahead (the
// current character) and keeps its line and column. A stream that is a block
// in memory has its runs, tokens and lines taken over its units at once, with
// the same results as reading unit by unit. The token scanners know nothing
// of any grammar; the readers build on them.
class VScanner {
public:
  // A run from BFeedChar to FFeedChar counts as one column; neither is ever
  // the current character.
  static constexpr char16_t BFeedChar = 8;
  static constexpr char16_t FFeedChar = 11;
  // The longest word, number or name a scan takes; the rest of it is left.
  static constexpr int MaxToken = 255;

  // Saves a scanner position; with the enabled flag set, leaving the scope
  // puts it back. Readers backtrack with it.
  class VMarker {
  public:
    VMarker(VScanner* scanner, int enabled);
    VMarker(const VMarker&) = delete;
    VMarker& operator=(const VMarker&) = delete;
    // Readers mark before most tokens: leaving the scope costs no call.
    ~VMarker() {
      if (enabled_) Restore();
    }

    void Restore();
    void Enable() { enabled_ = 1; }
    void Disable() { enabled_ = 0; }
    VStringCursor GetCursor() const { return VStringCursor(line_, column_, -1); }

  private:
    VScanner* scanner_;
    int32_t position_;
    int32_t line_;
    int32_t column_;
    int32_t freeze_;
    char16_t current_;
    int32_t enabled_;
  };

  // The first character of the stream becomes current at line 0, column 0.
  explicit VScanner(VStream* stream);
  VScanner(const VScanner&) = default;
  VScanner& operator=(const VScanner&) = default;
  // Leaves the stream at the current, not yet consumed, character.
  virtual ~VScanner();

  char16_t GetChar() {
    char16_t c = current_;
    // The end of text is sticky, even when a code unit 0 sits inside the stream.
    if (c != 0) Advance();
    return c;
  }
  char16_t PeekChar() const { return current_; }
  VStringCursor GetCursor() const { return VStringCursor(line_, column_, -1); }
  void ResetCursor() {
    line_ = 0;
    column_ = 0;
  }

  int IsAlpha() const;
  int IsAlphaNum() const;
  int IsDigit() const;
  int IsHexDigit() const;
  int IsLower() const;
  int IsUpper() const;
  int IsAscii() const { return current_ < 128; }
  int IsSpace() const { return current_ == u' ' || current_ == u'\t'; }
  int IsEOL() const { return current_ == u'\n'; }
  int IsEOF() const { return current_ == 0; }
  int IsEqual(char16_t c) const { return current_ == c; }
  // One of the characters of the zero-terminated set; the end of text never matches.
  int IsEqual(const char16_t* set) const;

  // Mostly a token stands next, or one blank before it: no call is made.
  int SkipSpace() { return IsSpace() ? SkipBlanks() : 0; }
  int SkipLine();
  // Passes blanks and line ends; 1 when it passed any. A single one is
  // passed without a call.
  int SkipSpaceAndLines() {
    if (!IsBlankOrLine(current_)) return 0;
    GetChar();
    if (IsBlankOrLine(current_)) SkipBlankRun();
    return 1;
  }

  // Points units at the current unit in a block in memory and gives how many
  // units from it on the block holds, at most limit; 0 when the stream is no
  // readable block, a column freeze is on or the text has ended. Readers
  // match short known forms against them and Pass what they took.
  int BlockAhead(const char16_t*& units, int limit) const {
    const char16_t* end;
    if (limit <= 0 || !Ahead(units, end)) return 0;
    return end - units < limit ? static_cast<int>(end - units) : limit;
  }
  // A unit that Pass must not take: it ends a line or the text, or starts or
  // ends a column freeze.
  static bool IsPassStop(char16_t c) { return c == 0 || c == u'\n' || c == BFeedChar || c == FFeedChar; }
  // Takes the first n units of the last BlockAhead, none of them a pass stop,
  // as n calls of GetChar would.
  void Pass(int n) {
    const char16_t* first;
    const char16_t* end;
    if (n > 0 && Ahead(first, end) && n <= end - first) {
      TakeTo(first, first + n, end);
      return;
    }
    for (int i = 0; i < n; ++i) GetChar();
  }
  // The same for units that may also hold line ends.
  void PassLines(int n);
  // The same for a caller that counted the line ends: lines of them, the
  // last one right before unit lineStart.
  void PassLines(int n, int lines, int lineStart);
  // How many of the n units from units on come before the first pass stop.
  static int RunBeforeStop(const char16_t* units, int n);

  VString ScanIdentifier();
  // The same identifier as a view: into the block when it shows the whole
  // token, else into spare, which it overwrites. Valid until the block or
  // spare changes.
  std::u16string_view ViewIdentifier(std::u16string& spare);
  VString ScanNumber();
  // Append the same units to the caller's text.
  void ScanIdentifier(std::u16string& units);
  void ScanNumber(std::u16string& units);
  VString ScanHexNumber();
  VString ScanSpace();
  VString ScanLine();
  // Appends the same units to the caller's text.
  void ScanLine(std::u16string& units);
  // The same line as a view, as ViewIdentifier gives it.
  std::u16string_view ViewLine(std::u16string& spare);
  VString ScanUntil(char16_t stop);
  VString ScanUntil(const char16_t* stops);
  VString ScanOperator();
  VString ScanDelimiter();
  VString ScanCombiOperator();
  // Literal bodies after the opening quote; quote, apostrophe, backslash and
  // character 0 stay escaped for the literal codec.
  VString ScanCharacter();
  VString ScanString();
  // The body of a brace-delimited code block after its '{', stripped of the
  // common indentation; leaves the closing '}' current.
  VString ScanCode();

private:
  void Advance() {
    if (current_ == u'\n') {
      ++line_;
      column_ = 0;
      freeze_ = 0;
    } else if (current_ != 0 && !freeze_) {
      ++column_;
    }
    current_ = block_ ? block_->ReadUnit() : stream_->ReadChar();
    if (current_ == BFeedChar || current_ == FFeedChar) [[unlikely]]
      PassFeeds();
  }
  // Reads on behind the feed character that became current, as Advance does.
  void PassFeeds();
  // The units from the current one on in a readable block: first is the
  // current unit, end the end of the block's whole units. False when the
  // stream is no such block, a column freeze is on or the text has ended.
  bool Ahead(const char16_t*& first, const char16_t*& end) const {
    if (!block_ || freeze_ || current_ == 0 || !(block_->GetMode() & VStream::amRead)) return false;
    const int position = block_->VBufferStream::GetPosition();
    const int size = block_->VBufferStream::GetSize();
    const uint8_t* ahead = static_cast<const uint8_t*>(block_->GetMemory()) + position;
    // The current unit must be the one just before the position, on a unit edge.
    if (position < 2 || size < position || (reinterpret_cast<uintptr_t>(ahead) & 1) != 0) return false;
    first = reinterpret_cast<const char16_t*>(ahead) - 1;
    if (*first != current_) return false;
    end = first + 1 + (size - position) / 2;
    return true;
  }
  // Makes the unit at stop current, with the block read as far as GetChar
  // would have read it; first and end as Ahead gave them. Lines and columns
  // are the caller's. Inline, as every token ends here.
  void MoveTo(const char16_t* first, const char16_t* stop, const char16_t* end) {
    if (stop == end) [[unlikely]] {
      MoveToEnd();
      return;
    }
    block_->Pass(2 * static_cast<int>(stop - first));
    current_ = *stop;
    if (current_ == BFeedChar || current_ == FFeedChar) [[unlikely]]
      PassFeeds();
  }
  // The stream stands at its end once the text has ended.
  void MoveToEnd();
  // Takes the units from first up to stop, none of them a pass stop but the
  // given line ends, the last of which ends before lineStart.
  void MoveLines(const char16_t* first, const char16_t* stop, const char16_t* end, int32_t lines,
                 const char16_t* lineStart) {
    if (lines) {
      // A line end also ends any freeze; none was on here.
      line_ += lines;
      column_ = static_cast<int32_t>(stop - lineStart);
    } else {
      column_ += static_cast<int32_t>(stop - first);
    }
    MoveTo(first, stop, end);
  }
  // Takes the units from first up to stop, none of them a pass stop, as
  // GetChar would one by one.
  void TakeTo(const char16_t* first, const char16_t* stop, const char16_t* end) {
    column_ += static_cast<int32_t>(stop - first);
    MoveTo(first, stop, end);
  }
  // The units for which keep holds from the current one on, at most limit.
  template <class Keep>
  VString ScanWhile(Keep keep, int limit);
  template <class Keep>
  void AppendWhile(Keep keep, int limit, std::u16string& units);
  // Passes the units for which keep holds; 1 when it passed any.
  template <class Keep>
  int SkipWhile(Keep keep);
  // SkipSpace once a blank is current.
  int SkipBlanks();
  static bool IsBlankOrLine(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
  // SkipSpaceAndLines once a blank or line end is current.
  void SkipBlankRun();
  VString ScanTable(const char16_t* const* table);
  // Decodes the escape at the current backslash; empty (and the scanner back
  // at the backslash) when it is none.
  VString ScanEscape(int zeroEscape);

  VStream* stream_;
  // The same stream when it is a block in memory, read without a virtual call.
  VBufferStream* block_;
  char16_t current_;
  int32_t line_;
  int32_t column_;
  int32_t freeze_;
};
