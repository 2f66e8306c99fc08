// Loading a motion-JPEG AVI of 96 distinct 320 x 240 frames into a
// multi-frame bitmap resource (read the file, parse, decode, find
// duplicates, pack the grid), beside decoding the same frames with
// libjpeg-turbo alone into one RGBA buffer. Both report frames per second;
// their quotient is the cost of everything around the decoder, not a
// comparison of the same work: the peer does only the decoding. The file is
// read from the page cache every time. A second video shows each frame
// twice (48 distinct), so that the grid is laid out anew at the end; a
// third holds the 96 frames as a plain sequence of JPEG images, whose frame
// boundaries are found by walking the JPEG segments.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tests/TempFolder.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

constexpr int kFrames = 96, kWidth = 320, kHeight = 240;

const std::vector<std::string>& Frames() {
  static const std::vector<std::string> frames = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kFrames; ++i) {
      std::vector<uint32_t> pixels;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          pixels.push_back(0xFF000000u | uint32_t((x + 3 * i) & 0xFF) | uint32_t((y * 2 + i) & 0xFF) << 8 |
                           uint32_t(((x ^ y) + i) & 0xFF) << 16);
      out.push_back(images::Jpeg(kWidth, kHeight, pixels, 85));
    }
    return out;
  }();
  return frames;
}

// Frame i of the video is frame i / repeat of Frames().
void MultiFrameBitmapFromAvi(benchmark::State& state) {
  const int repeat = static_cast<int>(state.range(0));
  TempFolder folder;
  images::Avi avi;
  avi.width = kWidth, avi.height = kHeight, avi.frames = kFrames;
  for (int i = 0; i < kFrames; ++i) avi.chunks.push_back(images::Avi::Chunk("00dc", Frames()[i / repeat]));
  folder.Write("movie.avi", avi.Bytes());
  const VFile file(folder.Text("movie.avi"));
  for (auto _ : state) {
    VMultiFrameBitmap bitmap(file, VFile(), 0, 0, 0, 0, u"Unit::Movie", u"Default", nullptr);
    if (bitmap.noOfDistinctFrames != kFrames / repeat) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(bitmap.GetPixel());
  }
  state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void MultiFrameBitmapFromSequence(benchmark::State& state) {
  TempFolder folder;
  std::string bytes;
  for (const std::string& frame : Frames()) bytes += frame;
  folder.Write("movie.mjpg", bytes);
  const VFile file(folder.Text("movie.mjpg"));
  for (auto _ : state) {
    VMultiFrameBitmap bitmap(file, VFile(), 0, 0, 0, 0, u"Unit::Movie", u"Default", nullptr);
    if (bitmap.noOfDistinctFrames != kFrames) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(bitmap.GetPixel());
  }
  state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void LibjpegTurboAlone(benchmark::State& state) {
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    for (const std::string& frame : Frames()) {
      jpeg_decompress_struct info;
      jpeg_error_mgr errors;
      info.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&info);
      jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(frame.data()), frame.size());
      jpeg_read_header(&info, TRUE);
      info.out_color_space = JCS_EXT_RGBA;
      jpeg_start_decompress(&info);
      while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t(info.output_scanline) * kWidth);
        jpeg_read_scanlines(&info, &row, 1);
      }
      jpeg_finish_decompress(&info);
      jpeg_destroy_decompress(&info);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(MultiFrameBitmapFromAvi)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(MultiFrameBitmapFromSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegTurboAlone)->Unit(benchmark::kMillisecond);

}  // namespace
