/*
 * Reads the common elements of a text file from a stream: keywords, delimiters, directives,
 * identifiers, constants and the version header. The reading methods first skip blanks, line ends
 * and, if enabled, comments. The Try methods report a mismatch by returning 0, while the methods
 * that require an element call LogError, which logs the message and throws VSyntaxError.
 * ReadVersion catches that exception and turns it into a result of 0.
 */
#include "foundation/VTextFileScanner.h"

#include <memory>

#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"

constinit const VString VTextFileScanner::MsgIncompleteDirective{
    u"Incomplete directive. The '$' sign starts a directive, but no directive name could be found. The '$' sign "
    u"must be followed by directive name (e.g. $version)."};

VTextFileScanner::VTextFileScanner(VStream* stream, VLogSink* sink, const VFile& file, const VTexts& texts,
                                   int versionMajor)
    : VScanner(stream), sink_(sink), file_(file), texts_(texts), versionMajor_(versionMajor) {}

VTextFileScanner::~VTextFileScanner() = default;

int VTextFileScanner::SkipSpaceNL() {
  int skipped = 0;
  for (;;) {
    if (IsEOL()) {
      GetChar();
    } else if (SkipSpace()) {
    } else if (comments_ && IsEqual(u'/')) {
      VStringCursor start = GetCursor();
      VMarker slash(this, 1);
      GetChar();
      if (IsEqual(u'/')) {
        // The line end is taken by the next round.
        SkipLine();
      } else if (IsEqual(u'*')) {
        GetChar();
        for (;;) {
          if (IsEOF()) {
            // LogError throws, so the marker is disabled first; the error is placed at the start
            // of the comment, not at the end of the file.
            slash.Disable();
            LogError(texts_.commentBlock, start);
          }
          if (GetChar() == u'*' && IsEqual(u'/')) {
            GetChar();
            break;
          }
        }
      } else {
        return skipped;
      }
      slash.Disable();
    } else {
      return skipped;
    }
    skipped = 1;
  }
}

int VTextFileScanner::TryKeyword(const VString& keyword) {
  SkipSpaceNL();
  // Set after the skipping, so the marker covers just the identifier. It is disabled only on a
  // match.
  VMarker start(this, 1);
  // Scans a whole identifier before comparing, so a longer word that begins with the keyword is no
  // match.
  if (ScanIdentifier() != keyword) return 0;
  start.Disable();
  return 1;
}

int VTextFileScanner::TryDelimiter(char16_t delimiter) {
  SkipSpaceNL();
  if (!IsEqual(delimiter)) return 0;
  GetChar();
  return 1;
}

// Compared as written: "01" is no version 1 either.
int VTextFileScanner::IsKnownVersion(const VString& major) const { return major == VString::Int(versionMajor_); }

void VTextFileScanner::Delimiter(char16_t delimiter) {
  if (!TryDelimiter(delimiter)) LogError(texts_.delimiterExpected.Format(VString(delimiter, 1)));
}

VString VTextFileScanner::DirectiveName() {
  SkipSpaceNL();
  if (!IsEqual(u'$')) return VString();
  GetChar();
  // Blanks may follow the sign: "$ version" also yields "$version". Without a '$' the result is
  // empty and no error is raised.
  SkipSpaceNL();
  VString name = ScanIdentifier();
  if (name.Length() == 0) LogError(MsgIncompleteDirective);
  return VString(u"$") + name;
}

VString VTextFileScanner::Identifier() {
  SkipSpaceNL();
  VString name = ScanIdentifier();
  if (name.Length() == 0) LogError(texts_.identifierExpected);
  return name;
}

VString VTextFileScanner::Constant(int withSign) {
  SkipSpaceNL();
  VString sign;
  if (withSign && (IsEqual(u'+') || IsEqual(u'-'))) {
    // A plus is dropped and a minus is kept without the blanks after it: "+ 5" gives "5" and "- 5"
    // gives "-5".
    if (GetChar() == u'-') sign = u"-";
    SkipSpace();
  }
  VString digits = ScanNumber();
  if (digits.Length() == 0) LogError(texts_.constantExpected);
  return sign + digits;
}

void VTextFileScanner::LogError(const VString& message) { LogError(message, GetCursor()); }

void VTextFileScanner::LogError(const VString& message, const VStringCursor& position) {
  if (sink_) {
    VLocator* locator = file_.GetPath().Length() > 0 ? new VFileLocator(file_.GetPath(), position) : nullptr;
    std::unique_ptr<VLogItem> item(new VLogFatalError(message, locator));
    // The item is released only after Add has returned, so it is deleted here if Add throws.
    sink_->Add(item.get(), -1);
    item.release();
  }
  // Thrown without a sink too: callers rely on LogError not returning.
  throw VSyntaxError(message);
}

int VTextFileScanner::ReadVersion() {
  try {
    {
      VMarker start(this, 1);
      // A file that starts with something else passes as well, since the version is optional.
      if (DirectiveName() != u"$version") return 1;
      start.Disable();
    }
    SkipSpaceNL();
    // Remembered so that a wrong version is reported at its number and not behind the minor part.
    // The minor part must be present but is not compared: with versionMajor_ 1, "1.7" returns 1
    // and "2.0" returns 0.
    VStringCursor at = GetCursor();
    VString major = Constant();
    Delimiter(u'.');
    Constant();
    if (!IsKnownVersion(major)) LogError(texts_.wrongVersion.Format(major, VString::Int(versionMajor_)), at);
    return 1;
  } catch (const VSyntaxError&) {
    return 0;
  }
}
