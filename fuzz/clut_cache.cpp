// A ClutCache file with arbitrary contents beside the histogram of a few
// pixels: a lookup finds no palette or one of 1 to 256 words, and never
// reads beyond the file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/VBitmapClutConverter.h"

namespace {

class Probe : public VBitmapClutConverter {
public:
  using VBitmapClutConverter::GetCacheHash;
  using VBitmapClutConverter::GetHistogram;
};

const std::string& CacheFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/korvane-fuzz-XXXXXX";
    std::string base = mkdtemp(name) ? name : "/tmp";
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    VBitmapClutConverter::GetCacheFolder().CreateDirectory();
    return VBitmapClutConverter::GetCacheFolder().ToHost();
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  const std::string& folder = CacheFolder();
  // The first byte: how many pixels of the input make the histogram (up to
  // 32); the rest follows the histogram in the file, or, with the high bit
  // set, is the whole file.
  size_t pixels = std::min<size_t>(data[0] & 0x1F, (size - 1) / 4);
  std::vector<uint32_t> words(pixels);
  // An empty vector has no storage to copy into.
  if (pixels) std::memcpy(words.data(), data + 1, pixels * 4);
  Probe probe;
  probe.CollectColors(words.data(), static_cast<int64_t>(words.size()));
  std::string bytes;
  if (!(data[0] & 0x80)) {
    std::vector<uint8_t> histogram = probe.GetHistogram();
    bytes.assign(histogram.begin(), histogram.end());
  }
  bytes.append(reinterpret_cast<const char*>(data + 1 + pixels * 4), size - 1 - pixels * 4);
  std::string path = folder + "/" + probe.GetCacheHash().ToUtf8() + "0000.kvc";
  std::ofstream(path, std::ios::binary) << bytes;

  uint32_t palette[256];
  int count = probe.LoadFromCache(palette);
  unlink(path.c_str());
  if (count < 0 || count > 256) abort();
  return 0;
}
