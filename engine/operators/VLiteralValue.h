#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/VString.h"

// A value of the language as the interpreter carries it: the literal text, or
// a number or bool kept decoded together with its type. A decoded value
// writes its literal text only when someone asks for it, and that text is the
// one the codec writes for the type, so that a decoded value and its text are
// interchangeable everywhere.
class VLiteralValue {
public:
  // vkString: a string literal without escapes, so that its unit i + 1 is
  // the string's character i.
  enum VKind : uint8_t { vkText, vkInt32, vkUInt32, vkInt64, vkUInt64, vkBool, vkString };

  VLiteralValue() noexcept = default;
  VLiteralValue(const VString& text) noexcept : text_(text) {}
  VLiteralValue(VString&& text) noexcept : text_(std::move(text)) {}
  VLiteralValue(const char16_t* literal) noexcept : text_(literal) {}
  // A decoded value; its text is written on demand.
  VLiteralValue(VKind kind, int64_t bits) noexcept : bits_(bits), kind_(kind), hasText_(0) {}
  // A decoded value whose text is known already (a literal of the tree).
  VLiteralValue(VKind kind, int64_t bits, const VString& text) noexcept : text_(text), bits_(bits), kind_(kind) {}

  VLiteralValue(const VLiteralValue&) noexcept = default;
  VLiteralValue(VLiteralValue&&) noexcept = default;
  ~VLiteralValue() = default;
  // Decoded values carry no text: their assignments leave the string alone.
  // A text that owns no buffer, as a literal's, is replaced without a call
  // into the string.
  VLiteralValue& operator=(const VLiteralValue& other) noexcept {
    if (text_.Get() != other.text_.Get()) {
      if (text_.Capacity() == 0) {
        std::destroy_at(&text_);
        std::construct_at(&text_, other.text_);
      } else {
        text_ = other.text_;
      }
    }
    bits_ = other.bits_;
    kind_ = other.kind_;
    hasText_ = other.hasText_;
    return *this;
  }
  VLiteralValue& operator=(VLiteralValue&& other) noexcept {
    if (this == &other) return *this;
    if (text_.Get() != other.text_.Get() || other.text_.Get() != VString().Get()) {
      if (text_.Capacity() == 0) {
        std::destroy_at(&text_);
        std::construct_at(&text_, std::move(other.text_));
      } else {
        text_ = std::move(other.text_);
      }
    }
    bits_ = other.bits_;
    kind_ = other.kind_;
    hasText_ = other.hasText_;
    return *this;
  }

  // Becomes a decoded value, whose text is written on demand.
  void Assign(VKind kind, int64_t bits) noexcept {
    if (text_.Capacity() != 0)
      text_ = VString();
    else if (text_.Length() != 0)
      std::construct_at(&text_);
    bits_ = bits;
    kind_ = kind;
    hasText_ = 0;
  }

  VKind GetKind() const { return kind_; }
  int64_t GetBits() const { return bits_; }
  // The literal text; "" is no value.
  const VString& Text() const {
    if (!hasText_) WriteText();
    return text_;
  }
  operator const VString&() const { return Text(); }
  // Moves the text out, leaving this value empty.
  VString TakeText() {
    if (!hasText_) WriteText();
    kind_ = vkText;
    return std::move(text_);
  }
  // Only "true" counts as a true condition.
  bool IsTrue() const { return kind_ == vkBool ? bits_ != 0 : kind_ == vkText && IsTrueText(); }
  bool IsEmpty() const { return kind_ == vkText && text_.Length() == 0; }
  bool IsText(const VString& text) const { return kind_ == vkText ? text_ == text : Text() == text; }
  // The literal of a string without escapes, when nothing else shares its
  // buffer: a character may be stored in place.
  VString* UnsharedString() { return kind_ == vkString && text_.RefCount() == 1 ? &text_ : nullptr; }
  // The literal text of a value of the type, decoded when the type is an
  // integer or bool one and the codec writes exactly this text back; any
  // other text stays text.
  static VLiteralValue Decode(const VString& text, const VString& type);
  // The same for a value: one decoded already as the type would decode it
  // stays as it is, any other is decoded from its text.
  static VLiteralValue Decode(const VLiteralValue& value, const VString& type);
  // The kind a text of the type decodes to when the codec writes it back; vkText for the other types.
  static VKind KindOf(const VString& type);
  // A string literal written by the codec, marked when it has no escape.
  static VLiteralValue StringLiteral(VString&& literal);
  // A unit that a string literal holds as it is, without an escape.
  static bool IsPlainUnit(char16_t unit) { return unit >= 0x20 && unit <= 0x52F && unit != u'"' && unit != u'\\'; }

private:
  void WriteText() const;
  bool IsTrueText() const;

  mutable VString text_;
  int64_t bits_ = 0;
  VKind kind_ = vkText;
  mutable uint8_t hasText_ = 1;
};
