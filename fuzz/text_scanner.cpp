// The token scanner under every reader. The first byte gives the length of a
// program of scanner operations that follows it; the rest is the text, as
// UTF-16 code units. The program runs over the text, round after round, until
// the text ends.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/VScanner.h"

namespace {

void Step(VScanner& scanner, uint8_t operation) {
  static const char16_t Stops[] = u";}\n";
  switch (operation % 18) {
    case 0: scanner.GetChar(); break;
    case 1: scanner.SkipSpace(); break;
    case 2: scanner.SkipLine(); break;
    case 3: scanner.ScanIdentifier(); break;
    case 4: scanner.ScanNumber(); break;
    case 5: scanner.ScanHexNumber(); break;
    case 6: scanner.ScanSpace(); break;
    case 7: scanner.ScanLine(); break;
    case 8: scanner.ScanUntil(u';'); break;
    case 9: scanner.ScanUntil(Stops); break;
    case 10: scanner.ScanOperator(); break;
    case 11: scanner.ScanDelimiter(); break;
    case 12: scanner.ScanCombiOperator(); break;
    case 13: scanner.ScanCharacter(); break;
    case 14: scanner.ScanString(); break;
    case 15: scanner.ScanCode(); break;
    case 16: {
      // A reader that backtracks: everything must come back. A few
      // characters only, so that the rounds stay linear in the text.
      VScanner::VMarker marker(&scanner, 1);
      const char16_t current = scanner.PeekChar();
      const VStringCursor cursor = scanner.GetCursor();
      for (int i = 0; i < 8 && !scanner.IsEOF(); ++i) scanner.GetChar();
      marker.Restore();
      if (scanner.PeekChar() != current || scanner.GetCursor().GetLine() != cursor.GetLine() ||
          scanner.GetCursor().GetColumn() != cursor.GetColumn()) {
        std::fprintf(stderr, "the marker did not restore the scanner\n");
        abort();
      }
      break;
    }
    case 17:
      scanner.IsAlpha();
      scanner.IsAlphaNum();
      scanner.IsDigit();
      scanner.IsHexDigit();
      scanner.IsLower();
      scanner.IsUpper();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t length = std::min<size_t>(data[0] % 16 + 1, size - 1);
  const uint8_t* program = data + 1;
  const uint8_t* rest = program + length;
  const size_t restSize = size - 1 - length;
  VMemoryStream text(4096);
  text.WriteString(fuzz::Units(rest, restSize));
  text.SetPosition(0);
  VScanner scanner(&text);
  // Each round that does not reach the end consumes a character, so the text bounds the rounds.
  while (!scanner.IsEOF()) {
    for (size_t i = 0; i < length && !scanner.IsEOF(); ++i) Step(scanner, program[i]);
    scanner.GetChar();
  }
  return 0;
}
