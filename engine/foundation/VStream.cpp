/*
 * Implements the byte streams and the text converters that run on them. Typed reads and writes
 * take numbers apart low byte first and go through the virtual ReadData and WriteData. The
 * converters carry a text from source to destination either as one block (VSourceBytes into
 * WriteUnits) or through small buffers (VBlockReader into VBlockWriter), and then set the source's
 * position by what they took. A destination in memory is grown beforehand and can be filled in
 * place, with Reserve first and Commit after it.
 */
#include "foundation/VStream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/VByteRuns.h"

// constinit has both messages built at compile time, so they are ready even for a throw during
// static initialization.
constinit const VString VStream::VInvalidPosition::Msg{u"Invalid stream position"};
constinit const VString VStream::VInvalidRequest::Msg{u"Invalid stream request"};

namespace {

// Code units are read and written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr int kBlock = 4096;
// Units gathered per batch in Unicode2UTF8. A line feed adds two units at once, so a batch can end
// one unit above this.
constexpr int kBatchUnits = 16380;

// Reads a stream in blocks and hands it out byte by byte with a short look
// ahead. Finish puts the stream's position just behind the last byte taken,
// so a converter leaves its source exactly where the conversion stopped.
class VBlockReader {
public:
  explicit VBlockReader(VStream& stream) : stream_(stream) {}

  // Bytes available from the current byte on, at least n unless the stream ends first.
  int Ensure(int n) {
    // n must not exceed kBlock, as the buffer can't hold more. Once the stream has ended, the
    // answer may be below n, so callers compare the result.
    if (length_ - pos_ >= n || ended_) return length_ - pos_;
    // The bytes not yet taken move to the front, so that a code unit cut by the block edge lies in
    // one piece after the next read.
    std::memmove(buffer_, buffer_ + pos_, static_cast<size_t>(length_ - pos_));
    length_ -= pos_;
    pos_ = 0;
    while (length_ < n && !ended_) {
      int read = stream_.ReadData(buffer_ + length_, kBlock - length_);
      if (read <= 0)
        ended_ = true;
      else
        length_ += read;
    }
    return length_ - pos_;
  }
  const uint8_t* Data() const { return buffer_ + pos_; }
  void Skip(int n) { pos_ += n; }
  // Code unit at the current byte (Ensure(2) first).
  char16_t Unit() const { return static_cast<char16_t>(buffer_[pos_] | (buffer_[pos_ + 1] << 8)); }
  // With 4096 bytes read and 1000 taken, the stream steps back by 3096. A single odd byte left at
  // the end of a UTF-16 source also counts as not taken.
  void Finish() {
    if (pos_ < length_) stream_.SetPosition(stream_.GetPosition() - (length_ - pos_));
    pos_ = length_ = 0;
  }

private:
  VStream& stream_;
  uint8_t buffer_[kBlock];
  int pos_ = 0;
  int length_ = 0;
  bool ended_ = false;
};

// Collects bytes and writes them in blocks.
class VBlockWriter {
public:
  explicit VBlockWriter(VStream& stream) : stream_(stream) {}

