// Clipboard and drag-and-drop data from any program: a scrambled courier
// block and the two link texts, each read within the block's size.
#include <cstddef>
#include <cstdint>

#include "controls/core/CourierTransfer.h"
#include "shells/VCourier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    VCourier courier;
    CourierTransfer::LoadBlock(courier, data, size);
    CourierTransfer::LinkText(courier);
    CourierTransfer::AnsiLinkText(courier);
  } catch (const VException&) {
  }
  const char* text = reinterpret_cast<const char*>(data);
  CourierTransfer::TextFromAnsi(text, size);
  CourierTransfer::TextFromUnicode(text, size);
  return 0;
}
