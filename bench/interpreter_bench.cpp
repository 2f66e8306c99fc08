// The interpreter on the tests' in-memory program, one outermost call per
// iteration on a fiber as the studio runs it. Objects and signals are the
// prototyper's work, so those rows run in a prototyper of the sample
// project (prototyper mode, as prototyper_bench sets it up; for the view row
// with the framework's views added): "new" makes
// each object on the prototyper's heap, with its name and constructor chain,
// and the drop is the garbage collection the studio starts, memory estimate
// and all; posted signals go through the prototyper's queue, each slot
// posting the next as prototyper_bench does (that queue keeps a pending
// slot only once). bench/interpreter_peers.sh runs the same algorithms in
// Tcl, Lua and Python; "ns/op" is comparable with it, as both count the same
// operations of the same work.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "PrototyperWorld.h"

namespace {

using prototyper_world::Fails;
using prototyper_world::World;

// The program does not change while the benchmark runs: call sites may keep
// what they found, as they do in the prototyper between two clears of its
// caches.
class CachingContext : public TestMachineContext {
 public:
  CachingContext(TestModel& model, VOperators& operators) : TestMachineContext(model, operators) {
    cacheEpoch = VMachine::NewEpoch();
  }
};

struct Program {
  TestModel model;
  VOperators operators;
  CachingContext context{model, operators};
  VLogSink log;
  VMachine machine{&context, nullptr, &operators, &log};
  VPath view;
  // One fiber for every call, as the studio keeps it.
  std::unique_ptr<VFiber> fiber;

