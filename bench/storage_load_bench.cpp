// Loading a generated project of more than 20 MB of unit text, against only
// reading and decoding the same files into strings.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "GeneratedProject.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

using generated::kUnits;
using generated::Project;
using generated::TheProject;

void Load(benchmark::State& state) {
  const Project& project = TheProject();
  VString file = VString::FromUtf8((project.folder / "Bench.kvp").string());
  for (auto _ : state) {
    VLogSink sink;
    auto storage = std::make_unique<VStorage>(&sink);
    if (!storage->Load(file) || storage->GetUnits().GetSize() != kUnits + 1) state.SkipWithError("the load failed");
    benchmark::DoNotOptimize(storage->GetTree());
    // Freeing the model is no part of loading it.
    state.PauseTiming();
    storage.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * project.bytes);
  state.counters["MB"] = static_cast<double>(project.bytes) / 1e6;
}

void ReadAndDecode(benchmark::State& state) {
  const Project& project = TheProject();
  std::vector<VFile> files;
  for (const auto& path : project.files) files.emplace_back(VString::FromUtf8(path.string()));
  for (auto _ : state) {
    for (const VFile& file : files) {
      VMemoryStream text(4096);
      VFileStream::ReadText(file, text);
      VString units = text.ReadString();
      benchmark::DoNotOptimize(units.Get());
    }
  }
  state.SetBytesProcessed(state.iterations() * project.bytes);
  state.counters["MB"] = static_cast<double>(project.bytes) / 1e6;
}

BENCHMARK(ReadAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

}  // namespace
