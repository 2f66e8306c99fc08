// The literal codec per call, against the standard library's float conversions on the same values.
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

void StdToCharsBench(benchmark::State& state) {
  std::vector<float> values = Floats(state.range(0));
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kValues]);
    benchmark::DoNotOptimize(result.ptr);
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
    char buffer[32];
    texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, f).ptr);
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
