#pragma once

#include <QString>

#include "foundation/VString.h"

// Engine text and Qt text: both are UTF-16.
inline QString ToQString(const VString& text) { return QString::fromUtf16(text.Get(), text.Length()); }
inline VString ToVString(const QString& text) {
  const auto* first = reinterpret_cast<const char16_t*>(text.utf16());
  return VString(first, first + text.size());
}
