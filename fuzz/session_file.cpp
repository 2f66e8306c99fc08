// The session file beside a project: views, session values, breakpoints.

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "frontend/VBreakpoints.h"
#include "shells/VViewsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VLogSink sink;
  VMemoryStream text(4096);
  fuzz::DecodeText(data, size, text);
  VViewsAttrs attrs;
  VViews views;
  VBreakpoints breakpoints;
  VViewsReader reader(&text, &sink, VFile(u"Demo.kvs"));
  if (reader.ReadVersion() && reader.ReadAttrs(&attrs) && reader.ReadViews(&views))
    reader.ReadBreakpoints(&breakpoints);
  // What was read writes out again.
  VMemoryStream out(4096);
  VViewsWriter writer(&out, &sink);
  writer.WriteVersion();
  writer.WriteAttrs(&attrs);
  writer.WriteViews(&views);
  writer.WriteBreakpoints(&breakpoints);
  return 0;
}
