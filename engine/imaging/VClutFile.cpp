/*
 * Reads and writes the text form of a colour table, a clut block of #RRGGBBAA literals. On the way
 * in, ReadClut walks the block and takes one colour at a time from ScanColor by way of
 * ColorLiteral; a syntax error unwinds to it and becomes 0. On the way out the calls come in the
 * order version, head, entries, last entry, foot, all into one stream, which SaveAnsi then
 * converts and puts in place of the target file.
 */
#include "imaging/VClutFile.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"

// Constant-initialized, so these strings are ready before any dynamic initializer can use them.
constinit const VString VColorListScanner::MsgDelimiterExpected{u"Delimiter '%0' expected."};
constinit const VString VColorListScanner::MsgIdentifierExpected{u"Identifier expected."};
constinit const VString VColorListScanner::MsgConstantExpected{u"Constant decimal number expected."};

constinit const VString VClutReader::MsgCommentBlock{
    u"Unexpected end of CLUT file in the comment block. The comment block begins with '/*' sequence and must end "
    u"with '*/' sequence."};
constinit const VString VClutReader::MsgWrongVersion{
    u"Can not read the CLUT file, because of wrong version number. The content of the file is signed by $version "
    u"%0.x directive. But the Korvane can read only files signed with $version %1.x directive. Please verify this "
    u"$version directive."};
constinit const VString VClutReader::MsgColorExpected{
    u"Color literal expected in the CLUT definition. A color literal must start with the '#' number sign followed "
    u"by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the "
    u"red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)."};
constinit const VString VClutReader::MsgColorEndOfLine{
    u"Unexpected end of line in the color literal. A color literal must start with the '#' number sign followed by "
    u"eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red "
    u"color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString VClutReader::MsgColorUnexpectedSign{
    u"Unexpected sign '%0' found in the color literal.  A color literal must start with the '#' number sign "
    u"followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits "
    u"contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString VClutReader::MsgClutKeyword{
    u"Expected keyword 'clut'. This keyword starts the definition of a Color Lookup Table (CLUT). The CLUT consists "
    u"of a color list."};
constinit const VString VClutReader::MsgTooManyColors{
    u"Too many colors within the CLUT definition. Maximum %0 colors are allowed here."};
constinit const VString VClutReader::MsgTooFewColors{
    u"Too few colors within the CLUT definition. Expected at least %1 colors but only %0 color values could be "
    u"evaluated."};

const VColorListScanner::VMessages VClutReader::Messages{MsgCommentBlock, MsgWrongVersion, MsgColorExpected,
                                                          MsgColorEndOfLine, MsgColorUnexpectedSign};

// --- VColorListScanner ----------------------------------------------------------

VColorListScanner::VColorListScanner(VStream* stream, VLogSink* sink, const VFile& file, const VMessages& messages)
    : VTextFileScanner(stream, sink, file,
                       {messages.commentBlock, messages.wrongVersion, MsgIdentifierExpected, MsgConstantExpected,
                        MsgDelimiterExpected},
                       VersionMajor),
      messages_(messages) {}

VColorListScanner::~VColorListScanner() = default;

// Collects eight hex digits into one 32-bit value, the first digit highest, then splits it from
// the top: #AF1250FF gives 175, 18, 80, 255. The checks rely on LogError throwing, since the code
// after them does not test again.
void VColorListScanner::ScanColor(uint8_t rgba[4]) {
  SkipSpaceNL();
  if (!IsEqual(u'#')) LogError(messages_.colorExpected);
  GetChar();
  uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    char16_t c = PeekChar();
    // Comes before the digit test so that a literal cut short is reported as such and not as an
    // unexpected sign; the carriage return covers lines ending in CR LF.
    if (IsEOF() || IsEOL() || c == u'\r') LogError(messages_.colorEndOfLine);
    int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                         : -1;
    if (digit < 0) LogError(messages_.colorUnexpectedSign.Format(VString(c, 1)));
    value = value << 4 | static_cast<uint32_t>(digit);
    GetChar();
  }
  for (int i = 0; i < 4; ++i) rgba[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// --- VClutReader ----------------------------------------------------------------

VClutReader::VClutReader(VStream* stream, VLogSink* sink, const VFile& file)
    : VColorListScanner(stream, sink, file, Messages) {}

VClutReader::~VClutReader() = default;

// Packs red lowest and alpha highest, as VClutEntry::GetKey does: #AF1250FF becomes 0xFF5012AF.
uint32_t VClutReader::ColorLiteral() {
  uint8_t rgba[4];
  ScanColor(rgba);
  return static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[2]) << 16 |
         static_cast<uint32_t>(rgba[1]) << 8 | rgba[0];
}

