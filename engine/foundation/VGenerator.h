#pragma once

#include <cstdint>

#include "foundation/VStream.h"
#include "foundation/VString.h"

class VSpanGenerator;

// Writes program text into a stream one character at a time, keeping the
// column, an indentation that is written lazily when a line gets its first
// character, a soft line break written only if more text follows, and a wrap
// width at which lines break at blanks.
class VGenerator {
public:
  VGenerator(VStream* stream, int wrapWidth);
  VGenerator(const VGenerator&) = delete;
  VGenerator& operator=(const VGenerator&) = delete;
  // Completes every open span, first to last.
  virtual ~VGenerator();

  void WriteChar(char16_t c);
  void WriteChars(const char16_t* text, int count);
  void Put(const VString& text);
  void WriteString(const VString& text) { Put(text); }
  // Breaks the line at blanks once the wrap width is reached; a broken line
  // ends with the continuation text.
  void Put(const VString& text, const VString& continuation);
  int NewLine(const VString& text = VString::Empty);
  // Pending (flag set) or blocked (flag clear); a blocked state ignores
  // requests until the next character is written.
  int SoftNewLine(int flag);
  // Returns what undoes the change when passed back.
  int Indent(int delta);
  // Hanging indentation at the current column.
  int Indent();
  void Tabulator(int column);
  int Wrap(const VString& continuation);
  void SuppressWrap() { suppressWrap_ = 1; }
  char16_t GetLastChar() const { return lastChar_; }

  // Prefix, text and suffix, with continuation lines under the first character of the text.
  void PutBlock(const VString& text, const VString& prefix, const VString& suffix);
  void PutBlock(const VString& text, const VString& prefix, const VString& suffix, const VString& continuation);
  // Every line of the text between prefix and suffix.
  void PutLines(const VString& text, const VString& prefix, const VString& suffix);
  void PutLines(const VString& text, const VString& prefix, const VString& suffix, const VString& continuation);

  // Number lists in upper-case hexadecimal; data is read in the machine's byte order.
  void PutHexDump8(const void* data, int count, int trailingComma);
  void PutHexDump16(const void* data, int count, int trailingComma, int swap);
  void PutHexDump32(const void* data, int count, int trailingComma, int halfSwap, int byteSwap);
  // "\x" and "\u" escapes that continue a string literal across lines.
  void PutHexDumpU8(const void* data, int count);
  void PutHexDumpU16(const void* data, int count, int swap);

  // A hole at the current position, filled when the span is completed.
  VSpanGenerator* Span();

protected:
  VStream* stream_;
  int32_t indentation_;
  int32_t column_;
  int32_t wrapWidth_;
  char16_t lastChar_;
  int32_t softNewLine_;
  VSpanGenerator* firstSpan_;
  VSpanGenerator* lastSpan_;
  int32_t suppressWrap_;

private:
  friend class VSpanGenerator;

  void BreakLine();
  void PutWrapped(const VString& text, const VString* continuation);
  void PutLinesWith(const VString& text, const VString& prefix, const VString& suffix, const VString* continuation);
  void PutHexValue(const char16_t* prefix, uint32_t value, int digits);
  void PutHexSeparator();
  void Reserve(int units);

  VMemoryStream* memory_;
};

// A generator whose text is buffered and later inserted into its parent's
// stream at the position where it was opened. Created by VGenerator::Span;
// Complete moves the text and deletes the span.
class VSpanGenerator : public VGenerator {
public:
  ~VSpanGenerator() override;
  void Complete();

private:
  friend class VGenerator;
  explicit VSpanGenerator(VGenerator* parent);

  VMemoryStream buffer_;
  VGenerator* parent_;
  int32_t insertPosition_;
  VSpanGenerator* next_;
  VSpanGenerator* previous_;
};
