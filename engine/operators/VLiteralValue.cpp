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
    case vkText:
    case vkString: break;
  }
  hasText_ = 1;
}

VLiteralValue VLiteralValue::StringLiteral(VString&& literal) {
  VLiteralValue value(std::move(literal));
  const VString& text = value.text_;
  int n = text.Length();
  if (n < 2 || text[0] != u'"' || text[n - 1] != u'"') return value;
  for (int i = 1; i < n - 1; ++i)
    if (text[i] == u'\\' || text[i] == u'"') return value;
  value.kind_ = vkString;
  return value;
}
