/*
 * Checks how VReader turns the text of projects, units and members into tags, from the version
 * line and single directives up to whole definitions, and how VTextShare shares equal strings.
 * Most tests set up a Reading over a short text, call one or a few reader methods and compare the
 * result, the unread rest and the logged message with its line and column. The reader keeps state
 * between calls: the version comes first, comments and directives wait as pending values for the
 * next definition, and after a logged error it stays silent. Later tests read the same text in two
 * ways and expect equal trees and messages.
 */
#include <gtest/gtest.h>

#include "FormatTestSupport.h"
#include "ModelDump.h"
#include "foundation/tests/UnitStream.h"
#include "foundation/tests/Thrown.h"

namespace {

using Error = VReader::VSyntaxError;

// Texts that differ in one unit only, where the table looks at few of them:
// past the units a slot holds, in a long text's middle, beyond 32 units.
TEST(VTextShare, EqualTextsShareOneStringAndNoOthers) {
  // The near twins differ at unit 5 of 40, at unit 35 of a longer text, or in the last unit of
  // texts with 16 and 17 units. A table that compared just a part of the text would mix them up.
  const std::u16string middle(40, u'x');
  std::u16string middle2 = middle;
  middle2[5] = u'y';
  std::u16string far = middle + u"long tail";
  far[35] = u'z';
  const std::u16string texts[] = {u"Count0", u"Count3", u"abcdefghijklmnop", u"abcdefghijklmnoq", u"abcdefghijklmnopq",
                                  u"abcdefghijklmnopr", middle, middle2, middle + u"long tail", far};
  VTextShare table;
  // The addresses are kept while further texts go in, so the table must not move a string once it
  // has handed it out.
  std::vector<const VString*> first;
  for (const std::u16string& text : texts) first.push_back(&table.Get(text));
  // Counts down to 0 without wrapping the unsigned index, so the texts are asked for in the
  // reverse of the order in which they went in.
  for (size_t i = std::size(texts); i-- > 0;) {
    const VString& again = table.Get(texts[i]);
    EXPECT_EQ(&again, first[i]) << i;
    EXPECT_EQ(again.View(), texts[i]) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(first[j], first[i]) << j << " " << i;
  }
  // The empty text gets no string of its own but the common VString::Empty.
  EXPECT_EQ(&table.Get(u""), &VString::Empty);
}

TEST(VReader, VersionLines) {
  // Version 10.0 gives 1 and the older ones give -1. Both count as success, as callers such as
  // ReadUnitText test for nonzero. A line with 0.0 is taken as version 1.0.
  struct Case {
    const char16_t* text;
    int result;
    uint32_t major, minor;
  } cases[] = {
      {u"$version 10.00\n", 1, 10, 0},
      {u"\n  $ version 9.5", -1, 9, 5},
      {u"$version 0.0", -1, 1, 0},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    EXPECT_EQ(r.reader.ReadVersion(), c.result) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.reader.GetVersionMajor(), c.major);
    EXPECT_EQ(r.reader.GetVersionMinor(), c.minor);
    EXPECT_EQ(r.Count(), 0);
  }
}

TEST(VReader, AMissingVersionIsAWarningAndSyntaxOne) {
  Reading r(u"\n  class X");
  EXPECT_EQ(r.reader.ReadVersion(), 1);
  EXPECT_EQ(r.reader.GetVersionMajor(), 1u);
  EXPECT_EQ(r.reader.GetVersionMinor(), 0u);
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Entry(), "Warning p.kvp (2:3) : " + VReader::MsgMissingVersion.ToUtf8());
  // Nothing is consumed: the definitions start where the text starts.
  EXPECT_EQ(r.Rest(), VString(u"\n  class X"));
}

TEST(VReader, NewerVersionsAreRefused) {
  // 4294967306 is 2^32 + 10, so in 32 bits it would wrap to 10 and pass as version 10.0. The
  // message has to show the number as written.
  const char16_t* texts[][3] = {
      {u"$version 10.1", u"10", u"1"},
      {u"$version  11.0", u"11", u"0"},
      // Too big for 32 bits: it must not wrap around into an accepted version.
      {u"$version 4294967306.0", u"4294967306", u"0"},
  };
  for (auto& t : texts) {
    Reading r(t[0]);
    EXPECT_EQ(r.reader.ReadVersion(), 0) << Str(t[0]).ToUtf8();
    ASSERT_EQ(r.Count(), 1);
    // The column is that of the major number: the search starts behind the eight units of
    // "$version". With two blanks the first digit of 11.0 is at index 10, so column 11.
    EXPECT_EQ(r.Entry(), Reading::Error(VReader::MsgWrongVersion.Format(t[1], t[2], u"10", u"0"), 1,
                                        VString(t[0]).Find(t[1][0], 8) + 1));
  }
  EXPECT_EQ(VReader::MsgWrongVersion.Format(u"10", u"1", u"10", u"0"),
            VString(u"Can not read the file, because of its wrong version. The content of the file is signed by "
                    u"version 10.1. This version of Korvane, however, accepts files signed with a maximum of version "
                    u"10.0. Probably the file has been stored with an newer version of Korvane."));
}

