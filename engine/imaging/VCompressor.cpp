/*
 * Packs input into a growable buffer of bits, either verbatim, as LZW codes or as fixed nibble
 * codes. The public feeding methods reduce an offset to a byte pointer plus a bit offset, hand the
 * data to a virtual method and, except for samples, add its length to the raw size. Codes go
 * through WriteBits, which appends at the current position and enlarges the buffer on demand. LZW
 * carries its table and an unfinished match from one call to the next, so its output is complete
 * only after Flush; the nibble coder finishes within each call.
 */
#include "imaging/VCompressor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

constinit const VString VCompressor::VInvalidOp::Msg{u"Invalid compressor operation"};

namespace {

// Up to 32 bits of a byte array at a bit position, reading no byte beyond
// the last one that holds a wanted bit.
uint32_t ReadBits(const uint8_t* bytes, int64_t position, int count) {
  // Up to five bytes can be involved, hence the 64-bit accumulator: 32 bits at position 13 start
  // in byte 1 at shift 5 and need (5 + 32 + 7) / 8 = 5 bytes.
  const uint8_t* p = bytes + position / 8;
  const int shift = static_cast<int>(position % 8);
  const int needed = (shift + count + 7) / 8;
  uint64_t gathered = 0;
  for (int i = 0; i < needed; ++i) gathered |= static_cast<uint64_t>(p[i]) << (8 * i);
  gathered >>= shift;
  return static_cast<uint32_t>(count >= 32 ? gathered : gathered & ((uint64_t{1} << count) - 1));
}

}  // namespace

// The buffer comes from std::realloc, so it must go back through std::free and not delete[].
void VCompressor::FreeDeleter::operator()(uint32_t* p) const { std::free(p); }

VCompressor::VCompressor() = default;
VCompressor::~VCompressor() = default;

void VCompressor::Finish() {}
void VCompressor::Flush() {}

const void* VCompressor::GetData(int stream) const { return stream == 0 ? buffer_.get() : nullptr; }

int VCompressor::GetSize(int stream) const { return stream == 0 ? static_cast<int>(position_) : 0; }

double VCompressor::GetRatio() const {
  if (GetSize(0) == 0) return 1.0;
  int64_t sum = 0;
  // Ends only at a stream of size 0, so an override of GetSize must report 0 for the index after
  // its last stream.
  for (int stream = 0;; ++stream) {
    const int size = GetSize(stream);
    if (size == 0) break;
    sum += size;
  }
  return sum == 0 ? 1.0 : static_cast<double>(rawSize_) / static_cast<double>(sum);
}

void VCompressor::ProcessBytes(const void* source, size_t byteOffset, size_t byteCount, int unitSize) {
  Process(static_cast<const uint8_t*>(source) + byteOffset, 0, static_cast<int64_t>(8 * byteCount), 8 * unitSize);
  rawSize_ += static_cast<int64_t>(8 * byteCount);
}

void VCompressor::ProcessBits(const void* source, int64_t bitOffset, int64_t bitCount, int unitSize) {
  Process(static_cast<const uint8_t*>(source) + bitOffset / 8, static_cast<int>(bitOffset % 8), bitCount, unitSize);
  rawSize_ += bitCount;
}

void VCompressor::InsertBytes(const void* source, size_t byteOffset, size_t byteCount) {
  Insert(static_cast<const uint8_t*>(source) + byteOffset, 0, static_cast<int64_t>(8 * byteCount));
  rawSize_ += static_cast<int64_t>(8 * byteCount);
}

void VCompressor::InsertBits(const void* source, int64_t bitOffset, int64_t bitCount) {
  Insert(static_cast<const uint8_t*>(source) + bitOffset / 8, static_cast<int>(bitOffset % 8), bitCount);
  rawSize_ += bitCount;
}

void VCompressor::PreProcessBytes(const void* source, size_t byteOffset, size_t byteCount) {
  PreProcess(static_cast<const uint8_t*>(source) + byteOffset, 0, static_cast<int64_t>(8 * byteCount));
}

void VCompressor::PreProcessBits(const void* source, int64_t bitOffset, int64_t bitCount) {
  PreProcess(static_cast<const uint8_t*>(source) + bitOffset / 8, static_cast<int>(bitOffset % 8), bitCount);
}

void VCompressor::Align(int unit) {
  if (unit != 1 && unit != 2 && unit != 4) return;
  const int bits = 8 * unit;
  const int rest = static_cast<int>(position_ % bits);
  // At most 31 bits are missing, so one call is enough: unit 4 at position 40 adds 24 zero bits
  // and reaches 64.
  if (rest != 0) WriteBits(0, bits - rest);
}

void VCompressor::PreProcess(const void*, int, int64_t) {}

void VCompressor::Process(const void* source, int bitOffset, int64_t bitCount, int) {
  Insert(source, bitOffset, bitCount);
}

