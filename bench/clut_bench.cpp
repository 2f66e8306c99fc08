// CLUT generation: the three strategies of the CLUT converter over random
// colour statistics, and the bitmap CLUT converter on a photo-like image,
// with a cache miss (collect and reduce) and a hit (collect and look up);
// libimagequant quantizes the same image when it is installed: the same
// work, a palette for the same pixels, on one thread as the converter's (its
// OpenMP threads are limited to one; the CPU column of these three rows is
// the process's, all threads together). The strategies on colour statistics
// have no peer and report absolute figures only.
//
// The strategy rows time Convert alone: reading the statistic into the
// converter (AddColor, a hash look-up and an append per colour) and
// destroying it afterwards are left out. Convert's own setup is in: under
// Majority it orders the list by its lows and puts every colour into the
// grid, a few passes over the list, linear in its length (some 7 % of a
// conversion of 10^5 colours, growing with the memory it needs as the
// merges do). A conversion
// merges all but 256 colours, so "per merge" is the time over n - 256 (less
// where random colours repeat). For steady figures run pinned to one core:
//   taskset -c 2 clut_bench --benchmark_filter='Strategy/0|MajorityGrowth'
// The Majority rows report the median of five conversions; MajorityGrowth
// sets the sizes beside each other and against n log n.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "imaging/VBitmapClutConverter.h"
#include "imaging/VClutConverter.h"

#ifdef KORVANE_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif
#ifdef KORVANE_HAVE_OPENMP
#include <omp.h>
#endif

namespace {

constexpr int kSide = 1024;

// Smooth gradients with some texture and noise, as a photograph has.
const std::vector<uint32_t>& Photo() {
  static const std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> image(static_cast<size_t>(kSide) * kSide);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        auto clamp = [](double v) { return static_cast<uint32_t>(std::min(255.0, std::max(0.0, v))); };
        double sky = y < kSide / 3 ? 1.0 : 0.0;
        uint32_t r = clamp(120 + 90 * std::sin(x / 97.0) * (1 - sky) + 40 * sky + noise(random));
        uint32_t g = clamp(110 + 80 * std::cos(y / 61.0 + x / 300.0) + noise(random));
        uint32_t b = clamp(90 + 150 * sky + 30 * std::sin((x + y) / 23.0) + noise(random));
        image[static_cast<size_t>(y) * kSide + x] = 0xFF000000u | b << 16 | g << 8 | r;
      }
    }
    return image;
  }();
  return pixels;
}

// Only the first run of the hit benchmark stores into the cache, in a
// folder of its own.
void UseTemporaryCache() {
  static const std::string folder = [] {
    const std::string& path = bench_folder::Path();
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    return path;
  }();
  (void)folder;
}

// Random colours in descending count order, as a statistic file gives them
// (the few that repeat gain counts where they stand).
std::unique_ptr<VClutConverter> Statistic(int colors) {
  auto converter = std::make_unique<VClutConverter>(nullptr);
  std::mt19937 random(7);
  for (int i = 0; i < colors; ++i) {
    uint32_t c = random();
    converter->AddColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 255, colors - i);
  }
  return converter;
}

// Random colours with random counts, so that most land in the middle of the
// list, as a statistic whose counts do not come in descending order gives
// them (the few that repeat gain counts where they stand).
void ReadColors(VClutConverter& converter, int colors) {
  std::mt19937 random(9);
  for (int i = 0; i < colors; ++i) {
    uint32_t c = random();
    converter.AddColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 255, static_cast<int32_t>(1 + random() % 1000000));
  }
}