  // A full buffer is written only when the next byte arrives, and there is no destructor to do it,
  // so the user must call Flush at the end or lose the last bytes.
  void Put(uint8_t byte) {
    if (length_ == kBlock) Flush();
    buffer_[length_++] = byte;
  }
  void PutUnit(char16_t unit) {
    Put(static_cast<uint8_t>(unit & 0xFF));
    Put(static_cast<uint8_t>(unit >> 8));
  }
  void Flush() {
    if (length_ > 0) stream_.WriteData(buffer_, length_);
    length_ = 0;
  }

private:
  VStream& stream_;
  uint8_t buffer_[kBlock];
  int length_ = 0;
};

int64_t Rest(const VStream& source) { return static_cast<int64_t>(source.GetSize()) - source.GetPosition(); }

// Grows a memory destination once to what a conversion will need, so that
// it does not re-allocate block by block.
void PreSize(VStream& destination, int64_t count) {
  // Other kinds of stream are left alone: this is a matter of speed, and the conversion works the
  // same without it.
  auto* memory = dynamic_cast<VMemoryStream*>(&destination);
  if (memory && count > 0) memory->Enlarge(static_cast<int>(std::min<int64_t>(count, INT_MAX)));
}

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "U" or "u" and four hex digits of either case.
bool ParseEscape(const uint8_t* p, char16_t* unit) {
  // The caller makes sure that five bytes can be read at p. "U00e4" gives 14 * 16 + 4 = 228, and
  // on failure unit is left untouched.
  if (p[0] != 'U' && p[0] != 'u') return false;
  int value = 0;
  for (int i = 1; i <= 4; ++i) {
    int digit = HexDigit(p[i]);
    if (digit < 0) return false;
    value = value * 16 + digit;
  }
  *unit = static_cast<char16_t>(value);
  return true;
}

// The rest of a source as one block of bytes: its own memory when it lies
// in memory, else read whole. Used puts the source's position just behind
// the bytes a decoder took, so it stops exactly where the decoding did.
class VSourceBytes {
public:
  explicit VSourceBytes(VStream& source) : source_(source) {
    auto* memory = dynamic_cast<VBufferStream*>(&source);
    // A block opened without amRead takes the path below, where its ReadData throws
    // VInvalidRequest.
    if (memory && (memory->GetMode() & VStream::amRead)) {
      start_ = memory->GetPosition();
      data_ = static_cast<const uint8_t*>(memory->GetMemory()) + start_;
      size_ = memory->GetSize() - start_;
      inMemory_ = true;
      return;
    }
    int64_t rest = Rest(source);
    if (rest > 0) read_.reserve(static_cast<size_t>(std::min<int64_t>(rest, INT_MAX)));
    // Until a read gives nothing, as the size may not tell the end.
    for (;;) {
      int64_t old = static_cast<int64_t>(read_.size());
      // Asks for the whole known rest first, then for at least a block more. With 10000 bytes
      // left, the first read asks for 10000 and the second for 4096, which gives 0 and ends the
      // loop. INT_MAX - old keeps the total within an int.
      int ask = static_cast<int>(std::min<int64_t>(std::max<int64_t>(rest - old, kBlock), INT_MAX - old));
      if (ask <= 0) break;
      read_.resize(static_cast<size_t>(old + ask));
      int read = source.ReadData(read_.data() + old, ask);
      read_.resize(static_cast<size_t>(old + std::max(read, 0)));
      if (read <= 0) break;
    }
    data_ = read_.data();
    size_ = static_cast<int>(read_.size());
  }

