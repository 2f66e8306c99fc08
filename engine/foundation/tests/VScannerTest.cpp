/*
 * Drives VScanner over short UTF-16 texts held in memory and checks what a scan returns, which
 * character it leaves current and where the cursor then stands. A test puts its text into a
 * Source, builds a scanner on that stream and calls scans in sequence, so a check depends on the
 * calls before it. The later tests make the same calls on a memory block and on a UnitStream, or
 * on scanners side by side, and require equal results, since units can be taken from a block in
 * runs. A current character of 0 means the end of the text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <locale.h>
#include <cstring>
#include <string>
#include <vector>
#include <wctype.h>

#include "foundation/Foundation.h"
#include "foundation/tests/UnitStream.h"

namespace {

// A memory stream holding the text, positioned at its start.
struct Source {
  explicit Source(std::u16string_view text) {
    stream.WriteString(VString(text.data(), text.data() + text.size()));
    // Writing leaves the position behind the text; without the rewind a scanner would start at the
    // end.
    stream.SetPosition(0);
  }
  VMemoryStream stream;
};

VString Str(std::u16string_view text) { return VString(text.data(), text.data() + text.size()); }

// A literal body scanned from text: the result and the character left current.
struct LiteralCase {
  const char16_t* text;
  std::u16string_view result;
  // 0 when the scan runs into the end of the text.
  char16_t next;
};

// The scan is passed as a member pointer so that character and string bodies share one loop. The
// closing quote is expected to stay current: the scans stop at it and leave it to the caller.
template <size_t N>
void CheckLiterals(VString (VScanner::*scan)(), const LiteralCase (&cases)[N]) {
  for (const LiteralCase& c : cases) {
    Source src(c.text);
    VScanner s(&src.stream);
    EXPECT_EQ((s.*scan)(), Str(c.result)) << VString(c.text).ToUtf8();
    EXPECT_EQ(s.PeekChar(), c.next) << VString(c.text).ToUtf8();
  }
}

// \b starts a run whose units share one column and \v ends it; neither is handed out. In the text
// X and Y both stand at column 2, the run counts as one, and c follows at column 3.
TEST(VScanner, FeedRunCountsAsOneColumnAndIsNeverCurrent) {
  Source src(u"ab\bXY\vcd\nz");
  VScanner s(&src.stream);
  struct Expect {
    char16_t c;
    int line, column;
  } expected[] = {{u'a', 0, 0}, {u'b', 0, 1}, {u'X', 0, 2}, {u'Y', 0, 2}, {u'c', 0, 3},
                  {u'd', 0, 4}, {u'\n', 0, 5}, {u'z', 1, 0}};
  for (const Expect& e : expected) {
    // The cursor belongs to the current character, so it is read before GetChar moves on.
    EXPECT_EQ(s.PeekChar(), e.c);
    EXPECT_EQ(s.GetCursor().GetLine(), e.line) << char(e.c);
    EXPECT_EQ(s.GetCursor().GetColumn(), e.column) << char(e.c);
    EXPECT_EQ(s.GetCursor().GetPosition(), -1);
    EXPECT_EQ(s.GetChar(), e.c);
  }
  EXPECT_TRUE(s.IsEOF());
  // Resetting sets only the counts back to 0:0; the text itself has already been read to its end.
  s.ResetCursor();
  EXPECT_EQ(s.GetCursor().GetLine(), 0);
  EXPECT_EQ(s.GetCursor().GetColumn(), 0);
}

// SkipLine stops at the line end, the first GetChar takes it and the second takes c. The run is
// never closed by \v, so d can only reach column 1 if the new line ended the freeze.
TEST(VScanner, NewLineInsideAFeedRunEndsTheFreeze) {
  Source src(u"\bab\ncd");
  VScanner s(&src.stream);
  s.SkipLine();
  s.GetChar();
  s.GetChar();
  EXPECT_EQ(s.PeekChar(), u'd');
  EXPECT_EQ(s.GetCursor().GetColumn(), 1);
}

TEST(VScanner, EndOfTextIsStickyEvenBeforeMoreUnits) {
  // The explicit length of 3 keeps the zero and the b in the view; built from the pointer alone it
  // would end at the zero.
  Source src(std::u16string_view(u"a\0b", 3));
  VScanner s(&src.stream);
  EXPECT_EQ(s.GetChar(), u'a');
  EXPECT_EQ(s.GetChar(), 0);
  // GetChar does not step over a zero unit, so the b behind it is never reached.
  EXPECT_EQ(s.GetChar(), 0);
  EXPECT_TRUE(s.IsEOF());
  VMemoryStream odd;
  // A single byte is half a unit, which counts as the end of the text and not as a character.
  odd.WriteUInt8(0x41);
  odd.SetPosition(0);
  EXPECT_TRUE(VScanner(&odd).IsEOF());
}

// The scanner holds its current character ahead of the caller, so on destruction the stream must
// stand at that character for the next reader to get it. With q current the position is 2, one
// unit of two bytes; after q is taken it is 4.
TEST(VScanner, DestructorLeavesTheStreamAtTheCurrentCharacter) {
  Source src(u"pq");
  {
    VScanner s(&src.stream);
    s.GetChar();
    EXPECT_EQ(s.PeekChar(), u'q');
  }
  EXPECT_EQ(src.stream.GetPosition(), 2);
  {
    VScanner s(&src.stream);
    EXPECT_EQ(s.GetChar(), u'q');
  }
  EXPECT_EQ(src.stream.GetPosition(), 4);
}

// The marker is set with b current at 0:1. The scanner then crosses the feed and the line end to
// e, and the end of the marker's scope must bring back character, line and column together.
// ScanLine afterwards gives "bc", without the feed unit, and stops at the line end.
TEST(VScanner, MarkerPutsEverythingBack) {
  Source src(u"ab\bc\nde");
  VScanner s(&src.stream);
  s.GetChar();
  {
    VScanner::VMarker m(&s, 1);
    s.SkipLine();
    s.GetChar();
    s.GetChar();
    EXPECT_EQ(s.PeekChar(), u'e');
    // The marker keeps reporting the place where it was set, however far the scanner has moved.
    EXPECT_EQ(m.GetCursor().GetColumn(), 1);
  }
  EXPECT_EQ(s.PeekChar(), u'b');
  EXPECT_EQ(s.GetCursor().GetLine(), 0);
  EXPECT_EQ(s.GetCursor().GetColumn(), 1);
  EXPECT_EQ(s.ScanLine(), VString(u"bc"));
  {
    VScanner::VMarker m(&s, 1);
    s.GetChar();
    // A disabled marker leaves the scanner where it is when it goes out of scope, so the line end
    // taken above stays taken.
    m.Disable();
  }
  EXPECT_EQ(s.PeekChar(), u'd');
  EXPECT_EQ(s.GetCursor().GetLine(), 1);
  VScanner::VMarker m(&s, 0);
  s.GetChar();
  m.Restore();
  // Restoring twice must give the same place as restoring once; a second call must not step back
  // further.
  m.Restore();
  EXPECT_EQ(s.GetChar(), u'd');
  EXPECT_EQ(s.GetChar(), u'e');
}

TEST(VScanner, Classifiers) {
  struct Case {
    char16_t c;
    // Expected results as exact values, 1 or 0, not merely as true or false. The underscore is no
    // letter here, although ScanIdentifier accepts it.
    int alpha, alnum, digit, hex, lower, upper, ascii, space;
  } cases[] = {
      {u'a', 1, 1, 0, 1, 1, 0, 1, 0},    {u'G', 1, 1, 0, 0, 0, 1, 1, 0},   {u'7', 0, 1, 1, 1, 0, 0, 1, 0},
      {u'\u00E4', 1, 1, 0, 0, 1, 0, 0, 0}, {u'\u03A9', 1, 1, 0, 0, 0, 1, 0, 0}, {u'\t', 0, 0, 0, 0, 0, 0, 1, 1},
      {u'_', 0, 0, 0, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Source src(std::u16string(1, c.c));
    VScanner s(&src.stream);
    EXPECT_EQ(s.IsAlpha(), c.alpha) << int(c.c);
    EXPECT_EQ(s.IsAlphaNum(), c.alnum) << int(c.c);
    EXPECT_EQ(s.IsDigit(), c.digit) << int(c.c);
    EXPECT_EQ(s.IsHexDigit(), c.hex) << int(c.c);
    EXPECT_EQ(s.IsLower(), c.lower) << int(c.c);
    EXPECT_EQ(s.IsUpper(), c.upper) << int(c.c);
    EXPECT_EQ(s.IsAscii(), c.ascii) << int(c.c);
    EXPECT_EQ(s.IsSpace(), c.space) << int(c.c);
  }
  // ASCII takes a shortcut that must agree with the wide classifiers.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  // Stops the test when the locale does not exist, as the wide classifiers below need a valid one.
  ASSERT_NE(utf8, locale_t(nullptr));
  // Starts at 1, because a zero unit would read as the end of the text.
  for (char16_t c = 1; c < 128; ++c) {
    Source one(std::u16string(1, c));
    VScanner s(&one.stream);
    // The C functions may return any non-zero value for a match, so it is brought to 1 before
    // comparing.
    EXPECT_EQ(s.IsAlpha(), iswalpha_l(c, utf8) ? 1 : 0) << int(c);
    EXPECT_EQ(s.IsAlphaNum(), iswalnum_l(c, utf8) ? 1 : 0) << int(c);
    EXPECT_EQ(s.IsDigit(), iswdigit_l(c, utf8) ? 1 : 0) << int(c);
  }
  freelocale(utf8);
  Source src(u"x");
  VScanner s(&src.stream);
  // IsEqual asks whether the current character is one of those listed: x is in "abx", nothing is
  // in an empty list, and the end of the text does not match the list's terminating zero.
  EXPECT_EQ(s.IsEqual(u"abx"), 1);
  EXPECT_EQ(s.IsEqual(u""), 0);
  s.GetChar();
  EXPECT_EQ(s.IsEqual(u"abx"), 0);
}

// A token is cut at 255 units and the rest is left for the next call: 300 letters come as 255 and
// 45. A scan that finds no valid first character returns an empty string and takes nothing, as
// ScanIdentifier does at the blank and at the digit 1.
TEST(VScanner, IdentifiersAndNumbersStopAt255Units) {
  Source src(std::u16string(300, u'k') + u" 12ab");
  VScanner s(&src.stream);
  EXPECT_EQ(s.ScanIdentifier().Length(), 255);
  EXPECT_EQ(s.ScanIdentifier().Length(), 45);
  EXPECT_EQ(s.ScanIdentifier().Length(), 0);
  EXPECT_EQ(s.ScanSpace(), VString(u" "));
  EXPECT_EQ(s.ScanIdentifier().Length(), 0);
  EXPECT_EQ(s.ScanNumber(), VString(u"12"));
  // ScanNumber stopped at a, which is a valid hex digit, so the hex scan picks up there.
  EXPECT_EQ(s.ScanHexNumber(), VString(u"ab"));

  Source digits(std::u16string(256, u'9'));
  VScanner d(&digits.stream);
  EXPECT_EQ(d.ScanNumber().Length(), 255);
  EXPECT_EQ(d.ScanNumber(), VString(u"9"));

  Source letters(u"_\u00E4\u03B2_9x-");
  VScanner l(&letters.stream);
  EXPECT_EQ(l.ScanIdentifier(), VString(u"_\u00E4\u03B2_9x"));
  EXPECT_EQ(l.PeekChar(), u'-');
}

TEST(VScanner, LinesSpacesAndStops) {
  Source src(u"  \tab,c;d\nxy");
  VScanner s(&src.stream);
  // The result tells whether anything was skipped, not how much: three blanks give 1.
  EXPECT_EQ(s.SkipSpace(), 1);
  EXPECT_EQ(s.SkipSpace(), 0);
  EXPECT_EQ(s.ScanUntil(u','), VString(u"ab"));
  // The scanner already stands on a stop character, so the result is empty and the comma stays
  // current until GetChar takes it.
  EXPECT_EQ(s.ScanUntil(u";,"), VString());
  s.GetChar();
  EXPECT_EQ(s.ScanUntil(u";,"), VString(u"c"));
  // There is no z on this line; the scan ends at the line end and does not run on into xy.
  EXPECT_EQ(s.ScanUntil(u'z'), VString(u";d"));
  EXPECT_TRUE(s.IsEOL());
  // SkipLine stops in front of the line end and does not take it, so a second call at the same
  // place moves nothing and returns 0. Going on to the next line needs a GetChar.
  EXPECT_EQ(s.SkipLine(), 0);
  EXPECT_TRUE(s.IsEOL());
  s.GetChar();
  EXPECT_EQ(s.SkipLine(), 1);
  EXPECT_TRUE(s.IsEOF());
  EXPECT_EQ(s.SkipLine(), 0);
}

// The longest entry that matches wins and the rest stays: "!==" gives "!=" and leaves =, "++++"
// gives "+++" and leaves +. Where no entry matches, as with $ or a lone < among the delimiters,
// the token is empty and the character remains current.
TEST(VScanner, TableScansTakeTheLongestEntry) {
  enum { Op, Delim, Combi };
  struct Case {
    int table;
    const char16_t* text;
    const char16_t* token;
    char16_t next;
  } cases[] = {
      {Op, u"<<=x", u"<<=", u'x'}, {Op, u"$", u"", u'$'},   {Op, u">>", u">>", 0},  {Op, u"!==", u"!=", u'='},
      {Op, u"&&&", u"&&", u'&'},   {Op, u"", u"", 0},       {Delim, u"[<a", u"[<", u'a'},
      {Delim, u"::x", u"::", u'x'}, {Delim, u">]", u">]", 0}, {Delim, u"<", u"", u'<'},
      {Combi, u"++++", u"+++", u'+'}, {Combi, u"-+", u"-", u'+'}, {Combi, u"*", u"", u'*'},
  };
  for (const Case& c : cases) {
    Source src(c.text);
    VScanner s(&src.stream);
    VString token = c.table == Op ? s.ScanOperator() : c.table == Delim ? s.ScanDelimiter() : s.ScanCombiOperator();
    EXPECT_EQ(token, VString(c.token)) << VString(c.text).ToUtf8();
    EXPECT_EQ(s.PeekChar(), c.next) << VString(c.text).ToUtf8();
  }
}

// One character or escape is taken. Backslash, quotes and zero stay in escaped form whichever way
// they were written, so \x22 gives \" and \x0 gives \0, while \x41 becomes a plain A. A hex escape
// takes four digits at most: \X20AC5 gives U+20AC and leaves the 5. An unknown or unfinished
// escape gives an empty result with the scanner back on the backslash.
TEST(VScanner, CharacterLiteralBodies) {
  const LiteralCase cases[] = {
      {u"\\x41'", u"A", u'\''},         {u"\\x5C'", u"\\\\", u'\''},   {u"\\xg'", u"", u'\\'},
      {u"\\n'", u"\n", u'\''},          {u"\\0'", u"\\0", u'\''},      {u"\\''", u"\\'", u'\''},
      {u"\\\"'", u"\\\"", u'\''},       {u"\\\\'", u"\\\\", u'\''},    {u"\\x22'", u"\\\"", u'\''},
      {u"\\x27'", u"\\'", u'\''},       {u"\\x0'", u"\\0", u'\''},     {u"\\X20AC5", u"\u20AC", u'5'},
      {u"\\a\\b", u"\a", u'\\'},        {u"\\t", u"\t", 0},            {u"\\q'", u"", u'\\'},
      {u"''", u"", u'\''},              {u"\n'", u"\n", u'\''},        {u"", u"", 0},
      {u"\\x", u"", u'\\'},             {u"\\", u"", u'\\'},
  };
  CheckLiterals(&VScanner::ScanCharacter, cases);
}

// The body ends before a quote, a line end or an escape it does not accept. \0 ends it too, yet
// \x0 is taken and written as \0. Hex digits are taken greedily: \x0bc is the single unit U+00BC,
// while \x30g is 0 followed by g.
TEST(VScanner, StringLiteralBodies) {
  const LiteralCase cases[] = {
      {u"abc\\0d\"", u"abc", u'\\'},
      {u"a\\\"b\"", u"a\\\"b", u'"'},
      {u"a\\x0\"", u"a\\0", u'"'},
      {u"a\\x30g\"", u"a0g", u'"'},
      {u"a\\x0bc\"", u"a\u00BC", u'"'},
      {u"x\\ty\\qz\"", u"x\ty", u'\\'},
      {u"ab\ncd", u"ab", u'\n'},
      {u"ab", u"ab", 0},
      {u"\"", u"", u'"'},
  };
  CheckLiterals(&VScanner::ScanString, cases);
}

// Indentation shared by the lines goes and the extra stays: with a at four blanks and b at six, b
// keeps two. A run of blank lines shrinks to one. Nested braces are kept as pairs, an escaped
// brace loses its backslash and does not count as one, and other escapes such as \n stay as
// written. The closing brace is left current.
TEST(VScanner, CodeBlocksLoseTheCommonIndentation) {
  struct Case {
    const char16_t* text;
    std::u16string_view body;
  } cases[] = {
      {u"\n    a;\n\n\n      b;\n  }", u"a;\n\n  b;"},
      {u" x = 1; }", u"x = 1;"},
      {u"\n  if (a) {\n    b;\n  }\n}", u"if (a) {\n  b;\n}"},
      {u" s = \"\\{\"; }", u"s = \"{\";"},
      {u" a \\} b }", u"a } b"},
      {u" a \\n b }", u"a \\n b"},
      {u"\n\tx;\n\n\n\n\ty;\n}", u"x;\n\ny;"},
      {u"\n    a;\n  b;\n    c;\n}", u"a;\nb;\n  c;"},
      {u"\n}", u""},
      {u"x; ", u"x;"},
  };
  for (const Case& c : cases) {
    Source src(c.text);
    VScanner s(&src.stream);
    EXPECT_EQ(s.ScanCode(), Str(c.body)) << VString(c.text).ToUtf8();
    // The one text without a closing brace must run to the end, where the current character is 0.
    char16_t last = VString(c.text).GetLastChar();
    EXPECT_EQ(s.PeekChar(), last == u'}' ? u'}' : 0) << VString(c.text).ToUtf8();
  }
}

// A quoted line of 3007 units and a brace block of 2002 must come out uncut, with only the two
// blanks of indentation removed from each.
TEST(VScanner, CodeBlocksKeepLongLinesWhole) {
  std::u16string line = u"x = \"" + std::u16string(3000, u'y') + u"\";";
  Source src(u"\n  " + line + u"\n  {" + std::u16string(2000, u'z') + u"}\n}");
  VScanner s(&src.stream);
  EXPECT_EQ(s.ScanCode(), Str(line + u"\n{" + std::u16string(2000, u'z') + u"}"));
  EXPECT_EQ(s.PeekChar(), u'}');
}

// Runs the token scanners in turn to the end of the text and notes each
// result with the cursor and the current character behind it.
std::vector<std::string> Trace(VStream& stream) {
  std::vector<std::string> trace;
  // Lets one stream be traced more than once, whatever position the last trace left.
  stream.SetPosition(0);
  VScanner s(&stream);
  // The scan runs as an argument, before this body reads the cursor, so the place noted is the one
  // behind the token.
  auto note = [&](const char* what, const VString& result) {
    trace.push_back(std::string(what) + " [" + result.ToUtf8() + "] " + std::to_string(s.GetCursor().GetLine()) +
                    ":" + std::to_string(s.GetCursor().GetColumn()) + " " + std::to_string(s.PeekChar()));
  };
  // Single scans may take nothing, but one step in seven takes a character and so moves the text
  // on. The limit ends the loop should the scanner still get stuck.
  for (int step = 0; !s.IsEOF() && step < 1000; ++step) {
    switch (step % 7) {
      case 0: note("space", VString::Int(s.SkipSpace())); break;
      case 1: note("identifier", s.ScanIdentifier()); break;
      case 2: note("number", s.ScanNumber()); break;
      case 3: note("until", s.ScanUntil(u";=")); break;
      case 4: note("char", VString(s.GetChar(), 1)); break;
      case 5: note("line", s.ScanLine()); break;
      default: note("skip", VString::Int(s.SkipLine())); break;
    }
  }
  return trace;
}

TEST(VScanner, BlocksScanAsUnitByUnitStreamsDo) {
  const std::u16string texts[] = {
      u"  name_1 = 42;\n\tline with\bfeed\v text;\n  x\b\vyz 99\n",
      u"abc\bdef\vghi jkl;mno\b\npq 7\v8",
      std::u16string(300, u'k') + u" " + std::u16string(300, u'7') + u"\n" + std::u16string(40, u' ') + u"end",
      u"\u00e4\u00df\u03b2 9\u0663x \U0001F600;tail",
      u"\bab\ncd ef",
      u"a;b=c\n\n\n  \t;=",
      u"ab\u00e9cd 12\u0663 x_1\by 7\v8 z",
  };
  for (const std::u16string& text : texts) {
    Source block(text);
    UnitStream units(block.stream);
    EXPECT_EQ(Trace(block.stream), Trace(units)) << Str(text).ToUtf8();
    // A block that does not start on a unit edge in memory.
    std::vector<uint8_t> raw(2 * text.size() + 1);
    // The text starts one byte into the buffer, which is why raw has one byte more than the text
    // needs.
    std::memcpy(raw.data() + 1, text.data(), 2 * text.size());
    VBufferStream shifted(raw.data() + 1, static_cast<int>(2 * text.size()), VStream::amRead);
    EXPECT_EQ(Trace(shifted), Trace(units)) << Str(text).ToUtf8();
  }
}

// The view and append forms and the blank runs, noted with the stream's
// position as well.
std::vector<std::string> ViewTrace(VStream& stream) {
  std::vector<std::string> trace;
  stream.SetPosition(0);
  VScanner s(&stream);
  // Storage lent to the view calls. A returned view is copied into the trace before spare is lent
  // again.
  std::u16string spare;
  auto note = [&](const char* what, std::u16string_view result) {
    trace.push_back(std::string(what) + " [" + Str(result).ToUtf8() + "] " + std::to_string(s.GetCursor().GetLine()) +
                    ":" + std::to_string(s.GetCursor().GetColumn()) + " " + std::to_string(s.PeekChar()) + " @" +
                    std::to_string(stream.GetPosition()));
  };
  for (int step = 0; !s.IsEOF() && step < 1000; ++step) {
    // The mark in front shows that the scans append; one that replaced the string would lose it.
    std::u16string appended(u"<");
    switch (step % 6) {
      case 0: note("blanks", s.SkipSpaceAndLines() ? u"1" : u"0"); break;
      case 1: note("view", s.ViewIdentifier(spare)); break;
      case 2: s.ScanNumber(appended); note("number", appended); break;
      case 3: s.ScanIdentifier(appended); note("identifier", appended); break;
      case 4: note("char", std::u16string(1, s.GetChar())); break;
      default: note("line", s.ViewLine(spare)); break;
    }
  }
  return trace;
}

// Line ends of other systems are plain units, surrogates end identifiers,
// and tokens and lines may run into the block's end, also one with an odd
// byte behind its last unit.
TEST(VScanner, ViewsAndBlankRunsScanAsUnitByUnitStreamsDo) {
  const std::u16string texts[] = {
      u"ab\r\ncd\r\n\r\n  ef 12\rgh\n\t\n  \n  ij",
      u"x\U0001F600y \U0001F600z\n\U0001F600\n name_2\u00e9 " + std::u16string{0xD800, u' ', 0xDC00} + u"q",
      u"  \n\n  id\bx\vy rest of\bline\v here\n\b \n\v  z",
      std::u16string(300, u'n') + u"\n" + std::u16string(260, u'4') + u"x\n" + std::u16string(300, u'w'),
      u"a\n  b 12",
      u"word",
      u"12 \n\n",
      std::u16string(u"p q\0r s", 7),
  };
  for (const std::u16string& text : texts) {
    for (int oddByte : {0, 1}) {
      Source block(text);
      if (oddByte) {
        // The extra byte belongs behind the last unit; ViewTrace rewinds before it scans.
        block.stream.SetPosition(block.stream.GetSize());
        block.stream.WriteUInt8(0x41);
      }
      UnitStream units(block.stream);
      EXPECT_EQ(ViewTrace(block.stream), ViewTrace(units)) << Str(text).ToUtf8() << " " << oddByte;
    }
  }
}

// Units taken with BlockAhead and Pass leave the scanner as GetChar would;
// nothing is shown from a unit-by-unit stream or while a freeze is on.
TEST(VScanner, PassedRunsMatchUnitByUnitReading) {
  const std::u16string text = u"ab cd\tef;\ngh\bij\vkl m\n\nxyz";
  for (int limit : {1, 3, 64}) {
    Source passed(text);
    Source read(text);
    VScanner p(&passed.stream);
    VScanner r(&read.stream);
    int shown = 0;
    for (int step = 0; step < 64 && !r.IsEOF(); ++step) {
      const char16_t* units = nullptr;
      const int n = p.BlockAhead(units, limit);
      EXPECT_LE(n, limit);
      // The units up to the first one Pass must not take.
      int run = 0;
      while (run < n && !VScanner::IsPassStop(units[run])) ++run;
      shown = std::max(shown, n);
      // Odd steps leave the last unit of a longer run behind, so Pass is also tried with less than
      // the whole run: a run of five passes four.
      const int take = run > 1 ? run - step % 2 : 1;
      for (int i = 0; i < take; ++i) {
        if (run > 0) {
          EXPECT_EQ(units[i], r.PeekChar()) << limit << " " << step;
        }
        r.GetChar();
      }
      // With no run to pass, because the current unit is a stop or nothing is shown, GetChar has
      // to take the unit.
      if (run > 0)
        p.Pass(take);
      else
        p.GetChar();
      // Asserted, since after one difference the two scanners would no longer be reading the same
      // units.
      ASSERT_EQ(p.PeekChar(), r.PeekChar()) << limit << " " << step;
      ASSERT_EQ(p.GetCursor().GetLine(), r.GetCursor().GetLine()) << limit << " " << step;
      ASSERT_EQ(p.GetCursor().GetColumn(), r.GetCursor().GetColumn()) << limit << " " << step;
    }
    // The first step sees the whole text of 25 units, so the most ever shown is the limit or 25,
    // whichever is less.
    EXPECT_EQ(shown, std::min(limit, static_cast<int>(text.size())));
  }
  // Inside a freeze, and from a unit-by-unit stream, nothing is shown.
  Source frozen(u"a\bbc\vd");
  VScanner f(&frozen.stream);
  // Taking a makes b current, which lies inside the run opened by \b.
  f.GetChar();
  const char16_t* ahead = nullptr;
  EXPECT_EQ(f.BlockAhead(ahead, 8), 0);
  Source block(u"abc");
  UnitStream units(block.stream);
  VScanner s(&units);
  EXPECT_EQ(s.BlockAhead(ahead, 8), 0);
}

// Runs with line ends, passed counted by the scanner or by the caller, leave
// the scanner as GetChar would, in the block's middle and at its end.
TEST(VScanner, PassedLinesMatchUnitByUnitReading) {
  const std::u16string text = u"  ab\n\n    cd ef\n\tg\n";
  for (int skip : {0, 3}) {
    // Tries each length that fits behind the skipped units, from passing nothing to passing up to
    // the end of the text.
    for (int n = 0; n + skip <= static_cast<int>(text.size()); ++n) {
      Source counted(text);
      Source given(text);
      Source read(text);
      VScanner c(&counted.stream);
      VScanner g(&given.stream);
      VScanner r(&read.stream);
      for (int i = 0; i < skip; ++i) {
        c.GetChar();
        g.GetChar();
        r.GetChar();
      }
      const char16_t* units = nullptr;
      ASSERT_GE(g.BlockAhead(units, n), n);
      int lines = 0;
      int lineStart = 0;
      for (int i = 0; i < n; ++i)
        if (units[i] == u'\n') {
          ++lines;
          // Index in the run just behind its last line end, from which the new column follows.
          // Seven units from the start hold two line ends with the last at index 5, so lineStart
          // is 6 and the column 1. With no line end it stays 0 and the column grows by n.
          lineStart = i + 1;
        }
      c.PassLines(n);
      g.PassLines(n, lines, lineStart);
      for (int i = 0; i < n; ++i) r.GetChar();
      for (const VScanner* s : {&c, &g}) {
        EXPECT_EQ(s->PeekChar(), r.PeekChar()) << skip << " " << n;
        EXPECT_EQ(s->GetCursor().GetLine(), r.GetCursor().GetLine()) << skip << " " << n;
        EXPECT_EQ(s->GetCursor().GetColumn(), r.GetCursor().GetColumn()) << skip << " " << n;
      }
      // The scanners are still alive here, so this compares how far each has read in its stream,
      // not what a destructor leaves.
      EXPECT_EQ(counted.stream.GetPosition(), read.stream.GetPosition());
      EXPECT_EQ(given.stream.GetPosition(), read.stream.GetPosition());
    }
  }
}

}  // namespace