TEST(VReader, DescriptionComments) {
  // One blank after "//" is dropped, further ones are text. A backslash at the line's end joins
  // the next comment line without a break, and empty lines between comment lines vanish. In the
  // path case the second backslash joins the empty comment line, so one backslash, one break and
  // "next" remain.
  struct Case {
    const char16_t* text;
    const char16_t* description;
  } cases[] = {
      {u"// abc", u"abc"},
      {u"//abc", u"abc"},
      {u"//  abc", u" abc"},
      {u"// a \\\n// b", u"a b"},
      {u"// a\n\n   // b\n", u"a\nb"},
      {u"/ / x", u"x"},
      {u"// C:\\Temp\\\\\n// \n// next", u"C:\\Temp\\\nnext"},
      {u"//\n// a", u"\na"},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    // The result tells whether there was a comment at all; without one it is 0 and the stream
    // stands at the next sign.
    EXPECT_EQ(r.reader.Description(), 1);
    EXPECT_EQ(r.reader.PendingDescription(), VString(c.description)) << Str(c.text).ToUtf8();
  }
  Reading none(u"  class");
  EXPECT_EQ(none.reader.Description(), 0);
  EXPECT_EQ(none.reader.PeekChar(), u'c');

  Reading slash(u"// a\n /x");
  // The single steps throw after logging, unlike Read, ReadRoot and ReadUnit, which return null.
  // The position is that of the sign behind the slash: column 3 for a slash in column 2.
  EXPECT_EQ(Thrown<Error>([&] { slash.reader.Description(); }), VReader::MsgSingleSlash);
  EXPECT_EQ(slash.Entry(), Reading::Error(u"Unexpected sign '/' found. Probably it is a start of a comment. But a "
                                          u"valid comment must start with a double slash //. A single slash is not "
                                          u"allowed here.",
                                          2, 3));
}

TEST(VReader, DefinitionHeadCollectsCommentsAndDirectives) {
  // A later comment replaces the earlier one, so "B" is left. Blanks inside an argument are
  // dropped, "tr ue" becomes "true", and a plus sign goes too. Directives that are not given leave
  // their defaults: "false" for multilingual, "true" for the variant.
  Reading r(u"// A\n$rect < 10 , -20 ,+30, 40 >\n// B\n$output  tr ue\n$published x y\n$order -3\nclass X");
  r.reader.DefinitionsHead();
  EXPECT_EQ(r.reader.PendingDescription(), VString(u"B"));
  EXPECT_EQ(r.reader.PendingRect(), VString(u"<10,-20,30,40>"));
  EXPECT_EQ(r.reader.PendingGenerator(), VString(u"true"));
  EXPECT_EQ(r.reader.PendingOrder(), -3);
  EXPECT_EQ(r.reader.PendingMultiLingual(), VString(u"false"));
  EXPECT_EQ(r.reader.PendingVariant(), VString(u"true"));
  EXPECT_EQ(r.reader.TryKeyword(u"class"), 1);

  Reading next(u"$multilingual true\n$variant Win32\nnote");
  next.reader.DefinitionsHead();
  EXPECT_EQ(next.reader.PendingMultiLingual(), VString(u"true"));
  EXPECT_EQ(next.reader.PendingVariant(), VString(u"Win32"));
  EXPECT_EQ(next.reader.PendingDescription(), VString(u""));
}

TEST(VReader, DirectiveErrors) {
  // An argument has to stand on the directive's own line: after "$output" and three blanks the
  // error is at column 11, the line's end, and "class" below is not taken for it. $scope and
  // $version are invalid in a definition's head, although ReadScope and ReadVersion take them.
  struct Case {
    const char16_t* text;
    VString message;
    int line, column;
  } cases[] = {
      {u"$scope Core", VReader::MsgInvalidDirective.Format(u"$scope"), 1, 7},
      {u"$version 10.00", VReader::MsgInvalidDirective.Format(u"$version"), 1, 9},
      {u"$ \n", VReader::MsgIncompleteDirective, 2, 1},
      {u"$output   \nclass", VReader::MsgOutputArgument, 1, 11},
      {u"$multilingual", VReader::MsgMultiLingualArgument, 1, 14},
      {u"$variant ", VReader::MsgVariantArgument, 1, 10},
      {u"$rect <1,2,3>", VReader::MsgDelimiterExpected.Format(u","), 1, 13},
      {u"$rect <1,2,3,4", VReader::MsgDelimiterExpected.Format(u">"), 1, 15},
      {u"$rect <1,2,3,4,>", VReader::MsgDelimiterExpected.Format(u">"), 1, 15},
      {u"$rect <1,,3,4>", VReader::MsgConstantExpected, 1, 10},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    EXPECT_EQ(Thrown<Error>([&] { r.reader.DefinitionsHead(); }), c.message) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Entry(), Reading::Error(c.message, c.line, c.column));
  }
  EXPECT_EQ(VReader::MsgInvalidDirective.Format(u"$scope"),
            VString(u"Invalid directive name '$scope' found. Only $rect, $reorder and $output directives are "
                    u"supported."));
}

