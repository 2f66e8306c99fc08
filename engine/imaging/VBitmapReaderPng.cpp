/*
 * Decodes a PNG stream into the bitmap: signature, CRC-checked chunks, inflate, row filters, then
 * 32-bit pixel words. Read drives the chunk loop, and the header chunk must come first because it
 * sets the sizes the later steps rely on. The first IDAT chunk starts a pull chain for the whole
 * image: ReadRow asks Decode for bytes, Decode asks the bit reader, and GetByte loads the next
 * IDAT chunk when the current one runs out. State kept in members lets a code, a match or a block
 * straddle rows and chunks. Errors thrown inside are replaced by a single message in Read.
 */
#include "imaging/VBitmapReaderPng.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

const VString VBitmapReaderPng::VBitmapError::Msg1 = u"Loading PNG file failed. Internal Error.";
// Read puts the file's path in place of %0; a memory block has no path and gets Msg1.
const VString VBitmapReaderPng::VBitmapError::Msg2 =
    u"Can not read the image file '%0'. The file is not a valid *.PNG file.";
// Thrown by Error and caught in Read, which replaces it, so callers of Read do not see this text.
const VString VBitmapReaderPng::VBitmapError::Msg3 = u"PNG Decoder Error.";

namespace {

// Packs a name in the byte order BigEndianToSystem32 gives chunkType_, so the two compare as plain
// numbers and can serve as case labels: "IHDR" is 0x49484452.
constexpr uint32_t Type(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint32_t(uint8_t(name[3]));
}

// Indexed by literal/length symbol minus 257. Symbol 266 has index 9: base 13 and one extra bit,
// so a length of 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance code. Code 4 is base 5 with one extra bit, so 5 or 6; code 29 reaches 24577
// + 8191 = 32768, exactly the window's size.
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Dynamic blocks send the code length lengths in this order and may stop early; those not sent
// stay 0, meaning unused.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Works as a wrap only because the window holds 32768 bytes, a power of two.
constexpr uint32_t kWindowMask = 32767;

// Deflate expands at most about 1032 times.
constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace

// --- Huffman tables ----------------------------------------------------------

VHuffmanDecoderPng::~VHuffmanDecoderPng() = default;

// Builds canonical codes from code lengths: symbols are sorted by length, then by value, and codes
// of one length are consecutive. With the fixed literal lengths, 24 symbols of 7 bits take codes 0
// to 23, the 8-bit codes start at (0 + 24) * 2 = 48, and the 9-bit codes at (48 + 152) * 2 = 400.
// Length 0 marks a symbol that has no code.
void VHuffmanDecoderPng::MakeTable(int count, const uint8_t* lengths) {
  count_ = std::clamp(count, 0, MaxSymbols);
  int perLength[16] = {};
  for (int s = 0; s < count_; ++s) ++perLength[lengths[s] & 15];
  int index = 0, code = 0;
  for (int length = 1; length < 16; ++length) {
    firstIndex_[length] = index;
    for (int s = 0; s < count_; ++s)
      if ((lengths[s] & 15) == length) symbols_[index++] = static_cast<uint16_t>(s);
    // perLength[0] counts the unused symbols and is left out, or it would shift every code.
    code = (code + (length > 1 ? perLength[length - 1] : 0)) << 1;
    firstCode_[length] = code;
    // -1 marks a length without codes, which Decode skips.
    maxCode_[length] = perLength[length] ? code + perLength[length] - 1 : -1;
  }
  // The shortest length wins a bit pattern, as in Decode.
  std::fill(std::begin(fast_), std::end(fast_), 0);
  for (int length = 1; length <= FastBits; ++length) {
    for (int n = 0; n < perLength[length]; ++n) {
      const int32_t value = firstCode_[length] + n;
      // Too many codes for the lengths given would need more than length bits; Decode cannot match
      // those, so they get no fast entry either.
      if (value >= (1 << length)) break;
      uint32_t reversed = 0;
      // Codes are sent highest bit first, but the bit buffer holds the earliest bit lowest, so the
      // index is the code reversed: 00110000 is found at 00001100.
      for (int bit = 0; bit < length; ++bit) reversed |= ((value >> bit) & 1u) << (length - 1 - bit);
      // Symbol above, length in the low four bits. A length is at least 1, so an entry of 0 can
      // mean that no short code matches.
      const uint16_t entry = static_cast<uint16_t>(symbols_[firstIndex_[length] + n] << 4 | length);
      for (uint32_t fill = reversed; fill < (1u << FastBits); fill += 1u << length)
        if (!fast_[fill]) fast_[fill] = entry;
    }
  }
}

// The slow path, bit by bit. It takes its bits through GetBits, so unlike the fast table it can
// follow a code into the next IDAT chunk.
int VHuffmanDecoderPng::Decode(VBitmapReaderPng& reader) const {
  int32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    code = code << 1 | static_cast<int32_t>(reader.GetBits(1));
    if (maxCode_[length] >= 0 && code >= firstCode_[length] && code <= maxCode_[length])
      return symbols_[firstIndex_[length] + code - firstCode_[length]];
  }
  // No code matches even after 15 bits, the longest deflate allows.
  return Invalid;
}

