#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BitmapBuilder.h"
#include "BitmapRecord.h"

// The hex numbers of a generated block: from the line starting with the
// marker up to the next line that names a macro; width gives the bytes of
// each number, read back in little-endian order.
inline std::vector<uint8_t> DumpBytes(const std::string& body, const std::string& marker, int width) {
  std::vector<uint8_t> bytes;
  size_t at = body.find(marker);
  if (at == std::string::npos) return bytes;
  at = body.find('\n', at);
  const size_t end = body.find("KV_", at);
  const std::string block = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
  for (size_t x = block.find("0x"); x != std::string::npos; x = block.find("0x", x + 2)) {
    const uint64_t value = std::stoull(block.substr(x + 2, static_cast<size_t>(2 * width)), nullptr, 16);
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return bytes;
}

// The x, y, width, height and offsets of every generated frame line.
inline std::vector<XBitmapFrame> FrameLines(const std::string& body) {
  std::vector<XBitmapFrame> frames;
  const std::string mark = "KV_BITMAP_FRAME( ";
  for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at + 1)) {
    XBitmapFrame f{};
    unsigned o1 = 0, o2 = 0;
    sscanf(body.c_str() + at + mark.size(), "%d, %d, %d, %d, 0x%x, 0x%x", &f.x, &f.y, &f.width, &f.height, &o1, &o2);
    f.offset1 = static_cast<int32_t>(o1), f.offset2 = static_cast<int32_t>(o2);
    frames.push_back(f);
  }
  return frames;
}

inline bool operator==(const XBitmapFrame& a, const XBitmapFrame& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.offset1 == b.offset1 &&
         a.offset2 == b.offset2;
}

struct RecordDeleter {
  void operator()(XBitmapResource* record) const { BitmapRecord::Delete(record); }
};
using Record = std::unique_ptr<XBitmapResource, RecordDeleter>;
