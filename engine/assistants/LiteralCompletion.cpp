/*
 * Completes the special sequences that follow a "{", a "\" or a "%" inside literals of the source
 * text. Each provider takes the cursor position, asks IsInsideLiteral whether it lies in a fitting
 * literal, checks with RunBefore whether the characters in front already form an escape, and then
 * returns null or passes a constant table to AddRows. The scanners keep no state: a position is
 * judged by reading the raw text again from its start, since only what comes before tells whether
 * a quote opens or closes. SkipLiteral and SkipComments alone settle where literals and comments
 * end.
 */
#include "assistants/LiteralCompletion.h"

#include <algorithm>
#include <memory>

#include "assistants/VProviderList.h"

namespace {

// A row of the completion tables. Apart from the "\x####" row, the code is the name without its
// first character, which already stands in the text when the rows are offered: "{ul+}" is
// completed with "ul+}".
struct VLiteralRow {
  const char16_t* name;
  const char16_t* code;
  const char16_t* description;
};

// The "#" marks are part of the inserted code and stay there as places to fill in. The closing
// brace is inserted too, so a new row needs it in both the name and the code.
const VLiteralRow kAttrStringRows[] = {
    {u"{clr#}", u"clr#}", u"Specifies the color # for the following text"},
    {u"{fnt#}", u"fnt#}", u"Specifies the font # for the following text"},
    {u"{imgt#}", u"imgt#}", u"Displays a top aligned image #"},
    {u"{imgt#i.#f}", u"imgt#i.#f}", u"Displays a top aligned frame number #f from the image #i"},
    {u"{imgb#}", u"imgb#}", u"Displays a bottom aligned image #"},
    {u"{imgb#i.#f}", u"imgb#i.#f}", u"Displays a bottom aligned frame number #f from the image #i"},
    {u"{imgm#}", u"imgm#}", u"Displays a middle aligned image #"},
    {u"{imgm#i.#f}", u"imgm#i.#f}", u"Displays a middle aligned frame number #f of the image #i"},
    {u"{ul+}", u"ul+}", u"Switches the underline mode on"},
    {u"{ul-}", u"ul-}", u"Switches the underline mode off"},
    {u"{parl}", u"parl}", u"Starts a left aligned paragraph"},
    {u"{parl:#}", u"parl:#}", u"Starts a left aligned paragraph with specified background color #"},
    {u"{parl#l,#r,#t,#b}", u"parl#l,#r,#t,#b}", u"Starts a left aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{parl#l,#r,#t,#b:#c}", u"parl#l,#r,#t,#b:#c}", u"Starts a left aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{parr}", u"parr}", u"Starts a right aligned paragraph"},
    {u"{parr:#}", u"parr:#}", u"Starts a right aligned paragraph with specified background color #"},
    {u"{parr#l,#r,#t,#b}", u"parr#l,#r,#t,#b}", u"Starts a right aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{parr#l,#r,#t,#b:#c}", u"parr#l,#r,#t,#b:#c}", u"Starts a right aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{parc}", u"parc}", u"Starts a centered aligned paragraph "},
    {u"{parc:#}", u"parc:#}", u"Starts a center aligned paragraph with specified background color #"},
    {u"{parc#l,#r,#t,#b}", u"parc#l,#r,#t,#b}", u"Starts a center aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{parc#l,#r,#t,#b:#c}", u"parc#l,#r,#t,#b:#c}", u"Starts a center aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{para}", u"para}", u"Starts an automatic aligned paragraph "},
    {u"{para:#}", u"para:#}", u"Starts an automatic aligned paragraph with specified background color #"},
    {u"{para#l,#r,#t,#b}", u"para#l,#r,#t,#b}", u"Starts an automatic aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{para#l,#r,#t,#b:#c}", u"para#l,#r,#t,#b:#c}", u"Starts an automatic aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{parlj}", u"parlj}", u"Starts a justified, left aligned paragraph"},
    {u"{parlj:#}", u"parlj:#}", u"Starts a justified, left aligned paragraph with specified background color #"},
    {u"{parlj#l,#r,#t,#b}", u"parlj#l,#r,#t,#b}", u"Starts a justified, left aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{parlj#l,#r,#t,#b:#c}", u"parlj#l,#r,#t,#b:#c}", u"Starts a justified, left aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{parrj}", u"parrj}", u"Starts a justified, right aligned paragraph"},
    {u"{parrj:#}", u"parrj:#}", u"Starts a justified, right aligned paragraph with specified background color #"},
    {u"{parrj#l,#r,#t,#b}", u"parrj#l,#r,#t,#b}", u"Starts a justified, right aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{parrj#l,#r,#t,#b:#c}", u"parrj#l,#r,#t,#b:#c}", u"Starts a justified, right aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{parcj}", u"parcj}", u"Starts a justified, centered aligned paragraph "},
    {u"{parcj:#}", u"parcj:#}", u"Starts a justified, center aligned paragraph with specified background color #"},
    {u"{parcj#l,#r,#t,#b}", u"parcj#l,#r,#t,#b}", u"Starts a justified, center aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{parcj#l,#r,#t,#b:#c}", u"parcj#l,#r,#t,#b:#c}", u"Starts a justified, center aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{paraj}", u"paraj}", u"Starts a justified, automatic aligned paragraph "},
    {u"{paraj:#}", u"paraj:#}", u"Starts a justified, automatic aligned paragraph with specified background color #"},
    {u"{paraj#l,#r,#t,#b}", u"paraj#l,#r,#t,#b}", u"Starts a justified, automatic aligned paragraph with specified margins #l, #r, #t and #b"},
    {u"{paraj#l,#r,#t,#b:#c}", u"paraj#l,#r,#t,#b:#c}", u"Starts a justified, automatic aligned paragraph with specified margins #l, #r, #t, #b and background color #c"},
    {u"{lay#1,#2}", u"lay#1,#2}", u"Starts a layout with 2 columns with specified width #1 and #2"},
    {u"{lay#1,#2,#3}", u"lay#1,#2,#3}", u"Starts a layout with 3 columns with specified width #1, #2 and #3"},
    {u"{colt}", u"colt}", u"Starts a top aligned layout column"},
    {u"{colt:#}", u"colt:#}", u"Starts a top aligned layout column with specified background color"},
    {u"{colt#l,#r,#t,#b}", u"colt#l,#r,#t,#b}", u"Starts a top aligned layout column with specified margins #l, #r, #t and #b"},
    {u"{colt#l,#r,#t,#b:#c}", u"colt#l,#r,#t,#b:#c}", u"Starts a top aligned layout column with specified margins #l, #r, #t, #b and background color #c"},
    {u"{colb}", u"colb}", u"Starts a bottom aligned layout column"},
    {u"{colb:#}", u"colb:#}", u"Starts a bottom aligned layout column with specified background color"},
    {u"{colb#l,#r,#t,#b}", u"colb#l,#r,#t,#b}", u"Starts a bottom aligned layout column with specified margins #l, #r, #t and #b"},
    {u"{colb#l,#r,#t,#b:#c}", u"colb#l,#r,#t,#b:#c}", u"Starts a bottom aligned layout column with specified margins #l, #r, #t, #b and background color #c"},
    {u"{colm}", u"colm}", u"Starts a middle aligned layout column"},
    {u"{colm:#}", u"colm:#}", u"Starts a middle aligned layout column with specified background color"},
    {u"{colm#l,#r,#t,#b}", u"colm#l,#r,#t,#b}", u"Starts a middle aligned layout column with specified margins #l, #r, #t and #b"},
    {u"{colm#l,#r,#t,#b:#c}", u"colm#l,#r,#t,#b:#c}", u"Starts a middle aligned layout column with specified margins #l, #r, #t, #b and background color #c"},
    {u"{end}", u"end}", u"Ends the layout"},
    {u"{lnk:#}", u"lnk:#}", u"Marks the begin of a hyperlink with the name #"},
    {u"{lnk}", u"lnk}", u"Marks the end of a hyperlink"},
};
// The "\x####" row inserts just the "x" and leaves the four digits to be typed.
const VLiteralRow kEscapeRows[] = {
    {u"\\a", u"a", u"0x0007 (BEL) Alert"},
    {u"\\b", u"b", u"0x0008 (BS) Backspace"},
    {u"\\f", u"f", u"0x000C (FF) Formfeed"},
    {u"\\n", u"n", u"0x000A (LF) Newline"},
    {u"\\r", u"r", u"0x000D (CR) Carriage return"},
    {u"\\t", u"t", u"0x0009 (HT) Horizontal tab"},
    {u"\\v", u"v", u"0x000B (VT) Vertical tab"},
    {u"\\\\", u"\\", u"0x005C Backslash"},
    {u"\\'", u"'", u"0x0027 Single quote"},
    {u"\\\"", u"\"", u"0x0022 Double quote"},
    {u"\\x####", u"x", u"Character in 4 hex. digit notation ####"},
    {u"\\0", u"0", u"0x0000 Null character"},
};
const VLiteralRow kPercentRows[] = {
    {u"%%", u"%", u"Percent Sign"},
    {u"%^", u"^", u"Circumflex Sign"},
    {u"%~", u"~", u"Tilde Sign"},
    {u"%{", u"{", u"Curly Bracket"},
};

// In a text of 10 characters -3 becomes 0 and 25 becomes 10. The length itself is a permitted
// result, so the scanners may read text[Length()] and count on that index matching no quote, slash
// or backslash.
int Clamp(const VString& text, int position) { return std::clamp(position, 0, text.Length()); }

// Behind the literal at the position that the quote opens; a backslash takes
// the quote or a backslash behind it into the literal.
int SkipLiteral(const VString& text, int position, char16_t quote) {
  const int end = text.Length();
  int p = Clamp(text, position);
  if (text[p] != quote) return p;
  for (++p; p < end; ++p) {
    const char16_t c = text[p];
    // In the text "a\"b" the backslash stands at 2, the scan goes on at 4 and the result is 6,
    // behind the quote at 5. Taking a double backslash as a pair matters as well: otherwise its
    // second half would escape the quote that really closes the literal. Other escapes need no
    // care, as they contain neither.
    if (c == u'\\' && (text[p + 1] == quote || text[p + 1] == u'\\')) {
      ++p;
      continue;
    }
    // A line feed ends an unclosed literal, so a missing quote disturbs its own line and not the
    // rest of the text. The result is then the start of the next line.
    if (c == quote || c == u'\n') return p + 1;
  }
  return end;
}

// Walks from the start of the text over comments and whole literals until the position is reached
// or passed. In x = "ab"; the literal runs from 4 up to 8, so 5, 6 and 7 are inside, 4 and 8 are
// not. Literals of the other kind have to be passed as a whole, or the apostrophe in "it's" would
// open a character literal.
bool IsInsideLiteral(const VString& text, int position, char16_t quote, char16_t other) {
  const int end = text.Length();
  const int q = Clamp(text, position);
  int p = 0;
  while (p < q && p < end) {
    // When the position lies in a comment, this carries p up to or beyond q while the loop body
    // still runs on. The test p < q below then keeps a quote right behind the comment from
    // counting as the one that encloses the position.
    p = SkipComments(text, p);
    const char16_t c = text[p];
    // Outside of literals a backslash takes the quote behind it along, so that this quote opens
    // nothing.
    if (c == u'\\' && (text[p + 1] == u'"' || text[p + 1] == u'\'')) {
      p += 2;
    } else if (c == quote) {
      const int behind = SkipLiteral(text, p, quote);
      if (p < q && q < behind) return true;
      // At least p + 1, as the opening quote is always passed; the loop therefore advances even on
      // an unclosed literal.
      p = behind;
    } else if (c == other) {
      p = SkipLiteral(text, p, other);
    } else {
      ++p;
    }
  }
  return false;
}

// The length of the run of the character that ends just in front of the position.
int RunBefore(const VString& text, int position, char16_t c) {
  // For two backslashes behind "ab" and position 4, p falls from 3 to 1 and the result is 4 - 1 -
  // 1 = 2. At position 0, p starts at -1 and the result is 0.
  int p = Clamp(text, position) - 1;
  while (p >= 0 && text[p] == c) --p;
  return Clamp(text, position) - 1 - p;
}

// The row count comes from the array type, so table rows can be added or removed without a number
// to keep in step.
template <size_t N>
VAssistantEntries* AddRows(VAssistantEntries* list, const VLiteralRow (&rows)[N]) {
  VProviderList entries(list);
  for (const VLiteralRow& row : rows)
    entries->Add(std::make_unique<VAssistantEntry>(row.name, row.code, VString::Empty, VString::Empty, VString::Empty,
                                                   row.description));
  return entries.Release();
}

}  // namespace

