// Path look-ups in an environment's own tree (build and prototype) beside
// the project's own look-up of the same paths in a tree of the same shape:
// the same work, finding the same tags. Counts allocations per look-up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "build/VEnvironment.h"
#include "foundation/VLogSink.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

namespace {
std::atomic<long> allocations{0};
}

// The counting operator new allocates with malloc, so free is the match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class ModeEnvironment : public VEnvironment {
public:
  ModeEnvironment(VStorage* storage, int builder) : VEnvironment(storage, u"Bench", nullptr) { builderMode_ = builder; }
};

constexpr int kUnits = 8, kClasses = 16, kMembers = 12;

void Fill(VTag* root) {
  for (int u = 0; u < kUnits; ++u) {
    auto* unit = new VUnitEntity(u"Unit" + VString::Int(u));
    root->Add(unit, nullptr);
    for (int c = 0; c < kClasses; ++c) {
      auto* cls = new VEntity(u"Class" + VString::Int(c), IdCLAS, 0);
      unit->Add(cls, nullptr);
      for (int m = 0; m < kMembers; ++m) cls->Add(new VEntity(u"Member" + VString::Int(m), IdVARI, 0), nullptr);
    }
  }
}

std::vector<VPath> Paths() {
  std::vector<VPath> paths;
  // A fixed walk over the tree that revisits some paths.
  for (int i = 0; i < 256; ++i)
    paths.emplace_back(u"Unit" + VString::Int(i * 5 % kUnits) + u"::Class" + VString::Int(i * 7 % kClasses) +
                       u".Member" + VString::Int(i * 3 % kMembers));
  return paths;
}

template <class Lookup>
void Run(benchmark::State& state, Lookup lookup) {
  const std::vector<VPath> paths = Paths();
  size_t i = 0;
  long found = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    found += lookup(paths[i]) != nullptr;
    i = (i + 1) % paths.size();
  }
  const long after = allocations.load();
  if (found != static_cast<long>(state.iterations())) state.SkipWithError("a path was not found");
  state.counters["allocs_per_lookup"] =
      benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}

void BM_EnvironmentGetTagBuilder(benchmark::State& state) {
  ModeEnvironment env(nullptr, 1);
  Fill(env.GetRoot());
  Run(state, [&](const VPath& path) { return env.GetTag(path); });
}

void BM_EnvironmentGetTagPrototyper(benchmark::State& state) {
  ModeEnvironment env(nullptr, 0);
  Fill(env.GetRoot());
  Run(state, [&](const VPath& path) { return env.GetTag(path); });
}

void BM_StorageFindTag(benchmark::State& state) {
  VLogSink sink;
  VStorage storage(&sink);
  Fill(storage.GetTree());
  Run(state, [&](const VPath& path) { return storage.FindTag(path); });
}

}  // namespace

BENCHMARK(BM_EnvironmentGetTagBuilder);
BENCHMARK(BM_EnvironmentGetTagPrototyper);
BENCHMARK(BM_StorageFindTag);
