/*
 * Packs couriers into scrambled byte blocks and back, and converts link and outside text between
 * byte forms and VString. StoreBlock and LoadBlock mirror each other: one stores and then
 * scrambles, the other unscrambles a copy and then loads. DragCursor stands apart and maps a drop
 * effect to a picture number.
 */
#include "controls/core/CourierTransfer.h"

#include <climits>

#include "foundation/VStream.h"
#include "shells/VCourier.h"

namespace CourierTransfer {

void Scramble(std::vector<uint8_t>& bytes) {
  uint8_t previous = ScrambleSeed;
  // Each result feeds the next step: bytes 01 02 become 5B 59.
  for (uint8_t& b : bytes) previous = b = static_cast<uint8_t>(b ^ previous);
}

void Unscramble(std::vector<uint8_t>& bytes) {
  uint8_t previous = ScrambleSeed;
  for (uint8_t& b : bytes) {
    // The stored byte is kept before it is overwritten, because the next byte was chained to it.
    uint8_t stored = b;
    b = static_cast<uint8_t>(stored ^ previous);
    previous = stored;
  }
}

std::vector<uint8_t> StoreBlock(const VCourier& courier) {
  VMemoryStream stream(4096);
  courier.Store(&stream);
  const uint8_t* data = static_cast<const uint8_t*>(stream.GetMemory());
  std::vector<uint8_t> bytes(data, data + stream.GetSize());
  Scramble(bytes);
  return bytes;
}

void LoadBlock(VCourier& courier, const uint8_t* data, size_t size) {
  // The stream takes its length as an int, so a larger block is rejected before the cast.
  if (size > INT_MAX) throw VCourier::VInvalidData();
  std::vector<uint8_t> bytes(data, data + size);
  Unscramble(bytes);
  VBufferStream stream(bytes.data(), static_cast<int>(bytes.size()), VStream::amRead);
  courier.Load(&stream);
}

VString LinkText(const VCourier& courier) { return courier.GetLinks().CommaList(0); }

std::string AnsiLinkText(const VCourier& courier) {
  VString text = LinkText(courier);
  VMemoryStream unicode(4096), ansi(4096);
  unicode.WriteString(text);
  // Rewinds, so that the conversion reads the text just written.
  unicode.SetPosition(0);
  VStream::Unicode2Ansi(ansi, unicode);
  const char* data = static_cast<const char*>(ansi.GetMemory());
  std::string result(data, data + ansi.GetSize());
  result.push_back('\0');
  return result;
}

VString TextFromAnsi(const char* data, size_t size) {
  std::u16string units;
  // The step through uint8_t keeps bytes from 0x80 up from being sign-extended where char is
  // signed.
  for (size_t i = 0; i < size && data[i] != 0; ++i) units.push_back(static_cast<char16_t>(static_cast<uint8_t>(data[i])));
  return VString(units.data(), units.data() + units.size());
}

VString TextFromUnicode(const char* data, size_t size) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(data[i]) | (static_cast<uint8_t>(data[i + 1]) << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return VString(units.data(), units.data() + units.size());
}

int DragCursor(int effect) {
  // The order decides when several bits are set: 0x30 gives 187.
  if (effect & 0x10) return 187;
  if (effect & 0x20) return 192;
  if (effect & 0x40) return 185;
  if (effect == 0) return 188;
  return 0;
}

}  // namespace CourierTransfer