// Reading a colour statistic into the converter: the time of n AddColor calls
// in random count order into an empty converter, each finding its colour
// and its place in the list; destroying the converter is left out.
void ReadStatistic(benchmark::State& state) {
  const int colors = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto converter = std::make_unique<VClutConverter>(nullptr);
    ReadColors(*converter, colors);
    benchmark::DoNotOptimize(converter->GetCount());
    state.PauseTiming();
    converter.reset();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(colors) + " colours");
}
BENCHMARK(ReadStatistic)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The whole generation the user waits for, but for the files: reading n
// colours in random count order as above and reducing them with Majority.
void Generation(benchmark::State& state) {
  const int colors = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto converter = std::make_unique<VClutConverter>(nullptr);
    ReadColors(*converter, colors);
    benchmark::DoNotOptimize(converter->Convert(VClutStrategy::Majority, 0));
    state.PauseTiming();
    converter.reset();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(colors) + " colours, Majority");
}
BENCHMARK(Generation)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void Strategy(benchmark::State& state) {
  auto strategy = static_cast<VClutStrategy>(state.range(0));
  int colors = static_cast<int>(state.range(1));
  int merges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto converter = Statistic(colors);
    merges = converter->GetCount();
    state.ResumeTiming();
    benchmark::DoNotOptimize(converter->Convert(strategy, 0));
    state.PauseTiming();
    merges -= converter->GetCount();
    converter.reset();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(colors) + " colours");
  state.counters["merges"] = merges;
  state.counters["per merge"] = benchmark::Counter(merges, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Strategy)
    ->ArgsProduct({{VClutStrategy::Majority}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
// A single run each: Diversity and Popularity take minutes at 10^5 colours.
BENCHMARK(Strategy)
    ->ArgsProduct({{VClutStrategy::Diversity, VClutStrategy::Popularity}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// How Majority's time grows per tenfold of colours, beside what n log n
// allows (x13.3 from 10^3 to 10^4, x12.5 from 10^4 to 10^5), and per merge
// beside what log n allows (x1.33, x1.25). Per size the median of seven
// conversions, the sizes in turn, so that all meet the same machine; the
// thread's processor time, so that other processes sharing the core do not
// count.
void MajorityGrowth(benchmark::State& state) {
  constexpr int kSizes[3] = {1000, 10000, 100000};
  constexpr int kRuns = 7;
  double seconds[3][kRuns] = {};
  int merges[3] = {};
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      for (int size = 0; size < 3; ++size) {
        auto converter = Statistic(kSizes[size]);
        const int before = converter->GetCount();
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(converter->Convert(VClutStrategy::Majority, 0));
        seconds[size][run] = ThreadSeconds() - start;
        merges[size] = before - converter->GetCount();
      }
    }
  }
  double median[3], perMerge[3];
  for (int size = 0; size < 3; ++size) {
    std::sort(seconds[size], seconds[size] + kRuns);
    median[size] = seconds[size][kRuns / 2];
    perMerge[size] = median[size] / merges[size];
  }
  state.counters["ms 1e3"] = 1e3 * median[0];
  state.counters["ms 1e4"] = 1e3 * median[1];
  state.counters["ms 1e5"] = 1e3 * median[2];
  state.counters["x 1e4/1e3"] = median[1] / median[0];
  state.counters["x 1e5/1e4"] = median[2] / median[1];
  state.counters["nlogn 1e4/1e3"] = 10.0 * 4 / 3;
  state.counters["nlogn 1e5/1e4"] = 10.0 * 5 / 4;
  state.counters["us/merge 1e3"] = 1e6 * perMerge[0];
  state.counters["us/merge 1e4"] = 1e6 * perMerge[1];
  state.counters["us/merge 1e5"] = 1e6 * perMerge[2];
  state.counters["merge x 1e4/1e3"] = perMerge[1] / perMerge[0];
  state.counters["merge x 1e5/1e4"] = perMerge[2] / perMerge[1];
  state.counters["logn 1e4/1e3"] = 4.0 / 3;
  state.counters["logn 1e5/1e4"] = 5.0 / 4;
}
BENCHMARK(MajorityGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BitmapClutMiss(benchmark::State& state) {
  const std::vector<uint32_t>& image = Photo();
  uint32_t palette[256];
  for (auto _ : state) {
    VBitmapClutConverter converter;
    converter.CollectColors(image.data(), static_cast<int64_t>(image.size()));
    benchmark::DoNotOptimize(converter.Convert(palette));
    state.SetLabel(std::to_string(converter.GetCount()) + " distinct colours");
  }
}
BENCHMARK(BitmapClutMiss)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BitmapClutHit(benchmark::State& state) {
  UseTemporaryCache();
  const std::vector<uint32_t>& image = Photo();
  uint32_t palette[256];
  {
    VBitmapClutConverter converter;
    converter.CollectColors(image.data(), static_cast<int64_t>(image.size()));
    if (!converter.LoadFromCache(palette)) converter.SaveInCache(palette, converter.Convert(palette));
  }
  for (auto _ : state) {
    VBitmapClutConverter converter;
    converter.CollectColors(image.data(), static_cast<int64_t>(image.size()));
    if (!converter.LoadFromCache(palette)) state.SkipWithError("cache miss");
  }
}
BENCHMARK(BitmapClutHit)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

#ifdef KORVANE_HAVE_IMAGEQUANT
void ImageQuant(benchmark::State& state) {
#ifdef KORVANE_HAVE_OPENMP
  omp_set_num_threads(1);
#endif
  const std::vector<uint32_t>& image = Photo();
  for (auto _ : state) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_image* input = liq_image_create_rgba(attr, image.data(), kSide, kSide, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(input, attr, &result) == LIQ_OK) {
      benchmark::DoNotOptimize(liq_get_palette(result)->count);
      liq_result_destroy(result);
    }
    liq_image_destroy(input);
    liq_attr_destroy(attr);
  }
}
BENCHMARK(ImageQuant)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
