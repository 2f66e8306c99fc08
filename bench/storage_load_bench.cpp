// Loading a generated project of more than 20 MB of unit text. The peer does
// the same reading and decoding without building a model: read() of every
// file of the project into one reused buffer, then the project's own UTF-8
// decoder into one reused buffer of UTF-16 units, on one thread. Load reads
// the units on as many threads as its argument allows (0: one per core); its
// wall time is the user's wait, all_threads_cpu_ms the work of all threads
// together until the load returns (a helper thread lets go of its cached
// blocks and texts and ends after that), and Load/1 the load on one thread. FirstLoad
// compares a process's first load with its second, of the same project,
// reports the resident size after the first against the project's size on
// disk, and what touching that much new memory alone takes (no peer: an
// absolute figure). The process sets up its heap as the studio does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GeneratedProject.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

// Before the benchmarks' threads and the first load, as in the studio's main.
const bool kHeapSetUp = (VAllocator::SetUpHeap(), true);

using generated::kUnits;
using generated::Project;
using generated::TheProject;

VFile ProjectFile(const Project& project) { return VFile(VString::FromUtf8((project.folder / "Bench.kvp").string())); }

void SetBytes(benchmark::State& state, const Project& project) {
  state.SetBytesProcessed(state.iterations() * project.bytes);
  state.counters["MB"] = static_cast<double>(project.bytes) / 1e6;
}

std::unique_ptr<VStorage> LoadProject(const VFile& file, int threads = 0) {
  VLogSink sink;
  auto storage = std::make_unique<VStorage>(&sink);
  storage->SetLoadThreads(threads);
  if (!storage->Load(file) || storage->GetUnits().GetSize() != kUnits + 1) return nullptr;
  return storage;
}

void PlainReadAndDecode(benchmark::State& state) {
  const Project& project = TheProject();
  std::vector<char> bytes;
  std::vector<char16_t> units;
  for (auto _ : state) {
    for (const auto& path : project.files) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError("a file did not open");
        return;
      }
      size_t used = 0;
      for (;;) {
        if (bytes.size() - used < 65536) bytes.resize(used + 65536);
        const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
        if (n <= 0) break;
        used += static_cast<size_t>(n);
      }
      close(fd);
      if (units.size() < used) units.resize(used);
      const int decoded = VString::DecodeUtf8(bytes.data(), static_cast<int>(used), units.data());
      benchmark::DoNotOptimize(decoded);
      benchmark::DoNotOptimize(units.data());
    }
  }
  SetBytes(state, project);
}

// The CPU time of all threads of this process in seconds.
double ProcessCpu() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The argument is the most threads the load may read units on; 0 lets the
// machine's cores decide.
void Load(benchmark::State& state) {
  const Project& project = TheProject();
  const VFile file = ProjectFile(project);
  const auto threads = static_cast<int>(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpu();
    std::unique_ptr<VStorage> storage = LoadProject(file, threads);
    cpu += ProcessCpu() - before;
    if (!storage) state.SkipWithError("the load failed");
    benchmark::DoNotOptimize(storage.get());
    // Freeing the model is no part of loading it.
    state.PauseTiming();
    storage.reset();
    state.ResumeTiming();
  }
  SetBytes(state, project);
  // The CPU time of all the threads of the process, per load.
  state.counters["all_threads_cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["cores"] = std::thread::hardware_concurrency();
}

// The resident size of this process in bytes.
double Resident() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The seconds this machine takes to hand a process that many bytes of
// new memory: a pool of its own gives out 4 KB blocks on as many threads as
// the load reads on, and each is touched once. No load work is done, so this
// is an absolute figure, not a peer: it is the part of a first load that a
// later one, which reuses the pools' pages, does not pay.
double TouchNewMemory(double bytes) {
  constexpr int kBlock = 4096;
  VAllocator pool(kBlock);
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const long blocks = static_cast<long>(bytes / kBlock / threads);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> touching;
  for (int i = 0; i < threads; ++i)
    touching.emplace_back([&pool, blocks] {
      VAllocator::VThreadCache cache;
      for (long block = 0; block < blocks; ++block) static_cast<volatile char*>(pool.Alloc())[0] = 1;
    });
  for (std::thread& thread : touching) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration forks a process that has not loaded a model yet: it loads
// the project, frees it and loads it again, then touches as much new memory
// as the first load added. The first load is the time measured;
// "first_per_later" is its time over the second's, "first_extra_ms" their
// difference and "new_memory_ms" the touch.
void FirstLoad(benchmark::State& state) {
  const Project& project = TheProject();
  const VFile file = ProjectFile(project);
  struct Figures {
    double first, later, before, after, touch;
  };
  std::vector<Figures> runs;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      Figures figures{};
      figures.before = Resident();
      auto start = std::chrono::steady_clock::now();
      std::unique_ptr<VStorage> storage = LoadProject(file);
      figures.first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      figures.after = Resident();
      storage.reset();
      start = std::chrono::steady_clock::now();
      storage = LoadProject(file);
      figures.later = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!storage) figures.first = -1;
      figures.touch = TouchNewMemory(figures.after - figures.before);
      const bool written = write(fds[1], &figures, sizeof figures) == sizeof figures;
      _exit(written ? 0 : 1);
    }
    close(fds[1]);
    Figures figures{};
    const bool read_all = child > 0 && read(fds[0], &figures, sizeof figures) == sizeof figures;
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (!read_all || figures.first <= 0) {
      state.SkipWithError("the load in the child failed");
      return;
    }
    state.SetIterationTime(figures.first);
    runs.push_back(figures);
  }
  double first = 0, later = 0, after = 0, grown = 0, touch = 0;
  for (const Figures& run : runs) {
    first += run.first;
    later += run.later;
    after += run.after;
    grown += run.after - run.before;
    touch += run.touch;
  }
  const auto n = static_cast<double>(runs.size());
  SetBytes(state, project);
  state.counters["first_per_later"] = first / later;
  state.counters["first_extra_ms"] = (first - later) * 1e3 / n;
  state.counters["new_memory_ms"] = touch * 1e3 / n;
  state.counters["RSS_MB"] = after / n / 1e6;
  state.counters["RSS_per_disk"] = after / n / static_cast<double>(project.bytes);
  state.counters["load_RSS_MB"] = grown / n / 1e6;
}

// The first load runs before any other, in a process whose pools are still empty.
BENCHMARK(FirstLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReadAndDecode)->Unit(benchmark::kMillisecond);
// Wall time is what the user waits; CPU time is that of the calling thread only.
BENCHMARK(Load)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
