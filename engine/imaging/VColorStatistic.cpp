/*
 * Counts how often colours occur, in bins of 5 bits each for red, green and blue and 4 for alpha,
 * and keeps the counts as a text list. Pixels arrive singly through the callback, files through
 * the reader, which hands each entry to the AddColor of a statistic or a CLUT converter. Saving
 * turns the bins in use back into colours and builds the whole list in memory before the file is
 * touched.
 */
#include "imaging/VColorStatistic.h"

#include <algorithm>
#include <cstdio>

#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "imaging/VClutConverter.h"

const VFile VColorStatistic::ColorStatisticFile{u"ColorStatistic.txt"};

constinit const VString VColorStatistic::MsgCanNotRestore{u"Can not restore the color statistic. %0."};
constinit const VString VColorStatistic::MsgWriteProtected{
    u"Can not save the color statistic, because the file '%0' is protected for writing operations. Remove the write "
    u"protection and start the prototyper again."};
constinit const VString VColorStatistic::MsgCanNotSave{u"Can not save the color statistic. %0."};

constinit const VString VColorStatisticReader::MsgCommentBlock{
    u"Unexpected end of color statistic file in the comment block. A comment block begins with '/*' sequence and "
    u"must end with '*/' sequence."};
constinit const VString VColorStatisticReader::MsgWrongVersion{
    u"Can not read the color statistic file, because of wrong version number. The content of the file is signed by "
    u"$version %0.x directive. But the Korvane can read only files signed with $version %1.x directive. Please "
    u"verify this $version directive."};
constinit const VString VColorStatisticReader::MsgColorExpected{
    u"Color literal expected in the color statistic file. A color literal must start with the '#' number sign "
    u"followed by eight hexadecimal digits to cover the red, green, blue and alpha values."};
constinit const VString VColorStatisticReader::MsgColorEndOfLine{
    u"Unexpected end of line within the color literal. A color literal must start with the '#' number sign followed "
    u"by eight hexadecimal digits to cover the red, green, blue and alpha values."};
constinit const VString VColorStatisticReader::MsgColorUnexpectedSign{
    u"Unexpected sign '%0' found within the color literal.  A color literal must start with the '#' number sign "
    u"followed by eight hexadecimal digits to cover the red, green, blue and alpha values."};
constinit const VString VColorStatisticReader::MsgKeyword{
    u"Expected keyword 'colorstatistic'. This keyword starts the definition of a color statistic list."};
constinit const VString VColorStatisticReader::MsgCountExpected{
    u"Decimal number expected. Each color statistic entry consists of a color literal followed by a decimal number "
    u"indicating the occurrence."};

const VColorListScanner::VMessages VColorStatisticReader::Messages{
    MsgCommentBlock, MsgWrongVersion, MsgColorExpected, MsgColorEndOfLine, MsgColorUnexpectedSign};

namespace {

void LogFatal(VLogSink* sink, const VString& message) {
  if (sink) sink->Add(new VLogFatalError(message), -1);
}

// The 5-bit and 4-bit channels by rounding, as the graphics engine's colours
// and the CLUT generator's merged colours are binned.
int Round5(int c) { return (4 * c + 16) / 33; }
// Both roundings reach the ends of their range: Round5(255) = 1036 / 33 = 31 and Round4(255) = 263
// / 17 = 15. The step changes halfway between two levels, so alpha 8 gives 0 and alpha 9 gives 1.
int Round4(int a) { return (a + 8) / 17; }

}  // namespace

// --- VColorStatistic ------------------------------------------------------------

VColorStatistic::VColorStatistic(VLogSink* sink) : counters_(new int32_t[BinCount]()), sink_(sink) {}

VColorStatistic::VColorStatistic(const VColorStatistic& other)
    : counters_(new int32_t[BinCount]), sink_(other.sink_) {
  std::copy_n(other.counters_.get(), BinCount, counters_.get());
}

VColorStatistic& VColorStatistic::operator=(const VColorStatistic& other) {
  if (this != &other) {
    std::copy_n(other.counters_.get(), BinCount, counters_.get());
    sink_ = other.sink_;
  }
  return *this;
}

VColorStatistic::~VColorStatistic() = default;

// Red starts at bit 14 of the bin, green at 9, blue at 4 and alpha at 0. Repeating the top bits
// below fills the range: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132. The shifts in AddColor
// undo this exactly (132 >> 3 = 16), so a saved statistic returns to the same bins.
void VColorStatistic::GetBinColor(int bin, uint8_t rgba[4]) {
  for (int i = 0; i < 3; ++i) {
    int c5 = bin >> (14 - 5 * i) & 31;
    rgba[i] = static_cast<uint8_t>(c5 << 3 | c5 >> 2);
  }
  rgba[3] = static_cast<uint8_t>((bin & 15) * 17);
}

void VColorStatistic::ColorStatCallback(uint32_t argb) {
  // Red is in bits 16 to 23 here and blue in 0 to 7, the reverse of the pixel words in
  // VColorFormat.h.
  int red = argb >> 16 & 0xFF, green = argb >> 8 & 0xFF, blue = argb & 0xFF, alpha = argb >> 24;
  int32_t& counter = counters_[GetBin(Round5(red), Round5(green), Round5(blue), Round4(alpha))];
  if (counter < MaxCount) ++counter;
}