  const uint8_t* Data() const { return data_; }
  int Size() const { return size_; }
  // A stream read whole already stands at its end, so it steps back by the bytes not taken: after
  // 10000 read and 9000 used, by 1000.
  void Used(int count) {
    if (inMemory_)
      source_.SetPosition(start_ + count);
    else if (count < size_)
      source_.SetPosition(source_.GetPosition() - (size_ - count));
  }

private:
  VStream& source_;
  std::vector<uint8_t> read_;
  const uint8_t* data_ = nullptr;
  int size_ = 0;
  int start_ = 0;
  bool inMemory_ = false;
};

// Writes at most count units made by decode(char16_t* out), which returns
// how many it made: straight into the destination's room where it has
// some, else through a block of its own.
template <typename Decode>
void WriteUnits(VStream& destination, int count, Decode decode) {
  if (count <= 0) return;
  int64_t bytes = 2 * static_cast<int64_t>(count);
  if (bytes > INT_MAX) throw VOutOfMemory();
  // decode must not make more than count units, since neither the room nor the block is checked
  // again. Only the units really made are committed.
  if (void* room = destination.Reserve(static_cast<int>(bytes))) {
    destination.Commit(2 * decode(static_cast<char16_t*>(room)));
    return;
  }
  // Reached where Reserve gives nullptr, such as a caller's block with too little room. WriteData
  // then decides how much still fits.
  std::unique_ptr<char16_t[]> block(new char16_t[static_cast<size_t>(count)]);
  int made = decode(block.get());
  if (made > 0) destination.WriteData(block.get(), 2 * made);
}

// The ANSI form of n bytes into out, which has room for n units, up to and
// without a zero byte; used gets the bytes taken, the zero byte among them.
int DecodeAnsi(const uint8_t* in, int n, char16_t* out, int* used) {
  // No step makes more units than it takes bytes, which is why room for n units is enough.
  char16_t* o = out;
  int i = 0;
  while (i < n) {
#ifdef __SSE2__
    // Runs without a zero byte, backslash or CR 16 bytes at a time.
    WidenRun(in, i, n, o, [](__m128i chunk) {
      // The mask has a bit for each byte that needs a closer look. The run stops there, the code
      // below handles that one byte, and the loop goes back to runs.
      __m128i zeros = _mm_cmpeq_epi8(chunk, _mm_setzero_si128());
      __m128i escapes = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
      __m128i crs = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r'));
      return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(zeros, escapes), crs));
    });
    if (i >= n) break;
#endif
    uint8_t byte = in[i++];
    if (byte == 0) break;
    if (byte == '\\') {
      char16_t unit;
      // i is already behind the backslash, so five more bytes are needed: the letter and four
      // digits. Anything else keeps the backslash as plain text, and the bytes after it are read
      // as usual.
      if (n - i >= 5 && ParseEscape(in + i, &unit)) {
        i += 5;
        *o++ = unit;
      } else {
        *o++ = u'\\';
      }
    } else if (byte == '\r') {
      *o++ = u'\n';
      // CR LF and a CR alone both give one line feed.
      if (i < n && in[i] == '\n') ++i;
    } else {
      *o++ = byte;
    }
  }
  *used = i;
  return static_cast<int>(o - out);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

VStream::~VStream() = default;

void* VStream::Reserve(int) { return nullptr; }

// The default Reserve hands out no room, so there can be nothing to commit but 0 bytes.
void VStream::Commit(int count) {
  if (count > 0) throw VInvalidRequest();
}

int VStream::ReadBOM() {
  // Kept so that a text without the mark, or one shorter than three bytes, is read from its first
  // byte.
  int position = GetPosition();
  uint8_t bytes[3];
  if (ReadData(bytes, 3) == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return 1;
  SetPosition(position);
  return 0;
}

void VStream::WriteBOM() {
  static constexpr uint8_t kBom[3] = {0xEF, 0xBB, 0xBF};
  WriteData(kBom, 3);
}

char16_t VStream::ReadChar() {
  uint8_t bytes[2];
  // An incomplete unit reads as 0, the same value that ends a text.
  if (ReadData(bytes, 2) < 2) return 0;
  return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
}

void VStream::WriteUInt8(uint8_t value) { WriteData(&value, 1); }

void VStream::WriteUInt16(uint16_t value) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  WriteData(bytes, 2);
}

void VStream::WriteUInt32(uint32_t value) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                      static_cast<uint8_t>(value >> 24)};
  WriteData(bytes, 4);
}

uint32_t VStream::ReadUInt32() {
  uint8_t bytes[4];
  if (ReadData(bytes, 4) < 4) return 0;
  // The top byte is widened to unsigned before its shift, as it would otherwise reach the sign bit
  // of an int.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void VStream::WriteString(const VString& s) {
  VBlockWriter out(*this);
  for (char16_t unit : s.View()) out.PutUnit(unit);
  out.Flush();
}