  Program() {
    VFiber::InitFibers();
    fiber = std::make_unique<VFiber>();
    LoadInstantOperators(&operators);
    model.Add(u"Core", tokUnit);
    model.Add(u"Core::Root", tokClass, u"Core::Root");
    model.Add(u"Core::View", tokClass, u"Core::View").super = u"Core::Root";
    model.Add(u"Core::View.Width", tokProperty, u"int32");
    model.Method(u"Core::View.OnGetWidth", u"return pure Width;", u"int32", {}, {}, tokOnGet).autoCoded = 1;
    model.Method(u"Core::View.OnSetWidth", u"pure Width = value;", VString(), {u"value"}, {u"int32"}, tokOnSet)
        .autoCoded = 1;
    model.Method(u"Core::View.Num", u"return 2;", u"int32");
    view = model.NewObject(u"Core::View");
    model.objects[0].values[u"Width"] = u"0";
  }
  VString Call(const VString& name, const VStringVector& arguments = VStringVector()) {
    return InvokeOnFiber(*fiber, machine, view, name, VPath(u"Core::View"), arguments);
  }
  // The first call translates the body; a wrong result or a run-time message
  // ends the benchmark rather than timing a failure.
  bool Check(benchmark::State& state, const VString& name, const VString& expected,
             const VStringVector& arguments = VStringVector()) {
    VString result = Call(name, arguments);
    if (result == expected && log.GetCount(0) == 0) return true;
    std::string why = name.ToUtf8() + " gave " + result.ToUtf8();
    if (log.GetCount(0) > 0) why += ": " + log.At(0, 0)->GetMsg().ToUtf8();
    for (int i = 0; i < context.translationLog.GetCount(0); ++i)
      why += " | " + context.translationLog.At(i, 0)->GetMsg().ToUtf8();
    state.SkipWithError(why.c_str());
    return false;
  }
};

void Report(benchmark::State& state, double operations) {
  state.counters["ns/op"] = benchmark::Counter(operations * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- Memory -----------------------------------------------------------------

// Resident bytes of the process.
double Resident() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Bytes that the process's heap has handed out and not got back.
double HeapBytes() { return static_cast<double>(mallinfo2().uordblks); }

constexpr int kBurst = 100000;

// The most that the resident memory grows above what a world that made
// and collected one object of each class holds, while bursts of new objects
// of the classes, each collected after it, follow each other in turn; NaN
// when a burst fails.
double BurstGrowth(const std::vector<const char16_t*>& makers, int rounds) {
  World world(0);
  for (const char16_t* make : makers)
    if (world.Call(make, VStringVector(u"1")) != VString(u"1")) return NAN;
  world.proto->StartGC(world.object);
  const double before = Resident();
  double most = before;
  for (int round = 0; round < rounds; ++round)
    for (const char16_t* make : makers) {
      if (world.Call(make, VStringVector(VString::Int(kBurst))) != VString::Int(kBurst)) return NAN;
      most = std::max(most, Resident());
      if (world.proto->StartGC(world.object) != kBurst) return NAN;
    }
  return most - before;
}

// The heap's bytes that the objects' own texts hold while the objects live
// (first) and after their collection (second).
std::array<double, 2> TextBytes() {
  World world(0);
  // Made of the tags of objects collected before, the objects hold nothing
  // of the heap's but their texts.
  if (world.Call(u"NameMembers", VStringVector(u"1")) != VString(u"1") ||
      world.Call(u"MakeMembers", VStringVector(VString::Int(kBurst))) != VString::Int(kBurst))
    return {NAN, NAN};
  world.proto->StartGC(world.object);
  const double before = HeapBytes();
  if (world.Call(u"NameMembers", VStringVector(VString::Int(kBurst))) != VString::Int(kBurst)) return {NAN, NAN};
  const double held = HeapBytes() - before;
  if (world.proto->StartGC(world.object) != kBurst) return {NAN, NAN};
  return {held, HeapBytes() - before};
}

// Runs the measurement in a process of its own, which starts from what this
// one holds: the figures do not depend on the rows that ran before.
template <size_t N>
std::array<double, N> Apart(std::array<double, N> (*measure)()) {
  std::array<double, N> figures;
  figures.fill(NAN);
  int channel[2];
  if (pipe(channel) != 0) return figures;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::array<double, N> measured = measure();
    const ssize_t written = write(channel[1], measured.data(), sizeof measured);
    _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
  }
  close(channel[1]);
  if (child > 0) {
    std::array<double, N> read_in;
    if (read(channel[0], read_in.data(), sizeof read_in) == static_cast<ssize_t>(sizeof read_in)) figures = read_in;
    waitpid(child, nullptr, 0);
  }
  close(channel[0]);
  return figures;
}

// The memory that collected objects give back, in MB: the resident growth
// of four bursts of 100,000 objects of one class, and of four rounds of
// bursts of three classes in turn (goal: within 1.5 times the first), and
// the heap's bytes that 100,000 objects' own texts hold before and after
// their collection (goal: none after). Registered first, so that a whole
// run measures it before other rows fill the pools; each figure is taken in
// a process of its own.
void BM_HeapMemory(benchmark::State& state) {
  std::array<double, 3> figures{};
  std::array<double, 2> texts{};
  for (auto _ : state) {
    figures[0] = Apart<1>([] { return std::array<double, 1>{BurstGrowth({u"MakeMembers"}, 4)}; })[0];
    figures[1] = Apart<1>([] { return std::array<double, 1>{BurstGrowth({u"MakeShapes"}, 4)}; })[0];
    figures[2] = Apart<1>([] {
      return std::array<double, 1>{BurstGrowth({u"MakeMembers", u"MakeShapes", u"MakeLabels"}, 4)};
    })[0];
    texts = Apart<2>(TextBytes);
  }
  for (double figure : figures)
    if (std::isnan(figure)) state.SkipWithError("a burst did not make or collect its objects");
  constexpr double kMB = 1024.0 * 1024.0;
  const double one = std::max(figures[0], figures[1]);
  state.counters["one-class-MB"] = one / kMB;
  state.counters["three-classes-MB"] = figures[2] / kMB;
  state.counters["three/one"] = one > 0 ? figures[2] / one : NAN;
  state.counters["texts-held-MB"] = texts[0] / kMB;
  state.counters["texts-after-MB"] = texts[1] / kMB;
}
BENCHMARK(BM_HeapMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// fib(24): one operation is one call, 150049 of them.
void BM_Fib(benchmark::State& state) {
  Program p;
  p.model.Method(u"Core::View.Fib", u"if ( n < 2 ) return n;\nreturn Fib( n - 1 ) + Fib( n - 2 );", u"int32",
                 {u"n"}, {u"int32"});
  if (!p.Check(state, u"Fib", u"46368", VStringVector(u"24"))) return;
  for (auto _ : state) benchmark::DoNotOptimize(p.Call(u"Fib", VStringVector(u"24")));
  Report(state, 150049);
}
BENCHMARK(BM_Fib)->Unit(benchmark::kMillisecond);

// The sum of (i*j) % 7 over 1000 x 1000: one operation is one inner pass.
void BM_Loops(benchmark::State& state) {
  Program p;
  p.model.Method(u"Core::View.Loops",
                 u"var int32 s = 0;\nvar int32 i;\nvar int32 j;\nfor ( i = 0; i < 1000; i++ )\n"
                 u"for ( j = 0; j < 1000; j++ )\ns += ( i * j ) % 7;\nreturn s;",
                 u"int32");
  if (!p.Check(state, u"Loops", u"2570569")) return;
  for (auto _ : state) benchmark::DoNotOptimize(p.Call(u"Loops"));
  Report(state, 1e6);
}
BENCHMARK(BM_Loops)->Unit(benchmark::kMillisecond);

// 1000 characters stored with s[i] = c into a string of that length.
void BM_StringBuilding(benchmark::State& state) {
  Program p;
  VString blank = VString(u"\"") + VString(std::u16string(1000, u'.').c_str()) + VString(u"\"");
  p.model.Method(u"Core::View.Build",
                 VString(u"var string s = ") + blank +
                     VString(u";\nvar int32 i;\nfor ( i = 0; i < 1000; i++ )\ns[i] = 'x';\nreturn s.length;"),
                 u"int32");
  if (!p.Check(state, u"Build", u"1000")) return;
  for (auto _ : state) benchmark::DoNotOptimize(p.Call(u"Build"));
  Report(state, 1000);
}
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);

// 10000 passes, each a property set, a property get and a method call.
void BM_PropertiesAndMethods(benchmark::State& state) {
  Program p;
  p.model.Method(u"Core::View.Props",
                 u"var int32 s = 0;\nvar int32 i;\nfor ( i = 0; i < 10000; i++ ) {\nWidth = i;\n"
                 u"s += Width + Num();\n}\nreturn s;",
                 u"int32");
  if (!p.Check(state, u"Props", u"50015000")) return;
  for (auto _ : state) benchmark::DoNotOptimize(p.Call(u"Props"));
  Report(state, 10000);
}
BENCHMARK(BM_PropertiesAndMethods)->Unit(benchmark::kMillisecond);

// 10000 objects made with new, then dropped by a garbage collection: the
// drop is timed, as the peers time theirs.
void BM_NewDropped(benchmark::State& state) {
  World world(0);
  VString made = world.object.Length() == 9 ? world.Call(u"Make", VStringVector()) : VString();
  if (Fails(state, world, made, u"10000")) return;
  world.proto->StartGC(world.object);
  for (auto _ : state) {
    world.Call(u"Make", VStringVector());
    if (world.proto->StartGC(world.object) != 10000) {
      state.SkipWithError("the collection did not drop the 10000 objects");
      break;
    }
  }
  Report(state, 10000);
}
BENCHMARK(BM_NewDropped)->Unit(benchmark::kMillisecond);

// As BM_NewDropped, with as many objects per collection as the argument
// says, made by the world's method of that name.
void NewDroppedBatches(benchmark::State& state, World& world, const char16_t* make) {
  const int count = static_cast<int>(state.range(0));
  const VStringVector argument(VString::Int(count));
  VString made = world.object.Length() == 9 ? world.Call(make, argument) : VString();
  if (Fails(state, world, made, VString::Int(count).Get())) return;
  // Made, but with a message: no object's making is timed with a fault.
  if (world.sink.GetCount(0)) {
    state.SkipWithError(world.sink.At(0, 0)->GetMsg().ToUtf8().c_str());
    return;
  }
  world.proto->StartGC(world.object);
  for (auto _ : state) {
    world.Call(make, argument);
    if (world.proto->StartGC(world.object) != count) {
      state.SkipWithError("the collection did not drop every object made");
      break;
    }
  }
  Report(state, count);
}

// Objects of a class with eight members: four int32 properties, two int32
// and two string variables, each with its initial value.
void BM_NewDroppedMembers(benchmark::State& state) {
  World world(0);
  NewDroppedBatches(state, world, u"MakeMembers");
}
BENCHMARK(BM_NewDroppedMembers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Objects of the framework's text view: fourteen members, two of them its
// own.
void BM_NewDroppedView(benchmark::State& state) {
  World world(0, 1);
  NewDroppedBatches(state, world, u"MakeViews");
}
BENCHMARK(BM_NewDroppedView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// As BM_NewDroppedMembers, each object with two int32 and two string
// members written after its constructor.
void BM_NewWrittenMembers(benchmark::State& state) {
  World world(0);
  NewDroppedBatches(state, world, u"WriteMembers");
}
BENCHMARK(BM_NewWrittenMembers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// As BM_NewDroppedView, each view with its text, colour, bounds and a point
// written after its constructor (the first three through their setters).
void BM_NewWrittenView(benchmark::State& state) {
  World world(0, 1);
  NewDroppedBatches(state, world, u"WriteViews");
}
BENCHMARK(BM_NewWrittenView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 10000 signals in one pass: each slot posts the next one; one operation is
// one post and one slot call.
void BM_PostedSignals(benchmark::State& state) {
  World world(0);
  if (prototyper_world::PostingFails(state, world)) return;
  for (auto _ : state) benchmark::DoNotOptimize(world.PostAndProcess());
  Report(state, 10000);
}
BENCHMARK(BM_PostedSignals)->Unit(benchmark::kMillisecond);

}  // namespace