// The usual "<a,b,c,d>" and every other spelling give the same rectangle.
TEST(VReader, RectanglesInAnyForm) {
  // Blanks behind the rectangle are consumed as well, so the rest starts at "x", not at the blank
  // before it.
  struct Case {
    const char16_t* text;
    const char16_t* rect;
    const char16_t* rest;
  } cases[] = {
      {u"$rect <1,2,3,4>;", u"<1,2,3,4>", u";"},
      {u"$rect\n  <10,20,30,40> x", u"<10,20,30,40>", u"x"},
      {u"$rect<1,2,3,4>", u"<1,2,3,4>", u""},
      {u"$rect <+1,-2,3 ,4>", u"<1,-2,3,4>", u""},
      {u"$rect <1234567890,2,3,4>", u"<1234567890,2,3,4>", u""},
      {u"$rect <1,2,3,4\n>", u"<1,2,3,4>", u""},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    r.reader.DefinitionsHead();
    EXPECT_EQ(r.reader.PendingRect(), VString(c.rect)) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Rest(), VString(c.rest)) << Str(c.text).ToUtf8();
  }
}

TEST(VReader, KeywordsMatchWholeWordsOnly) {
  // A keyword that fails to match gives 0 and leaves the word unread, so the next try can still
  // take it. Just the blanks before it are gone.
  Reading r(u"  classes class");
  EXPECT_EQ(r.reader.TryKeyword(u"class"), 0);
  EXPECT_EQ(r.reader.PeekChar(), u'c');
  EXPECT_EQ(r.reader.TryKeyword(u"classes"), 1);
  EXPECT_EQ(r.reader.TryKeyword(u"class"), 1);
  EXPECT_TRUE(r.reader.IsEOF());
}

TEST(VReader, Identifiers) {
  // Underscores and digits may follow the first letter but not start a name. A leading digit gives
  // the message that an identifier is expected; a leading underscore or umlaut is reported
  // together with the name.
  Reading ok(u"\n  a1_b ");
  EXPECT_EQ(ok.reader.Identifier(), VString(u"a1_b"));
  struct Case {
    const char16_t* text;
    VString message;
    int column;
  } cases[] = {
      {u"  1a", VReader::MsgIdentifierExpected, 3},
      {u"  _a", VReader::MsgInvalidIdentifier.Format(u"_a"), 3},
      {u" \u00e4b", VReader::MsgInvalidIdentifier.Format(u"\u00e4b"), 2},
      {u"  signal", VReader::MsgReservedIdentifier.Format(u"signal"), 3},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    EXPECT_EQ(Thrown<Error>([&] { r.reader.Identifier(); }), c.message) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Entry(), Reading::Error(c.message, 1, c.column));
  }
  // The longest name the writer may write reads back whole; one longer is
  // refused by its length, not by what follows the cut.
  const std::u16string longest(255, u'n');
  Reading whole(u" " + longest + u" ;");
  EXPECT_EQ(whole.reader.Identifier(), VString(longest.data(), 255));
  // At 257 units the name is two over the limit. The message shows its first 255 and the error
  // points to where the name starts, column 2.
  const std::u16string longer = longest + u"x1";
  Reading cut(u" " + longer + u" ;");
  const VString tooLong = u"The identifier '" + VString(longest.data(), 255) +
                          u"...' is too long. Korvane expects that an identifier has at most 255 characters.";
  EXPECT_EQ(Thrown<Error>([&] { cut.reader.Identifier(); }), tooLong);
  EXPECT_EQ(cut.Entry(), Reading::Error(tooLong, 1, 2));
}

TEST(VReader, ConstantsAndDelimiters) {
  // With 1 as argument a sign may come first, also with blanks behind it: " - 12" gives "-12" and
  // "+7" gives "7". ConstantList joins its numbers with ", " however they were spaced or broken
  // into lines.
  Reading r(u" - 12 +7 8 ,\n 9, 10 ;");
  EXPECT_EQ(r.reader.Constant(1), VString(u"-12"));
  EXPECT_EQ(r.reader.Constant(1), VString(u"7"));
  EXPECT_EQ(r.reader.ConstantList(), VString(u"8, 9, 10"));
  r.reader.Delimiter(u';');
  EXPECT_TRUE(r.reader.IsEOF());

  // With 0 as argument the same minus sign is an error.
  Reading unsigned_(u"-1");
  EXPECT_EQ(Thrown<Error>([&] { unsigned_.reader.Constant(0); }), VReader::MsgConstantExpected);
  Reading delimiter(u"\n  x");
  EXPECT_EQ(Thrown<Error>([&] { delimiter.reader.Delimiter(u';'); }), VString(u"Delimiter ';' expected."));
  EXPECT_EQ(delimiter.Entry(), Reading::Error(u"Delimiter ';' expected.", 2, 3));
}