void VCompressor::Insert(const void* source, int bitOffset, int64_t bitCount) {
  if (bitCount <= 0) return;
  if (capacity_ - position_ < bitCount) Realloc(bitCount);
  const auto* bytes = static_cast<const uint8_t*>(source);
  for (int64_t done = 0; done < bitCount; done += 32) {
    const int count = static_cast<int>(bitCount - done < 32 ? bitCount - done : 32);
    WriteBits(ReadBits(bytes, bitOffset + done, count), count);
  }
}

void VCompressor::Realloc(int64_t bitsNeeded) {
  if (position_ + bitsNeeded + 256 < capacity_) return;
  constexpr int64_t KiB = 1024;
  auto roundUp = [](int64_t value, int64_t step) { return (value + step - 1) / step * step; };
  // Sizes are in bytes, and the steps widen with the buffer to keep reallocations rare. A first
  // request for 32 bits gives 36 bytes, rounded up to 16384, and a capacity of 131040 bits.
  int64_t size = (capacity_ + bitsNeeded + 256) / 8;
  if (size > 2048 * KiB) size = roundUp(size, 512 * KiB);
  else if (size > 512 * KiB) size = roundUp(size, 256 * KiB);
  else if (size > 256 * KiB) size = roundUp(size, 128 * KiB);
  else if (size > 128 * KiB) size = roundUp(size, 64 * KiB);
  else if (size > 64 * KiB) size = roundUp(size, 32 * KiB);
  size = roundUp(size, 16 * KiB);
  // The capacity leaves out the last 32 bits of the block; adding them back gives the end of the
  // old memory, where zeroing has to begin.
  const int64_t oldBytes = capacity_ > 0 ? (capacity_ + 32) / 8 : 0;
  auto* grown = static_cast<uint32_t*>(std::realloc(buffer_.get(), static_cast<size_t>(size)));
  // After a failure the old block is still valid and owned by buffer_. After success it is gone,
  // so buffer_ lets go of the old pointer before taking the new one; a plain reset would free it
  // twice.
  if (!grown) throw VOutOfMemory();
  (void)buffer_.release();
  buffer_.reset(grown);
  // Bits beyond the position are always 0, so that unaligned writes can OR.
  std::memset(reinterpret_cast<uint8_t*>(grown) + oldBytes, 0, static_cast<size_t>(size - oldBytes));
  capacity_ = 8 * size - 32;
}

void VCompressor::WriteBits(uint32_t value, int count) {
  if (count > 32) count = 32;
  if (count <= 0) return;
  // Stray high bits would otherwise be ORed into the place of later codes.
  if (count < 32) value &= (uint32_t{1} << count) - 1;
  if (capacity_ - position_ < 32) Realloc(32);
  uint32_t* word = buffer_.get() + position_ / 32;
  const int shift = static_cast<int>(position_ % 32);
  // Shifting a 32-bit value by 32 is undefined, so the aligned case stores one word only.
  // Otherwise a code may straddle two words: 9 bits at position 30 put 2 bits into word[0] and 7
  // into word[1].
  if (shift == 0) {
    word[0] = value;
  } else {
    word[0] |= value << shift;
    word[1] = value >> (32 - shift);
  }
  position_ += count;
}

// Replaces the whole unit: a byte written at position 12 would overwrite bits 8 to 15 and move to
// 16, so the position has to be aligned beforehand.
void VCompressor::WriteUnit(uint32_t value, int bytes) {
  if (capacity_ - position_ < 32) Realloc(32);
  const int64_t unit = position_ / (8 * bytes);
  std::memcpy(reinterpret_cast<uint8_t*>(buffer_.get()) + unit * bytes, &value, static_cast<size_t>(bytes));
  position_ = (unit + 1) * 8 * bytes;
}

void VCompressor::WriteByte(uint8_t value) { WriteUnit(value, 1); }
void VCompressor::WriteWord(uint16_t value) { WriteUnit(value, 2); }
void VCompressor::WriteLong(uint32_t value) { WriteUnit(value, 4); }

// --- LZW -------------------------------------------------------------------

VLempelZivWelch::VLempelZivWelch() : table_(std::make_unique<VNode[]>(TableSize)) {
  // The code of an entry is its index and is set only here; AddNode fills in the other fields.
  for (int i = 0; i < TableSize; ++i) table_[i] = {nullptr, nullptr, i < 256 ? i : 0, i};
  for (int i = 0; i < 257; ++i) table_[i].sibling = &table_[i + 1];
  table_[ClearCode].value = ClearValue;
  table_[EndCode].value = EndValue;
  InitTable();
  start_ = 1;
  prefix_ = nullptr;
}

VLempelZivWelch::~VLempelZivWelch() = default;

void VLempelZivWelch::InitTable() {
  // Cutting the roots off from their children forgets every string at once. Entries from 258 on
  // need no clearing, as AddNode rewrites them on reuse.
  for (int i = 0; i < 256; ++i) table_[i].child = nullptr;
  nextFree_ = &table_[258];
  width_ = 9;
}

