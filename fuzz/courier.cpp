// Clipboard and drag-and-drop data: a courier stream from any program.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/VStream.h"
#include "model/VEntity.h"
#include "shells/VCourier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  VBufferStream stream(const_cast<uint8_t*>(data), static_cast<int>(size), VStream::amRead);
  try {
    VCourier courier(&stream);
    courier.GetNames();
    courier.GetLinks();
    // What a paste does next: parse the content.
    for (std::unique_ptr<VEntity> entity(courier.GetFirst()); entity; entity.reset(courier.GetNext())) {
    }
    VCourier copy(courier);
    VMemoryStream stored(4096);
    copy.Store(&stored);
  } catch (const VException&) {
  }
  return 0;
}