TEST(VReader, TextLines) {
  // The blanks around the text and the terminator are taken away, but the line feed stays in the
  // stream for the next call. A terminator of 0 means that the line ends without one.
  Reading r(u"  x = 1 ;\nnext");
  EXPECT_EQ(r.reader.TextLine(u';'), VString(u"x = 1"));
  EXPECT_EQ(r.reader.PeekChar(), u'\n');
  Reading plain(u"   a b  \n");
  EXPECT_EQ(plain.reader.TextLine(0), VString(u"a b"));

  // A blank behind the ';' already counts as a sign after it. The error points there: the ';' is
  // at column 6, the blank at column 7.
  Reading blank(u"x = 1; \n");
  VString missing = VReader::MsgMissingTerminator.Format(u";");
  EXPECT_EQ(Thrown<Error>([&] { blank.reader.TextLine(u';'); }), missing);
  EXPECT_EQ(blank.Entry(), Reading::Error(missing, 1, 7));
  EXPECT_EQ(missing, VString(u"Missing ';' at the end of the line. Korvane expects that this line must be terminated "
                             u"by a ';' sign. No other signs are allowed after the ';' sign. So the ';' sign must be "
                             u"the last sign of the line. Please make sure the line ends with a ';' sign and try "
                             u"again."));
}

TEST(VReader, TextBlocks) {
  // The block's column is 2: that much indentation is cut from the lines, and the first text
  // further left ends the block, with its own indentation consumed. Empty lines before the first
  // text are dropped and those inside are kept. The line feed before the ending line is no part of
  // the block, so "  a" with one empty line behind it gives "a" and a single feed.
  struct Case {
    const char16_t* text;
    const char16_t* block;
    const char16_t* rest;
  } cases[] = {
      {u"  a\n    b\n\n  c\n}", u"a\n  b\n\nc", u"}"},
      {u"\n \n  a\n", u"a", u""},
      {u"  a\n\n x", u"a\n", u"x"},
      {u"  a\n  b", u"a\nb", u""},
      // A tab is one column; indentation beyond the block's column is text.
      {u" \ta\n", u"a", u""},
      {u"\t\t\tx\n  y", u"\tx\ny", u""},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    EXPECT_EQ(r.reader.TextBlock(2), VString(c.block)) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Rest(), VString(c.rest));
  }
}

// Every unit, a unit 0 too.
void Fill(VMemoryStream& stream, const std::u16string& text) {
  for (char16_t c : text) stream.WriteChar(c);
  // Back to the start, so that the reader meets the text from its first unit.
  stream.SetPosition(0);
}

// The messages with their locations and the tree of a unit read from memory
// or unit by unit, with the texts shared through a table when one is given.
std::string ReadUnitText(const std::u16string& unit, bool unitByUnit, VTextShare* texts = nullptr) {
  std::string out;
  VMemoryStream source;
  Fill(source, unit);
  UnitStream units(source);
  VLogSink sink;
  // Both streams hold the same text, as UnitStream wraps the memory stream; the reader gets just
  // one of them. The file name must not be empty, since a message without a file has no locator
  // and the loop below dereferences it.
  TestReader reader(unitByUnit ? static_cast<VStream*>(&units) : &source, &sink, VFile(u"p.kvu"));
  reader.ShareTexts(texts);
  // The version has to be read before the unit. A refused version gives 0, and then no unit is
  // read and the output holds the messages alone.
  std::unique_ptr<VUnitEntity> read(reader.ReadVersion() ? reader.ReadUnit() : nullptr);
  for (int i = 0; i < sink.GetCount(0); ++i)
    out += sink.At(i, 0)->GetLocator()->GetLocation().ToUtf8() + " " + sink.At(i, 0)->GetMsg().ToUtf8() + "\n";
  if (read) DumpTree(read.get(), 0, out);
  return out;
}

// Blocks and whole units read from a text in memory as from a stream that
// gives it unit by unit: lines that the memory shows whole are taken at once.
TEST(VReader, BlocksReadAsUnitByUnitStreamsDo) {
  // The body with a unit 0 is given its length of 15, as the constructor would otherwise stop at
  // the zero. The shapes mix line ends, feeds in the indentation and bodies that end without a
  // closing line.
  const std::u16string bodies[] = {
      u"  a\n    b\n\n  c\n  }",
      u"  a\r\n \t b\r\n\r\n  c\r }",
      // Feeds in the indentation and in the text count one column a run.
      u"  a\bxy\vb\n \b \v c\n  d\n }",
      u" \bxx\v a\n\b  \v\n  z\n}",
      u"  x\U0001F600y\n  \u00e9\n}",
      u"  a\n  b",
      u"  a\n",
      std::u16string(u"  a\n  b\0c\n  d\n}", 15),
      u"  a\n x\n  }",
  };
  for (const std::u16string& body : bodies) {
    // Reads one body in two settings: alone through TextBlock, where the end position and the
    // remaining signs are compared too, and then as the body of a method in a whole unit.
    auto read = [&body](bool unitByUnit) {
      std::string out;
      {
        VMemoryStream source;
        Fill(source, body);
        UnitStream units(source);
        TestReader reader(unitByUnit ? static_cast<VStream*>(&units) : &source, nullptr, VFile(u"p.kvp"));
        out = reader.TextBlock(2).ToUtf8() + "|";
        out += std::to_string(reader.GetCursor().GetLine()) + ":" + std::to_string(reader.GetCursor().GetColumn());
        while (!reader.IsEOF()) out += static_cast<char>(reader.GetChar() & 0x7F);
        out += "\n";
      }
      return out + ReadUnitText(u"$version 10.00\nclass A\n{\n  method void F()\n  {\n" + body + u"\n}\n", unitByUnit);
    };
    EXPECT_EQ(read(false), read(true)) << Str(body).ToUtf8();
  }
}

