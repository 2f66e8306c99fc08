#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VString.h"

// The byte stream of the engine. Numbers are little-endian; text inside the
// engine is UTF-16 with a bare line feed, and the converters below translate
// it to and from the two encodings of our text files: UTF-8 (with CR LF) and
// the ANSI form (Latin-1 bytes, "\U" + four hex digits, CR LF).
class VStream {
public:
  V_EXCEPTION_DEFAULT(VInvalidPosition);
  V_EXCEPTION_DEFAULT(VInvalidRequest);

  static constexpr int amRead = 1;
  static constexpr int amWrite = 2;
  static constexpr int amAppend = 6;

  explicit VStream(int mode) : mode_(mode) {}
  virtual ~VStream();
  VStream(const VStream&) = delete;
  VStream& operator=(const VStream&) = delete;

  virtual int GetSize() const = 0;
  virtual int GetPosition() const = 0;
  virtual void SetPosition(int position) = 0;
  virtual int ReadData(void* buffer, int count) = 0;
  virtual int WriteData(const void* data, int count) = 0;
  virtual int InsertSpace(int count) = 0;
  // Room for count bytes at the position, for a writer that fills them in
  // place instead of handing them to WriteData, then moves on by what it
  // wrote with Commit; nullptr where the stream has no such room.
  virtual void* Reserve(int count);
  virtual void Commit(int count);

  int GetMode() const { return mode_; }

  // 1 when the next 3 bytes are the UTF-8 byte-order mark (and skips them).
  int ReadBOM();
  void WriteBOM();
  virtual char16_t ReadChar();
  void WriteChar(char16_t value) { WriteUInt16(value); }
  void WriteInt8(int8_t value) { WriteUInt8(static_cast<uint8_t>(value)); }
  void WriteUInt8(uint8_t value);
  void WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
  void WriteUInt32(uint32_t value);
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  uint32_t ReadUInt32();
  // The code units without a terminator.
  void WriteString(const VString& s);
  // Up to count code units (-1: to the end); a zero unit ends the text.
  VString ReadString(int count = -1);

  // The rest of the source, or count bytes of it.
  static void Copy(VStream& destination, VStream& source);
  static void Copy(VStream& destination, VStream& source, int count);
  // 1 when both streams hold the same bytes; both are read from position 0.
  static int Compare(VStream& a, VStream& b);

  static void Ansi2Unicode(VStream& destination, VStream& source);
  static void Unicode2Ansi(VStream& destination, VStream& source);
  static void UTF82Unicode(VStream& destination, VStream& source);
  static void Unicode2UTF8(VStream& destination, VStream& source);
  // The rest of a text file: UTF-8 after a byte-order mark, else the ANSI
  // code page.
  static void DecodeText(VStream& destination, VStream& source);

protected:
  int mode_;
};

// A stream over a caller's block of memory, which never grows and is never freed here.
class VBufferStream : public VStream {
public:
  VBufferStream(void* data, int size, int mode);

  int GetSize() const override { return size_; }
  int GetPosition() const override { return position_; }
  void SetPosition(int position) override;
  int ReadData(void* buffer, int count) override;
  int WriteData(const void* data, int count) override;
  int InsertSpace(int count) override;
  void* Reserve(int count) override;
  void Commit(int count) override;
  // The scanners read every text unit by unit: ReadUnit is ReadChar without
  // the virtual call, for a caller that knows the stream is a block.
  char16_t ReadChar() final { return ReadUnit(); }
  char16_t ReadUnit() {
    if (!(mode_ & amRead)) throw VInvalidRequest();
    if (size_ - position_ < 2) {
      if (position_ < size_) position_ = size_;
      return 0;
    }
    const uint8_t* bytes = data_ + position_;
    position_ += 2;
    return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
  }

  void* GetMemory() const { return data_; }
  // Moves on by count bytes that the caller knows the block holds: a scanner
  // that took them straight from the memory.
  void Pass(int count) { position_ += count; }

protected:
  uint8_t* data_;
  int size_;
  int position_;
};

// A growable block owned by the stream; readable and writable. The size is
// the highest end of any write.
class VMemoryStream : public VBufferStream {
public:
  explicit VMemoryStream(int capacity = 4096);
  ~VMemoryStream() override;

  int WriteData(const void* data, int count) override;
  int InsertSpace(int count) override;
  // Grows the block as needed.
  void* Reserve(int count) override;

  // Makes room for count more bytes behind the size.
  void Enlarge(int count);
  // Back to an empty stream of 16384 bytes capacity.
  void Reset();
  // Empty, keeping the block for the next contents.
  void Clear() {
    size_ = 0;
    position_ = 0;
  }
  int GetCapacity() const { return capacity_; }

protected:
  void Resize(int count);

private:
  int capacity_;
};
