/*
 * Checks the completion lists that open inside string and character literals, and the scanner that
 * tells where such literals and comments begin and end. The scanner tests give an offset and
 * expect the offset behind the skipped part, or a yes or no for each position. The provider tests
 * put the cursor on the trigger character and expect a full list or null. Helpers reduce a result
 * to its row count or to one row's text, so that the cases fit into tables.
 */
#include <memory>

#include "AssistantsTesting.h"

namespace {

using Entries = std::unique_ptr<VAssistantEntries>;

// The provider with the cursor at the position; "null" or the row count.
std::string Result(VScopeAssistantProvider provider, const VString& text, int position) {
  // A null result means that no list opens here, which is not the same as a list with 0 rows.
  Entries list(provider(text, VStringCursor(0, 0, position), VPath(), nullptr, nullptr));
  return list ? std::to_string(list->GetCount()) : "null";
}

// The provider with the cursor on the text's last character, the trigger.
std::string AtEnd(VScopeAssistantProvider provider, const VString& text) {
  // The text must not be empty, as its last character is the one the cursor stands on.
  return Result(provider, text, text.Length() - 1);
}

Entries All(VScopeAssistantProvider provider) {
  // Offset 1 is inside the open string and holds no trigger character, yet the lists come in full:
  // the providers look at the literal and at escaping, not at which character was typed.
  const VString text(u"\"x");
  return Entries(provider(text, VStringCursor(0, 0, 1), VPath(), nullptr, nullptr));
}

std::string Describe(const VAssistantEntries* list, const char16_t* name) {
  const int at = list->IndexOf(VString(name));
  // Gives a readable text for a missing name, so the comparison fails with a message instead of
  // reaching At with -1.
  if (at < 0) return "missing";
  const VAssistantEntry* e = list->At(at);
  return U8(e->Code + u"|" + e->Description);
}

}  // namespace

// Each skip function gives the offset behind what it skipped, or the start offset if nothing
// begins there. Comments in a row are skipped together: 7 + 7 characters for the two blocks and 5
// for the line comment with its line feed make 19. An unclosed block comment runs to the end of
// the text, while a string stops behind a line feed, so "ab and the line feed give 4.
TEST(LiteralScanner, SkipsCommentsAndLiterals) {
  struct Case {
    int (*skip)(const VString&, int);
    const char16_t* text;
    int from;
    int behind;
  };
  const Case cases[] = {
      {SkipComments, u"// a\nb", 0, 5},
      {SkipComments, u"/* a */b", 0, 7},
      {SkipComments, u"/* a *//* b */// c\nd", 0, 19},
      {SkipComments, u"/x", 0, 0},
      {SkipComments, u"x", 0, 0},
      {SkipComments, u"a/* b", 1, 5},
      {SkipComments, u"/* b *", 0, 6},
      {SkipComments, u"//", 0, 2},
      {SkipComments, u"/", 0, 0},
      {SkipStringLiteral, u"\"a\\\"b\"c", 0, 6},
      {SkipStringLiteral, u"\"a\\\\\"c", 0, 5},
      {SkipStringLiteral, u"\"a\\nb\"", 0, 6},
      {SkipStringLiteral, u"\"ab\ncd\"", 0, 4},
      {SkipStringLiteral, u"\"a'b\"", 0, 5},
      {SkipStringLiteral, u"\"ab", 0, 3},
      {SkipStringLiteral, u"\"a\\", 0, 3},
      {SkipStringLiteral, u"x\"", 0, 0},
      {SkipCharLiteral, u"'\\''x", 0, 4},
      {SkipCharLiteral, u"'\"'", 0, 3},
      {SkipCharLiteral, u"\"a\"", 0, 0},
      // Offsets outside the text read as its end.
      {SkipComments, u"ab", 7, 2},
      {SkipStringLiteral, u"ab", -3, 0},
      {SkipCharLiteral, u"'", 1, 1},
  };
  // An offset outside the text is accepted too: 7 in the two-character text comes back as 2, and
  // -3 as 0.
  for (const Case& c : cases) EXPECT_EQ(c.skip(c.text, c.from), c.behind) << U8(c.text) << " from " << c.from;
}

