// The engine's own PNG decoder beside libpng on the same files: a small
// 64 x 64 and a large 2048 x 2048 RGBA image of smooth gradients with some
// noise, as resource images look. "bytes_per_second" counts decoded pixel
// bytes (4 per pixel), "items_per_second" images. Both do the same work:
// the same files decoded to the same RGBA pixels, each into a new buffer.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

const std::string& Image(int size) {
  static std::string small, large;
  std::string& bytes = size <= 64 ? small : large;
  if (bytes.empty()) {
    std::mt19937 random(5);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pixels.push_back(uint32_t(x * 255 / size) | uint32_t(y * 255 / size) << 8 | uint32_t(random() % 8) << 16 |
                         (x + y < size / 4 ? 0u : 0xFF000000u));
    bytes = images::RgbaPng(size, size, pixels);
  }
  return bytes;
}

void Report(benchmark::State& state, int size) {
  state.SetBytesProcessed(int64_t(state.iterations()) * size * size * 4);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void OwnDecoder(benchmark::State& state) {
  const int size = int(state.range(0));
  const std::string& bytes = Image(size);
  for (auto _ : state) {
    VBitmap bitmap;
    VBitmapReaderPng(&bitmap, bytes.data(), int(bytes.size())).Read();
    benchmark::DoNotOptimize(bitmap.GetPixel());
  }
  Report(state, size);
}

struct Source {
  const std::string* bytes;
  size_t position;
};

void Libpng(benchmark::State& state) {
  const int size = int(state.range(0));
  const std::string& bytes = Image(size);
  for (auto _ : state) {
    // A new buffer for every image, as the own decoder makes a new bitmap.
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[size_t(size) * size]);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{&bytes, 0};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, size_t n) {
      auto* s = static_cast<Source*>(png_get_io_ptr(p));
      std::copy_n(s->bytes->data() + s->position, n, reinterpret_cast<char*>(out));
      s->position += n;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    for (int y = 0; y < size; ++y) png_read_row(png, reinterpret_cast<png_bytep>(pixels.get() + size_t(y) * size), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.get());
  }
  Report(state, size);
}

BENCHMARK(OwnDecoder)->Arg(64)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(Libpng)->Arg(64)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