// --- reader ------------------------------------------------------------------

VBitmapReaderPng::VBitmapReaderPng(VBitmap* bitmap, const VFile& file)
    : VBitmapReader(bitmap, file),
      window_(new uint8_t[kWindowMask + 1]()),
      literals_(std::make_unique<VHuffmanDecoderPng>()),
      distances_(std::make_unique<VHuffmanDecoderPng>()) {
  MakeCrcTable();
}

VBitmapReaderPng::VBitmapReaderPng(VBitmap* bitmap, const void* data, int length)
    : VBitmapReader(bitmap, data, length),
      window_(new uint8_t[kWindowMask + 1]()),
      literals_(std::make_unique<VHuffmanDecoderPng>()),
      distances_(std::make_unique<VHuffmanDecoderPng>()) {
  MakeCrcTable();
}

VBitmapReaderPng::~VBitmapReaderPng() = default;

void VBitmapReaderPng::Error() { throw VBitmapError(VBitmapError::Msg3); }

void VBitmapReaderPng::MakeCrcTable() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // The CRC-32 polynomial in reflected form, matching the low-bit-first shift in CalculateCrc.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crcTable_[n] = c;
  }
}

// Works on the raw register, with no preset or final inversion, so that the result of one call can
// be passed to the next; ReadChunk adds both.
uint32_t VBitmapReaderPng::CalculateCrc(uint32_t value, const uint8_t* bytes, size_t length) const {
  for (size_t i = 0; i < length; ++i) value = crcTable_[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}

uint16_t VBitmapReaderPng::BigEndianToSystem(const uint8_t bytes[2]) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t VBitmapReaderPng::BigEndianToSystem32(const uint8_t bytes[4]) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

uint32_t VBitmapReaderPng::GetChunkType() const { return BigEndianToSystem32(chunkType_); }

// One step of Adler-32: the running sum in the low half, the sum of those sums in the high half.
// From 1, the byte 97 gives 98 in both, 0x00620062.
uint32_t VBitmapReaderPng::Adler(uint32_t value, uint8_t byte) {
  const uint32_t a = ((value & 0xFFFF) + byte) % 65521;
  const uint32_t b = ((value >> 16) + a) % 65521;
  return b << 16 | a;
}

void VBitmapReaderPng::Read() {
  try {
    if (!stream_) Error();
    headerSeen_ = paletteSeen_ = dataComplete_ = endSeen_ = lastBlock_ = streamEnd_ = false;
    paletteChunks_ = 0;
    ReadSignature();
    // The other chunk handlers use the size, depth and colour type from the header, so nothing may
    // come before it.
    if (ReadChunk() < 4 || GetChunkType() != Type("IHDR")) Error();
    ProcessChunk();
    while (!endSeen_ && ReadChunk() == 4) ProcessChunk();
    // The loop also ends when the stream does, so a missing IEND is accepted as long as the pixels
    // are complete.
    if (!dataComplete_) Error();
  } catch (...) {
    // Catches whatever was thrown, not just Error, so callers meet one exception type. The bitmap
    // may already have its new size and some rows by then.
    if (IsFile()) throw VBitmapError(VBitmapError::Msg2.Format(GetFilePath()));
    throw VBitmapError(VBitmapError::Msg1);
  }
}

void VBitmapReaderPng::ReadSignature() {
  static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  uint8_t bytes[8];
  if (stream_->ReadData(bytes, 8) != 8 || std::memcmp(bytes, signature, 8) != 0) Error();
}

// Loads one chunk into chunk_ and returns 4. A smaller number means that the stream ended before a
// full length field; damage after that point throws.
int VBitmapReaderPng::ReadChunk() {
  uint8_t bytes[4];
  const int n = stream_->ReadData(bytes, 4);
  if (n < 4) return n;
  const uint32_t length = BigEndianToSystem32(bytes);
  // The length must fit what is left of the stream, so that a forged one
  // cannot make the chunk buffer huge.
  const int64_t left = int64_t{stream_->GetSize()} - stream_->GetPosition();
  // The 8 are the type and the CRC. With 20 bytes left, a length of 13 needs 21 and is refused.
  if (length > 0x7FFFFFFF || int64_t{length} + 8 > left) Error();
  if (stream_->ReadData(chunkType_, 4) != 4) Error();
  // The buffer only grows, so chunkLength_, not chunk_.size(), tells how many bytes are valid.
  if (chunk_.size() < length) chunk_.resize(length);
  if (length > 0 && stream_->ReadData(chunk_.data(), static_cast<int>(length)) != static_cast<int>(length)) Error();
  if (stream_->ReadData(bytes, 4) != 4) Error();
  chunkCrc_ = BigEndianToSystem32(bytes);
  // The CRC covers type and data but not the length field.
  const uint32_t crc = CalculateCrc(CalculateCrc(0xFFFFFFFFu, chunkType_, 4), chunk_.data(), length) ^ 0xFFFFFFFFu;
  if (crc != chunkCrc_) Error();
  chunkLength_ = length;
  position_ = 0;
  return 4;
}

void VBitmapReaderPng::ProcessChunk() {
  switch (GetChunkType()) {
    case Type("IHDR"): ProcessHeader(); break;
    case Type("PLTE"): ProcessPalette(); break;
    case Type("IDAT"):
      // ReadPixelData consumes the run of IDAT chunks that holds the image, so one met here
      // afterwards is an error.
      if (dataComplete_) Error();
      ReadPixelData();
      break;
    case Type("IEND"): endSeen_ = true; break;
    // Other chunk types are skipped; their CRC has been checked by now.
    default: break;
  }
}

namespace {

// Bytes of n pixels of a row.
uint64_t RowBytes(uint64_t pixels, int colorType, int depth) {
  switch (colorType) {
    case 2: return pixels * 3 * depth / 8;
    case 4: return pixels * 2 * depth / 8;
    case 6: return pixels * 4 * depth / 8;
    default: return (pixels * depth + 7) / 8;
  }
}

}  // namespace

// Checks all fields before the bitmap is touched: SetSize and SetFormat come last, so a bad header
// leaves it as it was.
void VBitmapReaderPng::ProcessHeader() {
  if (headerSeen_ || chunkLength_ != 13) Error();
  const uint8_t* h = chunk_.data();
  width_ = BigEndianToSystem32(h);
  height_ = BigEndianToSystem32(h + 4);
  depth_ = h[8];
  colorType_ = h[9];
  interlace_ = h[12];
  // Compression and filter method have 0 as their one defined value; interlace is 0 or 1.
  if (h[10] != 0 || h[11] != 0 || interlace_ > 1) Error();
  VColorFormat format;
  const int d = depth_;
  switch (colorType_) {
    case 0:
      if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16) Error();
      format = Gray8;
      break;
    case 2:
    case 4:
    case 6:
      if (d != 8 && d != 16) Error();
      format = colorType_ == 2 ? Rgb888 : colorType_ == 4 ? Graya88 : Rgba8888;
      break;
    case 3:
      if (d != 1 && d != 2 && d != 4 && d != 8) Error();
      format = d == 1 ? Index1 : d == 2 ? Index2 : d == 4 ? Index4 : Index8;
      break;
    default: Error();
  }
  // Widened to 64 bits first, as the product of two 32-bit sizes could overflow.
  if (width_ == 0 || height_ == 0 || uint64_t{width_} * height_ > static_cast<uint64_t>(MaxPixels)) Error();
  rowLength_ = RowBytes(width_, colorType_, depth_);
  // Refuses a tiny file that claims a huge image before memory is set aside for it. The 1 is the
  // filter byte of a row. An 8-bit RGBA image of 8192 by 4096 needs 32769 * 4096 bytes, so a
  // stream under 130059 bytes cannot hold it.
  if ((rowLength_ + 1) * uint64_t{height_} / kMaxInflateRatio > static_cast<uint64_t>(stream_->GetSize())) Error();
  // The distance in bytes to the same sample of the pixel on the left: 3 for 8-bit RGB, 8 for
  // 16-bit RGBA. Pixels smaller than a byte use 1.
  switch (colorType_) {
    case 2: filterDistance_ = d * 3 / 8; break;
    case 4: filterDistance_ = d / 4; break;
    case 6: filterDistance_ = d / 2; break;
    default: filterDistance_ = d == 16 ? 2 : 1; break;
  }
  SetSize(static_cast<int>(width_), static_cast<int>(height_));
  SetFormat(format);
  headerSeen_ = true;
}

