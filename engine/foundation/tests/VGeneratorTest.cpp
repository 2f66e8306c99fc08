/*
 * Checks the text layout VGenerator produces: indentation, pending line breaks, wrapping at a
 * width, hex lists and spans filled in later. The tests write through an Out into a memory stream
 * and compare the whole content as UTF-16 text, so one stray blank fails them. Column, indentation
 * and pending breaks carry over from call to call, so the statements within a test depend on their
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/Foundation.h"

namespace {

// Everything written to the stream, as text; the position is left alone.
VString Written(VMemoryStream& stream) {
  auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
  // GetSize counts bytes, and a char16_t unit takes two of them.
  return VString(units, units + stream.GetSize() / 2);
}

struct Out {
  explicit Out(int width = 81) : gen(&stream, width) {}
  VString Text() { return Written(stream); }
  // Must stay declared before gen: members are built in this order and destroyed in reverse, so
  // the stream outlives the generator that points to it.
  VMemoryStream stream;
  VGenerator gen;
};

TEST(VGenerator, IndentationIsWrittenWhenALineGetsItsFirstCharacter) {
  Out o;
  // Indent returns the change that undoes it, so callers can pass the result back later.
  EXPECT_EQ(o.gen.Indent(4), -4);
  o.gen.Put(u"a\nb");
  o.gen.NewLine();
  o.gen.NewLine();
  o.gen.Put(u"c");
  // The empty line holds no blanks, because indentation waits for a first character.
  EXPECT_EQ(o.Text(), VString(u"    a\n    b\n\n    c"));
  EXPECT_EQ(o.gen.GetLastChar(), u'c');
  EXPECT_EQ(o.gen.Indent(-10), 10);
  o.gen.NewLine(u"d");
  EXPECT_EQ(o.Text(), VString(u"    a\n    b\n\n    cd\n"));
  EXPECT_EQ(o.gen.GetLastChar(), u'\n');
}

TEST(VGenerator, HangingIndentAndTabulator) {
  Out o;
  o.gen.Indent(2);
  o.gen.Put(u"ab(");
  // Without an argument, Indent moves the indentation to the current column: from 2 to 5 after "
  // ab(", hence the undo value -3.
  int undo = o.gen.Indent();
  EXPECT_EQ(undo, -3);
  o.gen.Put(u"x\ny");
  o.gen.Indent(undo);
  o.gen.Put(u"\nz");
  o.gen.Tabulator(6);
  o.gen.Put(u"|");
  // The column is already 7, past 3, so nothing is written.
  o.gen.Tabulator(3);
  EXPECT_EQ(o.Text(), VString(u"  ab(x\n     y\n  z   |"));
  o.gen.Indent(10);
  // The indentation is now 12 and the column 7; the result is 0, not the 5 that moving back would
  // give.
  EXPECT_EQ(o.gen.Indent(), 0);
}

TEST(VGenerator, SoftNewLineIsPendingOrBlocked) {
  Out o;
  o.gen.Put(u"a");
  EXPECT_EQ(o.gen.SoftNewLine(1), 0);
  EXPECT_EQ(o.gen.SoftNewLine(1), 1);
  // The pending soft break and this hard one both reach the text, which gives the empty line after
  // "a".
  o.gen.NewLine();
  o.gen.Put(u"b");
  // An argument of 0 blocks soft breaks until the next text, so the request on the following line
  // is dropped and "c" joins "b".
  EXPECT_EQ(o.gen.SoftNewLine(0), 0);
  EXPECT_EQ(o.gen.SoftNewLine(1), 0);
  o.gen.Put(u"c");
  EXPECT_EQ(o.gen.SoftNewLine(1), 0);
  // Set after the break was requested but still effective for "d", since the break is written only
  // when text follows.
  o.gen.Indent(2);
  o.gen.Put(u"d");
  EXPECT_EQ(o.Text(), VString(u"a\n\nbc\n  d"));
}

TEST(VGenerator, PutBreaksAtBlanksOnceTheWidthIsReached) {
  Out o(8);
  o.gen.Indent(1);
  // One blank of indentation plus seven letters reach column 8, so the break comes at the blank:
  // the blank stays, then the break text, then the new line.
  o.gen.Put(u"aaaaaaa bbbbbbbb", u" \\");
  EXPECT_EQ(o.Text(), VString(u" aaaaaaa  \\\n bbbbbbbb"));

  Out closers(2);
  // A closing parenthesis does not start a new line even past the width; the "x" does, and without
  // the "#", as it begins a new Put.
  closers.gen.Put(u"ab )", u"#");
  closers.gen.Put(u")", u"#");
  closers.gen.Put(u"x", u"#");
  EXPECT_EQ(closers.Text(), VString(u"ab ))\nx"));

  Out open(2);
  open.gen.Put(u"ab c", u"#");
  EXPECT_EQ(open.Text(), VString(u"ab #\nc"));

  Out suppressed(2);
  suppressed.gen.Put(u"abc");
  // Column 3 is past width 2, yet "d" stays on the line; the break moves to the next blank.
  suppressed.gen.SuppressWrap();
  suppressed.gen.Put(u"d e", u"");
  EXPECT_EQ(suppressed.Text(), VString(u"abcd \ne"));
}

TEST(VGenerator, PutBlockHangsContinuationLinesUnderTheText) {
  Out o(10);
  o.gen.Put(u"x");
  o.gen.PutBlock(u"one two three", u"/* ", u" */", u"");
  o.gen.NewLine();
  o.gen.Put(u"y");
  o.gen.PutBlock(u"a\nb", u"[", u"]");
  o.gen.PutBlock(u"", u"<", u">");
  EXPECT_EQ(o.Text(), VString(u"x/* one two \n    three */\ny[a\n  b]<>"));
}

