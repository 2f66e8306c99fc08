/*
 * Supplies the C text and code size of built-in operations by key and fills operands into such
 * texts. A caller takes a template from the shared table and passes it with its translated
 * operands to Expand, which replaces each placeholder of a percent sign, a letter and a digit. The
 * digit selects the operand; the letter decides about blanks and about parentheses, which
 * Parenthesise adds where they are needed. Unknown keys give an empty text and weight 0.
 */
#include "VTemplates.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Scribant.h"

namespace {

// Closing brackets belong in this list too, because the last character of an operand is tested as
// well as the first.
const VString kOpeners(u"()[]{}<>");
const VString kOperators(u"%&/^+-*=<>|");

bool IsBracket(char16_t c) { return c && kOpeners.Find(c) >= 0; }

// Built before any build call, read-only afterwards.
const VTemplates gTable(BuildTemplateRows());

}  // namespace

VTemplates::VTemplates(const std::vector<XTemplateRow>& rows) : VNamedList(0) {
  for (const XTemplateRow& row : rows) {
    auto item = std::make_unique<VTemplate>(row.Key, row.Text, row.Weight);
    // The unique_ptr keeps the item until Add has returned, so an exception there leaks nothing;
    // from then on the list owns it and DeleteAll frees it.
    Add(item.get());
    item.release();
  }
  // The index is keyed by views into the items' own names, not into the rows, which need not
  // outlive the constructor. An item's name must therefore not change, nor an item be removed,
  // while the index is in use.
  for (int i = 0; i < GetCount(); ++i) byKey_.emplace(At(i)->GetName().View(), At(i));
}

const VTemplate* VTemplates::Find(const VString& key) const {
  const auto found = byKey_.find(key.View());
  return found != byKey_.end() ? found->second : nullptr;
}

const VString& VTemplates::GetText(const VString& key) const {
  const VTemplate* item = Find(key);
  return item ? item->GetText() : VString::Empty;
}

int VTemplates::GetWeight(const VString& key) const {
  const VTemplate* item = Find(key);
  return item ? item->GetWeight() : 0;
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
    // The arrow of a member access is skipped as a pair, so "a->b" stays bare while "a - b" is
    // wrapped.
    if (c == u'-' && operand[i + 1] == u'>') {
      ++i;
      continue;
    }
    // An operator in first position is a sign or another prefix: "-a" needs no parentheses, "-a +
    // b" does because of the plus.
    if (i > 0 && kOperators.Find(c) >= 0) return true;
  }
  return false;
}

}  // namespace

// Written in one piece: the operand may be a long chain's whole text.
VString VTemplates::Parenthesise(const VString& operand, std::u16string_view prefix) {
  const bool wrap = NeedsParentheses(operand);
  if (!wrap && prefix.empty()) return operand;
  // A blank is left out next to a bracket: "a + b" becomes "( a + b )", but "(a) + b" becomes
  // "((a) + b )".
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
  // The pieces first, then the text in one piece: an operand may be a long
  // text, which is then copied once, not once for every piece after it.
  struct XPiece {
    std::u16string_view text;
    VString kept;
  };
  const std::u16string_view t = text.View();
  std::vector<XPiece> pieces;
  // A percent sign yields at most four pieces: the text before it, a blank, the operand and
  // another blank. The reserved size therefore covers the whole text, with one more for the tail.
  pieces.reserve(5 * static_cast<size_t>(std::count(t.begin(), t.end(), u'%')) + 1);
  auto add = [&](std::u16string_view piece) {
    if (!piece.empty()) pieces.push_back({piece, VString()});
  };
  // The buffer a kept string owns stays where it is while the list grows.
  auto keep = [&](VString piece, size_t from = 0) {
    if (piece.Length() <= static_cast<int>(from)) return;
    pieces.push_back({{}, std::move(piece)});
    // The view must be taken from the stored string, because the parameter has just been moved
    // from.
    pieces.back().text = pieces.back().kept.View().substr(from);
  };
  auto place = [&](VString operand, bool spaceLeft, bool spaceRight) {
    if (operand.Length() == 0) return;
    if (spaceLeft && !IsBracket(operand.View().front())) add(u" ");
    const bool after = spaceRight && !IsBracket(operand.GetLastChar());
    keep(std::move(operand));
    if (after) add(u" ");
  };
  const int n = text.Length();
  int copied = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] != u'%') continue;
    add(t.substr(static_cast<size_t>(copied), static_cast<size_t>(i - copied)));
    if (text[i + 1] == u'%') {
      add(u"%");
      copied = ++i + 1;
      continue;
    }
    const char16_t letter = text[i + 1];
    const char16_t digit = i + 2 < n ? text[i + 2] : u'\0';
    const int index = digit - u'0';
    // The digit is compared with '0' first, since a lower character would make the index negative.
    // An operand that is not supplied counts as empty and leaves no blanks behind.
    VString operand = digit >= u'0' && index < operands.GetSize() ? operands.Get(index) : VString();
    const size_t at = static_cast<size_t>(i) + 1;
    i += 2;
    copied = i + 1;
    // The placeholder keeps its letter and takes over the operand's digit: "%L0" with operand
    // "$%1" comes out as "%L1", ready for the next expansion.
    if (operand.View().starts_with(u"$%")) {
      add(u"%");
      add(t.substr(at, 1));
      keep(std::move(operand), 2);
      continue;
    }
    // Capital letters add parentheses where needed. For the rest, l, r and b ask for blanks on the
    // left, right or both sides: "%r0+%l1" with a and b gives "a + b".
    switch (letter) {
      case u'N': place(Parenthesise(operand), false, false); break;
      case u'l': place(std::move(operand), true, false); break;
      case u'L': place(Parenthesise(operand), true, false); break;
      case u'r': place(std::move(operand), false, true); break;
      case u'R': place(Parenthesise(operand), false, true); break;
      case u'b': place(std::move(operand), true, true); break;
      case u'B': place(Parenthesise(operand), true, true); break;
      default: place(std::move(operand), false, false); break;
    }
  }
  if (copied < n) add(t.substr(static_cast<size_t>(copied)));
  size_t length = 0;
  for (const XPiece& piece : pieces) length += piece.text.size();
  return VString::Filled(static_cast<int>(length), [&](char16_t* out) {
    for (const XPiece& piece : pieces) out = std::copy(piece.text.begin(), piece.text.end(), out);
    return static_cast<int>(length);
  });
}
