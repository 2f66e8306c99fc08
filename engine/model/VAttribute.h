#pragma once

#include <utility>

#include "foundation/VStringVector.h"
#include "model/VTag.h"

// A named text below a tag: a profile setting, a member's type, a note's
// caption. A setter given what the tag holds changes nothing, not even the
// version of the unit that holds it.
class VAttribute : public VTag {
  V_TAG_POOL(VAttribute);

  // The value is taken over: a reader hands over the text it made.
  VAttribute(const VString& name, VString value) : VTag(name), value_(std::move(value)) {}
  VAttribute(const VAttribute& other, VSameName same) : VTag(other, same), value_(other.value_) {}

  // Reports every occurrence in the value.
  void SearchString(const VSearchString& search, VLogSink* sink) const override;
  VTag* Clone() const override;

  const VString& GetValue() const { return value_; }
  void SetValue(const VString& value) {
    if (value_ == value) return;
    value_ = value;
    Touch();
  }
  void SetValue(const VString& value, VUnheard) { value_ = value; }

  // The value of tag's attribute of that name, or the default when it is
  // missing or empty.
  static VString Attribute(const VTag* tag, const VString& name, const VString& defaultValue);
  // Finds VTypedAttributes too.
  static VAttribute* FindNext(const VTag* owner, const VTag* child);

private:
  VString value_;
};

// An attribute that also names the type of its value.
class VTypedAttribute : public VAttribute {
  V_TAG_POOL(VTypedAttribute);

  VTypedAttribute(const VString& name, VString value, VString type)
      : VAttribute(name, std::move(value)), type_(std::move(type)) {}

  VTag* Clone() const override;

  const VString& GetType() const { return type_; }
  void SetType(const VString& type) {
    if (type_ == type) return;
    type_ = type;
    Touch();
  }
  void SetType(const VString& type, VUnheard) { type_ = type; }

  static VTypedAttribute* FindNext(const VTag* owner, const VTag* child);

private:
  VString type_;
};

// A named list of texts.
class VMultiAttribute : public VTag {
  V_TAG_POOL(VMultiAttribute);

  VMultiAttribute(const VString& name, const VStringVector& values) : VTag(name), values_(values) {}

  VTag* Clone() const override;

  const VStringVector& GetValues() const { return values_; }
  void SetValues(const VStringVector& values) {
    values_ = values;
    Touch();
  }
  void SetValues(const VStringVector& values, VUnheard) { values_ = values; }

private:
  VStringVector values_;
};

// A literal text: a default value, an initializer, an enumeration value, an
// array item.
class VValue : public VTag {
  V_TAG_POOL(VValue);

  VValue(const VString& name, VString value, int number)
      : VTag(name), value_(std::move(value)), number_(number) {}
  VValue(const VValue& other, VSameName same) : VTag(other, same), value_(other.value_), number_(other.number_) {}

  // Reports the first occurrence in the value.
  void SearchString(const VSearchString& search, VLogSink* sink) const override;
  VTag* Clone() const override;

  const VString& GetValue() const { return value_; }
  void SetValue(const VString& value) {
    if (value_ == value) return;
    value_ = value;
    Touch();
  }
  void SetValue(const VString& value, VUnheard) { value_ = value; }
  // For a writer that located the value once and writes it in place.
  VString& EditValue() {
    Touch();
    return value_;
  }
  VString& EditValue(VUnheard) { return value_; }
  int GetNumber() const { return number_; }
  void SetNumber(int number) { number_ = number; }

  static VValue* FindNext(const VTag* owner, const VTag* child);

private:
  VString value_;
  int32_t number_;
};

// The source text of a method body or of inline code.
class VLogic : public VTag {
  V_TAG_POOL(VLogic);

  VLogic(const VString& name, VString text) : VTag(name), text_(std::move(text)) {}

  // Reports every occurrence in the text; a breakpoint marker is left out.
  void SearchString(const VSearchString& search, VLogSink* sink) const override;
  VTag* Clone() const override;

  const VString& GetText() const { return text_; }
  void SetText(const VString& text) {
    if (text_ == text) return;
    text_ = text;
    Touch();
  }
  int GetNumber() const { return number_; }
  void SetNumber(int number) { number_ = number; }

private:
  VString text_;
  int32_t number_ = 0;
};

// How many places a member moves toward the front of its class. Named by the
// prefix and the member's name.
class VOrderTag : public VTag {
  V_TAG_POOL(VOrderTag);

  static const VString Prefix;

  VOrderTag(const VString& member, int order) : VTag(Prefix + member), order_(order) {}

  // Finds nothing.
  void SearchString(const VSearchString&, VLogSink*) const override {}
  VTag* Clone() const override;

  VString GetMember() const;
  int GetOrder() const { return order_; }
  void SetOrder(int order) { order_ = order; }

  static VOrderTag* FindNext(const VTag* owner, const VTag* child);

private:
  int32_t order_;
};