TEST(VGenerator, PutLinesFramesEveryLine) {
  Out o;
  o.gen.Indent(2);
  o.gen.PutLines(u"ab\n\ncd", u"// ", u";");
  o.gen.NewLine();
  o.gen.PutLines(u"e\n", u"<", u">");
  o.gen.PutLines(u"", u"<", u">");
  EXPECT_EQ(o.Text(), VString(u"  // ab;\n  // ;\n  // cd;\n  <e>\n  <>"));

  Out w(10);
  // The blank after "bbb" ends at column 9, below 10, so the break waits for the one after "ccc".
  // There the quote is closed, " +" added and the quote reopened.
  w.gen.PutLines(u"aaa bbb ccc ddd", u"\"", u"\"", u" +");
  EXPECT_EQ(w.Text(), VString(u"\"aaa bbb ccc \" +\n\"ddd\""));
}

TEST(VGenerator, HexListsAndEscapes) {
  const uint8_t bytes[] = {1, 2, 3};
  const uint16_t halves[] = {0x1234, 0x00E9};
  const uint32_t word = 0x12345678;
  struct Case {
    const char* name;
    // One signature for all dumps lets the captureless lambdas convert to plain function pointers;
    // each ignores the data it does not need.
    void (*write)(VGenerator&, const void*, const void*, const void*);
    const char16_t* text;
  } cases[] = {
      {"8", [](VGenerator& g, const void* b, const void*, const void*) { g.PutHexDump8(b, 3, 1); },
       u"0x01, 0x02, 0x03,"},
      {"8 none", [](VGenerator& g, const void* b, const void*, const void*) { g.PutHexDump8(b, 0, 1); }, u""},
      {"16", [](VGenerator& g, const void*, const void* h, const void*) { g.PutHexDump16(h, 2, 0, 0); },
       u"0x1234, 0x00E9"},
      {"16 swap", [](VGenerator& g, const void*, const void* h, const void*) { g.PutHexDump16(h, 2, 0, 1); },
       u"0x3412, 0xE900"},
      {"32", [](VGenerator& g, const void*, const void*, const void* w) { g.PutHexDump32(w, 1, 0, 0, 0); },
       u"0x12345678"},
      {"32 byte", [](VGenerator& g, const void*, const void*, const void* w) { g.PutHexDump32(w, 1, 0, 0, 1); },
       u"0x34127856"},
      {"32 half", [](VGenerator& g, const void*, const void*, const void* w) { g.PutHexDump32(w, 1, 0, 1, 0); },
       u"0x56781234"},
      {"32 both", [](VGenerator& g, const void*, const void*, const void* w) { g.PutHexDump32(w, 1, 1, 1, 1); },
       u"0x78563412,"},
      {"u8", [](VGenerator& g, const void* b, const void*, const void*) { g.PutHexDumpU8(b, 3); },
       u"\\x01\\x02\\x03"},
      {"u16", [](VGenerator& g, const void*, const void* h, const void*) { g.PutHexDumpU16(static_cast<const uint16_t*>(h) + 1, 1, 0); },
       u"\\u00E9"},
      {"u16 swap", [](VGenerator& g, const void*, const void* h, const void*) { g.PutHexDumpU16(h, 2, 1); },
       u"\\u3412\\uE900"},
  };
  for (const Case& c : cases) {
    Out o;
    c.write(o.gen, bytes, halves, &word);
    EXPECT_EQ(o.Text(), VString(c.text)) << c.name;
  }
}

