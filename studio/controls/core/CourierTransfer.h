#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/VString.h"

class VCourier;

// The toolkit-free half of carrying couriers through the clipboard and drag
// and drop: the scrambled courier block, the link texts and the drag cursor.
namespace CourierTransfer {

// The first link of the running XOR; writer and reader must agree on it.
constexpr uint8_t ScrambleSeed = 0x5A;

// Every stored byte becomes the XOR of all stream bytes up to and including it.
void Scramble(std::vector<uint8_t>& bytes);
void Unscramble(std::vector<uint8_t>& bytes);

// The courier stream, scrambled.
std::vector<uint8_t> StoreBlock(const VCourier& courier);
// Reads a scrambled block of the given size into the courier; throws
// VCourier::VInvalidData for a damaged or foreign block.
void LoadBlock(VCourier& courier, const uint8_t* data, size_t size);

// The link paths joined with ", ".
VString LinkText(const VCourier& courier);
// The same in the ANSI form ("\U" and four hex digits above 255, CR LF),
// with its terminating zero byte.
std::string AnsiLinkText(const VCourier& courier);
// Outside ANSI text: each byte the code unit of the same value, up to the
// first zero byte or the end of the block.
VString TextFromAnsi(const char* data, size_t size);
// Outside UTF-16 text (little-endian bytes), up to the first zero unit or the
// end of the block; an odd last byte is dropped.
VString TextFromUnicode(const char* data, size_t size);

// The drag cursor picture for the effect the target answered; 0 for the
// system's default cursors.
int DragCursor(int effect);

}  // namespace CourierTransfer
