// Loading the classes and translating every method of a generated project of
// 200 classes with 10 methods each in a builder environment (its start-up not
// timed), against the same work in Lua: "luac5.4 -p" reads and compiles source
// of the same shape and line count, its own start-up taken off (PeerProcess.h).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PeerProcess.h"
#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

// The project constructor writes these classes and methods, and LoadAndTranslate asks for the same
// names again, Class0 to Class199 with Compute0 to Compute9, so one iteration translates 2000
// bodies.
constexpr int kClasses = 200;
constexpr int kMethods = 10;

// A method body and its Lua twin, line for line.
std::string TulanMethod(int m) {
  // Each body is 12 lines including the blank one after it, and LuaMethod has to give 12 as well.
  // A line added to one needs its twin in the other, or the two lines/s figures no longer compare
  // like with like.
  const std::string n = std::to_string(m);
  return "  method int32 Compute" + n + "( arg int32 aValue )\n  {\n"
         "    var int32 result = aValue + " + n + ";\n"
         "    if ( result > 1 )\n      result = result * Count + 1;\n"
         "    if ( result > 2 )\n      result = result - 2;\n"
         "    while ( result > 100 )\n      result = result / 2;\n"
         "    return result;\n  }\n\n";
}

std::string LuaMethod(int c, int m) {
  const std::string n = std::to_string(m);
  // The "-- Compute" comment takes the place of the opening brace line, and each "end" of an if or
  // while shares its statement's line, which keeps the count at 12. "//" is Lua's integer
  // division; "/" would turn the result into a float.
  return "function Class" + std::to_string(c) + ".Compute" + n + "(self, aValue)\n  -- Compute" + n + "\n"
         "    local result = aValue + " + n + "\n"
         "    if result > 1 then\n      result = result * self.Count + 1 end\n"
         "    if result > 2 then\n      result = result - 2 end\n"
         "    while result > 100 do\n      result = result // 2 end\n"
         "    return result\nend\n\n";
}

// Counts newline characters, so a last line without one would be missed; both generated texts end
// in newlines.
int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The generated files together with the storage loaded from them. The storage is given the sink's
// address, so sink must stay declared before it: members are destroyed in reverse order and the
// storage then goes first.
struct Project {
  std::filesystem::path folder;
  std::filesystem::path luaFile;
  int tulanLines = 0;
  int luaLines = 0;
  VLogSink sink;
  std::unique_ptr<VStorage> storage;

  Project() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/korvane-translate-XXXXXX";
    folder = mkdtemp(name);
    std::string unit = "$version 10.00\n\n";
    std::string lua;
    // A class adds 4 lines of head, 120 of methods and 2 of tail to either text, 126 in all. 200
    // classes make 25200 Lua lines, and the unit has 2 more for its version line and the blank
    // after it.
    for (int c = 0; c < kClasses; ++c) {
      const std::string cls = "Class" + std::to_string(c);
      unit += "class " + cls + " : Core::Root\n{\n  var int32 Count = 1;\n\n";
      lua += cls + " = {}\n-- " + cls + "\n" + cls + ".Count = 1\n\n";
      for (int m = 0; m < kMethods; ++m) {
        unit += TulanMethod(m);
        lua += LuaMethod(c, m);
      }
      unit += "}\n\n";
      lua += "\n\n";
    }
    tulanLines = CountLines(unit);
    luaLines = CountLines(lua);
    // Each temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file, so all files are complete before Load reads the project below.
    std::ofstream(folder / "Gen.kvu", std::ios::binary) << unit;
    std::ofstream(folder / "Core.kvu", std::ios::binary) << "$version 10.00\n\nclass Root;\n";
    luaFile = folder / "bench.lua";
    std::ofstream(luaFile, std::ios::binary) << lua;
    // The unit names Core and Gen match the two .kvu files written above, and the application
    // class Gen::Class0 is the first one generated. Renaming a file or a class means changing this
    // text too.
    std::ofstream(folder / "Bench.kvp", std::ios::binary)
        << "$version 10.00\n\nprofile Bench : Test.Linux.RGBA8888\n{\n"
           "  attr Verbose = false;\n  attr Obfuscation = false;\n  attr ScreenSize = <480,272>;\n"
           "  attr Clut;\n  attr ScreenOrientation = Normal;\n  attr ModeOfBitmapResources = Compressed;\n"
           "  attr ModeOfStringConstants = Compressed;\n  attr ColorPremultipliedAlpha = true;\n"
           "  attr ColorChannelsOrder = Red,Green,Blue,Alpha;\n  attr ColorChannelsOrderOfRGB565 = Red,Green,Blue;\n"
           "  attr OutputDirectory = Generated;\n  attr OutputSrcDirectory;\n  attr OutputIncDirectory;\n"
           "  attr OutputResDirectory;\n  attr OutputPrefix = kv;\n  attr CleanOutputDirectories = false;\n"
           "  attr OutputFileNameExtension = c;\n  attr PostProcess;\n  attr ApplicationClass = Gen::Class0;\n"
           "  attr ApplicationTitle = \"Bench\";\n  attr ApplicationName = Bench;\n  attr Is64BitCPU = false;\n}\n\n"
           "language Default;\n\nunit Core\n{\n  attr Directory = .\\;\n}\n\nunit Gen\n{\n  attr Directory = .\\;\n}\n";
    storage = std::make_unique<VStorage>(&sink);
    storage->Load(VFile(VString::FromUtf8((folder / "Bench.kvp").string())));
    // The cast gives null when the tag is missing or is of another kind, and the type then stays
    // as loaded.
    if (auto* order = dynamic_cast<VTypedAttribute*>(storage->FindTag(VPath(u"Bench.ColorChannelsOrder"))))
      order->SetType(u"ColorChannelsOrder_RGBA8888");
  }
  ~Project() { std::filesystem::remove_all(folder); }
};

