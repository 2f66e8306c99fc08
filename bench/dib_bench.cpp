// The drawing surface's composite and resampler beside pixman on the same
// sizes: DrawBitmap of a translucent RGBA bitmap over an opaque 24-bit
// surface, and StretchDib to twice and one and a half times the size.
// Throughput is in destination megapixels per second. Both do the same
// work: the same pixels composited and scaled to the same sizes. Over an opaque
// surface the composite needs no reciprocal (translucent surface pixels
// cost more), and at twice the size every destination pixel is a copy of
// one source pixel, while at one and a half times a third of the columns
// and lines mix two.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/Imaging.h"

#ifdef KORVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 512;

VBitmap& Source() {
  static VBitmap bitmap = [] {
    VBitmap b(kSize, kSize, Rgba8888);
    std::mt19937 random(5);
    for (size_t i = 0; i < b.GetPixelCount(); ++i) b.GetPixel()[i] = static_cast<uint32_t>(random());
    return b;
  }();
  return bitmap;
}

void Rate(benchmark::State& state, int64_t pixels) {
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(pixels) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

void DrawBitmap(benchmark::State& state) {
  VDib dib(kSize, kSize);
  for (auto _ : state) {
    dib.DrawBitmap(Source(), 0, 0, 0, 0, kSize, kSize);
    benchmark::DoNotOptimize(dib.GetPixel());
  }
  Rate(state, int64_t{kSize} * kSize);
}
BENCHMARK(DrawBitmap);

void StretchDib(benchmark::State& state) {
  VDib source(Source());
  const int target = static_cast<int>(kSize * state.range(0) / 2);
  VDib dib(target, target);
  for (auto _ : state) {
    dib.StretchDib(source);
    benchmark::DoNotOptimize(dib.GetPixel());
  }
  Rate(state, int64_t{target} * target);
}
BENCHMARK(StretchDib)->Arg(4)->Arg(3);  // x2, x1.5

#ifdef KORVANE_HAVE_PIXMAN
// The same bytes as premultiplied a8r8g8b8 for pixman.
std::vector<uint32_t> Premultiplied() {
  std::vector<uint32_t> out(static_cast<size_t>(kSize) * kSize);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t w = Source().GetPixel()[i], a = w >> 24;
    const uint32_t r = (w & 0xFF) * a / 255, g = ((w >> 8) & 0xFF) * a / 255, b = ((w >> 16) & 0xFF) * a / 255;
    out[i] = a << 24 | r << 16 | g << 8 | b;
  }
  return out;
}

void PixmanOver(benchmark::State& state) {
  std::vector<uint32_t> pixels = Premultiplied();
  const int stride = ((kSize * 24 + 31) >> 3) & ~3;
  std::vector<uint32_t> target(static_cast<size_t>(stride) * kSize / 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, pixels.data(), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, kSize, kSize, target.data(), stride);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::DoNotOptimize(target.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state, int64_t{kSize} * kSize);
}
BENCHMARK(PixmanOver);

void PixmanScale(benchmark::State& state) {
  std::vector<uint32_t> pixels = Premultiplied();
  const int target = static_cast<int>(kSize * state.range(0) / 2);
  std::vector<uint32_t> out(static_cast<size_t>(target) * target);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, pixels.data(), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, target, target, out.data(), target * 4);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(2.0 / static_cast<double>(state.range(0))),
                              pixman_double_to_fixed(2.0 / static_cast<double>(state.range(0))));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, target, target);
    benchmark::DoNotOptimize(out.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state, int64_t{target} * target);
}
BENCHMARK(PixmanScale)->Arg(4)->Arg(3);
#endif

}  // namespace
