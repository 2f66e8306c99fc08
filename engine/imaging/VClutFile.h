#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VGenerator.h"
#include "foundation/VTextFileScanner.h"
#include "foundation/VString.h"

class VLogSink;
class VStream;

// The scanner of the colour-list text formats (CLUT file and colour statistic
// file): colour literals of eight hex digits on top of the shared text-file
// scanner.
class VColorListScanner : public VTextFileScanner {
public:
  static constexpr int VersionMajor = 1;
  static constexpr int VersionMinor = 0;

  static const VString MsgDelimiterExpected;
  static const VString MsgIdentifierExpected;
  static const VString MsgConstantExpected;

  // The texts that differ between the formats.
  struct VMessages {
    const VString& commentBlock;
    const VString& wrongVersion;
    const VString& colorExpected;
    const VString& colorEndOfLine;
    const VString& colorUnexpectedSign;
  };

  ~VColorListScanner() override;

protected:
  // The stream holds UTF-16 text; sink (may be null) and stream stay the caller's.
  VColorListScanner(VStream* stream, VLogSink* sink, const VFile& file, const VMessages& messages);

  // "#" and eight hex digits as red, green, blue and alpha.
  void ScanColor(uint8_t rgba[4]);

private:
  const VMessages& messages_;
};

// Reads a CLUT file: "clut { #RRGGBBAA, ... }".
class VClutReader : public VColorListScanner {
public:
  static const VString MsgCommentBlock;
  static const VString MsgWrongVersion;
  static const VString MsgColorExpected;
  static const VString MsgColorEndOfLine;
  static const VString MsgColorUnexpectedSign;
  static const VString MsgClutKeyword;
  static const VString MsgTooManyColors;
  static const VString MsgTooFewColors;

  VClutReader(VStream* stream, VLogSink* sink, const VFile& file);
  ~VClutReader() override;

  // The pixel words (alpha, blue, green, red from the high byte down) of
  // minimum to maximum colours into values; the number read, or 0 after a
  // logged error or for bad arguments.
  int ReadClut(uint32_t* values, int minimum, int maximum);

protected:
  uint32_t ColorLiteral();

private:
  static const VMessages Messages;
};

// The writer shared by the colour-list formats: the version line, the log
// of stream failures and the safe replacement of the stored file.
class VColorListGenerator : public VGenerator {
public:
  static constexpr int VersionMajor = 1;
  static constexpr int VersionMinor = 0;

  VColorListGenerator(const VColorListGenerator&) = delete;
  VColorListGenerator& operator=(const VColorListGenerator&) = delete;
  ~VColorListGenerator() override;

  int WriteVersion();

  // Stores the UTF-16 text as ANSI without byte-order mark. The bytes go to
  // a temporary file beside the target that then replaces it, so that a
  // failure leaves the old file as it was. Throws VException.
  static void SaveAnsi(const VFile& file, VStream& text);

protected:
  VColorListGenerator(VStream* stream, VLogSink* sink);
  // A fatal error without locator, when there is a sink.
  void LogError(const VString& message);
  // Runs the writing steps; 1, or 0 after logging the stream's exception.
  template <class Steps>
  int Write(Steps steps) {
    try {
      steps();
      return 1;
    } catch (const VException& e) {
      LogError(e);
      return 0;
    }
  }

  VLogSink* sink_;
  int32_t entries_ = 0;
};

// Writes a CLUT file; every operation returns 1, or 0 after a stream
// failure that it has logged.
class VClutWriter : public VColorListGenerator {
public:
  VClutWriter(VStream* stream, VLogSink* sink);
  ~VClutWriter() override;

  int WriteHead();
  int WriteEntry(int red, int green, int blue, int alpha);
  // The last entry has two blanks where the others have their comma.
  int WriteLastEntry(int red, int green, int blue, int alpha);
  int WriteFoot();

private:
  int Entry(int red, int green, int blue, int alpha, const char* separator);
};