// Returns the number of colours stored, or 0 for unusable arguments or a syntax error. The array
// needs room for maximum entries, and after an error it may already hold the colours read before
// it. At least one colour is required even with a minimum of 0, because the loop reads before it
// tests.
int VClutReader::ReadClut(uint32_t* values, int minimum, int maximum) {
  if (maximum < minimum || maximum <= 0 || !values) return 0;
  try {
    SkipSpaceNL();
    // Kept so that a shortage, noticed only after the closing brace, is reported at the keyword.
    VStringCursor start = GetCursor();
    if (!TryKeyword(u"clut")) LogError(MsgClutKeyword);
    Delimiter(u'{');
    int count = 0;
    for (;;) {
      values[count++] = ColorLiteral();
      // Leaves before the comma is looked at, so the array is not overrun; a comma found after the
      // loop then means one colour too many.
      if (count >= maximum) break;
      SkipSpaceNL();
      if (!IsEqual(u',')) break;
      GetChar();
    }
    SkipSpaceNL();
    if (IsEqual(u',')) LogError(MsgTooManyColors.Format(VString::Int(maximum)));
    Delimiter(u'}');
    if (count < minimum) LogError(MsgTooFewColors.Format(VString::Int(count), VString::Int(minimum)), start);
    return count;
  } catch (const VSyntaxError&) {
    return 0;
  }
}

// --- VColorListGenerator --------------------------------------------------------

VColorListGenerator::VColorListGenerator(VStream* stream, VLogSink* sink) : VGenerator(stream, 80), sink_(sink) {}

VColorListGenerator::~VColorListGenerator() = default;

void VColorListGenerator::LogError(const VString& message) {
  if (!sink_) return;
  // The item stays owned here until Add returns, so it is deleted if Add throws.
  std::unique_ptr<VLogItem> item(new VLogFatalError(message));
  sink_->Add(item.get(), -1);
  item.release();
}

int VColorListGenerator::WriteVersion() {
  return Write([&] {
    NewLine(VString(u"$version ") + VString::Int(VersionMajor) + u"." + VString::Int(VersionMinor));
    NewLine();
  });
}

// Converts the text into a temporary file and replaces the target only after the conversion
// succeeded, so a failure before that leaves the target alone.
void VColorListGenerator::SaveAnsi(const VFile& file, VStream& text) {
  VFile temp = VFileSaver::GetTempPath(file);
  try {
    VFileStream stream(temp, VStream::amWrite);
    text.SetPosition(0);
    VStream::Unicode2Ansi(stream, text);
    // Closed before the swap, so an error while closing still prevents it.
    stream.Close();
    VFileSaver::Replace(temp, file);
  } catch (...) {
    unlink(temp.ToHost().c_str());
    throw;
  }
  unlink(temp.ToHost().c_str());
}

// --- VClutWriter ----------------------------------------------------------------

VClutWriter::VClutWriter(VStream* stream, VLogSink* sink) : VColorListGenerator(stream, sink) {}

VClutWriter::~VClutWriter() = default;

int VClutWriter::WriteHead() {
  return Write([&] {
    NewLine(u"clut");
    NewLine(u"{");
    Indent(2);
    // Restarts the numbering in the trailing remarks, so the head must precede the entries.
    entries_ = 0;
  });
}

// Masking to 8 bits keeps the components within three digits and the line well inside the buffer.
// The separator is one character in both cases, a comma or a space, so the remarks line up.
int VClutWriter::Entry(int red, int green, int blue, int alpha, const char* separator) {
  char line[96];
  std::snprintf(line, sizeof line, "#%02X%02X%02X%02X%s // %3d: RGBA( %3d, %3d, %3d, %3d )", red & 0xFF, green & 0xFF,
                blue & 0xFF, alpha & 0xFF, separator, entries_, red & 0xFF, green & 0xFF, blue & 0xFF, alpha & 0xFF);
  return Write([&] {
    NewLine(VString(line));
    ++entries_;
  });
}

int VClutWriter::WriteEntry(int red, int green, int blue, int alpha) { return Entry(red, green, blue, alpha, ","); }

int VClutWriter::WriteLastEntry(int red, int green, int blue, int alpha) {
  return Entry(red, green, blue, alpha, " ");
}

int VClutWriter::WriteFoot() {
  return Write([&] {
    // Takes back the indent of WriteHead before the brace is written, so the two calls belong in
    // pairs.
    Indent(-2);
    NewLine(u"};");
  });
}
