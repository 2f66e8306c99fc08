// The bitmap converter's frame producers on three images, a 1024 x 1024
// photo, a grid of 32 animation frames and an icon with alpha: native
// (compressed and direct), Index8 with colour reduction and RGB565. Each run
// decodes the PNG file first, as a build does. Magick++ does the same work
// on the same files when it is installed: Index8 (256 colours, error
// diffusion) beside quantize to 256 colours with dithering; RGB565 (ordered
// dithering) beside an ordered-dither depth reduction to 32/64/32 levels.
// The Index8 palette of an image with more than 1024 colours is kept in the
// user's CLUT cache (a folder of its own per process), so Index8 runs twice:
// "first" 1 is an image's first conversion, which reduces its colours (the
// cache is emptied before every iteration, untimed), and "first" 0 a later
// one, which loads the palette from the cache. Magick++ keeps nothing and
// quantises every time: compare both Index8 rows with its format 1 row.
// Magick++ runs on one thread, as the converter does; the CPU column is the
// process's, all threads together.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BitmapDriver.h"
#include "BitmapFrames.h"
#include "imaging/VBitmapClutConverter.h"
#include "build/VEnvironment.h"
#include "foundation/VLogSink.h"
#include "imaging/ImageCodecs.h"
#include "imaging/Imaging.h"
#include "model/VStorage.h"

#ifdef KORVANE_HAVE_MAGICK
#include <Magick++.h>
#endif

namespace {

std::string Folder() {
  static const std::string folder = [] {
    const std::string& path = bench_folder::Path();
    // Palettes of the reduction go into a cache of their own.
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    return path;
  }();
  return folder;
}

std::string WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) {
  VMemoryStream stream;
  ImageCodecs::EncodePng(pixels.data(), width, height, stream);
  const std::string path = Folder() + "/" + name;
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(stream.GetMemory()), stream.GetSize());
  return path;
}

uint32_t Clamp(double v) { return static_cast<uint32_t>(std::min(255.0, std::max(0.0, v))); }

struct Image {
  std::string file;
  int frameWidth, frameHeight;
};

// 0: photo, 1: animation grid of 32 frames of 128 x 96, 2: icon with alpha.
const Image& Images(int which) {
  static const std::vector<Image> images = [] {
    std::vector<Image> list;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-2, 2);
    std::vector<uint32_t> photo(1024 * 1024);
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1024; ++x)
        photo[static_cast<size_t>(y) * 1024 + x] =
            0xFF000000u | Clamp(90 + 30 * std::sin((x + y) / 23.0) + 100 * (y < 340) + noise(random)) << 16 |
            Clamp(110 + 80 * std::cos(y / 61.0 + x / 300.0) + noise(random)) << 8 |
            Clamp(120 + 90 * std::sin(x / 97.0) + noise(random));
    list.push_back({WritePng("photo.png", 1024, 1024, photo), 0, 0});
    std::vector<uint32_t> grid(1024 * 384);
    for (int y = 0; y < 384; ++y)
      for (int x = 0; x < 1024; ++x) {
        const int frame = (y / 96) * 8 + x / 128;
        const double cx = x % 128 - 64 - 20 * std::sin(frame / 5.0), cy = y % 96 - 48;
        const bool ball = cx * cx + cy * cy < 400;
        grid[static_cast<size_t>(y) * 1024 + x] = ball ? 0xFF2040E0u : 0xFF000000u | Clamp(x % 128 + frame) << 8;
      }
    list.push_back({WritePng("anim.png", 1024, 384, grid), 128, 96});
    std::vector<uint32_t> icon(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const double d = std::hypot(x - 31.5, y - 31.5);
        icon[static_cast<size_t>(y) * 64 + x] = Clamp(255 * (30 - d) / 4) << 24 | Clamp(4 * x) << 16 | Clamp(4 * y);
      }
    list.push_back({WritePng("icon.png", 64, 64, icon), 0, 0});
    return list;
  }();
  return images[static_cast<size_t>(which)];
}