// Member heads and keywords in the shapes that memory blocks take at once,
// and in the shapes next to them that go the long way, also failing ones.
TEST(VReader, HeadsAndKeywordsReadAsUnitByUnitStreamsDo) {
  // These shapes sit on both sides of the boundary between the quick way and the long one. "$rect
  // <1,2,3,4>" can be taken at once, while "$rectangle", a break before the '<' or a missing '>'
  // look alike at first and must end in the same tree or message as when read unit by unit.
  const std::u16string members[] = {
      u"  // a\n  //b \\\n  //\tc\n  $rect \t <1,2,3,4>\n  var int32 A = 1;",
      u"  //\b x\v y\n  // z\n  $rect\b <5,6,7,8>\n  inherited var B = 2;",
      u"  $rect <1,2,3,4\n  var int32 C;",
      u"  $rect\n<1,2,3,4> var int32 D;",
      u"  $rectangle <1,2,3,4>\n  var int32 E;",
      u"  $rect <1,2,3,4>\n  inherited\u00e9 var int32 F;",
      u"  $rect <1,2,3,4>\n  inh\berited var int32 G;",
      u"  / / x\n  var int32 H;",
      u"  // x\n  /y\n  var int32 I;",
      u"  $rect <1,2,3,4>\n  method int32 J( arg int32 aValue, arg string aText )\n  {\n    return 1;\n  }",
      // The rectangle before, then ones that start like it.
      u"  $rect <1,2,3,4>\n  var int32 K;\n  $rect <1,2,3,4>\n  var int32 L;\n  $rect <1,2,3,45>\n  var int32 M;\n"
      u"  $rect <1,2,3,4\n  var int32 N;",
      u"  $rect <1,2,3,4>\n  var int32 K;\n  $rect <1,2,3,4>>\n  var int32 L;",
      // Keywords and words that start like them or go on behind them.
      u"  vars int32 Q;", u"  var\b\v int32 R;", u"  v\u00e4r int32 S;", u"  var\u00e4 int32 T;", u"  1var int32 U;",
      u"  _var int32 V;", u"  property\n  int32 W;",
      // Types read before, then ones that start like them.
      u"  var int32 K;\n  var string L;\n  var int32x M;\n  var int3 N;\n  var int32\tO;\n  var int32\bx\v P;",
  };
  for (const std::u16string& member : members) {
    const std::u16string unit = u"$version 10.00\nclass A\n{\n" + member + u"\n}\n";
    EXPECT_EQ(ReadUnitText(unit, false), ReadUnitText(unit, true)) << Str(member).ToUtf8();
  }
  // The shapes taken at once give the usual tree.
  const std::string plain = ReadUnitText(u"$version 10.00\nclass A\n{\n" + members[0] + u"\n}\n", false);
  EXPECT_NE(plain.find("<1,2,3,4>"), std::string::npos) << plain;
  // The tab behind "//" is dropped like a blank, and the backslash joins "b " and "c" to "b c".
  EXPECT_NE(plain.find("a\nb c"), std::string::npos) << plain;
}

// A table that texts share tries a definition's name as the one that came
// after the same name, or first in the same kind of owner, the last time,
// and a member's value as the one that member had. Names and values that
// only start like those, go on behind them or differ from them read as they
// do without a table; duplicates are still found.
TEST(VReader, NamesThatDifferFromTheLastTimeReadAsWithoutATable) {
  auto unit = [](const std::u16string& members) { return u"$version 10.00\nclass A\n{\n" + members + u"}\n"; };
  const std::u16string first =
      u"  var int32 Alpha = 1;\n  var int32 Beta;\n  method void Run( arg int32 aX, arg int32 aY )\n  {\n  }\n"
      u"  var int32 Gamma = \"a b\";\n";
  // After the first text the table expects Beta behind Alpha. Betamax goes on behind that name,
  // Bet stops short of it, and Beta with a feed inside has other units for what may be the same
  // name. A guess that is taken too early would shift the rest of the line.
  const std::u16string members[] = {
      first,
      // Values that differ from the value of that member before.
      u"  var int32 Alpha = 12;\n  var int32 Beta = 1;\n  var int32 Gamma = \"a b \";\n",
      u"  var int32 Alpha = ;\n  var int32 Gamma = \"a\";\n",
      u"  var int32 Alpha;\n  var int32 Betamax;\n",
      u"  var int32 Alpha;\n  var int32 Bet;\n",
      u"  var int32 Alpha;\n  var int32 Beta_2;\n",
      u"  var int32 Alpha;\n  var int32 Beta\u00e9;\n",
      u"  var int32 Alpha;\n  var int32 Beta\bx\v;\n",
      u"  var int32 Alpha;\n  var int32 Beta",
      u"  var int32 Alphabet;\n  var int32 Beta;\n",
      u"  var int32 Alpha;\n  var int32 Alpha;\n",
      u"  var int32 Beta;\n  var int32 Alpha;\n  var int32 Beta;\n",
      u"  method void Run( arg int32 aX, arg int32 aX )\n  {\n  }\n",
      u"  method void Run( arg int32 aX, arg int32 aYz )\n  {\n  }\n  var int32 aX;\n",
      u"  method void Run( arg int32 Native )\n  {\n  }\n",
  };
  // One table serves the whole loop, so the names and values of one text are the guesses for the
  // next.
  VTextShare shared;
  for (const std::u16string& text : members) {
    // Read twice: the second read meets the names the first one left.
    for (int pass = 0; pass < 2; ++pass)
      EXPECT_EQ(ReadUnitText(unit(text), false, &shared), ReadUnitText(unit(text), false)) << Str(text).ToUtf8();
    // Reading the first text again shows that the variant left no wrong entry behind, and it sets
    // the guesses back for the next variant.
    EXPECT_EQ(ReadUnitText(unit(first), false, &shared), ReadUnitText(unit(first), false));
  }
  // Index 11 is the text with Beta, Alpha and Beta again. A text inserted before it in the list
  // above shifts this number.
  const std::string duplicate = ReadUnitText(unit(members[11]), false, &shared);
  EXPECT_NE(duplicate.find("The identifier 'Beta' is already defined."), std::string::npos) << duplicate;
}