VString VStream::ReadString(int count) {
  std::u16string result;
  // Counted in bytes from here on, in 64 bits so that doubling a large count can't overflow. -1
  // stands for reading to the end.
  int64_t wanted = count < 0 ? -1 : 2 * static_cast<int64_t>(count);
  int64_t expected = wanted < 0 ? Rest(*this) : std::min(wanted, Rest(*this));
  if (expected > 0) result.reserve(static_cast<size_t>(expected / 2));
  bool ended = false;
  // Block by block straight into the result.
  while (wanted != 0 && !ended) {
    int ask = wanted < 0 ? kBlock : static_cast<int>(std::min<int64_t>(kBlock, wanted));
    size_t old = result.size();
    result.resize(old + static_cast<size_t>(ask + 1) / 2);
    int read = ReadData(result.data() + old, ask);
    char16_t* first = result.data() + old;
    // Only whole units that were really read are searched; the rest of the resized text is cut off
    // again below.
    char16_t* last = first + std::max(read, 0) / 2;
    // The text ends at a zero unit; the blocks behind it must not be spliced onto it.
    char16_t* zero = std::find(first, last, u'\0');
    ended = zero != last;
    result.resize(old + static_cast<size_t>(zero - first));
    if (read <= 0) break;
    if (wanted > 0) wanted -= read;
  }
  int n = static_cast<int>(result.size());
  return VString::Filled(n, [&](char16_t* out) {
    std::copy_n(result.data(), n, out);
    return n;
  });
}

void VStream::Copy(VStream& destination, VStream& source) {
  // Copying ends on the first write that takes nothing: at the end of the source, where read is 0,
  // or when a block of fixed size is full.
  PreSize(destination, Rest(source));
  uint8_t bytes[kBlock];
  for (;;) {
    int read = source.ReadData(bytes, kBlock);
    if (destination.WriteData(bytes, read) <= 0) break;
  }
}

void VStream::Copy(VStream& destination, VStream& source, int count) {
  PreSize(destination, count);
  uint8_t bytes[kBlock];
  while (count > 0) {
    int chunk = std::min(count, kBlock);
    int read = source.ReadData(bytes, chunk);
    if (destination.WriteData(bytes, read) <= 0) break;
    count -= chunk;
  }
}

int VStream::Compare(VStream& a, VStream& b) {
  // Both positions are moved even if the sizes then differ, and they stay wherever the comparison
  // stopped.
  a.SetPosition(0);
  b.SetPosition(0);
  if (a.GetSize() != b.GetSize()) return 0;
  uint8_t bytesA[kBlock];
  uint8_t bytesB[kBlock];
  for (;;) {
    int readA = a.ReadData(bytesA, kBlock);
    int readB = b.ReadData(bytesB, kBlock);
    if (readA != readB) return 0;
    if (readA <= 0) return 1;
    if (std::memcmp(bytesA, bytesB, static_cast<size_t>(readA)) != 0) return 0;
  }
}

void VStream::Ansi2Unicode(VStream& destination, VStream& source) {
  // Taken as one block because an escape or a CR LF may lie anywhere, and DecodeAnsi then never
  // has to join two halves.
  VSourceBytes in(source);
  int used = 0;
  WriteUnits(destination, in.Size(), [&](char16_t* out) { return DecodeAnsi(in.Data(), in.Size(), out, &used); });
  // used stays 0 for an empty source, since WriteUnits then doesn't call the decoder.
  in.Used(used);
}

void VStream::Unicode2Ansi(VStream& destination, VStream& source) {
  // Plain text needs half the source's bytes; 6/10 leaves some room for the added CRs and for
  // escapes. A text that needs more still grows the destination as it is written.
  PreSize(destination, 6 * Rest(source) / 10);
  VBlockReader in(source);
  VBlockWriter out(destination);
  static constexpr char kHex[] = "0123456789abcdef";
  while (in.Ensure(2) >= 2) {
    char16_t unit = in.Unit();
    in.Skip(2);
    // The zero unit is taken but not written, so the source ends up behind it. Of the other units,
    // 1 to 7 have no output at all.
    if (unit == 0) break;
    if (unit == u'\n') {
      out.Put('\r');
      out.Put('\n');
    } else if (unit >= 8 && unit <= 255) {
      out.Put(static_cast<uint8_t>(unit));
    } else if (unit > 255) {
      out.Put('\\');
      out.Put('U');
      // Four digits from the highest down: 0x20AC is written as "\U20ac".
      for (int shift = 12; shift >= 0; shift -= 4) out.Put(static_cast<uint8_t>(kHex[(unit >> shift) & 0xF]));
    }
  }
  in.Finish();
  out.Flush();
}

