#pragma once

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VTextFileScanner.h"
#include "foundation/VString.h"

class VLogSink;
class VStream;
class VTag;

// Reads the profile configuration file of a platform package: which
// attributes a profile for that platform has, and their default values. The
// file is only read, never written. A reader serves one file and stops at
// its first error, which it reports as a fatal log item located at the file,
// line and column.
class VConfigReader : public VTextFileScanner {
public:
  static constexpr unsigned VersionMajor = 1;
  static constexpr unsigned VersionMinor = 0;

  static const VString FileName;
  static const VString FileExt;

  static const VString MsgCommentBlock;
  static const VString MsgIdentifierExpected;
  static const VString MsgConstantExpected;
  static const VString MsgDelimiterExpected;
  static const VString MsgWrongVersion;
  static const VString MsgProfileKeyword;
  static const VString MsgAttrKeyword;
  static const VString MsgMissingSemicolon;
  static const VString MsgDefinedTwice;

  // The stream holds decoded UTF-16 text and must be positionable; the sink
  // (may be null: nothing is logged) and the stream stay the caller's. An
  // empty file gives messages without a locator.
  VConfigReader(VStream* stream, VLogSink* sink, const VFile& file);
  VConfigReader(const VConfigReader&) = delete;
  VConfigReader& operator=(const VConfigReader&) = delete;
  ~VConfigReader() override;

  // A nameless tag with one VTypedAttribute per definition, in file order;
  // null after an error. The caller owns the result.
  VTag* ReadAttrs();

  // The configuration file of the package in the folder, else of the
  // nearest parent folder that has one; the name matches without case.
  // Empty when there is none.
  static VFile Find(const VFile& packageFolder);
  // Decodes the file (UTF-8 with a byte-order mark, else ANSI) and reads
  // it. File errors pass to the caller as the streams throw them.
  static VTag* ReadFile(const VFile& file, VLogSink* sink);

protected:
  // The rest of the line, which must end with the terminator; without it
  // and trimmed.
  VString TextLine(char16_t terminator);
};