void VBitmapReaderPng::ProcessPalette() {
  if (paletteChunks_++ >= 1 || colorType_ == 0 || colorType_ == 4) Error();
  // Three bytes per entry and at most 256 entries.
  if (chunkLength_ % 3 != 0 || chunkLength_ > 768) Error();
  // For true colour a palette is just a suggestion to the display, so its entries are not stored.
  if (colorType_ != 3) return;
  for (uint32_t i = 0; i < chunkLength_ / 3; ++i) {
    const uint8_t* c = chunk_.data() + 3 * i;
    // Red goes in the lowest byte and alpha in the highest, the layout PixelWord uses too.
    SetColor(static_cast<int>(i), uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | 0xFF000000u);
  }
  paletteSeen_ = true;
}

uint8_t VBitmapReaderPng::GetByte() {
  // The image data runs on only into the IDAT chunks that follow at once.
  while (position_ >= chunkLength_)
    if (ReadChunk() < 4 || GetChunkType() != Type("IDAT")) Error();
  return chunk_[position_++];
}

// Takes bits lowest first: from the byte 10110101, GetBits(3) gives 101, which is 5, and then
// GetBits(5) gives 10110, which is 22. A count of 0 returns 0 and reads nothing, which symbols
// without extra bits rely on.
uint32_t VBitmapReaderPng::GetBits(int count) {
  // Further chunks are read only for bits that are needed.
  while (bitCount_ < count) {
    bits_ |= uint64_t{GetByte()} << bitCount_;
    bitCount_ += 8;
  }
  const uint32_t value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << count) - 1));
  bits_ >>= count;
  bitCount_ -= count;
  return value;
}

