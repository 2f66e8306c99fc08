// Saving the generated project: everything written anew, and a save of the
// unchanged project, which writes nothing. No other program does the same
// work, so both report absolute figures only.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "GeneratedProject.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

using generated::TheProject;

// The generated project loaded once, saved into its own copy of the folder.
// It is never deleted: its timer belongs to the thread, which outlives statics.
struct Loaded {
  std::filesystem::path folder;
  VLogSink sink;
  VStorage storage{&sink};
  VFile file;

  Loaded() {
    char name[] = "/tmp/korvane-save-bench-XXXXXX";
    folder = mkdtemp(name);
    std::filesystem::copy(TheProject().folder, folder, std::filesystem::copy_options::recursive);
    file = VFile(VString::FromUtf8((folder / "Bench.kvp").string()));
    storage.Load(file);
  }

  // Every unit and the project file count as changed.
  void Touch() {
    storage.GetTree()->AddModified();
    VRoot* root = storage.GetTree();
    for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit))
      unit->SetFileModified(1);
  }
};

struct RemovedAtExit {
  std::filesystem::path folder;
  ~RemovedAtExit() { std::filesystem::remove_all(folder); }
};

Loaded& TheLoaded() {
  static Loaded* loaded = new Loaded;
  static RemovedAtExit copy{loaded->folder};
  return *loaded;
}

void SaveAll(benchmark::State& state) {
  Loaded& loaded = TheLoaded();
  for (auto _ : state) {
    loaded.Touch();
    if (!loaded.storage.Save(loaded.file)) state.SkipWithError("the save failed");
  }
  state.SetBytesProcessed(state.iterations() * TheProject().bytes);
}

void SaveUnchanged(benchmark::State& state) {
  Loaded& loaded = TheLoaded();
  loaded.Touch();
  loaded.storage.Save(loaded.file);
  if (loaded.storage.IsModified()) state.SkipWithError("the first save failed");
  for (auto _ : state) {
    if (!loaded.storage.Save(loaded.file)) state.SkipWithError("the save failed");
  }
  state.SetBytesProcessed(state.iterations() * TheProject().bytes);
}

BENCHMARK(SaveAll)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
