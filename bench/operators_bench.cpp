// The interpreter looks up and calls a built-in operator for every operation.
// No other program does this work: absolute figures only.
#include <benchmark/benchmark.h>

#include "operators/Operators.h"

namespace {

VOperators& Table() {
  static VOperators table;
  // The comma expression gives a static initializer something to store, so the operators are
  // loaded once, on the first call, and later calls reuse the filled table.
  static const bool loaded = (LoadInstantOperators(&table), true);
  (void)loaded;
  return table;
}

void FindOperator(benchmark::State& state) {
  VOperators& table = Table();
  // Built before the loop, so that an iteration times the lookup and not the making of the key.
  const VString signature(u"+(int32,int32)", 0);
  for (auto _ : state) benchmark::DoNotOptimize(table.Find(signature));
}
BENCHMARK(FindOperator);

void CallOperator(benchmark::State& state) {
  // Looked up once outside the loop, which leaves only the call in the timing.
  VOperator* op = Table().Find(u"+(int32,int32)");
  const VStringVector arguments(VString(u"123456", 0), VString(u"-654", 0));
  for (auto _ : state) benchmark::DoNotOptimize(op->Call(arguments));
}
BENCHMARK(CallOperator);

void FindAndCallOperator(benchmark::State& state) {
  VOperators& table = Table();
  const VString signature(u"+(int32,int32)", 0);
  const VStringVector arguments(VString(u"123456", 0), VString(u"-654", 0));
  for (auto _ : state) benchmark::DoNotOptimize(table.Find(signature)->Call(arguments));
}
BENCHMARK(FindAndCallOperator);

void LoadOperators(benchmark::State& state) {
  for (auto _ : state) {
    // A new table per iteration, since Table() fills its own only once; its construction and
    // destruction are timed along with the loading.
    VOperators table;
    LoadInstantOperators(&table);
    benchmark::DoNotOptimize(table.GetCount());
  }
}
BENCHMARK(LoadOperators);

}  // namespace
