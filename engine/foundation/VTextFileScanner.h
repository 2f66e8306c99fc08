#pragma once

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VScanner.h"
#include "foundation/VString.h"

class VLogSink;
class VStream;

// The scanner of the small text files read beside a project (profile
// configuration, CLUT and colour statistic files): white space, line ends
// and comments between tokens, an optional "$version" directive. A read
// stops at its first error, which is logged as a fatal error located in the
// file and then thrown as VSyntaxError for the public reading operation to
// catch.
class VTextFileScanner : public VScanner {
public:
  V_EXCEPTION_BEGIN(VSyntaxError)
  V_EXCEPTION_END;

  static const VString MsgIncompleteDirective;

  // The texts that differ between the formats; they name the file kind.
  struct VTexts {
    const VString& commentBlock;
    const VString& wrongVersion;
    const VString& identifierExpected;
    const VString& constantExpected;
    const VString& delimiterExpected;
  };

  VTextFileScanner(const VTextFileScanner&) = delete;
  VTextFileScanner& operator=(const VTextFileScanner&) = delete;
  ~VTextFileScanner() override;

  // 1 when there is no version directive or its major number is the one the
  // reader knows; 0 after a logged error.
  int ReadVersion();

protected:
  // The stream holds UTF-16 text; sink (may be null) and stream stay the
  // caller's.
  VTextFileScanner(VStream* stream, VLogSink* sink, const VFile& file, const VTexts& texts, int versionMajor);

  // White space, line ends and comments; 1 when anything was skipped.
  int SkipSpaceNL();
  // Consumes the keyword only as a whole word.
  int TryKeyword(const VString& keyword);
  int TryDelimiter(char16_t delimiter);
  // Whether the major number of the version directive, as written, is read.
  virtual int IsKnownVersion(const VString& major) const;
  void Delimiter(char16_t delimiter);
  // "$" and the name, or empty when no '$' stands next.
  VString DirectiveName();
  VString Identifier();
  // Decimal digits, with a leading '-' kept when signs are allowed.
  VString Constant(int withSign = 0);

  [[noreturn]] void LogError(const VString& message);
  [[noreturn]] void LogError(const VString& message, const VStringCursor& position);

  VLogSink* sink_;
  VFile file_;
  // Formats without comments clear it: a "/" is then no white space.
  int32_t comments_ = 1;

private:
  VTexts texts_;
  int versionMajor_;
};
