// The literal codec per call. The float conversions are compared with the
// standard library doing the same work: writing nine significant digits into
// a new string value, and reading back the very texts FromFloat wrote (the
// standard library reads them as 8-bit text, where ToFloat reads the 16-bit
// units of a string value). ToInt32 has no peer and reports absolute figures
// only.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "operators/Operators.h"

namespace {

constexpr int kValues = 1024;

// Random normal floats of every magnitude, and the same values around 1.
std::vector<float> Floats(bool wide) {
  std::mt19937 random(12345);
  std::vector<float> values;
  if (wide) {
    std::uniform_int_distribution<uint32_t> bits(0x00800000u, 0x7F7FFFFFu);
    for (int i = 0; i < kValues; ++i) values.push_back(std::bit_cast<float>(bits(random) | (i & 1u) << 31));
  } else {
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (int i = 0; i < kValues; ++i) values.push_back(value(random));
  }
  return values;
}

void ToInt32Bench(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<VString> texts;
  for (int i = 0; i < kValues; ++i) texts.push_back(FromInt32(static_cast<int32_t>(random())));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ToInt32(texts[i++ % kValues]));
}
BENCHMARK(ToInt32Bench);

void FromFloatBench(benchmark::State& state) {
  std::vector<float> values = Floats(state.range(0));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FromFloat(values[i++ % kValues]));
}
BENCHMARK(FromFloatBench)->Arg(0)->Arg(1);

// FromFloat gives a new string of up to nine significant digits.
void StdToCharsBench(benchmark::State& state) {
  std::vector<float> values = Floats(state.range(0));
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kValues], std::chars_format::general, 9);
    std::u16string text(buffer, result.ptr);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(StdToCharsBench)->Arg(0)->Arg(1);

void ToFloatBench(benchmark::State& state) {
  std::vector<VString> texts;
  for (float f : Floats(state.range(0))) texts.push_back(FromFloat(f));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ToFloat(texts[i++ % kValues]));
}
BENCHMARK(ToFloatBench)->Arg(0)->Arg(1);

void StdFromCharsBench(benchmark::State& state) {
  std::vector<std::string> texts;
  for (float f : Floats(state.range(0))) {
    texts.push_back(FromFloat(f).ToUtf8());
    float back = 0;
    const std::string& text = texts.back();
    if (std::from_chars(text.data(), text.data() + text.size(), back).ptr != text.data() + text.size() || back != f) {
      state.SkipWithError("the standard library does not read FromFloat's text");
      return;
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % kValues];
    float value;
    benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value).ptr);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(StdFromCharsBench)->Arg(0)->Arg(1);

}  // namespace
