/*
 * Lays out generated source text on its way into a stream. Text goes through WriteChar, which
 * settles a due soft line break and the indentation before it writes a character, while BreakLine
 * ends a line straight in the stream. The Put variants first reserve room and then look for wrap
 * points, using Wrap to decide by the column reached. Spans carry a copy of the layout state and
 * write into a buffer of their own; completing one inserts its bytes into the parent's stream and
 * shifts the spans opened later. The stream must therefore outlive the generator, whose destructor
 * still completes open spans.
 */
#include "foundation/VGenerator.h"

#include <cstring>

namespace {

const char16_t kHexDigits[] = u"0123456789ABCDEF";
const VString kBackslash(u"\\");

// No wrap point lies before these, so closers stay on the line they close.
bool IsCloser(char16_t c) { return c == 0 || c == u'\n' || c == u')' || c == u']' || c == u'}'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Copies the bytes instead of casting the pointer, so the data needs no alignment for T. The index
// counts values of T, not bytes.
template <typename T>
T ReadValue(const void* data, int index) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(data) + static_cast<size_t>(index) * sizeof(T), sizeof(T));
  return value;
}

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

}  // namespace

// For a stream that is no VMemoryStream the cast leaves memory_ null, and Reserve then does
// nothing.
VGenerator::VGenerator(VStream* stream, int wrapWidth)
    : stream_(stream),
      indentation_(0),
      column_(0),
      wrapWidth_(wrapWidth),
      lastChar_(0),
      softNewLine_(0),
      firstSpan_(nullptr),
      lastSpan_(nullptr),
      suppressWrap_(0),
      memory_(dynamic_cast<VMemoryStream*>(stream)) {}

// Complete deletes the span, whose destructor moves firstSpan_ on to the next one; that is what
// ends the loop.
VGenerator::~VGenerator() {
  while (firstSpan_) firstSpan_->Complete();
}

void VGenerator::WriteChar(char16_t c) {
  // A zero character is dropped before it can use up a pending or blocked soft line break.
  if (c == 0) return;
  if (softNewLine_ == 1) {
    // Cleared before the nested call, which would otherwise find the break still pending and
    // recurse without end.
    softNewLine_ = 0;
    WriteChar(u'\n');
  } else if (softNewLine_ == -1) {
    softNewLine_ = 0;
  }
  // A newline gets no indentation, so empty lines carry no trailing blanks.
  if (c != u'\n' && column_ < indentation_) {
    for (; column_ < indentation_; ++column_) stream_->WriteChar(u' ');
  }
  stream_->WriteChar(c);
  lastChar_ = c;
  column_ = c == u'\n' ? 0 : column_ + 1;
}

void VGenerator::WriteChars(const char16_t* text, int count) {
  for (int i = 0; i < count; ++i) WriteChar(text[i]);
}

void VGenerator::Put(const VString& text) {
  Reserve(text.Length());
  WriteChars(text.Get(), text.Length());
}

// The wrap before the text breaks without the continuation, which belongs only to breaks inside
// the text.
void VGenerator::Put(const VString& text, const VString& continuation) {
  if (text.Length() == 0) return;
  Reserve(text.Length());
  if (!IsCloser(text[0])) Wrap(VString::Empty);
  PutWrapped(text, &continuation);
}

void VGenerator::PutWrapped(const VString& text, const VString* continuation) {
  int n = text.Length();
  for (int i = 0; i < n; ++i) {
    WriteChar(text[i]);
    // The blank is written before the break, so it stays at the end of the old line. At the last
    // character this looks at text[n]; a 0 there counts as a closer and prevents a break after the
    // text.
    if (continuation && IsBlank(text[i]) && !IsCloser(text[i + 1])) Wrap(*continuation);
  }
}

// Goes past WriteChar, so neither indentation nor the blocked state is touched: a block set by
// SoftNewLine(0) outlasts this break, while a pending soft break adds its own newline first.
void VGenerator::BreakLine() {
  if (softNewLine_ == 1) {
    softNewLine_ = 0;
    stream_->WriteChar(u'\n');
  }
  stream_->WriteChar(u'\n');
  column_ = 0;
  lastChar_ = u'\n';
}

int VGenerator::NewLine(const VString& text) {
  Put(text);
  BreakLine();
  return 1;
}

int VGenerator::SoftNewLine(int flag) {
  if (softNewLine_ == -1) return 0;
  int previous = softNewLine_;
  softNewLine_ = flag ? 1 : -1;
  return previous;
}

int VGenerator::Indent(int delta) {
  indentation_ += delta;
  if (indentation_ < 0) indentation_ = 0;
  return -delta;
}

