// The index file of a split unit, and its names written back.

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VLogSink sink;
  VMemoryStream text(4096);
  fuzz::DecodeText(data, size, text);
  VStringVector names;
  {
    VReader reader(&text, &sink, VFile(u".dir"));
    if (!reader.ReadVersion() || !reader.ReadIncludes(names)) return 0;
  }
  VMemoryStream written(4096);
  VWriter writer(&written, &sink);
  if (writer.WriteVersion()) writer.WriteIncludes(names);
  return 0;
}
