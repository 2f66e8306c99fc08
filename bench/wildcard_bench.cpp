// The wildcard comparison of a preprocessor condition at N and 4N code units
// (N = 48K, so 4N is a 192 KB condition line): one star before a long literal
// tail, many stars between short segments, and one long segment with "?"
// (lines of 300 KB to 2.4 MB). 4N should cost about 4 times N.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"

namespace {

constexpr int kN = 48 * 1024;

class BenchContext : public VPreprocessor::VContext {
public:
  int FindMacro(const VString&) override { return 0; }
  VString ReplaceMacro(const VString&) override { return VString(); }
  VString GetPlatformName() override { return u"Test.Linux.RGBA8888"; }
  VString GetVersionString() override { return u"10.00"; }
};

// A body whose only condition compares the pattern with the text.
void Compare(benchmark::State& state, const std::u16string& pattern, const std::u16string& text) {
  const std::u16string line = u"$if " + pattern + u" == " + text + u"\nx = 1;\n$else\nx = 2;\n$endif\n";
  VMemoryStream source(4096);
  source.WriteString(VString(line.data(), line.data() + line.size()));
  BenchContext context;
  VPreprocessor preprocessor(&context, nullptr, 0);
  for (auto _ : state) {
    source.SetPosition(0);
    std::unique_ptr<VStream> output(preprocessor.Pass(&source, u"Bench::View.Run"));
    if (!output) state.SkipWithError("the pass failed");
    benchmark::DoNotOptimize(output.get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
}

// "*aaa...ab" against "aaa...a": the tail is tried at the text's end only.
void OneStar(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) / 2;
  Compare(state, u"*" + std::u16string(n - 1, u'a') + u"b", std::u16string(n, u'a'));
}
BENCHMARK(OneStar)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

// "*aab?*aaabc*...*b" against a text in which every segment is found a few
// units on, after false starts: plain segments and segments with "?".
void ManyStars(benchmark::State& state) {
  std::u16string pattern, text;
  while (int(pattern.size() + text.size()) < state.range(0)) {
    pattern += u"*aab?*aaabc";
    text += u"abaabxaaaaabc";
  }
  Compare(state, pattern + u"*b", text + u"b");
}
BENCHMARK(ManyStars)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

// "*a?a?...a?b*" over a third of the line against "aaa...ab" twice as long:
// one long segment with "?" whose every place but the last fits all but its
// last atom. Lines of 300 KB, 600 KB and 2.4 MB (N and 4N); then 12.58 MB,
// where the segment is as long as one transform takes (4M atoms), two atoms
// more, which go in two pieces, and twice as long.
void LongSegmentWithAny(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) / 3;
  std::u16string segment;
  while (segment.size() + 2 < n) segment += u"a?";
  Compare(state, u"*" + segment + u"b*", std::u16string(2 * n, u'a') + u"b");
}
BENCHMARK(LongSegmentWithAny)
    ->Arg(300 * 1024)
    ->Arg(600 * 1024)
    ->Arg(2400 * 1024)
    ->Arg(3 << 22)
    ->Arg((3 << 22) + 6)
    ->Arg(6 << 22)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
