/*
 * Gives the small text-carrying tags their copying, searching and lookup by class. Clone builds a
 * new tag of the same class from the name and content. To walk an owner's children, call FindNext
 * with a null child first, then with the last result until it gives null. The searches share
 * SearchText and differ in the arguments they pass.
 */
#include "model/VAttribute.h"

V_TAG_POOL_DEFINE(VAttribute)
V_TAG_POOL_DEFINE(VTypedAttribute)
V_TAG_POOL_DEFINE(VMultiAttribute)
V_TAG_POOL_DEFINE(VValue)
V_TAG_POOL_DEFINE(VLogic)
V_TAG_POOL_DEFINE(VOrderTag)

constinit const VString VOrderTag::Prefix{u"#"};

// The character that marks a line of a body with a breakpoint.
constexpr char16_t kBreakpoint = 6;

void VAttribute::SearchString(const VSearchString& search, VLogSink* sink) const {
  SearchText(value_, search, sink, 1);
}

VTag* VAttribute::Clone() const { return new VAttribute(*this, VSameName()); }

// The first attribute of that name decides: if its value is empty, the default is returned and no
// later one is tried. Typed attributes match too, through the cast.
VString VAttribute::Attribute(const VTag* tag, const VString& name, const VString& defaultValue) {
  if (!tag) return defaultValue;
  for (VNode* node = tag->VNode::GetFirst(); node; node = node->GetNext()) {
    auto* attribute = dynamic_cast<VAttribute*>(node);
    if (attribute && attribute->GetName() == name)
      return attribute->value_.Length() > 0 ? attribute->value_ : defaultValue;
  }
  return defaultValue;
}

VAttribute* VAttribute::FindNext(const VTag* owner, const VTag* child) { return FindNextOf<VAttribute>(owner, child); }

VTag* VTypedAttribute::Clone() const { return new VTypedAttribute(GetName(), GetValue(), type_); }

VTypedAttribute* VTypedAttribute::FindNext(const VTag* owner, const VTag* child) {
  return FindNextOf<VTypedAttribute>(owner, child);
}

VTag* VMultiAttribute::Clone() const { return new VMultiAttribute(GetName(), values_); }

void VValue::SearchString(const VSearchString& search, VLogSink* sink) const { SearchText(value_, search, sink, 0); }

VTag* VValue::Clone() const { return new VValue(*this, VSameName()); }

VValue* VValue::FindNext(const VTag* owner, const VTag* child) { return FindNextOf<VValue>(owner, child); }

void VLogic::SearchString(const VSearchString& search, VLogSink* sink) const {
  SearchText(text_, search, sink, 1, kBreakpoint);
}

VTag* VLogic::Clone() const {
  auto* copy = new VLogic(GetName(), text_);
  copy->number_ = number_;
  return copy;
}

// The constructor puts the prefix before the name it gets, so the full name is set afterwards.
// Passing GetName() there would turn "#Open" into "##Open".
VTag* VOrderTag::Clone() const {
  auto* copy = new VOrderTag(VString::Empty, order_);
  copy->SetName(GetName());
  return copy;
}

// "#Open" gives "Open"; a name without the prefix comes back whole.
VString VOrderTag::GetMember() const {
  const VString& name = GetName();
  return name.StartsWith(Prefix) ? name.Middle(Prefix.Length(), name.Length() - Prefix.Length()) : name;
}

VOrderTag* VOrderTag::FindNext(const VTag* owner, const VTag* child) { return FindNextOf<VOrderTag>(owner, child); }