// Records the answer for each offset as one character, so that a whole text is checked in one
// comparison. The string "bc" has its quotes at 2 and 5 and is marked at 3, 4 and 5.
TEST(LiteralScanner, InsideStringAndCharacterLiterals) {
  const VString text(u"a \"bc\" 'd' // \"e\n/* 'f */ \\\" \"h\n i");
  std::string strings;
  std::string chars;
  // The text has 34 characters and the loop runs to 35, so that the end and an offset past it are
  // checked as well.
  for (int p = 0; p <= text.Length() + 1; ++p) {
    strings += IsInsideStringLiteral(text, p) ? 's' : '.';
    chars += IsInsideCharLiteral(text, p) ? 'c' : '.';
  }
  // The opening quote is outside, the closing one inside; comments, an
  // escaped quote outside literals and the line feed end open nothing.
  EXPECT_EQ(strings, "...sss........................ss....");
  EXPECT_EQ(chars, "........cc..........................");
  EXPECT_FALSE(IsInsideStringLiteral(u"", 0));
  EXPECT_FALSE(IsInsideCharLiteral(u"'", 5));
}

// The opening brace is the trigger and already stands in the text, so the code is the name without
// it: "{clr#}" writes "clr#}".
TEST(LiteralCompletion, AttributeStringTable) {
  Entries list = All(ScopeAssistantAttrStringProvider);
  // The loop and the check of row 58 below need the exact count, so a wrong one ends the test
  // here.
  ASSERT_EQ(list->GetCount(), 59);
  for (int i = 0; i < list->GetCount(); ++i) {
    const VAssistantEntry* e = list->At(i);
    EXPECT_EQ(e->Name[0], u'{');
    EXPECT_EQ(e->Code, e->Name.Middle(1, e->Name.Length() - 1));
    EXPECT_EQ(e->Preview, e->Description);
    EXPECT_EQ(U8(e->Kind + e->Type + e->Note), "");
  }
  // The descriptions are compared to the last character, including the blank that some of them end
  // with.
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"{clr#}", "clr#}|Specifies the color # for the following text"},
      {u"{imgt#i.#f}", "imgt#i.#f}|Displays a top aligned frame number #f from the image #i"},
      {u"{imgm#i.#f}", "imgm#i.#f}|Displays a middle aligned frame number #f of the image #i"},
      {u"{parl#l,#r,#t,#b:#c}",
       "parl#l,#r,#t,#b:#c}|Starts a left aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
      {u"{parc}", "parc}|Starts a centered aligned paragraph "},
      {u"{parc:#}", "parc:#}|Starts a center aligned paragraph with specified background color #"},
      {u"{para}", "para}|Starts an automatic aligned paragraph "},
      {u"{parcj}", "parcj}|Starts a justified, centered aligned paragraph "},
      {u"{paraj}", "paraj}|Starts a justified, automatic aligned paragraph "},
      {u"{parlj}", "parlj}|Starts a justified, left aligned paragraph"},
      {u"{lay#1,#2,#3}", "lay#1,#2,#3}|Starts a layout with 3 columns with specified width #1, #2 and #3"},
      {u"{colt:#}", "colt:#}|Starts a top aligned layout column with specified background color"},
      {u"{colb:#}", "colb:#}|Starts a bottom aligned layout column with specified background color"},
      {u"{colm:#}", "colm:#}|Starts a middle aligned layout column with specified background color"},
      {u"{colm#l,#r,#t,#b}", "colm#l,#r,#t,#b}|Starts a middle aligned layout column with specified margins #l, #r, #t and #b"},
      {u"{end}", "end}|Ends the layout"},
      {u"{lnk:#}", "lnk:#}|Marks the begin of a hyperlink with the name #"},
      {u"{lnk}", "lnk}|Marks the end of a hyperlink"},
  };
  for (const auto& [name, row] : rows) EXPECT_EQ(Describe(list.get(), name), row) << U8(name);
  // Shown by name in code-unit order.
  EXPECT_EQ(U8(list->At(0)->Name), "{clr#}");
  EXPECT_EQ(U8(list->At(58)->Name), "{ul-}");
}

// As with the braces, the code leaves out the backslash or percent sign that opened the list. For
// "\x####" the code is just "x", and the four digits are left for the user to type.
TEST(LiteralCompletion, EscapeAndPercentTables) {
  Entries escapes = All(ScopeAssistantEscSeqProvider);
  ASSERT_EQ(escapes->GetCount(), 12);
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"\\a", "a|0x0007 (BEL) Alert"},           {u"\\b", "b|0x0008 (BS) Backspace"},
      {u"\\f", "f|0x000C (FF) Formfeed"},         {u"\\n", "n|0x000A (LF) Newline"},
      {u"\\r", "r|0x000D (CR) Carriage return"},  {u"\\t", "t|0x0009 (HT) Horizontal tab"},
      {u"\\v", "v|0x000B (VT) Vertical tab"},     {u"\\\\", "\\|0x005C Backslash"},
      {u"\\'", "'|0x0027 Single quote"},          {u"\\\"", "\"|0x0022 Double quote"},
      {u"\\x####", "x|Character in 4 hex. digit notation ####"}, {u"\\0", "0|0x0000 Null character"},
  };
  for (const auto& [name, row] : rows) EXPECT_EQ(Describe(escapes.get(), name), row) << U8(name);

  Entries percents = All(ScopeAssistantPercentSeqProvider);
  ASSERT_EQ(percents->GetCount(), 4);
  EXPECT_EQ(Describe(percents.get(), u"%%"), "%|Percent Sign");
  EXPECT_EQ(Describe(percents.get(), u"%^"), "^|Circumflex Sign");
  EXPECT_EQ(Describe(percents.get(), u"%~"), "~|Tilde Sign");
  EXPECT_EQ(Describe(percents.get(), u"%{"), "{|Curly Bracket");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(U8(percents->At(i)->Kind + percents->At(i)->Type), "");
}

