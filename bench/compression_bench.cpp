// The LZW compressors on the data generated code embeds, a per-language
// string table and screen-like RGBA frames, beside zlib's compress2 at levels
// 1 and 6 on the same bytes: the same work, a lossless stream of the same
// input. "ratio" is input bytes per output byte.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imaging/Imaging.h"

namespace {

// Records of 16-bit units: the length, then the text, as the code generator
// stores its strings.
const std::vector<uint8_t>& StringTable() {
  // Built once, on the first call, and shared by the LZW and zlib runs. The fixed seed gives the
  // same bytes in every run, so ratios can be compared between runs.
  static const std::vector<uint8_t> table = [] {
    const char16_t* words[] = {u"Settings", u"Temperature", u"Volume", u"Brightness", u"Cancel", u"OK",
                               u"Back", u"Next", u"Program", u"Wash", u"Delicates", u"Start", u"Pause",
                               u"minutes", u"remaining", u"Door open", u"Water level", u"Error", u"\u00b0C",
                               u"Eco", u"Timer", u"Language", u"Network", u"Update available", u"Ready"};
    std::mt19937 random(11);
    std::vector<uint8_t> bytes;
    // The size is tested only between records, so the table ends on a whole record and may run
    // slightly past 2 MiB.
    while (bytes.size() < 2 * 1024 * 1024) {
      std::u16string text;
      const int n = 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < n; ++i) text += (i ? u" " : u"") + std::u16string(words[random() % std::size(words)]);
      // About one text in four ends in a digit and a percent sign, as in "Volume 7%".
      if (random() % 4 == 0) text += u" " + std::u16string(1, static_cast<char16_t>(u'0' + random() % 10)) + u"%";
      // The length counts 16-bit units, not bytes, and goes out low byte first whatever the host's
      // byte order. "OK" becomes 02 00 4F 00 4B 00.
      const uint16_t length = static_cast<uint16_t>(text.size());
      bytes.push_back(static_cast<uint8_t>(length));
      bytes.push_back(static_cast<uint8_t>(length >> 8));
      for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    return bytes;
  }();
  return table;
}

// A frame takes 480 * 272 * 4 = 522240 bytes, and the eight together 4177920.
constexpr int FrameWidth = 480, FrameHeight = 272, FrameCount = 8;

// A gradient background, flat panels and buttons, text-like strokes and a
// moving indicator: what a device screen looks like, frame by frame.
const std::vector<std::vector<uint8_t>>& Frames() {
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> result;
    std::mt19937 random(12);
    for (int f = 0; f < FrameCount; ++f) {
      std::vector<uint32_t> pixels(FrameWidth * FrameHeight);
      // Every pixel of a line has the same colour, which changes only every fourth line:
      // 0xFF281410 at y = 0, 0xFF6B3510 at y = 271.
      for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
          pixels[y * FrameWidth + x] = 0xFF000000u | static_cast<uint32_t>(40 + y / 4) << 16 |
                                       static_cast<uint32_t>(20 + y / 8) << 8 | 16;
      // Clips at the right and bottom edges only, so left and top must not be negative.
      auto fill = [&](int left, int top, int width, int height, uint32_t color) {
        for (int y = top; y < top + height && y < FrameHeight; ++y)
          for (int x = left; x < left + width && x < FrameWidth; ++x) pixels[y * FrameWidth + x] = color;
      };
      fill(0, 0, FrameWidth, 32, 0xFF303030);
      for (int b = 0; b < 4; ++b) fill(20 + b * 115, 200, 100, 48, 0xFFE0A040 + static_cast<uint32_t>(b) * 0x10);
      fill(40, 60, 400, 120, 0xFFF0F0F0);
      // Glyph-like strokes with antialiased edges.
      std::mt19937 glyphs(13);
      // The glyph generator restarts from the same seed for each frame, so the strokes are
      // identical in all of them. Only the bar and the noise differ between frames.
      for (int line = 0; line < 5; ++line)
        for (int g = 0; g < 40; ++g) {
          const int gx = 50 + g * 9, gy = 70 + line * 20;
          for (int s = 0; s < 6; ++s) {
            // The largest values are px = 50 + 39 * 9 + 6 = 407 and py = 70 + 4 * 20 + 11 = 161.
            // Both lie inside the light panel, so the write below needs no clipping.
            const int px = gx + static_cast<int>(glyphs() % 7), py = gy + static_cast<int>(glyphs() % 12);
            pixels[py * FrameWidth + px] = 0xFF000000u | (glyphs() % 2 ? 0x202020 : 0x808080);
          }
        }
      // The step of 48 exceeds the width of 40, so the bar never overlaps its place in the
      // previous frame. The last one spans x = 376 to 415.
      fill(40 + f * 48, 190, 40, 6, 0xFF00C0FF);  // the progress bar moves
      // Flips the lowest bit of the three colour bytes and leaves the top byte at 0xFF. This
      // generator runs on from frame to frame, so the noise moves.
      for (int i = 0; i < 20; ++i) pixels[random() % pixels.size()] ^= 0x00010101;  // noise
      const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
      result.emplace_back(bytes, bytes + pixels.size() * 4);
    }
    return result;
  }();
  return frames;
}