// At column 10 with indentation 4 this sets 10 and returns -6, which Indent(-6) turns back into 4.
// Before a line has received its indentation there is no column to hang on, so nothing changes and
// 0 is returned.
int VGenerator::Indent() {
  if (column_ < indentation_) return 0;
  int undo = indentation_ - column_;
  indentation_ = column_;
  return undo;
}

void VGenerator::Tabulator(int column) {
  while (column_ < column) WriteChar(u' ');
}

// A suppression is used up by the next call even if the width was not reached. The result tells
// callers whether a new line began, so that they can leave out a blank or repeat a prefix.
int VGenerator::Wrap(const VString& continuation) {
  if (suppressWrap_) {
    suppressWrap_ = 0;
    return 0;
  }
  if (column_ < wrapWidth_) return 0;
  Put(continuation);
  BreakLine();
  return 1;
}

void VGenerator::PutBlock(const VString& text, const VString& prefix, const VString& suffix) {
  if (!IsCloser(text[0])) Wrap(VString::Empty);
  Put(prefix);
  // Taken after the prefix, so that further lines of the text start under its first character.
  int undo = Indent();
  Put(text);
  Put(suffix);
  Indent(undo);
}

void VGenerator::PutBlock(const VString& text, const VString& prefix, const VString& suffix,
                          const VString& continuation) {
  Reserve(text.Length());
  if (!IsCloser(text[0])) Wrap(VString::Empty);
  Put(prefix);
  int undo = Indent();
  PutWrapped(text, &continuation);
  Put(suffix);
  Indent(undo);
}

void VGenerator::PutLines(const VString& text, const VString& prefix, const VString& suffix) {
  PutLinesWith(text, prefix, suffix, nullptr);
}

void VGenerator::PutLines(const VString& text, const VString& prefix, const VString& suffix,
                          const VString& continuation) {
  PutLinesWith(text, prefix, suffix, &continuation);
}

void VGenerator::PutLinesWith(const VString& text, const VString& prefix, const VString& suffix,
                              const VString* continuation) {
  int n = text.Length();
  if (n == 0) {
    Put(prefix);
    Put(suffix);
    return;
  }
  Reserve(n);
  if (!IsCloser(text[0])) Wrap(VString::Empty);
  // A line broken by wrapping must still be closed by its suffix, with the continuation behind it.
  VString wrapText = continuation ? suffix + *continuation : VString();
  bool lineStart = true;
  for (int i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (lineStart) {
      // Written only when a line has something to hold: "a\nb\n" gives two prefixed lines and no
      // empty third, while an empty line in the middle still gets prefix and suffix.
      Put(prefix);
      lineStart = false;
    }
    if (c == u'\n') {
      Put(suffix);
      BreakLine();
      lineStart = true;
      continue;
    }
    WriteChar(c);
    if (continuation && IsBlank(c) && !IsCloser(text[i + 1]) && Wrap(wrapText)) lineStart = true;
  }
  if (text[n - 1] != u'\n') Put(suffix);
}

// Pads with zeros to the given digits: 0x1F with 4 digits is shifted by 12, 8, 4 and 0 and gives
// 001F.
void VGenerator::PutHexValue(const char16_t* prefix, uint32_t value, int digits) {
  for (; *prefix; ++prefix) WriteChar(*prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) WriteChar(kHexDigits[(value >> shift) & 0xF]);
}

void VGenerator::PutHexSeparator() {
  WriteChar(u',');
  // The blank is left out after a break, where it would only indent the new line.
  if (!Wrap(VString::Empty)) WriteChar(u' ');
}

void VGenerator::PutHexDump8(const void* data, int count, int trailingComma) {
  if (count <= 0) return;
  // Six units a value, as in "0xFF, ".
  Reserve(count * 6);
  Wrap(VString::Empty);
  for (int i = 0; i < count; ++i) {
    PutHexValue(u"0x", ReadValue<uint8_t>(data, i), 2);
    if (i + 1 < count) PutHexSeparator();
  }
  if (trailingComma) WriteChar(u',');
}

void VGenerator::PutHexDump16(const void* data, int count, int trailingComma, int swap) {
  if (count <= 0) return;
  Reserve(count * 8);
  Wrap(VString::Empty);
  for (int i = 0; i < count; ++i) {
    uint16_t v = ReadValue<uint16_t>(data, i);
    PutHexValue(u"0x", swap ? Swap16(v) : v, 4);
    if (i + 1 < count) PutHexSeparator();
  }
  if (trailingComma) WriteChar(u',');
}