// Cuts the channels down where the callback rounds them: red 5 lands in step 0 here but in step 1
// there.
void VColorStatistic::AddColor(int red, int green, int blue, int alpha, int64_t count) {
  int32_t& counter = counters_[GetBin(red >> 3 & 31, green >> 3 & 31, blue >> 3 & 31, alpha >> 4 & 15)];
  // The 64-bit sum cannot overflow for a count of 32-bit size, so the clamp sees the true value; a
  // negative sum ends at 0.
  int64_t sum = counter + count;
  counter = sum > MaxCount ? MaxCount : sum < 0 ? 0 : static_cast<int32_t>(sum);
}

int VColorStatistic::ReadStatisticFile(const VFile& file) {
  VMemoryStream text;
  try {
    VFileStream::ReadText(file, text);
  } catch (const VException& e) {
    LogFatal(sink_, MsgCanNotRestore.Format(e));
    return 0;
  }
  VColorStatisticReader reader(&text, sink_, file);
  // Entries add to the counters already there, and those read before a syntax error stay counted
  // although the result is 0.
  return reader.ReadVersion() && reader.ReadColorStatisticFile(this) ? 1 : 0;
}

int VColorStatistic::WriteStatisticFile(const VFile& file) {
  VMemoryStream text;
  {
    VColorStatisticWriter writer(&text, sink_);
    if (!writer.WriteVersion() || !writer.WriteHead()) return 0;
    for (int bin = 0; bin < BinCount; ++bin) {
      if (counters_[bin] == 0) continue;
      uint8_t rgba[4];
      GetBinColor(bin, rgba);
      if (!writer.WriteEntry(rgba[0], rgba[1], rgba[2], rgba[3], static_cast<uint32_t>(counters_[bin]))) return 0;
    }
    if (!writer.WriteFoot()) return 0;
  }
  if (VFileSaver::IsWriteProtected(file)) {
    LogFatal(sink_, MsgWriteProtected.Format(file));
    return 0;
  }
  try {
    VColorListGenerator::SaveAnsi(file, text);
  } catch (const VException& e) {
    LogFatal(sink_, MsgCanNotSave.Format(e));
    return 0;
  }
  return 1;
}

extern "C" void VColorStatCallback(uint32_t argb, void* context) {
  // The context carries the statistic through the C interface; with a null one the colour is
  // dropped.
  if (context) static_cast<VColorStatistic*>(context)->ColorStatCallback(argb);
}

// --- VColorStatisticReader ------------------------------------------------------

VColorStatisticReader::VColorStatisticReader(VStream* stream, VLogSink* sink, const VFile& file)
    : VColorListScanner(stream, sink, file, Messages) {}

VColorStatisticReader::~VColorStatisticReader() = default;

int32_t VColorStatisticReader::CountLiteral() {
  SkipSpaceNL();
  if (!IsDigit()) LogError(MsgCountExpected);
  int64_t count = 0;
  while (IsDigit()) {
    // Clamping after each digit keeps the product small, so a number of any length ends at
    // MaxCount without overflow.
    count = std::min<int64_t>(count * 10 + (GetChar() - u'0'), VColorStatistic::MaxCount);
  }
  return static_cast<int32_t>(count);
}

// One parser serves both targets, which need only an AddColor with these five arguments. It
// returns the number of entries; the loop body runs at least once, so 0 is left to mean a syntax
// error.
template <class Target>
int VColorStatisticReader::Read(Target* target) {
  try {
    SkipSpaceNL();
    if (!TryKeyword(u"colorstatistic")) LogError(MsgKeyword);
    Delimiter(u'{');
    int entries = 0;
    do {
      uint8_t rgba[4];
      ColorLiteral(rgba);
      int32_t count = CountLiteral();
      target->AddColor(rgba[0], rgba[1], rgba[2], rgba[3], count);
      ++entries;
    } while (TryDelimiter(u','));
    // Nothing behind the brace is parsed here, so the semicolon and the count comment from
    // WriteFoot are not required.
    Delimiter(u'}');
    return entries;
  } catch (const VSyntaxError&) {
    return 0;
  }
}

int VColorStatisticReader::ReadColorStatisticFile(VColorStatistic* statistic) { return Read(statistic); }

int VColorStatisticReader::ReadColorStatisticFile(VClutConverter* converter) { return Read(converter); }

// --- VColorStatisticWriter ------------------------------------------------------

VColorStatisticWriter::VColorStatisticWriter(VStream* stream, VLogSink* sink) : VColorListGenerator(stream, sink) {}

VColorStatisticWriter::~VColorStatisticWriter() = default;

// Starts the list and its entry count. WriteFoot takes the indent back, so the calls run head,
// entries, foot.
int VColorStatisticWriter::WriteHead() {
  return Write([&] {
    NewLine(u"colorstatistic");
    NewLine(u"{");
    Indent(2);
    entries_ = 0;
  });
}

int VColorStatisticWriter::WriteEntry(int red, int green, int blue, int alpha, uint32_t count) {
  char entry[40];
  // At most 1 + 8 + 1 + 10 characters and the terminator, 21 bytes, go into the buffer; the masks
  // hold each channel to two digits.
  std::snprintf(entry, sizeof entry, "#%02X%02X%02X%02X %u", red & 0xFF, green & 0xFF, blue & 0xFF, alpha & 0xFF,
                count);
  return Write([&] {
    // Separating ahead of the entry leaves no comma after the last one, which Read would take as
    // the promise of another.
    if (entries_ > 0) NewLine(u",");
    Put(VString(entry));
    ++entries_;
  });
}

int VColorStatisticWriter::WriteFoot() {
  return Write([&] {
    if (entries_ > 0) NewLine();
    Indent(-2);
    NewLine(u"};");
    NewLine(VString(u"// color statistic containing ") + VString::Int(entries_) + u" entries");
  });
}
