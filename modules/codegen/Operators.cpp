#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

void Append(std::u16string& text, const VString& s) { text.append(s.Get(), static_cast<size_t>(s.Length())); }

// Up to this many operators a chain is written as the templates write any
// nesting, one bracket pair per operand; clang refuses more than 256 nested
// brackets. A longer chain goes in parts of this many operators.
constexpr size_t kChainPart = 32;

// What a long chain needs of one operator, found and parsed once per
// operator the chain uses rather than once per step.
struct XStepForm {
  bool infix = false;
  // "==(object,object)" and "!=(object,object)" may cast an operand.
  bool objects = false;
  XInfix form;
  int weight = 0;

  bool IsLogic() const {
    return infix && (form.group == XOperatorGroup::LogicAnd || form.group == XOperatorGroup::LogicOr);
  }
  bool SameLogic(const XStepForm& other) const { return IsLogic() && other.IsLogic() && form.infix == other.form.infix; }
};

class XStepForms {
public:
  const XStepForm& Of(const VExpression* node) {
    // A chain's steps mostly repeat the operator before them.
    if (last_ && node->Name == lastName_) return *last_;
    auto [entry, added] = forms_.try_emplace(std::u16string(node->Name.View()));
    XStepForm& form = entry->second;
    if (added) {
      const VTemplates& table = VTemplates::Table();
      form.objects = node->Name == u"==(object,object)" || node->Name == u"!=(object,object)";
      form.infix = ParseInfix(table.GetText(node->Name), form.form);
      form.weight = table.GetWeight(node->Name);
    }
    lastName_ = node->Name;
    last_ = &form;
    return form;
  }

private:
  // Its entries stay where they are while it grows.
  std::unordered_map<std::u16string, XStepForm> forms_;
  VString lastName_;
  const XStepForm* last_ = nullptr;
};

// How many groups of kChainPart items, nested levels deep, begin at item i
// (and so end before it): one more at each level whose group size divides i.
size_t GroupsStartingAt(size_t i, size_t levels) {
  size_t count = 0;
  for (size_t size = kChainPart; count < levels && i % size == 0; size *= kChainPart) ++count;
  return count;
}

// The levels of groups that n items take when they go kChainPart to a group,
// then kChainPart groups to a group, until kChainPart or fewer are left.
size_t GroupLevels(size_t n) {
  size_t levels = 0;
  for (; n > kChainPart; n = (n + kChainPart - 1) / kChainPart) ++levels;
  return levels;
}

// The steps chain[begin] (outermost) to chain[end - 1] (innermost) over the
// left operand's text, appended in one pass without the brackets C groups
// alike: a step brackets its left operand only where C would group it
// otherwise. Each step of the templates' own form copies and scans all the
// text before it. Every step must be a plain infix operator.
void FlatPart(const std::vector<VExpression*>& chain, std::span<const XStepForm* const> forms, size_t begin,
              size_t end, const VString& left, std::u16string& text) {
  const size_t count = end - begin;
  const std::span<const XStepForm* const> steps = forms.subspan(begin, count);
  // The brackets open at the start of the text.
  std::array<bool, kChainPart> wraps{};
  size_t opened = 0;
  for (size_t i = count - 1; i-- > 0;) {
    wraps[i] = !GroupsLeft(steps[i + 1]->form.group, steps[i]->form.group);
    opened += wraps[i];
  }
  const VString first = VTemplates::Parenthesise(left);
  text.append(opened, u'(');
  const char16_t lead = first.Length() ? first[0] : steps[count - 1]->form.infix[0];
  if (opened && !IsBracket(lead)) text += u' ';
  Append(text, first);
  for (size_t i = count; i-- > 0;) {
    VExpression* node = chain[begin + i];
    VExpression* right = node->Arguments ? node->Arguments->Next : nullptr;
    const VString y = VTemplates::Parenthesise(TranslateExpression(right));
    AddMetric(steps[i]->weight * 4);
    // The innermost step has no operator before it: its left operand is the
    // first one, bracketed above as the template says.
    if (i + 1 < count && wraps[i]) text += IsBracket(text.back()) ? u")" : u" )";
    text += steps[i]->form.infix;
    Append(text, y);
  }
}