// The swaps combine: 0x11223344 becomes 0x22114433 with byteSwap, 0x33441122 with halfSwap and
// 0x44332211 with both.
void VGenerator::PutHexDump32(const void* data, int count, int trailingComma, int halfSwap, int byteSwap) {
  if (count <= 0) return;
  Reserve(count * 12);
  Wrap(VString::Empty);
  for (int i = 0; i < count; ++i) {
    uint32_t v = ReadValue<uint32_t>(data, i);
    uint32_t high = v >> 16;
    uint32_t low = v & 0xFFFF;
    if (byteSwap) {
      high = Swap16(static_cast<uint16_t>(high));
      low = Swap16(static_cast<uint16_t>(low));
    }
    PutHexValue(u"0x", halfSwap ? (low << 16 | high) : (high << 16 | low), 8);
    if (i + 1 < count) PutHexSeparator();
  }
  if (trailingComma) WriteChar(u',');
}

void VGenerator::PutHexDumpU8(const void* data, int count) {
  if (count <= 0) return;
  Reserve(count * 4);
  // This wrap may already end the current line with a backslash, so the string literal must be
  // open before the call.
  Wrap(kBackslash);
  for (int i = 0; i < count; ++i) {
    PutHexValue(u"\\x", ReadValue<uint8_t>(data, i), 2);
    if (i + 1 < count) Wrap(kBackslash);
  }
}

void VGenerator::PutHexDumpU16(const void* data, int count, int swap) {
  if (count <= 0) return;
  Reserve(count * 6);
  Wrap(kBackslash);
  for (int i = 0; i < count; ++i) {
    uint16_t v = ReadValue<uint16_t>(data, i);
    PutHexValue(u"\\u", swap ? Swap16(v) : v, 4);
    if (i + 1 < count) Wrap(kBackslash);
  }
}

// Grows a memory stream once for the whole output instead of step by step.
void VGenerator::Reserve(int units) {
  if (!memory_ || units <= 0) return;
  long long lines = wrapWidth_ > 0 ? units / wrapWidth_ + 1 : 1;
  // Two bytes a unit, with indentation for the estimated lines: 200 units at width 80 and
  // indentation 4 make 3 lines and 424 bytes.
  long long bytes = 2 * (units + lines * indentation_);
  if (bytes < 0x7FFFFFFF) memory_->Enlarge(static_cast<int>(bytes));
}

VSpanGenerator* VGenerator::Span() { return new VSpanGenerator(this); }

VSpanGenerator::VSpanGenerator(VGenerator* parent)
    : VGenerator(nullptr, parent->wrapWidth_),
      buffer_(4096),
      parent_(parent),
      insertPosition_(parent->stream_->GetPosition()),
      next_(nullptr),
      previous_(parent->lastSpan_) {
  // The base was given no stream because buffer_ is constructed after it; both pointers are set
  // here instead.
  stream_ = &buffer_;
  memory_ = &buffer_;
  indentation_ = parent->indentation_;
  column_ = parent->column_;
  lastChar_ = parent->lastChar_;
  softNewLine_ = parent->softNewLine_;
  if (previous_)
    previous_->next_ = this;
  else
    parent->firstSpan_ = this;
  // Appending keeps the list in the order of opening, on which the shifting in Complete relies.
  parent->lastSpan_ = this;
}

VSpanGenerator::~VSpanGenerator() {
  // The children write into our buffer, so they go before it does.
  while (firstSpan_) firstSpan_->Complete();
  // Only unlinks; text that Complete has not moved is lost with the buffer.
  if (previous_)
    previous_->next_ = next_;
  else
    parent_->firstSpan_ = next_;
  if (next_)
    next_->previous_ = previous_;
  else
    parent_->lastSpan_ = previous_;
}

void VSpanGenerator::Complete() {
  while (firstSpan_) firstSpan_->Complete();
  // Measured after the children have inserted their text into this buffer.
  int size = buffer_.GetSize();
  if (size > 0) {
    // Spans opened later lie at or behind this hole: with holes at 10 and 30, 8 bytes in the first
    // move the second to 38. Earlier ones keep their place.
    for (VSpanGenerator* span = next_; span; span = span->next_) span->insertPosition_ += size;
    VStream* target = parent_->stream_;
    int position = target->GetPosition();
    target->SetPosition(insertPosition_);
    target->InsertSpace(size);
    target->WriteData(buffer_.GetMemory(), size);
    // The parent's writing position lay at or behind the hole, so it moves along with the text
    // there.
    target->SetPosition(position + size);
  }
  // Pointers to this span are dangling from here on.
  delete this;
}
