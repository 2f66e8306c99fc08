// A project file as the storage reads it, and the model written back and read again.

#include <memory>

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VLogSink sink;
  VMemoryStream text(4096);
  fuzz::DecodeText(data, size, text);
  std::unique_ptr<VRoot> root;
  {
    VReader reader(&text, &sink, VFile(u"App.kvp"));
    if (!reader.ReadVersion()) return 0;
    root.reset(reader.ReadRoot());
  }
  if (!root) return 0;
  VMemoryStream written(4096);
  {
    VWriter writer(&written, &sink);
    if (!writer.WriteVersion() || !writer.Write(root.get())) return 0;
  }
  written.SetPosition(0);
  VReader again(&written, &sink, VFile(u"App.kvp"));
  if (again.ReadVersion()) delete again.ReadRoot();
  return 0;
}