// Looks ahead within the loaded chunk only, so it never fails and never reads a chunk that may not
// be needed. The limit of 56 leaves room for one more byte in the 64 bits.
void VBitmapReaderPng::Refill() {
  while (bitCount_ <= 56 && position_ < chunkLength_) {
    bits_ |= uint64_t{chunk_[position_++]} << bitCount_;
    bitCount_ += 8;
  }
}

void VBitmapReaderPng::Align() {
  // Bytes enter the buffer whole, so the remainder modulo 8 is what is left of the byte being
  // read. Whole bytes loaded ahead stay.
  bits_ >>= bitCount_ % 8;
  bitCount_ -= bitCount_ % 8;
}

// Valid only after Align. Bytes that Refill has already taken from the chunk must be used before
// GetByte may fetch a new one.
uint8_t VBitmapReaderPng::AlignedByte() {
  if (bitCount_ < 8) return GetByte();
  return static_cast<uint8_t>(GetBits(8));
}

int VBitmapReaderPng::DecodeSymbol(const VHuffmanDecoderPng& table) {
  if (bitCount_ < VHuffmanDecoderPng::FastBits) Refill();
  const uint16_t entry = table.fast_[bits_ & ((1u << VHuffmanDecoderPng::FastBits) - 1)];
  const int length = entry & 15;
  // Near the end of a chunk the index may contain zeros in place of bits not yet loaded. A match
  // counts only if all its bits are really there; otherwise the slow path reads on.
  if (length && length <= bitCount_) {
    bits_ >>= length;
    bitCount_ -= length;
    return entry >> 4;
  }
  return table.Decode(*this);
}

