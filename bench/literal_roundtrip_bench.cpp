// Every normal float (both signs) and zero, written by FromFloat and read back
// by ToFloat, must give the same bits; subnormal values write as zero. There
// is no peer: the times are absolute figures only. The
// range is cut into eight slices of a few minutes each. Threads would only
// queue on the string pools' locks, so run slices side by side as processes:
//   for s in 0 1 2 3 4 5 6 7; do ./literal_roundtrip_bench --benchmark_filter=Float/$s/ & done; wait
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>

#include "operators/Operators.h"

namespace {

constexpr int kSlices = 8;
// Exponent fields 0 (zero, subnormal) to 254 (the largest normal); 255 is INF and NaN.
constexpr uint32_t kEnd = 0x7F800000u;

void FloatRoundTripEveryFloat(benchmark::State& state) {
  uint64_t failures = 0, checked = 0;
  uint32_t step = kEnd / kSlices;
  uint32_t first = static_cast<uint32_t>(state.range(0)) * step;
  uint32_t last = state.range(0) == kSlices - 1 ? kEnd : first + step;
  for (auto _ : state) {
    for (uint32_t bits = first; bits < last; ++bits) {
      for (uint32_t sign : {0u, 0x80000000u}) {
        float f = std::bit_cast<float>(bits | sign);
        uint32_t back = std::bit_cast<uint32_t>(ToFloat(FromFloat(f)));
        // Zero and subnormal values come back as +0.0 (-0.0 for negative subnormals).
        uint32_t expected = bits < 0x00800000u ? (bits != 0 ? sign : 0u) : (bits | sign);
        if (back != expected && failures++ < 5)
          std::printf("0x%08X -> %s -> 0x%08X\n", bits | sign, FromFloat(f).ToUtf8().c_str(), back);
        ++checked;
      }
    }
  }
  state.counters["checked"] = static_cast<double>(checked);
  state.counters["failures"] = static_cast<double>(failures);
  if (failures != 0) state.SkipWithError("floats that do not read back");
}
BENCHMARK(FloatRoundTripEveryFloat)->DenseRange(0, kSlices - 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
