#include "VTemplates.h"

#include <algorithm>
#include <memory>

#include "Scribant.h"

namespace {

const VString kOpeners(u"()[]{}<>");
const VString kOperators(u"%&/^+-*=<>|");

bool IsBracket(char16_t c) { return c && kOpeners.Find(c) >= 0; }

VString SpaceLeft(const VString& operand) {
  return operand.Length() && !IsBracket(operand[0]) ? u" " + operand : operand;
}

VString SpaceRight(const VString& operand) {
  return operand.Length() && !IsBracket(operand[operand.Length() - 1]) ? operand + u" " : operand;
}

// Built before any build call, read-only afterwards.
const VTemplates gTable(BuildTemplateRows());

}  // namespace

VTemplates::VTemplates(const std::vector<XTemplateRow>& rows) : VNamedList(0) {
  for (const XTemplateRow& row : rows) {
    auto item = std::make_unique<VTemplate>(row.Key, row.Text, row.Weight);
    Add(item.get());
    item.release();
  }
}

const VString& VTemplates::GetText(const VString& key) const {
  const int index = IndexOf(key);
  return index >= 0 ? At(index)->GetText() : VString::Empty;
}

int VTemplates::GetWeight(const VString& key) const {
  const int index = IndexOf(key);
  return index >= 0 ? At(index)->GetWeight() : 0;
}

const VTemplates& VTemplates::Table() { return gTable; }

VString VTemplates::Parenthesise(const VString& operand) { return Parenthesise(operand, {}); }

namespace {

// Whether an operator outside parentheses and character literals, not the
// first character, could bind the operand to a neighbour.
bool NeedsParentheses(const VString& operand) {
  int depth = 0;
  bool literal = false;
  const int n = operand.Length();
  for (int i = 0; i < n; ++i) {
    const char16_t c = operand[i];
    if (c == u'\'') {
      if (!literal)
        literal = true;
      else if (operand[i - 1] != u'\\')
        literal = false;
      continue;
    }
    if (literal) continue;
    if (c == u'(') {
      ++depth;
      continue;
    }
    if (c == u')') {
      --depth;
      continue;
    }
    if (depth != 0) continue;
    if (c == u'-' && operand[i + 1] == u'>') {
      ++i;
      continue;
    }
    if (i > 0 && kOperators.Find(c) >= 0) return true;
  }
  return false;
}

}  // namespace

// Written in one piece: the operand may be a long chain's whole text.
VString VTemplates::Parenthesise(const VString& operand, std::u16string_view prefix) {
  const bool wrap = NeedsParentheses(operand);
  if (!wrap && prefix.empty()) return operand;
  const std::u16string_view open = !wrap ? u"" : IsBracket(operand[0]) ? u"(" : u"( ";
  const std::u16string_view close = !wrap ? u"" : IsBracket(operand.GetLastChar()) ? u")" : u" )";
  const std::u16string_view pieces[] = {prefix, open, operand.View(), close};
  size_t length = 0;
  for (const auto piece : pieces) length += piece.size();
  return VString::Filled(static_cast<int>(length), [&](char16_t* out) {
    for (const auto piece : pieces) out = std::copy(piece.begin(), piece.end(), out);
    return static_cast<int>(length);
  });
}

VString VTemplates::Expand(const VString& text, const VStringVector& operands) {
  VString result;
  const int n = text.Length();
  int copied = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] != u'%') continue;
    result += text.Middle(copied, i - copied);
    if (text[i + 1] == u'%') {
      result += u"%";
      copied = ++i + 1;
      continue;
    }
    const char16_t letter = text[i + 1];
    const char16_t digit = i + 2 < n ? text[i + 2] : u'\0';
    const int index = digit - u'0';
    const VString operand = digit >= u'0' && index < operands.GetSize() ? operands.Get(index) : VString();
    i += 2;
    copied = i + 1;
    if (operand[0] == u'$' && operand[1] == u'%') {
      result += u"%" + VString(&letter, &letter + 1) + operand.Right(operand.Length() - 2);
      continue;
    }
    switch (letter) {
      case u'N': result += Parenthesise(operand); break;
      case u'l': result += SpaceLeft(operand); break;
      case u'L': result += SpaceLeft(Parenthesise(operand)); break;
      case u'r': result += SpaceRight(operand); break;
      case u'R': result += SpaceRight(Parenthesise(operand)); break;
      case u'b': result += SpaceRight(SpaceLeft(operand)); break;
      case u'B': result += SpaceRight(SpaceLeft(Parenthesise(operand))); break;
      default: result += operand; break;
    }
  }
  if (copied < n) result += text.Right(n - copied);
  return result;
}
