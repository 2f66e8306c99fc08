#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/VBitmapReader.h"

class VBitmapReaderPng;

// A canonical Huffman table of deflate: at most 288 symbols, codes of 1 to
// 15 bits, read one bit at a time against the largest code of each length.
// Codes of up to FastBits bits are also found at once, by the next FastBits
// bits of the stream.
class VHuffmanDecoderPng {
public:
  static constexpr int MaxSymbols = 288;
  static constexpr int Invalid = 0x0FFFFFFF;
  static constexpr int FastBits = 9;

  virtual ~VHuffmanDecoderPng();

  // Symbols of length 0 get no code.
  void MakeTable(int count, const uint8_t* lengths);
  // The next symbol, or Invalid when no code of up to 15 bits matches.
  int Decode(VBitmapReaderPng& reader) const;

private:
  int32_t maxCode_[16] = {};
  int32_t firstCode_[16] = {};
  int32_t firstIndex_[16] = {};
  uint16_t symbols_[MaxSymbols] = {};
  int32_t count_ = 0;
  // By the next FastBits bits (first bit lowest): symbol << 4 | code
  // length, or 0 when the code is longer.
  uint16_t fast_[1 << FastBits] = {};
  friend class VBitmapReaderPng;
};

// The engine's own PNG decoder: chunks with their CRC-32, the zlib stream
// of the image data inflated here, the five filters and Adam7 interlacing.
// Samples of 16 bits keep their high byte; transparency chunks are ignored.
class VBitmapReaderPng : public VBitmapReader {
public:
  V_EXCEPTION_BEGIN(VBitmapError)
  static const VString Msg1, Msg2, Msg3;
  V_EXCEPTION_END;

  VBitmapReaderPng(VBitmap* bitmap, const VFile& file);
  VBitmapReaderPng(VBitmap* bitmap, const void* data, int length);
  ~VBitmapReaderPng() override;

  void Read() override;

protected:
  friend class VHuffmanDecoderPng;

  void ReadSignature();
  int ReadChunk();
  void ProcessChunk();
  void ProcessHeader();
  void ProcessPalette();
  void ReadPixelData();
  void OpenStream();
  void StartNewDataSet();
  void ReadLengths(const VHuffmanDecoderPng& decoder, uint8_t* lengths, int count);
  int Decode(int count, uint8_t* buffer);
  void ReadNoninterlaced();
  void ReadInterlaced();
  void FilterRow(int filterType);
  static int PaethPredictor(int left, int above, int upperLeft);
  void CopyNoninterlacedRowToImage(uint32_t row);
  void CopyInterlacedRowToImage(uint32_t row, uint32_t firstColumn, uint32_t columnStep, uint32_t count);
  uint32_t GetBits(int count);
  uint8_t GetByte();
  void CheckAdler();
  static uint32_t Adler(uint32_t value, uint8_t byte);
  uint32_t CalculateCrc(uint32_t value, const uint8_t* bytes, size_t length) const;
  uint32_t GetChunkType() const;
  static uint16_t BigEndianToSystem(const uint8_t bytes[2]);
  static uint32_t BigEndianToSystem32(const uint8_t bytes[4]);

private:
  [[noreturn]] static void Error();
  void MakeCrcTable();
  uint32_t PixelWord(const uint8_t* row, uint32_t index) const;
  void ReadRow(size_t length);
  // Takes the bytes of the current chunk into the bit buffer, as far as it
  // holds them; never reads the next chunk.
  void Refill();
  // The next byte at a byte boundary, from the bit buffer first.
  uint8_t AlignedByte();
  void Align();
  int DecodeSymbol(const VHuffmanDecoderPng& table);
  void AddAdler(const uint8_t* bytes, size_t length);

  uint32_t crcTable_[256];
  uint8_t chunkType_[4] = {};
  std::vector<uint8_t> chunk_;
  uint32_t chunkLength_ = 0;
  uint32_t chunkCrc_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint8_t depth_ = 0;
  uint8_t colorType_ = 0;
  uint8_t interlace_ = 0;
  std::vector<uint8_t> rows_[2];
  int current_ = 0;
  size_t rowLength_ = 0;
  size_t filterDistance_ = 1;
  int pass_ = 0;
  size_t position_ = 0;
  // Bits not yet used, the next one lowest.
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  bool headerSeen_ = false, paletteSeen_ = false, dataComplete_ = false, endSeen_ = false, lastBlock_ = false,
       streamEnd_ = false;
  uint32_t adler_ = 1;
  std::unique_ptr<uint8_t[]> window_;
  uint32_t windowPosition_ = 0;
  uint32_t copyPosition_ = 0;
  uint32_t copyLeft_ = 0;
  std::unique_ptr<VHuffmanDecoderPng> literals_;
  std::unique_ptr<VHuffmanDecoderPng> distances_;
  uint32_t storedLeft_ = 0;
  bool stored_ = false;
  int paletteChunks_ = 0;
};
