// The interpreter benchmark's algorithms run over a prototyper of the sample
// project: with the method and variable caches (prototyper mode) and without
// them (composer mode): the same work both ways. Counters give the caches'
// hit rates.
#include <benchmark/benchmark.h>

#include "PrototyperWorld.h"

namespace {

using prototyper_world::Fails;
using prototyper_world::World;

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
  if (prototyper_world::PostingFails(state, world)) return;
  world.proto->GetContext()->ResetStatistic();
  for (auto _ : state) benchmark::DoNotOptimize(world.PostAndProcess());
  Report(state, world, 10000);
}

BENCHMARK(BM_ProtoFib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoLoops)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoStringBuilding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoPropertiesAndMethods)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtoPostedSignals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
