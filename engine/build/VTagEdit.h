#pragma once

#include "model/VAttribute.h"

// The attribute of that name, created empty when missing.
inline VAttribute* NeedAttribute(VTag* owner, const VString& name) {
  if (auto* attribute = dynamic_cast<VAttribute*>(owner->Find(name))) return attribute;
  auto* attribute = new VAttribute(name, VString::Empty);
  owner->Add(attribute, nullptr);
  return attribute;
}

// The value of that name, created empty when missing.
inline VValue* NeedValue(VTag* owner, const VString& name) {
  if (auto* value = dynamic_cast<VValue*>(owner->Find(name))) return value;
  auto* value = new VValue(name, VString::Empty, 0);
  owner->Add(value, nullptr);
  return value;
}