TEST(VReader, DefaultBricksFillRowsOfFour) {
  Reading r(u"");
  // Definitions read one by one start at the zero position.
  r.reader.NeedBricksRect(0);
  EXPECT_EQ(r.reader.PendingRect(), VString(u"<0,0,0,0>"));
  // Places are 150 apart: bricks are 140 wide and 40 high with a gap of 10. The next one after
  // position 0 thus spans 150 to 290.
  r.reader.NeedBricksRect(1);
  EXPECT_EQ(r.reader.PendingRect(), VString(u"<150,0,290,40>"));

  int outer[4];
  // Saving also starts a new grid at <10,10>, as for the members inside an owner; the outer
  // position waits in the array.
  r.reader.SaveRect(outer);
  // The fifth brick starts a new row: x goes back to 10 and y grows by 50, the height of 40 and
  // the gap of 10.
  const char16_t* expected[] = {u"<10,10,150,50>", u"<160,10,300,50>", u"<310,10,450,50>", u"<460,10,600,50>",
                                u"<10,60,150,100>"};
  for (const char16_t* rect : expected) {
    r.reader.NeedBricksRect(1);
    EXPECT_EQ(r.reader.PendingRect(), VString(rect));
  }
  // A given rectangle is kept and takes no place.
  r.reader.NeedBricksRect(0);
  EXPECT_EQ(r.reader.PendingRect(), VString(u"<10,60,150,100>"));
  // The outer row goes on where it stopped: the brick after 150 starts at 300, whatever the inner
  // grid has used.
  r.reader.RestoreRect(outer);
  r.reader.NeedBricksRect(1);
  EXPECT_EQ(r.reader.PendingRect(), VString(u"<300,0,440,40>"));
}

TEST(VReader, ReorderDirectives) {
  VEntity owner(u"View", IdCLAS);
  // One call takes one directive. The second one names Caption again and is left for the call that
  // has to fail.
  Reading r(u"$reorder Caption 2\n$reorder  Caption 1");
  EXPECT_EQ(r.reader.ReorderDirective(&owner), 1);
  // The directive becomes a child of the owner, named '#' and the member's name, so that it does
  // not clash with the member itself.
  auto* order = dynamic_cast<VOrderTag*>(owner.Find(u"#Caption"));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetOrder(), 2);
  VString defined = VReader::MsgReorderDefined.Format(u"Caption");
  // The order found first is kept and the second is an error. It points to the name: "$reorder"
  // and two blanks are ten units, so column 11.
  EXPECT_EQ(Thrown<Error>([&] { r.reader.ReorderDirective(&owner); }), defined);
  EXPECT_EQ(r.Entry(), Reading::Error(defined, 2, 11));

  // An order of 0 is refused.
  Reading zero(u"$reorder Bounds 0");
  EXPECT_EQ(Thrown<Error>([&] { zero.reader.ReorderDirective(&owner); }), VReader::MsgReorderNumber.Format(u"Bounds"));

  // The result 0 means that something else follows. The '$' and the letters already looked at must
  // then be back in the stream, or the directive could not be read by the method it belongs to.
  for (const char16_t* text : {u"$rect <1,2,3,4>", u"$r Caption 1", u"$_reorder Caption 1", u"$reorders X 1", u"$reord1 X 1",
                               u"$Reorder X 1"}) {
    Reading other(text);
    EXPECT_EQ(other.reader.ReorderDirective(&owner), 0) << Str(text).ToUtf8();
    EXPECT_EQ(other.Rest(), VString(text)) << Str(text).ToUtf8();
  }
  // Blanks and line feeds before the '$' are not given back.
  Reading other(u"\n$rect <1,2,3,4>");
  EXPECT_EQ(other.reader.ReorderDirective(&owner), 0);
  EXPECT_EQ(other.Rest(), VString(u"$rect <1,2,3,4>"));
  // Blanks may stand between the '$' and the name.
  for (const char16_t* text : {u"$ reorder Spaced 1", u"$\nreorder Split 1"}) {
    Reading spaced(text);
    EXPECT_EQ(spaced.reader.ReorderDirective(&owner), 1) << Str(text).ToUtf8();
  }
  EXPECT_NE(owner.Find(u"#Spaced"), nullptr);
  EXPECT_NE(owner.Find(u"#Split"), nullptr);
}

