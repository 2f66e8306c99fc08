/*
 * Collects string literals into one table per language and writes each table as a static C array.
 * PutStringConstant picks the compressed or plain kind, gets the language's current table from the
 * emitter, adds the literal and puts a reference to array and position where the constant is used.
 * The array itself follows when the table is flushed, either because it is full or through
 * FlushTerm at the end. Positions are fixed when a string is added, so the layout written by
 * FlushTerm must match what AddString assumed.
 */
#include "StringTables.h"

#include <vector>

#include "build/VBuilder.h"
#include "foundation/VGenerator.h"
#include "operators/OperandTypes.h"

namespace {

constexpr uint16_t CompressedMarker = 0x4B56;
constexpr uint16_t PlainMarker = 0xCB56;

// For the language Default, table 0 and position 3 this gives "{ _StringsDefault0, 0x0003 }". The
// array name has to be built as in Head.
VString Reference(const VString& language, int number, int position) {
  return VString(u"{ _Strings%0%1, 0x%2 }").Format(language, VString::Int(number), VString::Hex(position, 4));
}

// The record units as little-endian bytes, whatever the host order.
std::vector<uint8_t> Bytes(const std::vector<uint16_t>& units) {
  std::vector<uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (uint16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// Opens the language's table, or its successor once it is full; the full
// one is written at once so that no table is written twice.
template <class Table>
Table* GetTable(VBuilder* builder, VEmitter* emitter, const VString& member, const VString& language) {
  auto* table = dynamic_cast<Table*>(emitter->GetTerm(language));
  if (!table) {
    table = new Table(builder, member, language, 0);
    emitter->AddTerm(language, table);
    return table;
  }
  // The size is tested before the next string is added, so a table may pass the limit by its last
  // string. References already written keep the old number, which is why the successor gets its
  // own number and array name.
  if (table->GetDataSize() <= VStringTable::TableLimit) return table;
  table->FlushTerm(emitter);
  auto* next = new Table(builder, member, language, table->GetNumber() + 1);
  // The old table has to leave before the new one enters under the same language. Its number is
  // read above, since a table deletes itself in DoneTerm.
  emitter->RemoveTerm(language);
  emitter->AddTerm(language, next);
  return next;
}

}  // namespace

void VStringTable::DoneTerm(VEmitter*) { delete this; }

// Opens the comment and the array; the calling FlushTerm has to put the closing brace.
VGenerator* VStringTable::Head(VEmitter* emitter, const VString& comment, const VString& element) {
  VGenerator* out = emitter->GetSection(VEmitter::secData);
  out->SoftNewLine(1);
  out->Put(VString(comment).Format(language_));
  out->Put(VString(u"static const %0 _Strings%1%2[] =\n{\n").Format(element, language_, VString::Int(number_)));
  return out;
}

void VStringTable::Count(int bytes) {
  if (!builder_) return;
  builder_->InitCodeMetric(member_, u"Strings");
  builder_->AddCodeMetric(bytes, 0);
  builder_->DoneCodeMetric();
}

int VStringCompressor::AddString(const std::u16string& units) {
  // Counted in 16-bit units of the uncompressed data, plus 2 for the 32-bit size word in front.
  // The first string gets 2; if it is "abc", its record has 6 units and the next string gets 8.
  const int position = GetRawSize() / 16 + 2;
  std::vector<uint16_t> record;
  record.reserve(units.size() + 3);
  // The length counts the whole record: the characters plus the length itself, the marker and the
  // terminating zero.
  record.push_back(static_cast<uint16_t>(units.size() + 3));
  record.push_back(CompressedMarker);
  record.insert(record.end(), units.begin(), units.end());
  record.push_back(0);
  const std::vector<uint8_t> bytes = Bytes(record);
  ProcessBytes(bytes.data(), 0, bytes.size(), 1);
  return position;
}

int VStringCompressor::FlushTerm(VEmitter* emitter) {
  // A table that never received a string leaves no array behind.
  if (GetSize(0) == 0 && GetRawSize() == 0) return 1;
  const uint32_t zero = 0;
  // These zero bits stand where the next record's length would be. They go in before the raw size
  // is read, so that it includes them, and before the compressor is flushed.
  ProcessBits(&zero, 0, 32, 1);
  VLempelZivWelch::Flush();
  Align(4);
  WriteLong(0);
  const int raw = GetRawSize() / 8;
  const double ratio = GetRatio();
  // The ratio is turned round into a percentage, so 4 prints as 25.00; a ratio of 0 must not be
  // divided by.
  const double percent = ratio > 0 ? 100.0 / ratio : 0.0;
  VGenerator* out = Head(emitter, u"/* Compressed strings for the language '%0'. */\n", u"unsigned int");
  const int undo = out->Indent(2);
  const uint32_t rawWord = static_cast<uint32_t>(raw);
  out->PutHexDump32(&rawWord, 1, 1, 0, 0);
  // VString::PrintF, not printf: the decimal point must not follow the locale.
  VString ratioText;
  ratioText.PrintF(u" /* ratio %.02f %% */\n", percent);
  out->Put(ratioText);
  const int words = GetSize(0) / 32;
  out->PutHexDump32(GetData(0), words, 0, 0, 0);
  out->NewLine();
  out->Indent(undo);
  out->Put(u"};\n");
  // The 4 extra bytes are the raw size word in front of the data.
  Count(4 * words + 4);
  return 1;
}


int VStringConverter::AddString(const std::u16string& units) {
  // The position points at the first character, behind two filler units and the marker. The first
  // string gets 3; if it is "abc", its record takes 5 units and the next string gets 8.
  const int position = GetSize() / 2 + 3;
  std::vector<uint16_t> record;
  record.reserve(units.size() + 2);
  record.push_back(PlainMarker);
  record.insert(record.end(), units.begin(), units.end());
  record.push_back(0);
  const std::vector<uint8_t> bytes = Bytes(record);
  WriteData(bytes.data(), static_cast<int>(bytes.size()));
  return position;
}

int VStringConverter::FlushTerm(VEmitter* emitter) {
  if (GetSize() == 0) return 1;
  VGenerator* out = Head(emitter, u"/* Strings for the language '%0'. */\n", u"unsigned short");
  const int undo = out->Indent(2);
  // These are the two filler units that AddString includes in its positions; without them every
  // reference would be off by 2.
  out->Put(u"0xFFFF, 0xFFFF, ");
  // The stream holds little-endian units; the dump reads host order.
  const auto* bytes = static_cast<const uint8_t*>(GetMemory());
  std::vector<uint16_t> units(static_cast<size_t>(GetSize() / 2));
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  out->PutHexDump16(units.data(), static_cast<int>(units.size()), 0, 0);
  out->NewLine();
  out->Indent(undo);
  out->Put(u"};\n");
  // Whole units only, plus 4 bytes for the filler: "abc" alone gives 10 + 4 = 14.
  Count((GetSize() & ~1) + 4);
  return 1;
}

VStringCompressor* GetCompressedStrings(VBuilder* builder, VEmitter* emitter, const VString& member,
                                        const VString& language) {
  return GetTable<VStringCompressor>(builder, emitter, member, language);
}

VStringConverter* GetPlainStrings(VBuilder* builder, VEmitter* emitter, const VString& member,
                                  const VString& language) {
  return GetTable<VStringConverter>(builder, emitter, member, language);
}

void PutCompressedString(VGenerator* generator, VStringCompressor* table, const VString& literal) {
  // The string is added first, because its position is part of the reference.
  const int position = table->AddString(DecodeStringLiteral(literal));
  generator->Put(Reference(table->GetLanguage(), table->GetNumber(), position));
}

void PutPlainString(VGenerator* generator, VStringConverter* table, const VString& literal) {
  const int position = table->AddString(DecodeStringLiteral(literal));
  generator->Put(Reference(table->GetLanguage(), table->GetNumber(), position));
}

void PutStringConstant(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& member,
                       const VString& language, const VString& literal) {
  // Any mode other than "Compressed" gives plain tables. The table is looked up anew for each
  // literal, since the previous one may have filled it.
  if (builder->GetStringsMode() == u"Compressed")
    PutCompressedString(generator, GetCompressedStrings(builder, emitter, member, language), literal);
  else
    PutPlainString(generator, GetPlainStrings(builder, emitter, member, language), literal);
}
