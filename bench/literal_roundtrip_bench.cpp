// Every normal float (both signs) and zero, written by FromFloat and read back
// by ToFloat, must give the same bits; subnormal values write as zero. One
// pass takes about a minute on eight threads, so it is a benchmark of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <thread>
#include <vector>

#include "operators/Operators.h"

namespace {

void FloatRoundTripEveryFloat(benchmark::State& state) {
  std::atomic<uint64_t> failures{0};
  std::atomic<uint64_t> checked{0};
  for (auto _ : state) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    // Exponent fields 0 (zero, subnormal) to 254 (the largest normal); 255 is INF and NaN.
    constexpr uint32_t kEnd = 0x7F800000u;
    for (unsigned w = 0; w < threads; ++w) {
      workers.emplace_back([&, w] {
        uint64_t bad = 0, count = 0;
        uint32_t step = kEnd / threads + 1;
        uint32_t first = w * step;
        uint32_t last = std::min<uint64_t>(uint64_t(first) + step, kEnd);
        for (uint32_t bits = first; bits < last; ++bits) {
          for (uint32_t sign : {0u, 0x80000000u}) {
            float f = std::bit_cast<float>(bits | sign);
            uint32_t back = std::bit_cast<uint32_t>(ToFloat(FromFloat(f)));
            // Zero and subnormal values come back as +0.0 (-0.0 for negative subnormals).
            uint32_t expected = bits < 0x00800000u ? (bits != 0 ? sign : 0u) : (bits | sign);
            if (back != expected && bad++ < 5)
              std::printf("0x%08X -> %s -> 0x%08X\n", bits | sign, FromFloat(f).ToUtf8().c_str(), back);
            ++count;
          }
        }
        failures += bad;
        checked += count;
      });
    }
    for (std::thread& t : workers) t.join();
  }
  state.counters["checked"] = static_cast<double>(checked.load());
  state.counters["failures"] = static_cast<double>(failures.load());
  if (failures.load() != 0) state.SkipWithError("floats that do not read back");
}
BENCHMARK(FloatRoundTripEveryFloat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
