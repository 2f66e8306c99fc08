#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/VStream.h"

// The bytes decoded as a stored text file is: UTF-8 after a byte-order
// mark, else ANSI; the text is rewound.
inline void DecodeText(const uint8_t* data, size_t size, VMemoryStream& text) {
  VBufferStream raw(const_cast<uint8_t*>(data), static_cast<int>(size), VStream::amRead);
  if (raw.ReadBOM())
    VStream::UTF82Unicode(text, raw);
  else
    VStream::Ansi2Unicode(text, raw);
  text.SetPosition(0);
}
