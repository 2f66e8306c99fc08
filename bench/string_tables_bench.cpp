// String tables of generated C files: the records of a few MB of strings go
// into 1024-byte LZW tables as the code generator writes them; the same
// record bytes compressed as one stream by the table's compressor and by
// `compress -b 12` (ncompress) show what the splitting costs in size. The
// sizes ("percent_of_records") compare the same bytes; the times are of
// different work (tables, one stream, a process) and are absolute figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "StringTables.h"
#include "foundation/VFile.h"
#include "imaging/VCompressor.h"
#include "operators/OperandTypes.h"

namespace {

// Captions, messages and names as a GUI holds them: words of a small
// vocabulary, some numbers, now and then a non-Latin character.
const std::vector<VString>& Literals() {
  static const std::vector<VString> literals = [] {
    const char16_t* words[] = {u"Settings", u"Volume", u"Brightness", u"Temperature", u"Start", u"Stop",
                               u"Program", u"Cancel", u"OK", u"Door open", u"Water level", u"Program finished",
                               u"Error", u"Service", u"Filter", u"Timer", u"minutes", u"Language", u"Menu",
                               u"Back", u"Delicate", u"Cotton", u"Spin", u"Rinse", u"Eco", u"Quick"};
    std::mt19937 random(7);
    std::vector<VString> list;
    size_t bytes = 0;
    while (bytes < 3u * 1024 * 1024) {
      VString text(u"\"");
      const int count = 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < count; ++i) {
        if (i) text += u" ";
        text += words[random() % std::size(words)];
      }
      if (random() % 4 == 0) text += VString(u" %0").Format(VString::Int(static_cast<int>(random() % 1000)));
      if (random() % 8 == 0) text += u" \\x00E4";
      text += u"\"";
      bytes += static_cast<size_t>(text.Length()) * 2 + 4;
      list.push_back(text);
    }
    return list;
  }();
  return literals;
}

// The record bytes of every literal, as the compressed tables hold them.
std::vector<uint8_t> RecordBytes() {
  std::vector<uint8_t> bytes;
  // Length + 3, marker, units, 0, little-endian.
  for (const VString& literal : Literals()) {
    std::vector<uint16_t> record;
    record.push_back(0);
    record.push_back(0x4B56);
    for (char16_t unit : DecodeStringLiteral(literal)) record.push_back(unit);
    record.push_back(0);
    record[0] = static_cast<uint16_t>(record.size());
    for (uint16_t unit : record) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  return bytes;
}

void BM_TablesOf1024Bytes(benchmark::State& state) {
  int64_t input = 0, output = 0;
  for (auto _ : state) {
    VEmitter emitter(VFile(u"/tmp/string_tables_bench.c"));
    VMemoryStream sink(4096);
    {
      VGenerator out(&sink, 80);
      for (const VString& literal : Literals())
        PutCompressedString(&out, GetCompressedStrings(nullptr, &emitter, u"Bench", u"Default"), literal);
    }
    emitter.Flush();
    input = 0;
    for (const VString& literal : Literals()) input += static_cast<int64_t>(DecodeStringLiteral(literal).size() + 3) * 2;
    output = emitter.GetSectionStream(VEmitter::secData)->GetSize() / 2;  // text units, not words
  }
  state.SetBytesProcessed(state.iterations() * input);
  state.counters["c_text_units_per_input_byte"] = static_cast<double>(output) / static_cast<double>(input);
}
BENCHMARK(BM_TablesOf1024Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The words the 1024-byte tables hold against the record bytes they code.
void BM_TableRatio(benchmark::State& state) {
  double ratio = 0;
  int64_t in = 0;
  for (auto _ : state) {
    int64_t words = 0;
    in = 0;
    VStringCompressor* table = nullptr;
    auto close = [&] {
      if (!table) return;
      const uint32_t zero = 0;
      table->ProcessBits(&zero, 0, 32, 1);
      table->Flush();
      table->Align(4);
      in += table->GetRawSize() / 8;
      words += table->GetSize(0) / 32 + 2;  // the raw size word and the closing zero word
      delete table;
      table = nullptr;
    };
    for (const VString& literal : Literals()) {
      if (table && table->GetDataSize() > VStringTable::TableLimit) close();
      if (!table) table = new VStringCompressor(nullptr, u"Bench", u"Default", 0);
      VMemoryStream sink(64);
      VGenerator out(&sink, 80);
      PutCompressedString(&out, table, literal);
    }
    close();
    ratio = 100.0 * static_cast<double>(words * 4) / static_cast<double>(in);
  }
  state.SetBytesProcessed(state.iterations() * in);
  state.counters["percent_of_records"] = ratio;
}
BENCHMARK(BM_TableRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneStreamLzw(benchmark::State& state) {
  const std::vector<uint8_t> bytes = RecordBytes();
  double ratio = 0;
  for (auto _ : state) {
    VLempelZivWelch lzw;
    lzw.ProcessBytes(bytes.data(), 0, bytes.size(), 1);
    lzw.Flush();
    lzw.Align(4);
    ratio = 100.0 * (lzw.GetSize(0) / 8.0) / static_cast<double>(bytes.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["percent_of_records"] = ratio;
}
BENCHMARK(BM_OneStreamLzw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer, run as a process on a file of the same bytes; wall time, since
// the work is done in the child.
void BM_OneStreamCompressB12(benchmark::State& state) {
  if (access("/usr/bin/compress", X_OK) != 0) {
    state.SkipWithError("compress (ncompress) is not installed");
    return;
  }
  const std::vector<uint8_t> bytes = RecordBytes();
  const std::string in = "/tmp/string_tables_bench.records", out = in + ".Z";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
  const std::string command = "compress -b 12 -c " + in + " > " + out;
  double ratio = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("compress failed");
    struct stat info {};
    stat(out.c_str(), &info);
    ratio = 100.0 * static_cast<double>(info.st_size) / static_cast<double>(bytes.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["percent_of_records"] = ratio;
  std::remove(in.c_str());
  std::remove(out.c_str());
}
BENCHMARK(BM_OneStreamCompressB12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
