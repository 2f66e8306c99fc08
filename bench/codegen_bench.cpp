// The code generator over a generated project of 200 classes with 10
// methods each, through the builder with the real module; in the same run
// gcc checks (-fsyntax-only) and compiles (-O0 -c) the output to show that it
// is valid C. Writing C and compiling it are different work, so the counters
// are absolute figures only: the generation time, the C lines written per
// second and gcc's times.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchProject.h"
#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

#ifndef KORVANE_RTE
// Has to be a string literal: Gcc pastes it between its neighbouring literals at compile time to
// form the -I option.
#define KORVANE_RTE "fixtures/rte"
#endif

namespace {

namespace fs = std::filesystem;
using bench_project::Write;

constexpr int kClasses = 200;
constexpr int kMethods = 10;

// Text of one method of class cls. Its body names Items, Count, Caption and Size, which
// MakeProject declares in each class, so a member renamed there has to be renamed here too. The
// method number is also the loop bound: Compute0 has a loop that runs zero times, Compute9 one of
// nine rounds, and i % 4 keeps the index inside the four Items.
std::string MethodText(int cls, int method) {
  const std::string id = std::to_string(method);
  std::string text = "  $output true\r\n  method int32 Compute" + id + "( arg int32 aValue, arg string aText )\r\n  {\r\n";
  text += "    var int32 i;\r\n    for ( i = 0; i < " + id + "; i = i + 1 )\r\n      Items[ i % 4 ] = aValue + i;\r\n";
  text += "    if ( aValue > Count )\r\n      Caption = aText + \"" + std::to_string(cls) + "\";\r\n";
  text += "    switch ( aValue )\r\n    {\r\n      case 1 : Count++;\r\n      default : Count = Count + " + id +
          ";\r\n    }\r\n";
  // Each method calls the one before it, so Compute9 leads down to Compute0, which has no
  // predecessor and ends the chain.
  if (method > 0) text += "    aValue = Compute" + std::to_string(method - 1) + "( aValue, aText );\r\n";
  text += "    return aValue + Size++;\r\n  }\r\n\r\n";
  return text;
}

fs::path MakeProject() {
  const fs::path folder = bench_project::MakeFolder("korvane-codegen-bench", "Test.Linux.RGBA8888");
  std::string unit = "$version 10.00\r\n\r\nclass Application : Core::Root\r\n{\r\n  object Gen::Class0 First;\r\n}\r\n\r\n";
  for (int c = 0; c < kClasses; ++c) {
    const std::string id = std::to_string(c);
    unit += "$output true\r\nclass Class" + id + " : Core::View\r\n{\r\n  var int32 Count = " + id +
            ";\r\n  property string Caption = \"Part " + id + "\";\r\n  property int32 Size = 0;\r\n"
            "  array int32 Items[ 4 ];\r\n\r\n";
    for (int m = 0; m < kMethods; ++m) unit += MethodText(c, m);
    unit += "}\r\n\r\n";
  }
  Write(folder / "Gen.kvu", unit);
  return folder;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Counts the lines of .c and .h files in all subfolders, blank lines and comments included; a last
// line without a newline counts as well.
long CountLines(const fs::path& folder) {
  long lines = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (extension != ".c" && extension != ".h") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    for (std::string line; std::getline(in, line);) ++lines;
  }
  return lines;
}

// Runs gcc once per .c file directly in the folder, one after another, and returns the wall time
// in milliseconds, shell and process starts included. The first file that fails ends the loop with
// exit code 1 and so throws; a folder without .c files fails too, as the pattern then reaches gcc
// unexpanded. The output of gcc is discarded.
double Gcc(const fs::path& folder, const std::string& options) {
  const std::string command = "cd '" + folder.string() + "' && for f in *.c; do gcc -std=gnu11 -fms-extensions " +
                              options + " -I'" KORVANE_RTE "' -I. \"$f\" || exit 1; done >/dev/null 2>&1";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("gcc failed on the output");
  return Since(start);
}

void BM_GenerateAndCompile(benchmark::State& state) {
  const fs::path folder = MakeProject();
  // The storage and the builder are given a pointer to the sink, so it is declared first and
  // destroyed last.
  VLogSink sink;
  VStorage storage(&sink);
  if (!storage.Load(VFile(VString::FromUtf8((folder / "Bench.kvp").string())))) {
    state.SkipWithError("the project does not load");
    return;
  }
  double generation = 0, syntax = 0, compile = 0;
  long lines = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      VBuilder builder(&storage, u"Bench", &sink);
      if (!builder.Init() || !builder.Emit() || !builder.Clean() || !builder.Save()) {
        std::string reason;
        for (int i = 0; i < sink.GetCount(0); ++i) reason += sink.At(i, 0)->GetMsg().ToUtf8() + " ";
        state.SkipWithError(("the build failed: " + reason).c_str());
        break;
      }
    }
    // Taken after the inner block has closed, so the builder's destruction is part of the
    // generation time, while counting lines and running gcc are not.
    generation = Since(start);
    lines = CountLines(folder / "Generated");
    syntax = Gcc(folder / "Generated", "-fsyntax-only");
    compile = Gcc(folder / "Generated", "-O0 -c -o /dev/null");
  }
  state.counters["generation_ms"] = generation;
  state.counters["c_lines"] = static_cast<double>(lines);
  // Lines per millisecond times 1000: 50000 lines in 250 ms give 200000 per second. After a failed
  // build generation is still 0, hence the test.
  state.counters["lines_per_s"] = generation > 0 ? lines * 1000.0 / generation : 0;
  state.counters["gcc_syntax_ms"] = syntax;
  state.counters["gcc_O0_ms"] = compile;
  fs::remove_all(folder);
}

