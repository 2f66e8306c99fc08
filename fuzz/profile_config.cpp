// The profile configuration file of a platform package.

#include <memory>

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VLogSink sink;
  VMemoryStream text(4096);
  fuzz::DecodeText(data, size, text);
  VConfigReader reader(&text, &sink, VFile(u"profile.cfg"));
  if (reader.ReadVersion()) delete reader.ReadAttrs();
  return 0;
}
