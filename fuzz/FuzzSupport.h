#pragma once

// Helpers shared by the fuzz targets.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/VFileStream.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"

namespace fuzz {

// The bytes decoded as a text file is on loading: UTF-8 after a byte-order
// mark, else the ANSI form; the text is rewound. UTF-16 is refused, which
// leaves no text.
inline void DecodeText(const uint8_t* data, size_t size, VMemoryStream& text) {
  try {
    VFileStream::DecodeText(VFile(u"input"), reinterpret_cast<const char*>(data), static_cast<int>(size), text);
  } catch (const VException&) {
    text.Clear();
  }
}

// The bytes as UTF-16 code units, two bytes each, little-endian; an odd last byte is dropped.
inline VString Units(const uint8_t* data, size_t size) {
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return VString(units.data(), static_cast<int>(units.size()));
}

// The input cut at every line that holds only the separator: the first part
// and those behind each separator line.
inline std::vector<std::string_view> Split(const uint8_t* data, size_t size, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string line = "\n" + std::string(separator) + "\n";
  for (size_t at; (at = rest.find(line)) != std::string_view::npos; rest = rest.substr(at + line.size()))
    parts.push_back(rest.substr(0, at));
  parts.push_back(rest);
  return parts;
}

// A folder of this process for targets whose readers take files; removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
    std::string pattern = (base / "korvane-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    static const std::string made = pattern;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Empties the folder, keeping it.
inline void ClearFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) abort();
}

}  // namespace fuzz
