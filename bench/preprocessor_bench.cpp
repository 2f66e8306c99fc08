// The preprocessor over one megabyte of generated text with directives and
// macros, with and without position keeping, beside GNU "cpp -P" doing the
// same work on the same text written with #if and #define: choosing the same
// parts and expanding the same macros, its start-up taken off (PeerProcess.h).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "PeerProcess.h"
#include "foundation/Foundation.h"
#include "frontend/Frontend.h"

namespace {

constexpr size_t kTextSize = 1024 * 1024;

// One block in both spellings, line for line: three alternative parts of
// which the profile selects the second, macro references in every kept line
// and plain lines between.
const char* const kBlock[][2] = {
    {"$if $platform == *Win32*", "#if defined(PLATFORM_WIN32)"},
    {"  Caption = \"$ApplicationName\" + $version;", "  Caption = APPLICATION_NAME + VERSION;"},
    {"$elseif $color == red && $depth != 16", "#elif COLOR_RED && DEPTH != 16"},
    {"  Width = $depth + $border * 2;", "  Width = DEPTH + BORDER * 2;"},
    {"  Color = $color;", "  Color = COLOR;"},
    {"$else", "#else"},
    {"  Height = $line;", "  Height = __LINE__;"},
    {"$endif", "#endif"},
    {"  for (i = 0; i < count; i++) total = total + values[i];", "  for (i = 0; i < count; i++) total = total + values[i];"},
    {"  if (total > limit) { Trace(\"over the limit\"); return limit; }", "  if (total > limit) { Trace(\"over the limit\"); return limit; }"},
    {"  result = result * 31 + $depth;", "  result = result * 31 + DEPTH;"},
    {"  // plain comment line without any macro in it at all", "  // plain comment line without any macro in it at all"},
};
const char* const kDefines =
    "#define COLOR_RED 1\n#define DEPTH 32\n#define BORDER 4\n#define COLOR red\n"
    "#define APPLICATION_NAME \"Demo\"\n#define VERSION 1000\n";

struct Texts {
  VMemoryStream source;
  std::string peerSource;
  int lines = 0;
  std::filesystem::path folder;
  std::filesystem::path peerFile;

  Texts() {
    std::string text;
    while (text.size() < kTextSize) {
      for (const auto& line : kBlock) {
        text += line[0];
        text += '\n';
        peerSource += line[1];
        peerSource += '\n';
        ++lines;
      }
    }
    source.WriteString(VString::FromUtf8(text));
    char name[] = "/tmp/korvane-preprocessor-bench-XXXXXX";
    folder = mkdtemp(name);
    peerFile = folder / "source.c";
    std::ofstream(peerFile) << kDefines << peerSource;
  }
  ~Texts() { std::filesystem::remove_all(folder); }
};

Texts& TheTexts() {
  static Texts texts;
  return texts;
}

// The profile of the benchmark, looked up as the environment does.
class BenchContext : public VPreprocessor::VContext {
public:
  std::map<std::u16string, VString, std::less<>> macros{{u"color", u"red"}, {u"depth", u"32"}, {u"border", u"4"}};

  int FindMacro(const VString& name) override { return macros.find(name.View()) != macros.end() ? 1 : 0; }
  VString ReplaceMacro(const VString& name) override { return macros.find(name.View())->second; }
  VString GetPlatformName() override { return u"Test.Linux.RGBA8888"; }
  VString GetVersionString() override { return u"10.00"; }
  VString GetAppName() override { return u"Demo"; }
};

void Preprocess(benchmark::State& state, int keepPositions) {
  Texts& texts = TheTexts();
  BenchContext context;
  VPreprocessor preprocessor(&context, nullptr, keepPositions);
  for (auto _ : state) {
    texts.source.SetPosition(0);
    std::unique_ptr<VStream> output(preprocessor.Pass(&texts.source, u"Bench::View.Run"));
    if (!output) state.SkipWithError("the pass failed");
    benchmark::DoNotOptimize(output.get());
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(texts.lines), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * texts.source.GetSize() / 2);
}

void PreprocessKeepingPositions(benchmark::State& state) { Preprocess(state, 1); }
void PreprocessPlain(benchmark::State& state) { Preprocess(state, 0); }

// The peer as a process, reading the file and writing nowhere.
void GnuCppPeer(benchmark::State& state) {
  Texts& texts = TheTexts();
  peer_process::Measure(state, VFile(u"/usr/bin/cpp"), texts.peerFile, [](const std::filesystem::path& file) {
    return VStringVector(VString(u"-P"), VString::FromUtf8(file.string()), VString(u"-o"), VString(u"/dev/null"));
  });
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(texts.lines), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * texts.source.GetSize() / 2);
}

BENCHMARK(PreprocessKeepingPositions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreprocessPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GnuCppPeer)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