struct Environment {
  VLogSink sink;
  VStorage storage{&sink};
  VEnvironment environment{&storage, u"Bench", &sink};
};

std::unique_ptr<VMultiFrameBitmap> Load(const Image& image, int compressed, int dithering) {
  return std::make_unique<VMultiFrameBitmap>(VFile(VString::FromUtf8(image.file)), VFile(), image.frameWidth,
                                             image.frameHeight, 0, 0, compressed, dithering, u"Bench::Image",
                                             u"Default", nullptr);
}

// state.range(0): image; state.range(1): 0 native, 1 Index8, 2 RGB565;
// state.range(2): compressed; state.range(3): Index8 with an empty CLUT cache.
void Producers(benchmark::State& state) {
  const Image& image = Images(static_cast<int>(state.range(0)));
  const int format = static_cast<int>(state.range(1));
  const int compressed = static_cast<int>(state.range(2));
  const bool first = state.range(3) != 0;
  const std::string cache = VBitmapClutConverter::GetCacheFolder().GetPath().ToUtf8();
  Environment env;
  auto convert = [&] {
    auto bitmap = Load(image, compressed, format == 2 ? 1 : 2);
    std::unique_ptr<VPalette> palette;
    if (format == 1)
      palette.reset(BitmapDriver::CreateBitmapPalette(&env.environment, u"Bench::Image", u"Default", bitmap.get()));
    VFrameCompressor compressor;
    VMemoryStream plane(4096);
    for (int n = 0; n < bitmap->noOfDistinctFrames; ++n) {
      if (format == 0)
        compressed ? BitmapDriver::CompressNativeFrame(&compressor, bitmap.get(), n, nullptr)
                   : BitmapDriver::StoreNativeFrame(&env.environment, &plane, bitmap.get(), n, nullptr);
      else if (format == 1)
        compressed ? BitmapDriver::CompressIndex8Frame(&compressor, bitmap.get(), n, palette.get())
                   : BitmapDriver::StoreIndex8Frame(&env.environment, &plane, bitmap.get(), n, palette.get());
      else
        compressed ? BitmapFrames::CompressRGB565Frame(&compressor, bitmap.get(), n)
                   : BitmapFrames::StoreRGB565Frame(&env.environment, &plane, bitmap.get(), n);
    }
    if (compressed) compressor.Finish();
    benchmark::DoNotOptimize(compressor.GetSize(0) + plane.GetSize());
  };
  // A later conversion finds the palette the first one stored.
  if (format == 1 && !first) convert();
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      std::filesystem::remove_all(cache);
      state.ResumeTiming();
    }
    convert();
  }
  if (format == 1) state.SetLabel(first ? "first conversion" : "palette from the cache");
}
BENCHMARK(Producers)
    ->ArgNames({"image", "format", "compressed", "first"})
    ->ArgsProduct({{0, 1, 2}, {0, 2}, {0, 1}, {0}})
    ->ArgsProduct({{0, 1, 2}, {1}, {0, 1}, {1, 0}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

#ifdef KORVANE_HAVE_MAGICK
// The peer: decode, then keep the pixels (0), reduce to 256 colours with
// dithering (1) or to RGB565 levels with ordered dithering (2).
void Magick(benchmark::State& state) {
  static const bool ready = [] {
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(1);
    return true;
  }();
  (void)ready;
  const Image& image = Images(static_cast<int>(state.range(0)));
  const int format = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Magick::Image picture(image.file);
    if (format == 1) {
      picture.quantizeColors(256);
      picture.quantizeDither(true);
      picture.quantize();
    } else if (format == 2) {
      picture.orderedDither("o8x8,32,64,32");
    }
    Magick::Blob blob;
    picture.write(&blob, "RGBA", 8);
    benchmark::DoNotOptimize(blob.length());
  }
}
BENCHMARK(Magick)
    ->ArgNames({"image", "format"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