// One method returning a flat chain of N operands ("a + a + ... + a"), as a
// generated project may hold: the build of N and 4N operands, parsing and
// verifying included, should cost about 4 times as much. The second argument
// picks the chain: 0 integers, 1 strings (run-time calls), 2 conditions
// joined by &&, 3 conditions joined by ||.
void BM_OperatorChain(benchmark::State& state) {
  // Indexed by the second benchmark argument, so the order of the rows has to match the numbers 0
  // to 3 in the registration.
  static const struct {
    const char* head;
    const char* operand;
    const char* op;
  } kinds[] = {{"int32 Sum( arg int32 a )", "a", " + "},
               {"string Join( arg string a )", "a", " + "},
               {"bool All( arg int32 a )", "a > 0", " && "},
               {"bool Any( arg int32 a )", "a > 0", " || "}};
  const auto& kind = kinds[state.range(1)];
  const fs::path folder = bench_project::MakeFolder("korvane-chain-bench", "Test.Linux.RGBA8888");
  std::string chain = kind.operand;
  // The chain starts with one operand, so N - 1 rounds add the rest. Every sixteenth operator
  // begins a new line: 5000 operands give 4999 operators and 312 line breaks.
  for (int64_t i = 1; i < state.range(0); ++i)
    chain += std::string(i % 16 ? "" : "\r\n     ") + kind.op + kind.operand;
  Write(folder / "Gen.kvu", "$version 10.00\r\n\r\nclass Application : Core::Root\r\n{\r\n"
                            "  $output true\r\n  method " + std::string(kind.head) + "\r\n  {\r\n    return " +
                                chain + ";\r\n  }\r\n}\r\n");
  VLogSink sink;
  VStorage storage(&sink);
  if (!storage.Load(VFile(VString::FromUtf8((folder / "Bench.kvp").string())))) {
    state.SkipWithError("the project does not load");
    return;
  }
  for (auto _ : state) {
    VBuilder builder(&storage, u"Bench", &sink);
    if (!builder.Init() || !builder.Emit() || !builder.Clean() || !builder.Save()) {
      state.SkipWithError("the build failed");
      break;
    }
  }
  uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "Generated"))
    if (entry.path().extension() == ".c") bytes += entry.file_size();
  // A plausibility check: C output shorter than the source expression cannot hold the whole chain.
  if (bytes < chain.size()) state.SkipWithError("the chain was not written");
  state.counters["operands"] = static_cast<double>(state.range(0));
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_GenerateAndCompile)->Unit(benchmark::kMillisecond)->Iterations(1);
// The sizes double, so 5000 with 20000 and 10000 with 40000 are the pairs to compare for the
// factor of 4.
BENCHMARK(BM_OperatorChain)
    ->ArgsProduct({{5000, 10000, 20000, 40000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
