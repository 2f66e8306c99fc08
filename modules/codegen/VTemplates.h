#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/VList.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"

// One translation template: the C text of a built-in operation with
// placeholders for its operands, and its code size in units of 4 bytes.
class VTemplate : public VNamedItem {
public:
  VTemplate(const VString& key, const VString& text, int weight) : VNamedItem(key), text_(text), weight_(weight) {}

  const VString& GetText() const { return text_; }
  int GetWeight() const { return weight_; }

private:
  VString text_;
  int32_t weight_;
};

// A row of the source table.
struct XTemplateRow {
  VString Key;
  VString Text;
  int Weight;
};

// The translation templates by signature key, sorted, each key once.
class VTemplates : public VNamedList {
public:
  explicit VTemplates(const std::vector<XTemplateRow>& rows);
  VTemplates(const VTemplates&) = delete;
  VTemplates& operator=(const VTemplates&) = delete;
  ~VTemplates() override { DeleteAll(); }

  VTemplate* At(int index) const { return static_cast<VTemplate*>(VList::At(index)); }
  // The exact key's row, or null; its text, or the empty text; its weight,
  // or 0.
  const VTemplate* Find(const VString& key) const;
  const VString& GetText(const VString& key) const;
  int GetWeight(const VString& key) const;

  // The C text of a template with the operands filled in; an operand
  // beginning with "$%" keeps its placeholder open for a later expansion.
  static VString Expand(const VString& text, const VStringVector& operands);
  // The operand in parentheses when an operator outside them could bind to
  // a neighbour; the second form puts the prefix before it.
  static VString Parenthesise(const VString& operand);
  static VString Parenthesise(const VString& operand, std::u16string_view prefix);

  // The module's one table, built while the module loads.
  static const VTemplates& Table();

private:
  // Every operator of every expression is looked up here.
  std::unordered_map<std::u16string_view, const VTemplate*> byKey_;
};

// The source rows of the table.
std::vector<XTemplateRow> BuildTemplateRows();
// The group of a key: 1 unary, 2 binary, 3 comparison, 4 string character,
// 5 conversion, 6 property, 7 constructor or function, 8 method,
// 9 rewriting, 10 compound assignment.
int TemplateGroup(const VString& key);