// Gives the same result as Adler for a run of bytes, but takes the remainder once per block
// instead of once per byte.
void VBitmapReaderPng::AddAdler(const uint8_t* bytes, size_t length) {
  uint32_t a = adler_ & 0xFFFF, b = adler_ >> 16;
  while (length > 0) {
    // 5552 bytes keep the sums within 32 bits.
    const size_t n = std::min<size_t>(length, 5552);
    for (size_t i = 0; i < n; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    bytes += n;
    length -= n;
  }
  adler_ = b << 16 | a;
}

void VBitmapReaderPng::ReadPixelData() {
  if (colorType_ == 3 && !paletteSeen_) Error();
  // Both rows get the full row length, which the shorter rows of interlaced passes fit into. The
  // zeros stand in for the row above the first.
  rows_[0].assign(rowLength_, 0);
  rows_[1].assign(rowLength_, 0);
  current_ = 0;
  OpenStream();
  if (interlace_)
    ReadInterlaced();
  else
    ReadNoninterlaced();
  uint8_t extra;
  // Asking for one byte past the last row makes Decode read the end-of-block symbol and check the
  // checksum. Getting a byte means there is more data than the image needs.
  if (!streamEnd_ && Decode(1, &extra) != 0) Error();
  dataComplete_ = true;
}

void VBitmapReaderPng::OpenStream() {
  const uint32_t cmf = GetByte(), flg = GetByte();
  // Requires method 8 (deflate), a header that is a multiple of 31, a window of at most 32768
  // bytes and no preset dictionary. The common 0x78 0x9C is 30876 = 31 * 996.
  if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0 || (cmf & 0x80) || (flg & 0x20)) Error();
  adler_ = 1;
  bits_ = 0;
  bitCount_ = 0;
  streamEnd_ = lastBlock_ = false;
  windowPosition_ = copyPosition_ = copyLeft_ = 0;
  StartNewDataSet();
}

