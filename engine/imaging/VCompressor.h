#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/VException.h"

// A growable bit buffer with a small compression framework: data is fed in by
// bytes or bits, a subclass turns it into codes, and the packed result is read
// back as 32-bit words. Bit p of the stream is bit p % 32 of word p / 32, and
// codes are written least significant bit first; generated code embeds the
// words and the target decodes them, so this order never changes.
//
// The buffer is owned and freed by the destructor, so compressors are not
// copied. Positions are counted in 64 bits inside; the int accessors give the
// low 32 bits, as callers of the stream format expect.
class VCompressor {
public:
  V_EXCEPTION_DEFAULT(VInvalidOp);

  VCompressor();
  VCompressor(const VCompressor&) = delete;
  VCompressor& operator=(const VCompressor&) = delete;
  virtual ~VCompressor();

  virtual void Finish();
  virtual void Flush();
  // The words of a stream; stream 0 is the bit buffer.
  virtual const void* GetData(int stream) const;
  // The size of a stream; stream 0 counts bits.
  virtual int GetSize(int stream) const;
  // Input bits per output unit over all streams up to the first empty one.
  virtual double GetRatio() const;

  void ProcessBytes(const void* source, size_t byteOffset, size_t byteCount, int unitSize);
  void ProcessBits(const void* source, int64_t bitOffset, int64_t bitCount, int unitSize);
  // Stored verbatim, never compressed.
  void InsertBytes(const void* source, size_t byteOffset, size_t byteCount);
  void InsertBits(const void* source, int64_t bitOffset, int64_t bitCount);
  // A sample for compressors that build a model before they code.
  void PreProcessBytes(const void* source, size_t byteOffset, size_t byteCount);
  void PreProcessBits(const void* source, int64_t bitOffset, int64_t bitCount);
  // Zero bits up to the next multiple of 1, 2 or 4 bytes; other units do nothing.
  void Align(int unit);

  int GetRawSize() const { return static_cast<int>(rawSize_); }
  int64_t GetBitCount() const { return position_; }

protected:
  // bitOffset is 0..7 within the first source byte.
  virtual void PreProcess(const void* source, int bitOffset, int64_t bitCount);
  virtual void Process(const void* source, int bitOffset, int64_t bitCount, int unitSize);
  virtual void Insert(const void* source, int bitOffset, int64_t bitCount);
  // Makes room for bitsNeeded more bits, growing in steps of 16 KiB and more.
  virtual void Realloc(int64_t bitsNeeded);

  // At most 32 bits of value, least significant first.
  void WriteBits(uint32_t value, int count);
  // Store into the unit that holds the position and move to its end; used at
  // aligned positions.
  void WriteByte(uint8_t value);
  void WriteWord(uint16_t value);
  void WriteLong(uint32_t value);

private:
  void WriteUnit(uint32_t value, int bytes);

  struct FreeDeleter {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t[], FreeDeleter> buffer_;
  int64_t capacity_ = 0;  // bits of the buffer minus one spare word
  int64_t position_ = 0;
  int64_t rawSize_ = 0;
};

// LZW over bytes with codes of 9 to 12 bits: clear code 256, end code 257,
// new codes from 258, each code written with the width of the highest code
// assigned so far; a decoder that widens once it has assigned 511, 1023 or
// 2047 (the GIF rule) reads it back. Flush ends a stream; the data fed after
// it starts a new one with a fresh table.
class VLempelZivWelch : public VCompressor {
public:
  struct VNode {
    VNode* child;
    VNode* sibling;
    int value;  // a byte, or ClearValue / EndValue
    int code;
  };
  static constexpr int TableSize = 4096;
  static constexpr int ClearCode = 256;
  static constexpr int EndCode = 257;
  static constexpr int ClearValue = 4096;
  static constexpr int EndValue = 4097;

  VLempelZivWelch();
  ~VLempelZivWelch() override;

  void Flush() override;

protected:
  void Process(const void* source, int bitOffset, int64_t bitCount, int unitSize) override;
  void InitTable();
  // The new child entry, or null when the table is full.
  VNode* AddNode(VNode* parent, int value);
  static VNode* FindNode(VNode* first, int value);

private:
  std::unique_ptr<VNode[]> table_;
  VNode* nextFree_;
  int32_t width_;
  int32_t start_;
  VNode* prefix_;
};

// LZW for the frames of bitmap resources: each frame is one stream, aligned
// by the caller so that it starts at a word the caller records.
class VFrameCompressor : public VLempelZivWelch {
public:
  // One zero word after the frames; two when there are none.
  void Finish() override;
  void Flush() override;
};

// A fixed prefix code over nibbles, optionally after an exclusive or of each
// unit with the one before it.
class VFixedHuffman : public VCompressor {
protected:
  void Process(const void* source, int bitOffset, int64_t bitCount, int unitSize) override;
};