void VStream::DecodeText(VStream& destination, VStream& source) {
  if (source.ReadBOM())
    UTF82Unicode(destination, source);
  else
    Ansi2Unicode(destination, source);
}

void VStream::UTF82Unicode(VStream& destination, VStream& source) {
  VSourceBytes in(source);
  // Each byte gives at most one unit, so the number of bytes bounds the output.
  WriteUnits(destination, in.Size(), [&](char16_t* out) {
    return VString::DecodeUtf8Lines(reinterpret_cast<const char*>(in.Data()), in.Size(), out);
  });
  in.Used(in.Size());
}

void VStream::Unicode2UTF8(VStream& destination, VStream& source) {
  PreSize(destination, Rest(source));
  VBlockReader in(source);
  std::u16string batch;
  // The spare units cover a last line feed that goes in as CR LF, so the batch is not
  // re-allocated.
  batch.reserve(kBatchUnits + 4);
  char16_t carried = 0;
  for (;;) {
    batch.clear();
    if (carried) batch.push_back(carried);
    carried = 0;
    bool full = true;
    while (static_cast<int>(batch.size()) < kBatchUnits) {
      if (in.Ensure(2) < 2) {
        full = false;
        break;
      }
      char16_t unit = in.Unit();
      in.Skip(2);
      if (unit == 0) {
        full = false;
        break;
      }
      if (unit == u'\n') batch.push_back(u'\r');
      batch.push_back(unit);
    }
    // A pair split at the batch edge is encoded whole with the next batch.
    if (full && IsHighSurrogate(batch.back())) {
      carried = batch.back();
      batch.pop_back();
    }
    std::string bytes = VString(batch.data(), batch.data() + batch.size()).ToUtf8();
    // An empty batch is what ends the loop once the source is used up.
    if (bytes.empty() || destination.WriteData(bytes.data(), static_cast<int>(bytes.size())) <= 0) break;
  }
  in.Finish();
}

// --- VBufferStream -----------------------------------------------------------

VBufferStream::VBufferStream(void* data, int size, int mode)
    : VStream(mode), data_(static_cast<uint8_t*>(data)), size_(std::max(size, 0)), position_(0) {}

void* VBufferStream::Reserve(int count) {
  if (!(mode_ & amWrite) || count < 0 || size_ - position_ < count) return nullptr;
  return data_ + position_;
}

void VBufferStream::Commit(int count) {
  // For a caller's block the size can't change here, because Reserve stayed within it. For
  // VMemoryStream this is the step that takes the filled room into the size.
  position_ += count;
  size_ = std::max(size_, position_);
}

void VBufferStream::SetPosition(int position) {
  // The position just behind the last byte is allowed; a read there gives 0 bytes.
  if (position < 0 || position > size_) throw VInvalidPosition();
  position_ = position;
}

