#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CTypes.h"
#include "Expressions.h"
#include "VTemplates.h"

namespace {

XTranslation& T() { return Translation(); }

bool IsDecomposed(const VExpression* operand) {
  const VToken kind = operand->Token;
  return kind == tokProperty || kind == tokIndirection || kind == tokInstantProperty || kind == tokIndexOperator;
}

VString Expand(const char16_t* text, const VString& a, const VString& b, const VString& c = VString(),
               const VString& d = VString()) {
  return VTemplates::Expand(text, VStringVector(a, b, c, d));
}

// "(XInt32)( x + 1 )": the new value of an increment, by the first
// character of "++" or "--".
VString Stepped(VExpression* node, const VString& read, const VString& oldValue) {
  const VString ctype = CTypeOf(T().Builder, node->Cast);
  const VString sign = node->Name.Left(1);
  if (oldValue.Length()) return Expand(u"(%n0)((%l3 = %r1) %n2 1 )", ctype, read, sign, oldValue);
  return Expand(u"(%n0)(%l1 %n2 1 )", ctype, read, sign);
}

VString Increment(VExpression* node, int discarded, bool post) {
  AddMetric(4);
  VExpression* operand = node->Arguments;
  if (!operand) return VString();
  if (!IsDecomposed(operand)) {
    const VString text = TranslateExpression(operand);
    return post ? text + node->Name : node->Name + text;
  }
  XLValue lvalue;
  DecomposeLValue(operand, lvalue);
  VString result = lvalue.Result;
  VString oldValue;
  if (post && !discarded) {
    oldValue = NewTemporary(node->Cast);
    lvalue.ExtraCost += lvalue.ReadCost;
    lvalue.ReadCost = RoundedTypeSize(node->Cast);
    result = oldValue;
  }
  const VString write = VTemplates::Expand(lvalue.Write, VStringVector(Stepped(node, lvalue.Read, oldValue)));
  AddMetric(lvalue.ReadCost + lvalue.WriteCost + lvalue.ExtraCost);
  const VString& before = lvalue.PreAssignments;
  if (!discarded) {
    AddMetric(lvalue.ReadCost);
    return before.Length() ? Expand(u"(%l0, %n1, %r2)", before, write, result) : Expand(u"(%l0, %r1)", write, result);
  }
  return before.Length() ? Expand(u"(%l0, %r1)", before, write) : write;
}

}  // namespace

VString ParenthesizeOperand(const VString& text) { return VTemplates::Parenthesise(text); }

VString TranslateUnaryOperator(VExpression* node) {
  const VTemplates& table = VTemplates::Table();
  const VString& text = table.GetText(node->Name);
  if (text.Length() == 0) return VString();
  const VString operand = TranslateExpression(node->Arguments);
  AddMetric(table.GetWeight(node->Name) * 4);
  return VTemplates::Expand(text, VStringVector(operand));
}

