// A profile's build of generated projects of 100 and 1000 classes with the
// stand-in modules: Init, Emit and Clean plus Save timed apart, then the same
// build again over the unchanged output. There is no peer and the rebuild is
// other work than the first build: the counters are absolute figures only.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchProject.h"
#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

namespace fs = std::filesystem;
using bench_project::Write;

// A project of the given number of classes, each with a few members and a
// method that calls into the class before it.
fs::path MakeProject(int classes) {
  const fs::path folder = bench_project::MakeFolder("korvane-builder-bench", "Test.Stub.RGBA8888");
  std::string unit = "$version 10.00\r\n\r\nclass Application : Core::Root\r\n{\r\n  object Gen::Class" +
                     std::to_string(classes - 1) + " Last;\r\n}\r\n\r\n";
  for (int c = 0; c < classes; ++c) {
    const std::string id = std::to_string(c);
    unit += "class Class" + id + " : Core::View\r\n{\r\n  var int32 Count = " + id +
            ";\r\n  property string Caption = \"Part " + id + "\";\r\n";
    unit += "  method int32 Compute( arg int32 aValue )\r\n  {\r\n    if ( aValue > Count )\r\n"
            "      aValue = aValue - Count;\r\n";
    if (c > 0) unit += "    var Gen::Class" + std::to_string(c - 1) + " other = new Gen::Class" +
                       std::to_string(c - 1) + ";\r\n    aValue = other.Compute( aValue );\r\n";
    unit += "    return aValue;\r\n  }\r\n}\r\n\r\n";
  }
  Write(folder / "Gen.kvu", unit);
  return folder;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Phases {
  double init = 0, emit = 0, save = 0;
  double Total() const { return init + emit + save; }
};

Phases BuildOnce(VStorage& storage, VLogSink& sink) {
  Phases phases;
  VBuilder builder(&storage, u"Bench", &sink);
  auto start = Clock::now();
  if (!builder.Init()) throw std::runtime_error("Init failed");
  phases.init = Since(start);
  start = Clock::now();
  if (!builder.Emit()) throw std::runtime_error("Emit failed");
  phases.emit = Since(start);
  start = Clock::now();
  if (!builder.Clean() || !builder.Save() || !builder.EmitBuildReport()) throw std::runtime_error("Save failed");
  phases.save = Since(start);
  return phases;
}

void ProfileBuild(benchmark::State& state) {
  const fs::path folder = MakeProject(static_cast<int>(state.range(0)));
  VLogSink sink;
  VStorage storage(&sink);
  if (!storage.Load(VFile(VString::FromUtf8((folder / "Bench.kvp").string())))) {
    const std::string why = sink.GetCount(0) ? sink.At(sink.GetCount(0) - 1, 0)->GetMsg().ToUtf8() : "project not loaded";
    state.SkipWithError(why.c_str());
    return;
  }
  Phases first, again;
  int runs = 0;
  for (auto _ : state) {
    sink.Clear(0);
    const Phases full = BuildOnce(storage, sink);
    const Phases noop = BuildOnce(storage, sink);
    first.init += full.init, first.emit += full.emit, first.save += full.save;
    again.init += noop.init, again.emit += noop.emit, again.save += noop.save;
    ++runs;
  }
  state.counters["init_ms"] = first.init / runs;
  state.counters["emit_ms"] = first.emit / runs;
  state.counters["save_ms"] = first.save / runs;
  state.counters["rebuild_ms"] = again.Total() / runs;
  fs::remove_all(folder);
}

BENCHMARK(ProfileBuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