TEST(VGenerator, HexListsWrapAtTheWidth) {
  const uint8_t bytes[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
  Out o(10);
  o.gen.Indent(2);
  o.gen.PutHexDump8(bytes, 5, 0);
  // The first item ends at column 7, below 10, and the second at 13, so lines hold two items. The
  // blank after the comma is dropped at a break.
  EXPECT_EQ(o.Text(), VString(u"  0xA0, 0xA1,\n  0xA2, 0xA3,\n  0xA4"));

  Out e(6);
  e.gen.Put(u"\"");
  e.gen.PutHexDumpU8(bytes, 4);
  EXPECT_EQ(e.Text(), VString(u"\"\\xA0\\xA1\\\n\\xA2\\xA3"));

  Out s(4);
  s.gen.SuppressWrap();
  s.gen.PutHexDump8(bytes, 2, 0);
  // The list still breaks after its first item, although SuppressWrap was called before.
  EXPECT_EQ(s.Text(), VString(u"0xA0,\n0xA1"));
}

TEST(VGenerator, SpansFillTheirHoleLater) {
  Out o;
  o.gen.Put(u"a");
  VSpanGenerator* first = o.gen.Span();
  first->Put(u"b");
  o.gen.Put(u"c");
  VSpanGenerator* second = o.gen.Span();
  VSpanGenerator* inner = first->Span();
  o.gen.Put(u"e");
  second->Put(u"d");
  inner->Put(u"B");
  first->Put(u"!");
  // Spans may complete in another order than they were created; each text still lands in its own
  // place.
  second->Complete();
  first->Complete();
  o.gen.Put(u"f");
  EXPECT_EQ(o.Text(), VString(u"abB!cdef"));
  // The position is in bytes: eight units of two bytes, so writing goes on behind the filled
  // spans.
  EXPECT_EQ(o.stream.GetPosition(), 8 * 2);

  Out two;
  VSpanGenerator* x = two.gen.Span();
  VSpanGenerator* y = two.gen.Span();
  y->Put(u"2");
  x->Put(u"1");
  x->Complete();
  y->Complete();
  // Both spans start at the same place, so their order of creation decides, not the order of
  // writing.
  EXPECT_EQ(two.Text(), VString(u"12"));
}

TEST(VGenerator, SpansStartWithTheParentsLayoutAndCompleteWithIt) {
  VMemoryStream stream;
  {
    // The inner scope destroys the generator before the stream is read, with neither span
    // completed explicitly.
    VGenerator gen(&stream, 81);
    gen.Indent(2);
    gen.Put(u"{");
    VSpanGenerator* span = gen.Span();
    gen.NewLine();
    span->Put(u"x");
    span->NewLine();
    span->Put(u"y");
    span->Span()->Put(u"z");
  }
  EXPECT_EQ(Written(stream), VString(u"  {x\n  yz\n"));
}

}  // namespace
