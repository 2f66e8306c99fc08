#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An LZW decoder as the target reads the streams: codes least significant bit
// first, clear code 256, end code 257, and one bit more once the entry just
// assigned is 511, 1023 or 2047 (the GIF rule). Written apart from the
// encoder so that the two check each other.
class LzwDecoder {
public:
  struct Code {
    int code, width;
  };

  LzwDecoder(const void* words, int64_t bitCount) : data_(static_cast<const uint8_t*>(words)), bits_(bitCount) {}

  // One stream from the bit position up to its end code; false when the
  // stream is broken.
  bool DecodeStream(int64_t& position, std::string& out) {
    int width = 9;
    int previous = -1;
    std::vector<std::string> table;
    bool cleared = false;
    for (;;) {
      if (position + width > bits_) return false;
      const int code = Read(position, width);
      codes.push_back({code, width});
      position += width;
      if (code == 256) {
        table.assign(258, std::string());
        for (int i = 0; i < 256; ++i) table[i] = std::string(1, static_cast<char>(i));
        width = 9;
        previous = -1;
        cleared = true;
        continue;
      }
      if (!cleared) return false;
      if (code == 257) return true;
      std::string entry;
      if (code < static_cast<int>(table.size()) && code != 256 && code != 257)
        entry = table[code];
      else if (code == static_cast<int>(table.size()) && previous >= 0)
        entry = table[previous] + table[previous][0];
      else
        return false;
      if (previous >= 0 && table.size() < 4096) {
        table.push_back(table[previous] + entry[0]);
        const size_t assigned = table.size() - 1;
        if (assigned == 511 || assigned == 1023 || assigned == 2047) ++width;
      }
      out += entry;
      previous = code;
    }
  }

  std::vector<Code> codes;

private:
  int Read(int64_t position, int width) const {
    int value = 0;
    for (int i = 0; i < width; ++i, ++position)
      if (position < bits_ && ((data_[position / 8] >> (position % 8)) & 1)) value |= 1 << i;
    return value;
  }

  const uint8_t* data_;
  int64_t bits_;
};
