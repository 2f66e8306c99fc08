// The drawing surface's composite and resampler beside pixman on the same
// sizes: DrawBitmap of a translucent RGBA bitmap over an opaque 24-bit
// surface, and StretchDib to twice and one and a half times the size.
// Throughput is in destination megapixels per second. Over an opaque
// surface the composite needs no reciprocal (translucent surface pixels
// cost more); pixman composites the same pixels with OVER.
// StretchDib is a box filter: at twice the size every destination pixel is
// a copy of one source pixel, which pixman's NEAREST filter computes; at one
// and a half times a third of the columns and lines mix two pixels half and
// half and the others are copies, which pixman computes as a separable
// convolution of a box with a box (the area each destination pixel covers).
// These two rows are the same work: "max_diff" is the largest difference of
// a channel from StretchDib's pixels and "differing%" the share of pixels
// more than one off (more than rounding). NEAREST gives the very pixels; the
// convolution drifts by a few levels towards the right and bottom edges,
// because pixman's 16.16 transform cannot hold the scale 2/3 exactly.
// pixman's BILINEAR filter is also reported, as other work: it mixes four
// pixels for every destination pixel at both scales.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// StretchDib's result from the shared source at the given scale (x2: 4).
const VDib& Stretched(int64_t quarters) {
  static VDib twice, threeHalves;
  VDib& dib = quarters == 4 ? twice : threeHalves;
  if (!dib.GetPixel()) {
    const int target = static_cast<int>(kSize * quarters / 2);
    dib = VDib(target, target);
    dib.StretchDib(VDib(Source()));
  }
  return dib;
}

// The surface's own pixels and opacity, top line first, as a8r8g8b8 words:
// both sides resample colour and opacity each on its own.
std::vector<uint32_t> Words(const VDib& dib) {
  const int width = dib.GetWidth(), height = dib.GetHeight();
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = dib.GetPixel() + static_cast<ptrdiff_t>(height - 1 - y) * dib.GetStride();
    const uint8_t* a = dib.GetAlpha() + static_cast<ptrdiff_t>(height - 1 - y) * width;
    for (int x = 0; x < width; ++x)
      out[static_cast<size_t>(y) * width + x] =
          uint32_t{a[x]} << 24 | uint32_t{p[x * 3 + 2]} << 16 | uint32_t{p[x * 3 + 1]} << 8 | p[x * 3];
  }
  return out;
}

// The filter that computes StretchDib's pixels at the scale, or bilinear.
enum Filter { kSamePixels, kBilinear };

void PixmanScale(benchmark::State& state) {
  std::vector<uint32_t> pixels = Words(VDib(Source()));
  const int64_t quarters = state.range(0);
  const int target = static_cast<int>(kSize * quarters / 2);
  std::vector<uint32_t> out(static_cast<size_t>(target) * target);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, pixels.data(), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, target, target, out.data(), target * 4);
  const pixman_fixed_t scale = pixman_double_to_fixed(2.0 / static_cast<double>(quarters));
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, scale, scale);
  pixman_image_set_transform(src, &transform);
  // StretchDib takes the last line and column for reads past the edge.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  if (state.range(1) == kBilinear) {
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    state.SetLabel("bilinear, other work");
  } else if (quarters == 4) {
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    state.SetLabel("nearest, the same pixels");
  } else {
    int count = 0;
    pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
        &count, scale, scale, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 8, 8);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
    free(parameters);
    state.SetLabel("box convolution, the same pixels");
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, target, target);
    benchmark::DoNotOptimize(out.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state, int64_t{target} * target);

  const std::vector<uint32_t> own = Words(Stretched(quarters));
  int maxDiff = 0;
  int64_t differing = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    int diff = 0;
    for (int shift = 0; shift < 32; shift += 8)
      diff = std::max(diff, std::abs(static_cast<int>(out[i] >> shift & 0xFF) - static_cast<int>(own[i] >> shift & 0xFF)));
    maxDiff = std::max(maxDiff, diff);
    differing += diff > 1;
  }
  state.counters["max_diff"] = maxDiff;
  state.counters["differing%"] = 100.0 * static_cast<double>(differing) / static_cast<double>(out.size());
}
BENCHMARK(PixmanScale)->ArgsProduct({{4, 3}, {kSamePixels, kBilinear}});
#endif

}  // namespace