// An attribute list opens inside a string if an even number of backslashes stands before the
// brace: two open it, one or three do not. For backslash and percent the run that ends at the
// cursor must be odd, since an even run is made of finished pairs. The escape list opens in
// character literals too, the other two just in strings. A string left open ends at the line feed,
// so the next line needs a quote of its own.
TEST(LiteralCompletion, WhereTheTriggersOpenTheLists) {
  struct Case {
    VScopeAssistantProvider provider;
    const char16_t* text;
    const char* result;
  };
  const auto attr = ScopeAssistantAttrStringProvider;
  const auto esc = ScopeAssistantEscSeqProvider;
  const auto pct = ScopeAssistantPercentSeqProvider;
  const Case cases[] = {
      {attr, u"s = \"a{", "59"},
      {attr, u"s = {", "null"},
      {attr, u"// \"{", "null"},
      {attr, u"/* \" */ {", "null"},
      {attr, u"c = '{", "null"},
      {attr, u"s = \"\\{", "null"},
      {attr, u"s = \"\\\\{", "59"},
      {attr, u"s = \"\\\\\\{", "null"},
      {attr, u"s = \"a\";\nt = {", "null"},
      {attr, u"s = \"a\nt = {", "null"},
      {attr, u"s = \"a\nt = \"{", "59"},
      {attr, u"s = \\\"{", "null"},
      {attr, u"s = \"\\\"{", "59"},
      {esc, u"c = '\\", "12"},
      {esc, u"s = \"a\\", "12"},
      {esc, u"s = \"\\\\", "null"},
      {esc, u"s = \"\\\\\\", "12"},
      {esc, u"c = '\\\\", "null"},
      {esc, u"x = \\", "null"},
      {esc, u"// '\\", "null"},
      {pct, u"s = \"%", "4"},
      {pct, u"s = \"%%", "null"},
      {pct, u"s = \"%%%", "4"},
      {pct, u"c = '%", "null"},
      {pct, u"x = %", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(AtEnd(c.provider, c.text), c.result) << U8(c.text);

  // A given list is filled and returned; null leaves it alone.
  VAssistantEntries given;
  const VString text(u"\"%");
  EXPECT_EQ(ScopeAssistantPercentSeqProvider(text, VStringCursor(0, 0, 1), VPath(), nullptr, &given), &given);
  EXPECT_EQ(ScopeAssistantPercentSeqProvider(u"%", VStringCursor(0, 0, 0), VPath(), nullptr, &given), nullptr);
  // Still the 4 rows of the first call: the refused one has added nothing.
  EXPECT_EQ(given.GetCount(), 4);
}

// A list needs a character at the cursor, so at the text's length the answer is null even where
// the string is still open. The last text shows the difference: its brace at offset 1 would open
// the list, offset 2 does not.
TEST(LiteralCompletion, CursorAtOrPastTheEndReadsTheEnd) {
  // Texts that end inside a comment or a literal: every offset from the end
  // on gives what the end gives.
  const VScopeAssistantProvider providers[] = {ScopeAssistantAttrStringProvider, ScopeAssistantEscSeqProvider,
                                               ScopeAssistantPercentSeqProvider};
  for (const char16_t* text : {u"/* \"", u"// '", u"\"abc", u"'\\", u"\"%%", u"\"\\", u"", u"\"{"}) {
    for (VScopeAssistantProvider provider : providers) {
      const VString code(text);
      const std::string atEnd = Result(provider, code, code.Length());
      EXPECT_EQ(atEnd, "null") << U8(code);
      // Offsets past the end must act like the end, and a negative one like offset 0.
      for (int position : {code.Length() + 1, code.Length() + 1000, -1})
        EXPECT_EQ(Result(provider, code, position), position < 0 ? Result(provider, code, 0) : atEnd) << U8(code);
    }
  }
}
