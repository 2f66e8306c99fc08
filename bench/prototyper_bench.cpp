// The interpreter benchmark's algorithms run over a prototyper of the sample
// project: with the method and variable caches (prototyper mode) and without
// them (composer mode): the same work both ways. Counters give the caches'
// hit rates.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "prototyper/tests/MachineContexts.h"
#include "build/Build.h"
#include "model/Model.h"

namespace {

const char16_t* const kUnit = uR"($version 10.00
$rect <10,10,150,50>
class Bench
{
  $rect <10,10,150,50>
  property int32 Width = 0;

  $rect <10,10,150,50>
  method int32 Num()
  {
    return 2;
  }

  $rect <10,10,150,50>
  method int32 Fib( arg int32 n )
  {
    if ( n < 2 ) return n;
    return Fib( n - 1 ) + Fib( n - 2 );
  }

  $rect <10,10,150,50>
  method int32 Loops()
  {
    var int32 s = 0;
    var int32 i;
    var int32 j;
    for ( i = 0; i < 1000; i++ )
      for ( j = 0; j < 1000; j++ )
        s += ( i * j ) % 7;
    return s;
  }

  $rect <10,10,150,50>
  method int32 Build()
  {
    var string s = "....................................................................................................";
    var int32 i;
    for ( i = 0; i < 100; i++ )
      s[i] = 'x';
    return s.length;
  }

  $rect <10,10,150,50>
  var int32 Count = 0;

  $rect <10,10,150,50>
  slot Ping
  {
    Count += 1;
    if ( Count < 10000 ) postsignal Pong;
  }

  $rect <10,10,150,50>
  slot Pong
  {
    Count += 1;
    if ( Count < 10000 ) postsignal Ping;
  }

  $rect <10,10,150,50>
  method int32 Post()
  {
    Count = 0;
    postsignal Ping;
    return Count;
  }

  $rect <10,10,150,50>
  method int32 Counted()
  {
    return Count;
  }

  $rect <10,10,150,50>
  method int32 Props()
  {
    var int32 s = 0;
    var int32 i;
    for ( i = 0; i < 10000; i++ ) {
      Width = i;
      s += Width + Num();
    }
    return s;
  }
}
)";

struct World {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VPrototyper> proto;
  std::unique_ptr<VFiber> fiber;
  VPath object;

  explicit World(int composer) {
    VFiber::InitFibers();
    fiber = std::make_unique<VFiber>();
    storage.Load(VFile(VString::FromUtf8(std::string(KORVANE_FIXTURES) + "/projects/Demo/Demo.kvp")));
    VMemoryStream stream;
    stream.WriteString(VString(kUnit));
    stream.SetPosition(0);
    VReader reader(&stream, &sink, VFile(u"Bench.kvu"));
    reader.ReadVersion();
    if (VUnitEntity* unit = reader.ReadUnit()) {
      unit->SetName(u"Bench");
      unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
      unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
      storage.GetTree()->Add(unit, nullptr);
    }
    proto = std::make_unique<VPrototyper>(&storage, u"Demo", nullptr, composer, 0, &sink);
    if (proto->Init()) object = proto->NewObject(VPath(u"Bench::Bench"), VPath(), VStringCursor(), 1);
    sink.Clear(0);
  }
  VString Call(const VString& name, const VStringVector& arguments) {
    proto->Prolog(0);
    VString result = InvokeOnFiber(*fiber, *proto->GetMachine(), object, name, VPath(u"Bench::Bench"), arguments);
    proto->Epilog(0);
    return result;
  }
  // One pass over the pending signals, as the studio runs it after an event.
  int ProcessSignals() {
    struct Task {
      VPrototyper* proto;
      int result;
    } task{proto.get(), 0};
    fiber->Schedule([](void* first, void*) {
      auto* t = static_cast<Task*>(first);
      t->result = t->proto->ProcessSignals();
    }, &task, nullptr);
    return task.result;
  }
};

int Fails(benchmark::State& state, World& world, const VString& result, const char16_t* expected) {
  if (result == VString(expected)) return 0;
  std::string why = "got '" + result.ToUtf8() + "'";
  if (world.sink.GetCount(0)) why += ": " + world.sink.At(0, 0)->GetMsg().ToUtf8();
  state.SkipWithError(why.c_str());
  return 1;
}

void Report(benchmark::State& state, World& world, double operations) {
  const VMachineContext::VStatistic& s = world.proto->GetContext()->GetStatistic();
  auto rate = [](uint64_t hits, uint64_t misses) {
    return hits + misses ? 100.0 * static_cast<double>(hits) / static_cast<double>(hits + misses) : 0.0;
  };
  state.counters["ns/op"] = benchmark::Counter(operations * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["method%"] = rate(s.methodHits, s.methodMisses);
  state.counters["variable%"] = rate(s.variableHits, s.variableMisses);
  state.SetLabel(state.range(0) ? "composer, no caches" : "prototyper, caches");
}

void Run(benchmark::State& state, const char16_t* name, const VStringVector& arguments, const char16_t* expected,
         double operations) {
  World world(static_cast<int>(state.range(0)));
  VString result = world.object.Length() == 9 ? world.Call(name, arguments) : VString();
  if (Fails(state, world, result, expected)) return;
  world.proto->GetContext()->ResetStatistic();
  for (auto _ : state) benchmark::DoNotOptimize(world.Call(name, arguments));
  Report(state, world, operations);
}

// (a) fib(24): one operation is one call.
void BM_ProtoFib(benchmark::State& state) { Run(state, u"Fib", VStringVector(VString(u"24")), u"46368", 150049); }
// (b) 1000 x 1000 loop passes.
void BM_ProtoLoops(benchmark::State& state) { Run(state, u"Loops", VStringVector(), u"2570569", 1e6); }
// (c) 100 characters stored into a string.
void BM_ProtoStringBuilding(benchmark::State& state) { Run(state, u"Build", VStringVector(), u"100", 100); }
// (d) 10000 passes of a property set, a property get and a method call.
void BM_ProtoPropertiesAndMethods(benchmark::State& state) {
  Run(state, u"Props", VStringVector(), u"50015000", 10000);
}

// (e) 10000 signals in one pass: each slot posts the other one, which runs
// next in the same pass; one operation is one post and one slot call.
void BM_ProtoPostedSignals(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  VString result = world.object.Length() == 9 ? world.Call(u"Post", VStringVector()) : VString();
  if (Fails(state, world, result, u"0")) return;
  world.ProcessSignals();
  if (Fails(state, world, world.Call(u"Counted", VStringVector()), u"10000")) return;
  world.proto->GetContext()->ResetStatistic();
  for (auto _ : state) {
    world.Call(u"Post", VStringVector());
    benchmark::DoNotOptimize(world.ProcessSignals());
  }
  Report(state, world, 10000);
}

BENCHMARK(BM_ProtoFib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoLoops)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoStringBuilding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoPropertiesAndMethods)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoPostedSignals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