// Built on the first call and shared by both benchmarks, which call it ahead of their measurement,
// so generating and loading the project is not timed. The folder is removed when the static object
// is destroyed at program exit.
Project& TheProject() {
  static Project project;
  return project;
}

void LoadAndTranslate(benchmark::State& state) {
  Project& project = TheProject();
  for (auto _ : state) {
    state.PauseTiming();
    // A new environment for each iteration, so that no class loaded or body translated in an
    // earlier one is found ready. The sink comes first because the environment holds its address
    // and must be destroyed before it.
    VLogSink sink;
    VEnvironment env(project.storage.get(), u"Bench", &sink);
    const int started = env.Init();
    state.ResumeTiming();
    if (!started) {
      // Shows the first message of the sink's list 0 if there is one, else the fixed text. The
      // temporary UTF-8 string lives until the call returns, which keeps c_str() valid for it.
      state.SkipWithError(sink.GetCount(0) ? sink.At(0, 0)->GetMsg().ToUtf8().c_str() : "the environment did not start");
      break;
    }
    for (int c = 0; c < kClasses; ++c) {
      const VString cls = u"Gen::Class" + VString::Int(c);
      // The class is looked up before its methods; their paths extend its own, such as
      // Gen::Class3.Compute7.
      if (!env.FindEntity(VPath(cls))) {
        state.SkipWithError(sink.GetCount(0) ? sink.At(0, 0)->GetMsg().ToUtf8().c_str() : "a class did not load");
        break;
      }
      for (int m = 0; m < kMethods; ++m)
        if (!env.Translate(VPath(cls + u".Compute" + VString::Int(m)))) state.SkipWithError("a body did not translate");
    }
  }
  // The value is the lines of one iteration; the flag multiplies it by the iterations and divides
  // by the time. At 0.5 s an iteration, 25202 lines give 50404 lines/s.
  state.counters["lines/s"] =
      benchmark::Counter(project.tulanLines, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = project.tulanLines;
}

void LuacParseOnly(benchmark::State& state) {
  Project& project = TheProject();
  // The lambda builds the argument list for the file it is handed; with "-p" luac only parses and
  // writes no output file.
  peer_process::Measure(state, VFile(u"/usr/bin/luac5.4"), project.luaFile, [](const std::filesystem::path& file) {
    return VStringVector(VString(u"-p"), VString::FromUtf8(file.string()));
  });
  state.counters["lines/s"] = benchmark::Counter(project.luaLines, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = project.luaLines;
}

BENCHMARK(LoadAndTranslate)->Unit(benchmark::kMillisecond)->UseRealTime();
// Manual time counts what is set for each iteration and not the clock around the loop. Nothing in
// this function sets it, so the row depends on peer_process::Measure doing so.
BENCHMARK(LuacParseOnly)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
