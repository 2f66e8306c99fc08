#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VFile.h"
#include "imaging/VClutFile.h"

class VClutConverter;
class VLogSink;
class VStream;

// How often the running application draws each colour, counted in 2^19 bins
// of 5 bits red, green and blue and 4 bits alpha. The prototyper fills it
// through the graphics engine's callback and keeps it across runs in the
// project's statistic file; the CLUT generator reads that file.
class VColorStatistic {
public:
  static constexpr int BinCount = 1 << 19;
  static constexpr int32_t MaxCount = 0x7FFFFFFF;
  static const VFile ColorStatisticFile;

  static const VString MsgCanNotRestore;
  static const VString MsgWriteProtected;
  static const VString MsgCanNotSave;

  // The sink is not owned.
  explicit VColorStatistic(VLogSink* sink);
  VColorStatistic(const VColorStatistic& other);
  VColorStatistic& operator=(const VColorStatistic& other);
  virtual ~VColorStatistic();

  // One drawn colour in the graphics engine's order: alpha in bits 24 to
  // 31, red 16 to 23, green 8 to 15, blue 0 to 7.
  void ColorStatCallback(uint32_t argb);
  // Adds to the bin the colour falls in, truncating each channel.
  void AddColor(int red, int green, int blue, int alpha, int64_t count);
  // Adds the entries of the file to the counters; 1, or 0 after a logged error.
  int ReadStatisticFile(const VFile& file);
  // Every non-zero counter; 1, or 0 after a logged error.
  int WriteStatisticFile(const VFile& file);

  int32_t GetCount(int bin) const { return bin >= 0 && bin < BinCount ? counters_[bin] : 0; }
  static int GetBin(int red5, int green5, int blue5, int alpha4) {
    return red5 << 14 | green5 << 9 | blue5 << 4 | alpha4;
  }
  // The representative colour of a bin as red, green, blue and alpha.
  static void GetBinColor(int bin, uint8_t rgba[4]);

private:
  std::unique_ptr<int32_t[]> counters_;
  VLogSink* sink_;
};

// The counting callback handed to the graphics engine with a VColorStatistic
// as context; does nothing without a context.
extern "C" void VColorStatCallback(uint32_t argb, void* context);

// Reads a colour statistic file: "colorstatistic { #RRGGBBAA count, ... }".
class VColorStatisticReader : public VColorListScanner {
public:
  static const VString MsgCommentBlock;
  static const VString MsgWrongVersion;
  static const VString MsgColorExpected;
  static const VString MsgColorEndOfLine;
  static const VString MsgColorUnexpectedSign;
  static const VString MsgKeyword;
  static const VString MsgCountExpected;

  VColorStatisticReader(VStream* stream, VLogSink* sink, const VFile& file);
  ~VColorStatisticReader() override;

  // Every entry through AddColor of the target; the number of entries, or 0
  // after a logged error.
  int ReadColorStatisticFile(VColorStatistic* statistic);
  int ReadColorStatisticFile(VClutConverter* converter);

protected:
  void ColorLiteral(uint8_t rgba[4]) { ScanColor(rgba); }
  // Counts beyond the signed 32-bit range are the largest count.
  int32_t CountLiteral();

private:
  template <class Target>
  int Read(Target* target);

  static const VMessages Messages;
};

// Writes a colour statistic file; every operation returns 1, or 0 after a
// stream failure that it has logged.
class VColorStatisticWriter : public VColorListGenerator {
public:
  VColorStatisticWriter(VStream* stream, VLogSink* sink);
  ~VColorStatisticWriter() override;

  int WriteHead();
  int WriteEntry(int red, int green, int blue, int alpha, uint32_t count);
  int WriteFoot();
};
