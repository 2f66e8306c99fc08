// A unit file, or a member file of a split unit, as the storage reads it, and
// its members written back and read again.

#include <memory>

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VLogSink sink;
  VMemoryStream text(4096);
  fuzz::DecodeText(data, size, text);
  std::unique_ptr<VUnitEntity> unit;
  {
    VReader reader(&text, &sink, VFile(u"Unit.kvu"));
    if (!reader.ReadVersion()) return 0;
    unit.reset(reader.ReadUnit());
  }
  if (!unit) return 0;
  VMemoryStream written(4096);
  {
    VWriter writer(&written, &sink);
    if (!writer.WriteVersion()) return 0;
    for (VEntity* member = VEntity::FindNext(unit.get(), 0, nullptr); member;
         member = VEntity::FindNext(unit.get(), 0, member))
      if (!writer.Write(member)) return 0;
  }
  written.SetPosition(0);
  VReader again(&written, &sink, VFile(u"Unit.kvu"));
  if (again.ReadVersion()) delete again.ReadUnit();
  return 0;
}
