// Reads arbitrary bytes as a CLUT file: a read ends with colours and no
// message or with no colours and one fatal error, and the colours read are
// written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "imaging/VClutFile.h"

namespace {

int Read(VMemoryStream& text, VLogSink& log, uint32_t* values, int minimum, int maximum) {
  VClutReader reader(&text, &log, u"Fuzz.txt");
  return reader.ReadVersion() ? reader.ReadClut(values, minimum, maximum) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  VMemoryStream text;
  fuzz::DecodeText(data, size, text);
  VLogSink log;
  uint32_t values[256];
  int count = Read(text, log, values, 1, 256);
  if ((count > 0) == (log.GetCount(0) != 0)) abort();
  if (count == 0) return 0;

  VMemoryStream written;
  {
    VClutWriter writer(&written, nullptr);
    writer.WriteVersion();
    writer.WriteHead();
    for (int i = 0; i < count; ++i) {
      uint32_t c = values[i];
      int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF, a = c >> 24;
      if (i + 1 < count)
        writer.WriteEntry(r, g, b, a);
      else
        writer.WriteLastEntry(r, g, b, a);
    }
    writer.WriteFoot();
  }
  written.SetPosition(0);
  uint32_t again[256];
  if (Read(written, log, again, count, count) != count) abort();
  for (int i = 0; i < count; ++i)
    if (again[i] != values[i]) abort();
  return 0;
}