namespace {

bool IsChained(const VExpression* node) {
  return node &&
         (node->Token == tokBinaryOperator || node->Token == tokLogicOrOperator || node->Token == tokLogicAndOperator);
}

// One operator applied to the text of its left operand. Objects of two
// classes compared: the operand of the shorter C type name casts the other one.
VString ApplyBinaryOperator(VExpression* node, VString x) {
  const VTemplates& table = VTemplates::Table();
  VExpression* left = node->Arguments;
  VExpression* right = left ? left->Next : nullptr;
  VString y = TranslateExpression(right);
  if ((node->Name == u"==(object,object)" || node->Name == u"!=(object,object)") && left && right && T().Builder &&
      T().Builder->IsClass(left->Cast) && left->Cast != right->Cast) {
    const VString c0 = CTypeOf(T().Builder, left->Cast);
    const VString c1 = CTypeOf(T().Builder, right->Cast);
    if (c0.Length() < c1.Length())
      y = VString(u"(%0)%1").Format(c0, y);
    else
      x = VString(u"(%0)%1").Format(c1, x);
  }
  AddMetric(table.GetWeight(node->Name) * 4);
  return VTemplates::Expand(table.GetText(node->Name), VStringVector(x, y));
}

// The C operators a long chain may write without the brackets around its
// left operand: C groups them to the left as the language does, and neither
// compiler warns about the mix.
enum class XOperatorGroup { None, Multiplicative, Additive, Shift, BitAnd, BitXor, BitOr, LogicAnd, LogicOr };

XOperatorGroup GroupOf(const std::u16string_view op) {
  static const struct {
    std::u16string_view op;
    XOperatorGroup group;
  } groups[] = {{u"*", XOperatorGroup::Multiplicative}, {u"/", XOperatorGroup::Multiplicative},
                {u"%", XOperatorGroup::Multiplicative}, {u"+", XOperatorGroup::Additive},
                {u"-", XOperatorGroup::Additive},       {u"<<", XOperatorGroup::Shift},
                {u">>", XOperatorGroup::Shift},         {u"&", XOperatorGroup::BitAnd},
                {u"^", XOperatorGroup::BitXor},         {u"|", XOperatorGroup::BitOr},
                {u"&&", XOperatorGroup::LogicAnd},      {u"||", XOperatorGroup::LogicOr}};
  for (const auto& entry : groups)
    if (entry.op == op) return entry.group;
  return XOperatorGroup::None;
}

bool GroupsLeft(XOperatorGroup inner, XOperatorGroup outer) {
  if (inner == XOperatorGroup::None) return false;
  return inner == outer || (inner == XOperatorGroup::Multiplicative && outer == XOperatorGroup::Additive);
}

// A template "%N0 op %N1" (or "%N0 op ~%N1"): what follows its left operand,
// the right operand's placeholder excepted, and the operator's group.
struct XInfix {
  std::u16string infix;
  XOperatorGroup group = XOperatorGroup::None;
};

bool ParseInfix(const VString& text, XInfix& form) {
  const std::u16string_view t(text.Get(), static_cast<size_t>(text.Length()));
  if (t.size() < 9 || t.substr(0, 4) != u"%N0 " || t.substr(t.size() - 3) != u"%N1") return false;
  std::u16string_view middle = t.substr(3, t.size() - 6);  // " op " or " op ~"
  const bool complement = middle.back() == u'~';
  if (complement) middle.remove_suffix(1);
  if (middle.size() < 3 || middle.front() != u' ' || middle.back() != u' ') return false;
  const std::u16string_view op = middle.substr(1, middle.size() - 2);
  std::u16string written;
  for (size_t i = 0; i < op.size(); ++i) {
    if (std::u16string_view(u"%&/^+-*=<>|!").find(op[i]) == std::u16string_view::npos) return false;
    if (op[i] == u'%' && (i + 1 == op.size() || op[++i] != u'%')) return false;
    written += op[i];
  }
  form.infix = u" " + written + (complement ? u" ~" : u" ");
  form.group = GroupOf(written);
  return true;
}

// The templates' spacing leaves out the blank next to these.
bool IsBracket(char16_t c) { return std::u16string_view(u"()[]{}<>").find(c) != std::u16string_view::npos; }

// Up to this many operators a chain is written as the templates write any
// nesting, one bracket pair per operand; clang refuses more than 256 nested
// brackets. A longer chain goes in parts of this many operators.
constexpr size_t kChainPart = 32;

// The steps chain[begin] (outermost) to chain[end - 1] (innermost) over the
// left operand's text, in one pass without the brackets C groups alike: a
// step brackets its left operand only where C would group it otherwise. Each
// step of the templates' own form copies and scans all the text before it.
// False, with nothing translated, when a step is no plain infix operator.
bool FlatPart(const std::vector<VExpression*>& chain, size_t begin, size_t end, const VString& left,
              VString& result) {
  const VTemplates& table = VTemplates::Table();
  std::vector<XInfix> forms(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const VString& name = chain[i]->Name;
    if (name == u"==(object,object)" || name == u"!=(object,object)") return false;
    if (!ParseInfix(table.GetText(name), forms[i - begin])) return false;
  }
  // The brackets open at the start of the text.
  std::vector<bool> wraps(forms.size());
  size_t opened = 0;
  for (size_t i = forms.size() - 1; i-- > 0;) {
    wraps[i] = !GroupsLeft(forms[i + 1].group, forms[i].group);
    opened += wraps[i];
  }
  const VString first = VTemplates::Parenthesise(left);
  std::u16string text(opened, u'(');
  const char16_t lead = first.Length() ? first[0] : forms.back().infix[0];
  if (opened && !IsBracket(lead)) text += u' ';
  text.append(first.Get(), static_cast<size_t>(first.Length()));
  for (size_t i = forms.size(); i-- > 0;) {
    VExpression* node = chain[begin + i];
    VExpression* right = node->Arguments ? node->Arguments->Next : nullptr;
    const VString y = VTemplates::Parenthesise(TranslateExpression(right));
    AddMetric(table.GetWeight(node->Name) * 4);
    // The innermost step has no operator before it: its left operand is the
    // first one, bracketed above as the template says.
    if (i + 1 < forms.size() && wraps[i]) text += IsBracket(text.back()) ? u")" : u" )";
    text += forms[i].infix;
    text.append(y.Get(), static_cast<size_t>(y.Length()));
  }
  result = VString(text.data(), text.data() + text.size());
  return true;
}

// The same steps by the templates, innermost first.
VString TemplatePart(const std::vector<VExpression*>& chain, size_t begin, size_t end, VString text) {
  for (size_t i = end; i-- > begin;) text = ApplyBinaryOperator(chain[i], text);
  return text;
}

// "( a, b, c )". More items go kChainPart to a bracket, level by level, so
// that the commas do not nest deeper than the parts do.
VString Sequence(std::vector<VString> items) {
  auto bracketed = [](const std::vector<VString>& list, size_t begin, size_t end) {
    std::u16string text = u"( ";
    for (size_t i = begin; i < end; ++i) {
      if (i > begin) text += u", ";
      text += list[i].View();
    }
    text += u" )";
    return VString(text.data(), text.data() + text.size());
  };
  while (items.size() > kChainPart) {
    std::vector<VString> groups;
    for (size_t i = 0; i < items.size(); i += kChainPart)
      groups.push_back(bracketed(items, i, std::min(items.size(), i + kChainPart)));
    items = std::move(groups);
  }
  return bracketed(items, 0, items.size());
}

// The logic operator of a step that writes one, "&&" or "||"; else empty.
std::u16string LogicOperator(const VExpression* node) {
  XInfix form;
  if (!ParseInfix(VTemplates::Table().GetText(node->Name), form)) return {};
  return form.group == XOperatorGroup::LogicAnd || form.group == XOperatorGroup::LogicOr ? form.infix
                                                                                          : std::u16string();
}

// "( a && b )", spaced as the templates space.
void Bracket(std::u16string& text) {
  if (text.empty() || !IsBracket(text.front())) text.insert(0, 1, u' ');
  text.insert(0, 1, u'(');
  text += IsBracket(text.back()) ? u")" : u" )";
}

// A run of one of && and || needs no temporary: C groups its operands alike
// whichever way they are bracketed, short cut and order included. The
// operands go kChainPart to a bracket, level by level.
VString LogicRun(const std::vector<VExpression*>& chain, size_t begin, size_t end, const VString& left) {
  const VTemplates& table = VTemplates::Table();
  const std::u16string infix = LogicOperator(chain[begin]);
  std::vector<std::u16string> operands{std::u16string(VTemplates::Parenthesise(left).View())};
  for (size_t i = end; i-- > begin;) {
    VExpression* right = chain[i]->Arguments ? chain[i]->Arguments->Next : nullptr;
    operands.emplace_back(VTemplates::Parenthesise(TranslateExpression(right)).View());
    AddMetric(table.GetWeight(chain[i]->Name) * 4);
  }
  for (bool top = false; !top;) {
    top = operands.size() <= kChainPart;
    std::vector<std::u16string> groups;
    for (size_t i = 0; i < operands.size(); i += kChainPart) {
      std::u16string group = std::move(operands[i]);
      for (size_t j = i + 1; j < std::min(operands.size(), i + kChainPart); ++j) group += infix + operands[j];
      if (!top) Bracket(group);
      groups.push_back(std::move(group));
    }
    operands = std::move(groups);
  }
  return VString(operands[0].data(), operands[0].data() + operands[0].size());
}

// A long chain in parts of kChainPart operators, innermost first: each part's
// value goes into a temporary of its type, which the next part takes as its
// left operand. A run of more than kChainPart of one of && and || is one
// part, which takes the part before it as it is. The parts are a comma
// expression, evaluated left to right, so the operands keep their order and
// && and || their short cut; no part nests deeper or copies more than
// kChainPart steps, so the depth that a compiler recurses through is bounded
// whatever the length.
VString TranslateInParts(const std::vector<VExpression*>& chain, const VString& first) {
  // At the innermost step of each such run, its length.
  std::vector<size_t> runs(chain.size());
  for (size_t i = 0; i < chain.size();) {
    const std::u16string op = LogicOperator(chain[i]);
    size_t j = i + 1;
    if (op.size())
      while (j < chain.size() && LogicOperator(chain[j]) == op) ++j;
    if (j - i > kChainPart) runs[j - 1] = j - i;
    i = j;
  }
  std::vector<VString> items;
  std::map<std::u16string, VString> temporaries;
  VString left = first;
  for (size_t end = chain.size(); end > 0;) {
    VString part;
    size_t begin;
    if (runs[end - 1]) {
      begin = end - runs[end - 1];
      part = LogicRun(chain, begin, end, left);
    } else {
      // A part ends where a run starts.
      begin = end > kChainPart ? end - kChainPart : 0;
      for (size_t i = end - 1; i > begin; --i)
        if (runs[i - 1]) {
          begin = i;
          break;
        }
      if (!FlatPart(chain, begin, end, left, part)) part = TemplatePart(chain, begin, end, left);
      if (begin > 0 && runs[begin - 1]) {
        left = part;
        end = begin;
        continue;
      }
    }
    if (begin == 0) {
      items.push_back(part);
      break;
    }
    const VString& type = chain[begin]->Cast;
    VString& temporary = temporaries[std::u16string(type.View())];
    if (temporary.Length() == 0) temporary = NewTemporary(type);
    items.push_back(temporary + u" = " + part);
    left = temporary;
    end = begin;
  }
  return items.size() == 1 ? items[0] : Sequence(std::move(items));
}

}  // namespace

