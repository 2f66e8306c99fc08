/*
 * Moves values between literal text and decoded numbers or bools, with the codec doing the reading
 * and writing. Decoding picks a kind from the type name, reads the text, and keeps the result only
 * if writing it again gives the identical text. Writing runs the other way on demand and caches
 * its result, so either form can stand in for the other.
 */
#include "operators/VLiteralValue.h"

#include "operators/VConvert.h"

namespace {
const VString kTrue = u"true";
}  // namespace

bool VLiteralValue::IsTrueText() const { return text_ == kTrue; }

void VLiteralValue::WriteText() const {
  switch (kind_) {
    case vkInt32: text_ = FromInt32(static_cast<int32_t>(bits_)); break;
    case vkUInt32: text_ = FromUInt32(static_cast<uint32_t>(bits_)); break;
    case vkInt64: text_ = FromInt64(bits_); break;
    case vkUInt64: text_ = FromUInt64(static_cast<uint64_t>(bits_)); break;
    case vkBool: text_ = FromBool(bits_ != 0); break;
    // For these kinds the text is itself the value, so there is nothing to write.
    case vkText:
    case vkString: break;
  }
  hasText_ = 1;
}

VLiteralValue VLiteralValue::StringLiteral(VString&& literal) {
  VLiteralValue value(std::move(literal));
  const VString& text = value.text_;
  int n = text.Length();
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (n < 2 || text[0] != u'"' || text[n - 1] != u'"') return value;
  for (int i = 1; i < n - 1; ++i)
    if (text[i] == u'\\' || text[i] == u'"') return value;
  value.kind_ = vkString;
  return value;
}

VLiteralValue::VKind VLiteralValue::KindOf(const VString& type) {
  static const VString kBool = u"bool", kInt64 = u"int64", kUInt64 = u"uint64", kUInt32 = u"uint32",
                       kUInt16 = u"uint16", kUInt8 = u"uint8", kInt32 = u"int32", kInt16 = u"int16", kInt8 = u"int8";
  // Only the names of bool and the integer types begin so.
  if (type[0] != u'b' && type[0] != u'i' && type[0] != u'u') return vkText;
  if (type == kBool) return vkBool;
  if (type == kInt64) return vkInt64;
  if (type == kUInt64) return vkUInt64;
  // Narrower integers share the 32-bit kinds, so the exact width is not kept in the value.
  if (type == kUInt32 || type == kUInt16 || type == kUInt8) return vkUInt32;
  if (type == kInt32 || type == kInt16 || type == kInt8) return vkInt32;
  return vkText;
}

// A decoded number carries no text, so that copies of it share no buffer.
VLiteralValue VLiteralValue::Decode(const VString& text, const VString& type) {
  try {
    switch (KindOf(type)) {
      case vkBool: {
        int value = ToBool(text);
        if (FromBool(value) == text) return VLiteralValue(vkBool, value, text);
        break;
      }
      case vkInt64: {
        int64_t value = ToInt64(text);
        if (FromInt64(value) == text) return VLiteralValue(vkInt64, value);
        break;
      }
      case vkUInt64: {
        uint64_t value = ToUInt64(text);
        // Values from 2^63 up are stored as negative bits; WriteText casts them back.
        if (FromUInt64(value) == text) return VLiteralValue(vkUInt64, static_cast<int64_t>(value));
        break;
      }
      case vkUInt32: {
        uint32_t value = ToUInt32(text);
        if (FromUInt32(value) == text) return VLiteralValue(vkUInt32, value);
        break;
      }
      case vkInt32: {
        int32_t value = ToInt32(text);
        // "0x10" reads as 16 but writes as "16", so it stays text and keeps its spelling.
        if (FromInt32(value) == text) return VLiteralValue(vkInt32, value);
        break;
      }
      default: break;
    }
  } catch (const VConvertError&) {
  }
  // Reached by other types, by text the codec rejects and by text that fails the round trip.
  return VLiteralValue(text);
}

VLiteralValue VLiteralValue::Decode(const VLiteralValue& value, const VString& type) {
  // A decoded value's text is the codec's, which decodes to the same value.
  if (value.kind_ != vkText && value.kind_ != vkString && value.kind_ == KindOf(type)) return value;
  // An int32 -5 asked for as uint32 stays the text "-5", since no unsigned value writes a minus
  // sign.
  return Decode(value.Text(), type);
}