int SkipComments(const VString& text, int position) {
  const int end = text.Length();
  int p = Clamp(text, position);
  // Each pass takes one comment. A blank between two comments ends the run, so callers that want
  // to get past it must step over it and call again, as IsInsideLiteral does.
  for (;;) {
    if (text[p] == u'/' && text[p + 1] == u'/') {
      for (p += 2; p < end && text[p] != u'\n'; ++p) {
      }
      // The line feed belongs to the comment; p is already at the end when the last line has none.
      if (p < end) ++p;
    } else if (text[p] == u'/' && text[p + 1] == u'*') {
      for (p += 2; p < end && !(text[p] == u'*' && text[p + 1] == u'/'); ++p) {
      }
      // Steps over the closing pair, while the minimum holds an unclosed comment at the end.
      p = std::min(p + 2, end);
    } else {
      return p;
    }
  }
}

int SkipStringLiteral(const VString& text, int position) { return SkipLiteral(text, position, u'"'); }

int SkipCharLiteral(const VString& text, int position) { return SkipLiteral(text, position, u'\''); }

bool IsInsideStringLiteral(const VString& text, int position) { return IsInsideLiteral(text, position, u'"', u'\''); }

bool IsInsideCharLiteral(const VString& text, int position) { return IsInsideLiteral(text, position, u'\'', u'"'); }

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantAttrStringProvider) {
  (void)path;
  (void)shell;
  const int q = cursor.GetPosition();
  // An odd run of backslashes escapes the character at the position, an even one consists of
  // complete pairs. The null return leaves the given list untouched.
  if (!IsInsideStringLiteral(text, q) || RunBefore(text, q, u'\\') % 2) return nullptr;
  return AddRows(list, kAttrStringRows);
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantEscSeqProvider) {
  (void)path;
  (void)shell;
  const int q = cursor.GetPosition();
  if (!IsInsideCharLiteral(text, q) && !IsInsideStringLiteral(text, q)) return nullptr;
  // The run excludes the character at the position itself. At the first of three backslashes it is
  // 0 and rows are offered, at the second it is 1 and that backslash only completes the pair, at
  // the third it is 2 and a new sequence begins.
  if (RunBefore(text, q, u'\\') % 2) return nullptr;
  return AddRows(list, kEscapeRows);
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantPercentSeqProvider) {
  (void)path;
  (void)shell;
  const int q = cursor.GetPosition();
  // The percent sign escapes itself, so the parity is taken over percent signs here: at the second
  // one of "%%" the run is 1 and nothing is offered.
  if (!IsInsideStringLiteral(text, q) || RunBefore(text, q, u'%') % 2) return nullptr;
  return AddRows(list, kPercentRows);
}
