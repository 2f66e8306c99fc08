#pragma once

#include "Scribant.h"
#include "build/VEmitter.h"
#include "foundation/VStream.h"
#include "imaging/VCompressor.h"

// The string values of a C source file live in tables per language, named
// "_Strings" + language + number; a constant refers to its string by the
// table and the position of its first code unit. A table that holds more
// than TableLimit bytes is written and the next one started.

// The term of one table: where its size is counted and what it is called.
class VStringTable : public VEmitter::VTermIfc {
public:
  static constexpr int TableLimit = 1024;

  VStringTable(VBuilder* builder, const VString& member, const VString& language, int number)
      : builder_(builder), member_(member), language_(language), number_(number) {}
  virtual ~VStringTable() = default;

  // Deletes the table.
  void DoneTerm(VEmitter* emitter) override;
  int GetNumber() const { return number_; }
  const VString& GetLanguage() const { return language_; }

protected:
  // Writes the head of the array into the emitter's data section.
  VGenerator* Head(VEmitter* emitter, const VString& comment, const VString& element);
  // Counts the written bytes for the member.
  void Count(int bytes);

  VBuilder* builder_;
  VString member_;
  VString language_;
  int32_t number_;
};

// LZW-compressed records: length + 3, 0x4B56, the units, 0.
class VStringCompressor : public VStringTable, public VLempelZivWelch {
public:
  using VStringTable::VStringTable;

  int FlushTerm(VEmitter* emitter) override;
  // Bytes of record data fed so far.
  int GetDataSize() const { return GetRawSize() / 8; }
  // Appends the record; returns the position of the string's first unit.
  int AddString(const std::u16string& units);
};

// Plain records after two 0xFFFF words: 0xCB56, the units, 0.
class VStringConverter : public VStringTable, public VMemoryStream {
public:
  VStringConverter(VBuilder* builder, const VString& member, const VString& language, int number)
      : VStringTable(builder, member, language, number), VMemoryStream(4096) {}

  int FlushTerm(VEmitter* emitter) override;
  int GetDataSize() const { return GetSize(); }
  int AddString(const std::u16string& units);
};

VStringCompressor* GetCompressedStrings(VBuilder* builder, VEmitter* emitter, const VString& member,
                                        const VString& language);
VStringConverter* GetPlainStrings(VBuilder* builder, VEmitter* emitter, const VString& member,
                                  const VString& language);
// Write the reference "{ _Strings<language><number>, 0x<position> }" and
// append the string of the literal to the table.
void PutCompressedString(VGenerator* generator, VStringCompressor* table, const VString& literal);
void PutPlainString(VGenerator* generator, VStringConverter* table, const VString& literal);
// The table of the builder's strings mode, for the emitter's language.
void PutStringConstant(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& member,
                       const VString& language, const VString& literal);