// Reads a block header and prepares its decoding. The window is kept, since matches may reach back
// into earlier blocks.
void VBitmapReaderPng::StartNewDataSet() {
  lastBlock_ = GetBits(1);
  const uint32_t type = GetBits(2);
  stored_ = false;
  if (type == 0) {
    Align();
    uint8_t bytes[4];
    // The length and its complement are stored low byte first, unlike the big-endian numbers of
    // PNG itself.
    for (uint8_t& b : bytes) b = AlignedByte();
    const uint32_t length = bytes[0] | bytes[1] << 8, complement = bytes[2] | bytes[3] << 8;
    // An empty stored block is what a sync flush leaves; it is valid.
    if ((length ^ complement) != 0xFFFF) Error();
    stored_ = true;
    storedLeft_ = length;
  } else if (type == 1) {
    // The fixed code has 288 symbols to be complete; Decode refuses 286 and 287 when they turn up
    // in the data.
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    literals_->MakeTable(288, lengths);
    std::fill(lengths, lengths + 32, 5);
    distances_->MakeTable(32, lengths);
  } else if (type == 2) {
    // The order of these reads is the order in the stream: 257 to 288 literal codes, 1 to 32
    // distance codes, 4 to 19 code length codes.
    const int literalCount = static_cast<int>(GetBits(5)) + 257, distanceCount = static_cast<int>(GetBits(5)) + 1,
              codeCount = static_cast<int>(GetBits(4)) + 4;
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < codeCount; ++i) codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(GetBits(3));
    VHuffmanDecoderPng codes;
    codes.MakeTable(19, codeLengths);
    // One sequence: a repeat may run on from the literal lengths into the
    // distance lengths (deflate allows it, and some encoders do it).
    uint8_t lengths[288 + 32] = {};
    ReadLengths(codes, lengths, literalCount + distanceCount);
    literals_->MakeTable(literalCount, lengths);
    distances_->MakeTable(distanceCount, lengths + literalCount);
  } else {
    Error();
  }
}

// Fills exactly count lengths. Symbols below 16 are lengths themselves; 16 repeats the previous
// length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes 11 to 138.
void VBitmapReaderPng::ReadLengths(const VHuffmanDecoderPng& decoder, uint8_t* lengths, int count) {
  for (int i = 0; i < count;) {
    const int symbol = decoder.Decode(*this);
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    int repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      // A sequence that starts by repeating has nothing to repeat.
      if (i == 0) Error();
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(GetBits(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(GetBits(3));
    } else if (symbol == 18) {
      repeat = 11 + static_cast<int>(GetBits(7));
    } else {
      Error();
    }
    if (i + repeat > count) Error();
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
  }
}

// Compares the checksum after the last block with the sum so far, so Decode must add its pending
// bytes first.
void VBitmapReaderPng::CheckAdler() {
  Align();
  uint8_t bytes[4];
  for (uint8_t& b : bytes) b = AlignedByte();
  if (BigEndianToSystem32(bytes) != adler_) Error();
  streamEnd_ = true;
}

// Inflates up to count bytes and returns how many it produced; fewer means that the stream ended.
// An unfinished match stays in copyLeft_ and copyPosition_ and goes on in the next call.
int VBitmapReaderPng::Decode(int count, uint8_t* buffer) {
  uint8_t* const window = window_.get();
  int produced = 0, summed = 0;
  while (produced < count && !streamEnd_) {
    if (copyLeft_ > 0) {
      // Byte by byte: a match may overlap the bytes it writes.
      const uint32_t n = std::min<uint32_t>(copyLeft_, static_cast<uint32_t>(count - produced));
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t byte = window[copyPosition_++ & kWindowMask];
        window[windowPosition_++ & kWindowMask] = byte;
        buffer[produced++] = byte;
      }
      copyLeft_ -= n;
      continue;
    }
    // The default is end of block, so a stored block with no bytes left ends the same way as a
    // compressed one.
    int symbol = 256;
    if (stored_) {
      if (storedLeft_ > 0) {
        --storedLeft_;
        symbol = AlignedByte();
      }
    } else {
      symbol = DecodeSymbol(*literals_);
    }
    if (symbol < 256) {
      window[windowPosition_++ & kWindowMask] = static_cast<uint8_t>(symbol);
      buffer[produced++] = static_cast<uint8_t>(symbol);
    } else if (symbol == 256) {
      if (lastBlock_) {
        // The bytes of this call are not in adler_ yet. Moving summed keeps the call at the end
        // from adding them twice.
        AddAdler(buffer + summed, static_cast<size_t>(produced - summed));
        summed = produced;
        CheckAdler();
      } else {
        StartNewDataSet();
      }
    } else {
      if (symbol > 285) Error();
      const int k = symbol - 257;
      const uint32_t length = kLengthBase[k] + GetBits(kLengthExtra[k]);
      const int code = DecodeSymbol(*distances_);
      if (code > 29) Error();
      const uint32_t distance = kDistanceBase[code] + GetBits(kDistanceExtra[code]);
      // Positions run on without wrapping and are masked at each access: position 40000 with
      // distance 100 starts at 39900, which is window byte 7132.
      copyPosition_ = windowPosition_ - distance;
      copyLeft_ = length;
    }
  }
  AddAdler(buffer + summed, static_cast<size_t>(produced - summed));
  return produced;
}