TEST(VReader, SplitUnitIndexes) {
  // The names found replace the old content of the list. A blank inside a name belongs to it,
  // those around it do not.
  Reading ok(u"$include a\n$ include  b c \n\n");
  VStringVector names(u"old");
  EXPECT_EQ(ok.reader.ReadIncludes(names), 1);
  EXPECT_EQ(names, VStringVector(u"a", u"b c"));

  // On an error the method logs, gives 0 and leaves the list as it was: after "a" and "b" the
  // second "a" fails, and the names still hold the result of the good read above.
  struct Case {
    const char16_t* text;
    VString message;
    int line, column;
  } cases[] = {
      {u"$include a\n$include b\n$include a", VReader::MsgIncludeDefined.Format(u"a"), 3, 2},
      {u"$include a\n// b", VReader::MsgIncludeSign.Format(u"/"), 2, 1},
      {u"\n$includes a", VReader::MsgIncludeExpected, 2, 2},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    EXPECT_EQ(r.reader.ReadIncludes(names), 0) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Entry(), Reading::Error(c.message, c.line, c.column));
    EXPECT_EQ(names, VStringVector(u"a", u"b c"));
  }
}

TEST(VReader, MemberStreamDescriptionAndScope) {
  // The calls follow the order of the text: version, description, scope, then the definitions. The
  // blanks around "::" are not part of the scope.
  Reading scoped(u"$version 10.00\n\n// D\n\n$scope Core :: View\n\nclass X");
  EXPECT_EQ(scoped.reader.ReadVersion(), 1);
  EXPECT_EQ(scoped.reader.ReadDescription(), VString(u"D"));
  EXPECT_EQ(scoped.reader.ReadScope(), VString(u"Core::View"));
  // With a scope line the comment before it belongs to the stream as a whole, so the first
  // definition starts without a description.
  scoped.reader.DefinitionsHead();
  EXPECT_EQ(scoped.reader.PendingDescription(), VString(u""));
  EXPECT_EQ(scoped.reader.TryKeyword(u"class"), 1);

  // Without a scope line the comments describe the first definition too.
  Reading plain(u"$version 10.00\n// D\nclass X");
  plain.reader.ReadVersion();
  EXPECT_EQ(plain.reader.ReadDescription(), VString(u"D"));
  EXPECT_EQ(plain.reader.ReadScope(), VString(u""));
  plain.reader.DefinitionsHead();
  EXPECT_EQ(plain.reader.PendingDescription(), VString(u"D"));

  // A scope line without a path is no error; it gives an empty scope, and the definition behind it
  // is still there to read.
  Reading empty(u"$scope\nclass X");
  EXPECT_EQ(empty.reader.ReadDescription(), VString(u""));
  EXPECT_EQ(empty.reader.ReadScope(), VString(u""));
  EXPECT_EQ(empty.reader.TryKeyword(u"class"), 1);
  EXPECT_EQ(empty.Count(), 0);
}

TEST(VReader, DefinitionsAreDispatchedByKeyword) {
  // The position is the start of the offending word or sign. In the inherited form the name is
  // expected right behind "property", so "int32" at column 20 is read as a name and refused as a
  // reserved one.
  struct Case {
    const char16_t* text;
    VString message;
    int line, column;
  } cases[] = {
      {u"// d\n  foo x", VReader::MsgKeyword.Format(u"foo"), 2, 3},
      {u"$rect <1,2,3,4>\n{", VReader::MsgSign.Format(u"{"), 2, 1},
      // The inherited form names no type.
      {u"inherited property int32 X;", VReader::MsgReservedIdentifier.Format(u"int32"), 1, 20},
      {u"classes X", VReader::MsgKeyword.Format(u"classes"), 1, 1},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    EXPECT_EQ(r.reader.Read(nullptr), nullptr) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Entry(), Reading::Error(c.message, c.line, c.column));
  }
  // The inherited mark can still be asked for after Read has returned.
  Reading inherited(u"inherited method X");
  inherited.reader.Read(nullptr);
  EXPECT_EQ(inherited.reader.Inherited(), 1);

  // The end of the text gives null as well, but without a message, so null alone does not tell an
  // end from an error.
  Reading end(u"// only a comment\n");
  EXPECT_EQ(end.reader.Read(nullptr), nullptr);
  EXPECT_EQ(end.Count(), 0);
}