// A chain of operators leans left, one level per operand: it is translated
// from the innermost operator outwards, each text the next one's left
// operand, so that the translation does not recurse once per operand.
VString TranslateBinaryOperator(VExpression* node) {
  std::vector<VExpression*> chain{node};
  for (VExpression* inner = node->Arguments; IsChained(inner); inner = inner->Arguments) chain.push_back(inner);
  const VString first = TranslateExpression(chain.back()->Arguments);
  if (chain.size() <= kChainPart) return TemplatePart(chain, 0, chain.size(), first);
  return TranslateInParts(chain, first);
}

VString TranslatePreOperator(VExpression* node, int discarded) { return Increment(node, discarded, false); }

VString TranslatePostOperator(VExpression* node, int discarded) { return Increment(node, discarded, true); }

// The 64-bit cast writes the 32-bit one too: the run-time sets have 32 bits.
VString TranslateSetToIntCast(VExpression* node) {
  return u"(XInt32)" + VTemplates::Parenthesise(TranslateExpression(node->Arguments));
}

VString TranslateSetToUIntCast(VExpression* node) { return TranslateExpression(node->Arguments); }

VString TranslateRefDownCast(VExpression* node) { return TranslateExpression(node->Arguments); }

VString TranslateUnusedArgument(VExpression* node) {
  const VString line = VString(u"KV_UNUSED_ARG( %0 )").Format(node->Name);
  if (T().UnusedArgumentBreak) return line;
  T().UnusedArgumentBreak = 1;
  return u"/* Dummy expressions to avoid the 'C' warning 'unused argument'. */\n" + line;
}