// The same steps by the templates, innermost first.
VString TemplatePart(std::span<VExpression* const> chain, size_t begin, size_t end, VString text) {
  for (size_t i = end; i-- > begin;) text = ApplyBinaryOperator(chain[i], text);
  return text;
}

// Room for a chain's whole text, taken once its first kChainPart steps are
// written: they tell how long it will be, near enough, and the text does not
// grow through copies of itself.
class XRoom {
public:
  XRoom(std::u16string& text, size_t steps) : text_(text), steps_(steps) {}
  void Written(size_t steps) {
    if (done_ < kChainPart && (done_ += steps) >= kChainPart) {
      const size_t estimate = text_.size() * steps_ / done_;
      text_.reserve(estimate + estimate / 8);
    }
  }

private:
  std::u16string& text_;
  size_t steps_;
  size_t done_ = 0;
};

// A run of one of && and || needs no temporary: C groups its operands alike
// whichever way they are bracketed, short cut and order included. The
// operands go kChainPart to a bracket, level by level, the outermost level
// without one; each is appended once, with the brackets that open and close
// around it, spaced as the templates space.
void LogicRun(const std::vector<VExpression*>& chain, std::span<const XStepForm* const> forms, size_t begin,
              size_t end, const VString& left, std::u16string& text, XRoom& room) {
  const std::u16string& infix = forms[begin]->form.infix;
  const size_t levels = GroupLevels(end - begin + 1);
  auto open = [&](size_t count, const VString& operand) {
    if (count == 0) return;
    text.append(count, u'(');
    if (operand.Length() == 0 || !IsBracket(operand[0])) text += u' ';
  };
  auto close = [&](size_t count) {
    for (; count > 0; --count) text += IsBracket(text.back()) ? u")" : u" )";
  };
  const VString head = VTemplates::Parenthesise(left);
  open(levels, head);
  Append(text, head);
  size_t operand = 1;
  for (size_t i = end; i-- > begin; ++operand) {
    VExpression* right = chain[i]->Arguments ? chain[i]->Arguments->Next : nullptr;
    const VString y = VTemplates::Parenthesise(TranslateExpression(right));
    AddMetric(forms[i]->weight * 4);
    const size_t groups = GroupsStartingAt(operand, levels);
    close(groups);
    text += infix;
    open(groups, y);
    Append(text, y);
    room.Written(1);
  }
  close(levels);
}

// "( a, b, c )" around items appended one after the other. More items go
// kChainPart to a bracket, level by level, so that the commas do not nest
// deeper than the parts do. One item goes without.
class XSequence {
public:
  XSequence(std::u16string& text, size_t items) : text_(text), items_(items), levels_(GroupLevels(items)) {}

  // Before each item in turn.
  void Next() {
    if (items_ > 1) {
      const size_t groups = next_ ? GroupsStartingAt(next_, levels_) : levels_ + 1;
      for (size_t i = 0; next_ && i < groups; ++i) text_ += u" )";
      if (next_) text_ += u", ";
      for (size_t i = 0; i < groups; ++i) text_ += u"( ";
    }
    ++next_;
  }
  void End() {
    for (size_t i = 0; items_ > 1 && i <= levels_; ++i) text_ += u" )";
  }

private:
  std::u16string& text_;
  size_t items_;
  size_t levels_;
  size_t next_ = 0;
};

// One part of a long chain, chain[begin] to chain[end - 1].
struct XPart {
  enum class XKind { Flat, Templates, Run };
  size_t begin;
  size_t end;
  XKind kind;
  // The part just before a run is the run's first operand.
  bool feedsRun;
};