TEST(VReader, ProjectAndUnitFilesAcceptTheirOwnKeywords) {
  // A project without definitions is an empty root, not null; null is left for errors.
  Reading empty(u"\n// nothing\n");
  std::unique_ptr<VRoot> root(empty.reader.ReadRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetFirst(), nullptr);

  // "project" chooses between ReadRoot and ReadUnit, which refuse each other's words with messages
  // of their own: a class in a project, a profile in a unit file.
  struct Case {
    const char16_t* text;
    bool project;
    VString message;
    int line, column;
  } cases[] = {
      {u"class X {}", true, VReader::MsgProjectKeyword.Format(u"class"), 1, 1},
      {u"\n#", true, VReader::MsgProjectSign.Format(u"#"), 2, 1},
      {u"unit Core\n{\n  x = 1;\n}", true, VReader::MsgUnitAttrKeyword.Format(u"x"), 3, 3},
      {u"profile Win32;", false, VReader::MsgUnitKeyword.Format(u"profile"), 1, 1},
      {u"inherited class X", false, VReader::MsgUnitKeyword.Format(u"inherited"), 1, 1},
      {u"  ;", false, VReader::MsgUnitSign.Format(u";"), 1, 3},
  };
  for (const Case& c : cases) {
    Reading r(c.text);
    if (c.project)
      EXPECT_EQ(r.reader.ReadRoot(), nullptr) << Str(c.text).ToUtf8();
    else
      EXPECT_EQ(r.reader.ReadUnit(), nullptr) << Str(c.text).ToUtf8();
    EXPECT_EQ(r.Entry(), Reading::Error(c.message, c.line, c.column));
  }
  // The Reading is a temporary and gone after this line, so the unit must not depend on its
  // reader. The empty text names no unit, and the name stays empty.
  std::unique_ptr<VUnitEntity> unit(Reading(u"").reader.ReadUnit());
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetName(), VString(u""));
}

TEST(VReader, OnlyTheFirstErrorIsReported) {
  // The error of "/x" is logged once by ReadDescription. The calls after it give empty texts or
  // null and do not go on to "/y", so the count stays 1.
  Reading r(u"$version 10.00\n/x\n/y\n");
  EXPECT_EQ(r.reader.ReadVersion(), 1);
  EXPECT_EQ(r.reader.ReadDescription(), VString(u""));
  EXPECT_EQ(r.reader.ReadScope(), VString(u""));
  EXPECT_EQ(r.reader.Read(nullptr), nullptr);
  EXPECT_EQ(r.reader.ReadRoot(), nullptr);
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Entry(), Reading::Error(VReader::MsgSingleSlash, 2, 2));

  // Without a file the message has no locator; without a sink nothing is logged.
  Reading unnamed(u"/x", VFile());
  EXPECT_EQ(unnamed.reader.ReadRoot(), nullptr);
  EXPECT_EQ(unnamed.Entry(), "Fatal error : " + VReader::MsgSingleSlash.ToUtf8());
  // Without a sink the error still shows in the null result.
  Reading silent(u"/x", VFile(u"p.kvp"), false);
  EXPECT_EQ(silent.reader.ReadRoot(), nullptr);
  EXPECT_EQ(silent.Count(), 0);
}

TEST(VReader, VersionOneDropsEmptyInheritedMembers) {
  // The tag goes to the owner before PostReadMember decides whether it stays there.
  auto member = [](VTag* owner, uint32_t flags) {
    auto* entity = new VEntity(u"Bounds", IdPROP, flags);
    owner->Add(entity, nullptr);
    return entity;
  };
  VEntity owner(u"View", IdCLAS);
  Reading r(u"");
  r.reader.SetVersion(1);
  int outer[4];
  r.reader.SaveRect(outer);
  // The two calls take <10,10,150,50> and <160,10,300,50>; dropping the member gives the second
  // place back.
  r.reader.NeedBricksRect(1);
  r.reader.NeedBricksRect(1);
  // An inherited member without children adds nothing in version 1, so it leaves the owner and
  // null comes back. Go on with the returned pointer, not with the one passed in.
  EXPECT_EQ(r.reader.PostReadMember(member(&owner, VEntity::Inherited)), nullptr);
  EXPECT_EQ(owner.GetFirst(), nullptr);
  // The next member takes the brick of the dropped one.
  r.reader.NeedBricksRect(1);
  EXPECT_EQ(r.reader.PendingRect(), VString(u"<160,10,300,50>"));

  // A single child, here a description, is enough to keep an inherited member.
  VEntity* described = member(&owner, VEntity::Inherited);
  described->Add(new VAttribute(AttrDescription, u"d"), nullptr);
  EXPECT_EQ(r.reader.PostReadMember(described), described);
  VEntity* own = member(&owner, 0);
  EXPECT_EQ(r.reader.PostReadMember(own), own);
  // From here the same empty inherited member stays, as version 10 does not drop it.
  r.reader.SetVersion(10);
  VEntity* current = member(&owner, VEntity::Inherited);
  EXPECT_EQ(r.reader.PostReadMember(current), current);
}

}  // namespace
