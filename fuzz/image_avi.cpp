// Motion-JPEG files, AVI or JPEG sequences: the parser is started and up to
// 64 frames are read as bitmaps, then once more from the start straight into
// rows of a wider buffer, as the grid of a resource takes them (for frames
// of up to a million pixels). The parser takes a file, so the input is
// written to a file in a folder of this process first. Refusals are the
// parser's exception; a scratch file that cannot be opened again is no
// finding.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/VFileStream.h"
#include "imaging/VAviParser.h"

namespace {

// Plain arrays: the exit handler runs after static strings are destroyed.
char folder[] = "/tmp/avi-fuzz-XXXXXX";
char path[sizeof folder + 16];

const char* ScratchFile() {
  if (path[0] == 0) {
    if (!mkdtemp(folder)) abort();
    std::snprintf(path, sizeof path, "%s/input.avi", folder);
    std::atexit([] {
      std::remove(path);
      rmdir(folder);
    });
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = ScratchFile();
  FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  try {
    VAviParser parser{VFile(VString::FromUtf8(path))};
    uint32_t count = 0, duration = 0, width = 0, height = 0;
    parser.Start(count, duration, width, height);
    for (uint32_t i = 0; i < count && i < 64; ++i) std::unique_ptr<VBitmap> frame(parser.GetNextFrame());
    parser.Start(count, duration, width, height);
    if (uint64_t{width} * height <= (1u << 20)) {
      const size_t stride = size_t{width} + 3;
      std::vector<uint32_t> rows(stride * height);
      for (uint32_t i = 0; i < count && i < 64; ++i) parser.ReadNextFrame(rows.data(), stride);
    }
  } catch (const VAviParser::VParserError&) {
  } catch (const VFileStream::VFileError&) {
  }
  return 0;
}
