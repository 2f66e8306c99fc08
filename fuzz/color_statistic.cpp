// Reads arbitrary bytes as a colour statistic file into a statistic and a
// CLUT converter. A statistic that reads is written and read back to the
// same text; a small converter list is reduced and written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "imaging/VClutConverter.h"
#include "imaging/VColorStatistic.h"

namespace {

template <class Target>
int Read(VMemoryStream& text, VLogSink& log, Target* target) {
  text.SetPosition(0);
  VColorStatisticReader reader(&text, &log, u"ColorStatistic.txt");
  return reader.ReadVersion() ? reader.ReadColorStatisticFile(target) : 0;
}

// The statistic's file text; returns the number of entries.
int Write(const VColorStatistic& statistic, VMemoryStream& text) {
  int entries = 0;
  VColorStatisticWriter writer(&text, nullptr);
  writer.WriteVersion();
  writer.WriteHead();
  for (int bin = 0; bin < VColorStatistic::BinCount; ++bin) {
    if (!statistic.GetCount(bin)) continue;
    uint8_t rgba[4];
    VColorStatistic::GetBinColor(bin, rgba);
    writer.WriteEntry(rgba[0], rgba[1], rgba[2], rgba[3], static_cast<uint32_t>(statistic.GetCount(bin)));
    ++entries;
  }
  writer.WriteFoot();
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  VMemoryStream text;
  fuzz::DecodeText(data, size, text);
  VLogSink log;
  // Fresh statistics are 2 MB each: reuse them and clear them by copy.
  static const auto empty = std::make_unique<VColorStatistic>(nullptr);
  static const auto statistic = std::make_unique<VColorStatistic>(nullptr);
  static const auto again = std::make_unique<VColorStatistic>(nullptr);
  *statistic = *empty;
  *again = *empty;
  int entries = Read(text, log, statistic.get());
  if ((entries > 0) == (log.GetCount(0) != 0)) abort();

  VClutConverter converter(&log);
  if ((Read(text, log, &converter) > 0) != (entries > 0)) abort();
  if (entries == 0) return 0;

  // Counts of 0 read but leave nothing to write, and an empty list does not read.
  VMemoryStream first, second;
  if (Write(*statistic, first) > 0) {
    if (Read(first, log, again.get()) <= 0) abort();
    Write(*again, second);
    if (!VStream::Compare(first, second)) abort();
  }

  // The reduction is quadratic: only small lists, with the strategy from the input.
  if (converter.GetCount() <= 400) {
    int free = size > 0 ? data[size - 1] : 0;
    converter.Convert(static_cast<VClutStrategy>(free % 3), free);
    if (converter.GetCount() > 256 - free) abort();
  }
  return 0;
}
