// Motion-JPEG files, AVI or JPEG sequences: the parser is started and up to
// 64 frames are read. The parser takes a file, so the input is written to a
// file of this process first. Refusals are the parser's exception.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/VAviParser.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    std::string p = "/tmp/korvane-fuzz-avi-" + std::to_string(getpid()) + ".avi";
    std::atexit([] { std::remove(ScratchFile().c_str()); });
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  try {
    VAviParser parser{VFile(VString::FromUtf8(path))};
    uint32_t count = 0, duration = 0, width = 0, height = 0;
    parser.Start(count, duration, width, height);
    for (uint32_t i = 0; i < count && i < 64; ++i) std::unique_ptr<VBitmap> frame(parser.GetNextFrame());
  } catch (const VAviParser::VParserError&) {
  }
  return 0;
}