VLempelZivWelch::VNode* VLempelZivWelch::AddNode(VNode* parent, int value) {
  if (nextFree_ == table_.get() + TableSize) return nullptr;
  VNode* node = nextFree_++;
  node->value = value;
  node->child = nullptr;
  node->sibling = parent->child;
  parent->child = node;
  // True for codes 512, 1024 and 2048, each the first to need one more bit. The table ends at
  // 4095, so the width stops at 12.
  if ((node->code & (node->code - 1)) == 0) ++width_;
  return node;
}

VLempelZivWelch::VNode* VLempelZivWelch::FindNode(VNode* first, int value) {
  for (VNode* node = first; node; node = node->sibling)
    if (node->value == value) return node;
  return nullptr;
}

// Ignores the bit offset and takes a partial last byte whole. Three bytes of 97 followed by Flush
// give 256, 97, 258, 257: the second byte misses and creates 258 for the pair, which the third
// completes.
void VLempelZivWelch::Process(const void* source, int, int64_t bitCount, int) {
  if (start_) {
    WriteBits(ClearCode, width_);
    start_ = 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(source);
  const int64_t count = (bitCount + 7) / 8;
  for (int64_t i = 0; i < count; ++i) {
    const int b = bytes[i];
    if (!prefix_) {
      // The root list holds byte b at index b.
      prefix_ = &table_[b];
      continue;
    }
    if (VNode* found = FindNode(prefix_->child, b)) {
      prefix_ = found;
      continue;
    }
    WriteBits(static_cast<uint32_t>(prefix_->code), width_);
    // With the table full the new string is dropped, and the clear code must go out at 12 bits
    // before InitTable returns to 9.
    if (!AddNode(prefix_, b)) {
      WriteBits(ClearCode, width_);
      InitTable();
    }
    prefix_ = &table_[b];
  }
}

void VLempelZivWelch::Flush() {
  if (prefix_) WriteBits(static_cast<uint32_t>(prefix_->code), width_);
  WriteBits(EndCode, width_);
  start_ = 1;
  prefix_ = nullptr;
  // The next stream starts with a clear code, which a decoder reads at 9 bits.
  InitTable();
}

void VFrameCompressor::Finish() {
  if (GetSize(0) == 0) WriteLong(0);
  // WriteLong replaces the word at the position, so the last frame must already be padded to a
  // word boundary.
  WriteLong(0);
}

// Every frame must decode alone, from its own clear code with a new table.
void VFrameCompressor::Flush() { VLempelZivWelch::Flush(); }

// --- fixed Huffman -----------------------------------------------------------

namespace {

struct NibbleCode {
  uint8_t value, length;
};
constexpr NibbleCode NibbleCodes[16] = {{0, 1},  {1, 4},  {9, 4},  {3, 5},  {5, 4},  {15, 6},  {19, 5}, {11, 5},
                                        {13, 4}, {47, 6}, {31, 6}, {63, 7}, {27, 5}, {127, 7}, {7, 5},  {23, 5}};

bool GetBit(const std::vector<uint8_t>& bytes, int64_t p) { return (bytes[p / 8] >> (p % 8)) & 1; }
void FlipBit(std::vector<uint8_t>& bytes, int64_t p) { bytes[p / 8] ^= static_cast<uint8_t>(1 << (p % 8)); }

}  // namespace

void VFixedHuffman::Process(const void* source, int, int64_t bitCount, int unitSize) {
  if (bitCount < 1) return;
  const auto byteCount = static_cast<size_t>((bitCount + 7) / 8);
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + byteCount);
  } catch (const std::bad_alloc&) {
    throw VOutOfMemory();
  }
  // The exclusive or turns repeated units into zero nibbles, which cost one bit each: with 8-bit
  // units 5, 5, 5 becomes 5, 0, 0 and takes 7 + 2 + 2 = 11 bits instead of 21.
  if (unitSize > 0) {
    // From the last unit back, so each meets the value its predecessor had.
    const int64_t units = (bitCount + unitSize - 1) / unitSize;
    for (int64_t u = units - 1; u > 0; --u)
      for (int64_t j = 0; j < unitSize; ++j) {
        const int64_t p = u * unitSize + j;
        if (p >= bitCount) break;
        if (GetBit(bytes, p - unitSize)) FlipBit(bytes, p);
      }
  }
  // Source bits past the end would otherwise change the code of the last nibble.
  if (bitCount % 8) bytes.back() &= static_cast<uint8_t>((1 << (bitCount % 8)) - 1);
  int64_t left = bitCount;
  for (uint8_t byte : bytes) {
    const NibbleCode& low = NibbleCodes[byte & 15];
    WriteBits(low.value, low.length);
    // Of 12 bits, the second byte holds 4, so its high nibble is left out and three nibbles are
    // written.
    if (left > 4) {
      const NibbleCode& high = NibbleCodes[byte >> 4];
      WriteBits(high.value, high.length);
    }
    left -= 8;
  }
}
