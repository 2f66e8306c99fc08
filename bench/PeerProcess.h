#pragma once

// A peer program run as a process does the benchmark's work plus its own
// start, set-up and exit. Each iteration also runs it on an empty input of
// the same kind and takes that time off, so that the figure is its work on
// the input, as the engine's side measures only its work. Register the peer
// with UseManualTime().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Foundation.h"

namespace peer_process {

// The seconds one run takes; negative when the program fails or is missing.
inline double Run(const VFile& program, const VStringVector& arguments, const VFile& folder) {
  VMemoryStream output;
  const auto start = std::chrono::steady_clock::now();
  try {
    VProcess process(program, arguments, VStringVector(), folder, &output);
    if (process.Execute() != 0) return -1;
  } catch (const VException&) {
    return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// arguments(path) gives the program's arguments for an input file. The
// counter "start_ms" is the mean run on the empty input.
template <class Arguments>
void Measure(benchmark::State& state, const VFile& program, const std::filesystem::path& input,
             Arguments arguments) {
  const std::filesystem::path folder = input.parent_path();
  const std::filesystem::path empty = folder / ("korvane-empty-peer-input" + input.extension().string());
  std::ofstream{empty};
  const VFile where(VString::FromUtf8(folder.string()));
  double started = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const double full = Run(program, arguments(input), where);
    const double bare = Run(program, arguments(empty), where);
    if (full < 0 || bare < 0) {
      state.SkipWithError("the peer failed or is not installed");
      break;
    }
    state.SetIterationTime(std::max(full - bare, 1e-9));
    started += bare;
    ++runs;
  }
  std::filesystem::remove(empty);
  if (runs > 0) state.counters["start_ms"] = 1000 * started / static_cast<double>(runs);
}

}  // namespace peer_process