// A long chain in parts of kChainPart operators, innermost first: each part's
// value goes into a temporary of its type, which the next part takes as its
// left operand. A run of more than kChainPart of one of && and || is one
// part, which takes the part before it as it is. The parts are a comma
// expression, evaluated left to right, so the operands keep their order and
// && and || their short cut; no part nests deeper or copies more than
// kChainPart steps, so the depth that a compiler recurses through is bounded
// whatever the length. The parts are laid out first, from the operators
// alone, so that the text is then written once, front to back, into one
// buffer.
std::u16string TranslateInParts(const std::vector<VExpression*>& chain, const VString& first) {
  const size_t n = chain.size();
  XStepForms known;
  std::vector<const XStepForm*> forms(n);
  for (size_t i = 0; i < n; ++i) forms[i] = &known.Of(chain[i]);
  // The runs longer than a part, [first, last) in chain order.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    if (forms[i]->IsLogic())
      while (j < n && forms[j]->SameLogic(*forms[i])) ++j;
    if (j - i > kChainPart) runs.emplace_back(i, j);
    i = j;
  }
  std::vector<XPart> parts;
  size_t items = 0;
  for (size_t end = n, run = runs.size(); end > 0;) {
    XPart part{0, end, XPart::XKind::Run, false};
    if (run > 0 && runs[run - 1].second == end) {
      part.begin = runs[--run].first;
    } else {
      // A part ends where a run starts.
      part.begin = end > kChainPart ? end - kChainPart : 0;
      if (run > 0 && runs[run - 1].second > part.begin) part.begin = runs[run - 1].second;
      part.kind = XPart::XKind::Flat;
      for (size_t i = part.begin; i < end && part.kind == XPart::XKind::Flat; ++i)
        if (!forms[i]->infix || forms[i]->objects) part.kind = XPart::XKind::Templates;
      part.feedsRun = run > 0 && runs[run - 1].second == part.begin;
    }
    items += !part.feedsRun;
    parts.push_back(part);
    end = part.begin;
  }
  std::u16string text;
  XRoom room(text, n);
  XSequence sequence(text, items);
  std::map<std::u16string, VString> temporaries;
  VString left = first;
  for (const XPart& part : parts) {
    if (part.feedsRun) {
      if (part.kind == XPart::XKind::Flat) {
        std::u16string feed;
        FlatPart(chain, forms, part.begin, part.end, left, feed);
        left = VString(feed.data(), feed.data() + feed.size());
      } else {
        left = TemplatePart(chain, part.begin, part.end, left);
      }
      continue;
    }
    sequence.Next();
    const size_t start = text.size();
    // A temporary is made once its first part is translated, after whatever
    // the part's operands make; one made before goes ahead of the part.
    const VString* temporary = nullptr;
    const std::u16string type = part.begin > 0 ? std::u16string(chain[part.begin]->Cast.View()) : std::u16string();
    if (part.begin > 0)
      if (auto made = temporaries.find(type); made != temporaries.end()) {
        temporary = &made->second;
        Append(text, *temporary);
        text += u" = ";
      }
    if (part.kind == XPart::XKind::Run) {
      LogicRun(chain, forms, part.begin, part.end, left, text, room);
    } else {
      if (part.kind == XPart::XKind::Flat)
        FlatPart(chain, forms, part.begin, part.end, left, text);
      else
        Append(text, TemplatePart(chain, part.begin, part.end, left));
      room.Written(part.end - part.begin);
    }
    if (part.begin > 0) {
      if (!temporary) {
        temporary = &(temporaries[type] = NewTemporary(chain[part.begin]->Cast));
        text.insert(start, (*temporary + u" = ").View());
      }
      left = *temporary;
    }
  }
  sequence.End();
  return text;
}

}  // namespace

// A chain of operators leans left, one level per operand: it is translated
// from the innermost operator outwards, each text the next one's left
// operand, so that the translation does not recurse once per operand.
VString TranslateBinaryOperator(VExpression* node) {
  // A short chain, as most are, is held on the stack.
  std::array<VExpression*, kChainPart> steps;
  size_t length = 0;
  VExpression* step = node;
  do {
    steps[length++] = step;
    step = step->Arguments;
  } while (length < kChainPart && IsChained(step));
  if (!IsChained(step)) {
    const std::span<VExpression* const> chain(steps.data(), length);
    return TemplatePart(chain, 0, length, TranslateExpression(chain.back()->Arguments));
  }
  // A long one is counted first, so that it is held in one block, and let
  // go before its text becomes a string.
  for (VExpression* inner = step; IsChained(inner); inner = inner->Arguments) ++length;
  std::u16string text;
  {
    std::vector<VExpression*> chain(length);
    std::copy(steps.begin(), steps.end(), chain.begin());
    for (size_t i = kChainPart; i < length; ++i, step = step->Arguments) chain[i] = step;
    text = TranslateInParts(chain, TranslateExpression(chain.back()->Arguments));
  }
  return VString(text.data(), text.data() + text.size());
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