// Picks the neighbour closest to left + above - upperLeft. For 10, 20 and 15 the estimate is 15,
// so upperLeft wins. Ties go to left, then above; the encoder used the same order, so it must not
// change.
int VBitmapReaderPng::PaethPredictor(int left, int above, int upperLeft) {
  const int p = left + above - upperLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upperLeft);
  if (pa <= pb && pa <= pc) return left;
  if (pb <= pc) return above;
  return upperLeft;
}

// Undoes the filter in place, modulo 256. Going from left to right matters: row[i - d] must
// already be restored when it is used.
void VBitmapReaderPng::FilterRow(int filterType) {
  uint8_t* row = rows_[current_].data();
  const uint8_t* prior = rows_[1 - current_].data();
  const size_t d = filterDistance_;
  switch (filterType) {
    case 0: break;
    case 1:
      for (size_t i = d; i < rowLength_; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - d]);
      break;
    case 2:
      for (size_t i = 0; i < rowLength_; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      break;
    case 3: {
      // The first pixel has no left neighbour.
      const size_t head = std::min(d, rowLength_);
      for (size_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i] / 2);
      // The sum is formed as an int, so it keeps its ninth bit: 200 and 100 average to 150.
      for (size_t i = head; i < rowLength_; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - d] + prior[i]) / 2);
      break;
    }
    case 4: {
      const size_t head = std::min(d, rowLength_);
      // With left and upper left both 0, the predictor comes out as the byte above.
      for (size_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(0, prior[i], 0));
      for (size_t i = head; i < rowLength_; ++i)
        row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - d], prior[i], prior[i - d]));
      break;
    }
    default: Error();
  }
}

void VBitmapReaderPng::ReadRow(size_t length) {
  uint8_t filter;
  if (Decode(1, &filter) != 1) Error();
  // The row just finished becomes the prior row, and the older one is overwritten.
  current_ = 1 - current_;
  // FilterRow works on rowLength_ bytes, so it must be set before that call.
  rowLength_ = length;
  if (Decode(static_cast<int>(length), rows_[current_].data()) != static_cast<int>(length)) Error();
  FilterRow(filter);
}

void VBitmapReaderPng::ReadNoninterlaced() {
  const size_t length = rowLength_;
  for (uint32_t y = 0; y < height_; ++y) {
    ReadRow(length);
    CopyNoninterlacedRowToImage(y);
  }
}

void VBitmapReaderPng::ReadInterlaced() {
  // Row step, column step, first row and first column of the seven Adam7 passes.
  static const uint32_t passes[7][4] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                                        {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};
  // ReadRow changes rowLength_ to the length of a pass row, so the full length is put back at the
  // end.
  const size_t fullLength = rowLength_;
  for (pass_ = 0; pass_ < 7; ++pass_) {
    const auto [rowStep, columnStep, firstRow, firstColumn] = passes[pass_];
    // A pass without pixels has no bytes in the stream, not even filter bytes; reading rows for it
    // would lose the place.
    if (firstRow >= height_ || firstColumn >= width_) continue;
    // Rounded up: at width 10, the first pass has (10 + 7) / 8 = 2 pixels, in columns 0 and 8, and
    // the second (6 + 7) / 8 = 1, in column 4.
    const uint32_t count = (width_ - firstColumn + columnStep - 1) / columnStep;
    const size_t length = RowBytes(count, colorType_, depth_);
    // Each pass is filtered as an image of its own, so its first row must not see the last row of
    // the pass before.
    std::fill(rows_[0].begin(), rows_[0].end(), 0);
    std::fill(rows_[1].begin(), rows_[1].end(), 0);
    for (uint32_t y = firstRow; y < height_; y += rowStep) {
      ReadRow(length);
      CopyInterlacedRowToImage(y, firstColumn, columnStep, count);
    }
  }
  rowLength_ = fullLength;
}