int VBufferStream::ReadData(void* buffer, int count) {
  if (!(mode_ & amRead)) throw VInvalidRequest();
  int n = std::clamp(count, 0, size_ - position_);
  if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int VBufferStream::WriteData(const void* data, int count) {
  if (!(mode_ & amWrite)) throw VInvalidRequest();
  int n = std::clamp(count, 0, size_ - position_);
  if (n > 0) std::memcpy(data_ + position_, data, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int VBufferStream::InsertSpace(int) {
  if (!(mode_ & amRead)) throw VInvalidRequest();
  return 0;
}

// --- VMemoryStream -----------------------------------------------------------

VMemoryStream::VMemoryStream(int capacity) : VBufferStream(nullptr, 0, amRead | amWrite), capacity_(0) {
  // The base starts with no block and capacity_ with 0, which Resize relies on: realloc of a null
  // pointer allocates.
  Resize(capacity);
}

VMemoryStream::~VMemoryStream() { std::free(data_); }

int VMemoryStream::WriteData(const void* data, int count) {
  if (count <= 0) return 0;
  int64_t end = static_cast<int64_t>(position_) + count;
  if (end > INT_MAX) throw VOutOfMemory();
  if (end > capacity_) Resize(static_cast<int>(end));
  // The size must grow before the call below, since VBufferStream::WriteData cuts the count to
  // what lies between position and size.
  if (end > size_) size_ = static_cast<int>(end);
  return VBufferStream::WriteData(data, count);
}

void* VMemoryStream::Reserve(int count) {
  if (!(mode_ & amWrite) || count < 0) return nullptr;
  int64_t end = static_cast<int64_t>(position_) + count;
  if (end > INT_MAX) throw VOutOfMemory();
  // The size is left alone, so room that is never committed adds nothing to the contents. Any
  // pointer to the block taken earlier may be stale after this.
  if (end > capacity_) Resize(static_cast<int>(end));
  return data_ + position_;
}

int VMemoryStream::InsertSpace(int count) {
  if (!(mode_ & amRead)) throw VInvalidRequest();
  if (count <= 0) return 0;
  Enlarge(count);
  // Moves the tail up and leaves the position at the start of the gap. The gap still holds its old
  // bytes until they are overwritten.
  std::memmove(data_ + position_ + count, data_ + position_, static_cast<size_t>(size_ - position_));
  size_ += count;
  return count;
}

void VMemoryStream::Enlarge(int count) {
  // Counted from the size, not from the position as in Reserve.
  int64_t needed = static_cast<int64_t>(size_) + std::max(count, 0);
  if (needed > INT_MAX) throw VOutOfMemory();
  if (needed > capacity_) Resize(static_cast<int>(needed));
}

void VMemoryStream::Reset() {
  Resize(16384);
  size_ = 0;
  position_ = 0;
}

void VMemoryStream::Resize(int count) {
  int64_t n = std::max(count, 0);
  // Larger blocks grow in larger steps, so that a long text is moved less often. 70000 bytes lie
  // above 0x10000 and round up to 98304, a multiple of 0x8000.
  if (n > 0x200000)
    n = (n + 0x7FFFF) & ~int64_t{0x7FFFF};
  else if (n > 0x80000)
    n = (n + 0x3FFFF) & ~int64_t{0x3FFFF};
  else if (n > 0x40000)
    n = (n + 0x1FFFF) & ~int64_t{0x1FFFF};
  else if (n > 0x20000)
    n = (n + 0xFFFF) & ~int64_t{0xFFFF};
  else if (n > 0x10000)
    n = (n + 0x7FFF) & ~int64_t{0x7FFF};
  // Gives small sizes their 16 KB step and leaves the sizes rounded above as they are, since those
  // are multiples of it already.
  n = (n + 0x3FFF) & ~int64_t{0x3FFF};
  if (n > INT_MAX) throw VOutOfMemory();
  if (n == capacity_) return;
  if (n == 0) {
    std::free(data_);
    data_ = nullptr;
  } else {
    auto* block = static_cast<uint8_t*>(std::realloc(data_, static_cast<size_t>(n)));
    // A failed realloc keeps the old block, and no field has changed yet, so the stream stays
    // usable after the throw.
    if (!block) throw VOutOfMemory();
    data_ = block;
    // Only the part behind the old capacity is cleared; the contents before it were carried over
    // by realloc.
    if (n > capacity_) std::memset(data_ + capacity_, 0, static_cast<size_t>(n - capacity_));
  }
  capacity_ = static_cast<int>(n);
  // After shrinking, size and position may lie behind the new end. The order counts, as the
  // position is bounded by the new size.
  size_ = std::min(size_, capacity_);
  position_ = std::min(position_, size_);
}