size_t FramesSize() {
  size_t size = 0;
  for (const auto& frame : Frames()) size += frame.size();
  return size;
}

// Throughput is counted in input bytes for both compressors, so a better ratio does not by itself
// change the rate.
void Report(benchmark::State& state, size_t input, size_t output) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input));
  state.counters["ratio"] = static_cast<double>(input) / static_cast<double>(output);
}

void StringTableLzw(benchmark::State& state) {
  const auto& table = StringTable();
  size_t output = 0;
  for (auto _ : state) {
    // A new compressor for each pass: nothing learnt from the previous pass can improve the ratio,
    // and its set-up is part of the time.
    VLempelZivWelch lzw;
    lzw.ProcessBytes(table.data(), 0, table.size(), 2);
    // 32 zero bits follow the table in the stream. They are not counted as input in the report.
    const uint32_t zero = 0;
    lzw.ProcessBits(&zero, 0, 32, 0);
    lzw.Flush();
    lzw.Align(4);
    // The size is divided by eight to get bytes, then four bytes are added: 800 would give 104.
    output = static_cast<size_t>(lzw.GetSize(0)) / 8 + 4;
    benchmark::DoNotOptimize(lzw.GetData(0));
  }
  Report(state, table.size(), output);
}

void StringTableZlib(benchmark::State& state) {
  const auto& table = StringTable();
  // compressBound is the worst case for this input, so compress2 cannot run out of room at either
  // level.
  std::vector<Bytef> out(compressBound(table.size()));
  size_t output = 0;
  for (auto _ : state) {
    // compress2 takes the buffer's capacity in size and returns the compressed length there, so it
    // must be set again before each call.
    uLongf size = out.size();
    if (compress2(out.data(), &size, table.data(), table.size(), static_cast<int>(state.range(0))) != Z_OK)
      state.SkipWithError("compress2 failed");
    output = size;
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, table.size(), output);
}

void FramesLzw(benchmark::State& state) {
  size_t output = 0;
  for (auto _ : state) {
    // One compressor takes all the frames. Each frame is flushed and aligned before the next
    // begins, and Finish comes once, after the last and before the size is read.
    VFrameCompressor frames;
    for (const auto& frame : Frames()) {
      frames.ProcessBytes(frame.data(), 0, frame.size(), 4);
      frames.Flush();
      frames.Align(4);
    }
    frames.Finish();
    output = static_cast<size_t>(frames.GetSize(0)) / 8;
    benchmark::DoNotOptimize(frames.GetData(0));
  }
  Report(state, FramesSize(), output);
}

// Each frame on its own, as the frames must decode alone.
void FramesZlib(benchmark::State& state) {
  // All frames have the same size, so the bound of the first fits every one.
  std::vector<Bytef> out(compressBound(Frames()[0].size()));
  size_t output = 0;
  for (auto _ : state) {
    // Starts the sum again, so that the ratio covers one pass over the frames and not all
    // iterations. The buffer itself is overwritten by each frame.
    output = 0;
    for (const auto& frame : Frames()) {
      uLongf size = out.size();
      if (compress2(out.data(), &size, frame.data(), frame.size(), static_cast<int>(state.range(0))) != Z_OK)
        state.SkipWithError("compress2 failed");
      output += size;
    }
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, FramesSize(), output);
}

BENCHMARK(StringTableLzw)->Unit(benchmark::kMillisecond);
BENCHMARK(StringTableZlib)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(FramesLzw)->Unit(benchmark::kMillisecond);
BENCHMARK(FramesZlib)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
