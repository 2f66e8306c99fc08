/*
 * Recognises a colour, point, rectangle or link form at the very start of a piece of text and
 * tells how many UTF-16 units it takes. The tries run in a fixed order, each on a cursor of its
 * own, so a failed one leaves nothing behind for the next. Text that fits none gives None with
 * length 0.
 */
#include "panels/core/LiteralForms.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHex(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A cursor over the rest of the line; every Take answers whether it moved.
struct Cursor {
  std::u16string_view s;
  size_t at = 0;

  // Past the end this yields a zero unit, which no letter or digit test accepts, so the scanning
  // loops stop there.
  char16_t Peek(size_t ahead = 0) const { return at + ahead < s.size() ? s[at + ahead] : u'\0'; }
  void Blanks() {
    while (at < s.size() && IsBlank(s[at])) ++at;
  }
  bool Take(char16_t c) {
    if (Peek() != c) return false;
    ++at;
    return true;
  }
  bool Identifier() {
    if (!IsLetter(Peek())) return false;
    ++at;
    while (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == u'_') ++at;
    return true;
  }
  bool Number() {
    const size_t start = at;
    // A sign counts only directly before a digit: "-4" is a number, "- 1" is not.
    if ((Peek() == u'+' || Peek() == u'-') && IsDigit(Peek(1))) ++at;
    // Without a hex digit after the x only the 0 is taken, so "<0x,5>" then fails on the x.
    if (Peek() == u'0' && (Peek(1) == u'x' || Peek(1) == u'X') && IsHex(Peek(2))) {
      at += 2;
      while (IsHex(Peek())) ++at;
    }
    while (IsDigit(Peek())) ++at;
    return at > start;
  }
  // "<" then count numbers separated by commas, then ">".
  bool Tuple(int count) {
    if (!Take(u'<')) return false;
    for (int i = 0; i < count; ++i) {
      if (i > 0 && !Take(u',')) return false;
      Blanks();
      if (!Number()) return false;
      Blanks();
    }
    return Take(u'>');
  }
};

}  // namespace

VLiteralMatch MatchLiteralForm(std::u16string_view rest) {
  if (rest.empty()) return {};
  if (rest[0] == u'#' && rest.size() >= 9) {
    bool hex = true;
    for (size_t i = 1; i < 9; ++i) hex = hex && IsHex(rest[i]);
    // A ninth hex digit rules the colour out: #1234ABcd0 is none, #1234ABcd; is one of length 9.
    if (hex && (rest.size() == 9 || !IsHex(rest[9]))) return {VLiteralForm::ColorLiteral, 9};
  }
  if (rest[0] == u'<') {
    Cursor point{rest};
    if (point.Tuple(2)) return {VLiteralForm::PointLiteral, point.at};
    Cursor box{rest};
    if (box.Tuple(4)) return {VLiteralForm::RectLiteral, box.at};
  }
  if (rest[0] == u'@') {
    Cursor link{rest, 1};
    if (link.Identifier()) return {VLiteralForm::DescriptionLink, link.at};
  }
  Cursor scoped{rest};
  if (scoped.Identifier()) {
    scoped.Blanks();
    // The two colons must touch; blanks around the pair are allowed and counted, so "Core ::
    // View2" has length 13.
    if (scoped.Take(u':') && scoped.Take(u':')) {
      scoped.Blanks();
      if (scoped.Identifier()) return {VLiteralForm::DescriptionLink, scoped.at};
    }
  }
  return {};
}

const char16_t* LiteralFormClass(VLiteralForm form) {
  switch (form) {
    case VLiteralForm::ColorLiteral: return u"Color Literal";
    case VLiteralForm::PointLiteral: return u"Point Literal";
    case VLiteralForm::RectLiteral: return u"Rect Literal";
    case VLiteralForm::DescriptionLink: return u"Description Link";
    case VLiteralForm::None: break;
  }
  return u"";
}