// Samples of 16 bits are cut to their high byte, which comes first; s is the step from one sample
// to the next.
uint32_t VBitmapReaderPng::PixelWord(const uint8_t* row, uint32_t index) const {
  const size_t s = depth_ == 16 ? 2 : 1;
  auto small = [&](uint32_t i) {
    const size_t bit = size_t{i} * depth_;
    // The leftmost pixel sits in the highest bits. For depth 2, pixel 5 starts at bit 10: byte 1,
    // shifted right by 8 - 2 - 2 = 4.
    return uint32_t(row[bit / 8] >> (8 - depth_ - bit % 8)) & ((1u << depth_) - 1);
  };
  auto grey = [](uint32_t g, uint32_t a) { return g | g << 8 | g << 16 | a << 24; };
  switch (colorType_) {
    case 0: {
      if (depth_ >= 8) return grey(row[index * s], 255);
      const uint32_t v = small(index);
      // The factors stretch the largest value to 255: 1 * 255, 3 * 85 and 15 * 17.
      return grey(depth_ == 1 ? v * 255 : depth_ == 2 ? v * 85 : v * 17, 255);
    }
    case 2: {
      const uint8_t* p = row + size_t{index} * 3 * s;
      return uint32_t(p[0]) | uint32_t(p[s]) << 8 | uint32_t(p[2 * s]) << 16 | 0xFF000000u;
    }
    // Returns the palette index, not a colour; the colours went to the bitmap in ProcessPalette.
    case 3: return depth_ == 8 ? row[index] : small(index);
    case 4: {
      const uint8_t* p = row + size_t{index} * 2 * s;
      return grey(p[0], p[s]);
    }
    default: {
      const uint8_t* p = row + size_t{index} * 4 * s;
      return uint32_t(p[0]) | uint32_t(p[s]) << 8 | uint32_t(p[2 * s]) << 16 | uint32_t(p[3 * s]) << 24;
    }
  }
}

void VBitmapReaderPng::CopyNoninterlacedRowToImage(uint32_t row) { CopyInterlacedRowToImage(row, 0, 1, width_); }

void VBitmapReaderPng::CopyInterlacedRowToImage(uint32_t row, uint32_t firstColumn, uint32_t columnStep,
                                                uint32_t count) {
  uint32_t* pixels = GetPixel();
  if (!pixels) Error();
  // Rows lie top to bottom without padding, one 32-bit word per pixel, for indexed formats too.
  uint32_t* out = pixels + size_t{row} * width_ + firstColumn;
  const uint8_t* data = rows_[current_].data();
  // A shortcut for whole rows: it writes out[j] without the column step, so it must not be taken
  // for passes that skip columns.
  if (depth_ == 8 && colorType_ == 6 && columnStep == 1) {
    // The bytes red, green, blue, alpha are the pixel word read little-endian.
    for (uint32_t j = 0; j < count; ++j, data += 4)
      out[j] = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    return;
  }
  if (depth_ == 8 && colorType_ == 2) {
    for (uint32_t j = 0; j < count; ++j, data += 3)
      out[size_t{j} * columnStep] = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | 0xFF000000u;
    return;
  }
  for (uint32_t j = 0; j < count; ++j) out[size_t{j} * columnStep] = PixelWord(data, j);
}
