// Value commands in the unit editors of the generated project of more than
// 20 MB (a class's super class changed) with their undo and redo, as the
// studio runs them. A step that is the latest of all editors runs as it ran
// before; one beside a later step of another editor runs as a transaction,
// checked after it runs: beside a step that shares nothing with it, and
// beside one that names the class it changes. The last rows run the same
// after a long history of another editor. No peer: absolute figures,
// compared with those of an earlier engine built from the same source.
#include <benchmark/benchmark.h>

#include <memory>

#include "GeneratedProject.h"
#include "foundation/Foundation.h"
#include "model/Model.h"
#include "shells/Shells.h"

namespace {

// The project open with the editors of two of its units, panels attached.
struct Editors {
  Editors() {
    if (!storage.Load(VFile(VString::FromUtf8((generated::TheProject().folder / "Bench.kvp").string())))) return;
    session = std::make_unique<VSession>(&storage, &sink);
    first = Open(u"Unit1");
    second = Open(u"Unit2");
  }
  VShell* Open(const VString& path) {
    VShell* unit = session->OpenShell(VPath(path));
    if (!unit) return nullptr;
    panels.push_back(std::make_unique<VHandler>());
    unit->Attach(panels.back().get());
    unit->Focus(1);
    return unit;
  }
  static int SetSuper(VShell* editor, const VString& cls, const VString& super) {
    return editor->Cmd(new VAttrsEnumIfc::VChangeValue(cls, VAttrName(AttrSuperClass), super));
  }
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VSession> session;
  std::vector<std::unique_ptr<VHandler>> panels;
  VShell* first = nullptr;
  VShell* second = nullptr;
};

Editors* Open(benchmark::State& state) {
  static Editors* editors = new Editors;
  if (!editors->first || !editors->second) {
    state.SkipWithError("the units' editors did not open");
    return nullptr;
  }
  return editors;
}

// The command, its undo and its redo, each the latest step of all editors.
void LatestSteps(benchmark::State& state, Editors* e) {
  int round = 0;
  for (auto _ : state) {
    const VString super = round++ % 2 ? VString(u"Core::View") : VString(u"Unit1::Class1_0");
    if (!Editors::SetSuper(e->first, u"Class1_1", super)) {
      state.SkipWithError("the command was refused");
      return;
    }
    e->first->Undo();
    e->first->Redo();
  }
}
void BM_ValueCommandUndoRedo(benchmark::State& state) {
  if (Editors* e = Open(state)) LatestSteps(state, e);
}
BENCHMARK(BM_ValueCommandUndoRedo)->Iterations(20)->Unit(benchmark::kMillisecond);

// The undo and redo of a step of the first unit's editor after a later step
// of the second unit's editor; with `related` that step makes a class of
// the second unit derive from the class the first step changes.
void UndoRedoBeside(benchmark::State& state, bool related) {
  Editors* e = Open(state);
  if (!e) return;
  // The second step is undone at the end of each round.
  auto commands = [e, related](bool odd) {
    return Editors::SetSuper(e->first, u"Class1_1", odd ? u"Core::View" : u"Unit1::Class1_0") &&
           Editors::SetSuper(e->second, u"Class2_1", related ? u"Unit1::Class1_1" : u"Unit2::Class2_0");
  };
  // The first checked step after the project opened reads all of it, once:
  // the rows are about the steps after it.
  if (commands(true)) {
    e->first->Undo();
    e->first->Redo();
    e->second->Undo();
  }
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool made = commands(round++ % 2);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("a command was refused");
      return;
    }
    e->first->Undo();
    const bool undone = e->first->CanRedo();
    e->first->Redo();
    state.PauseTiming();
    if (!undone || !e->first->CanUndo() || e->first->CanRedo()) {
      state.SkipWithError("the undo or the redo was refused");
      return;
    }
    e->second->Undo();
    state.ResumeTiming();
  }
}
void BM_UndoRedoBesideAnUnrelatedLaterStep(benchmark::State& state) { UndoRedoBeside(state, false); }
void BM_UndoRedoBesideARelatedLaterStep(benchmark::State& state) { UndoRedoBeside(state, true); }
BENCHMARK(BM_UndoRedoBesideAnUnrelatedLaterStep)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoBesideARelatedLaterStep)->Iterations(10)->Unit(benchmark::kMillisecond);

// The project loaded and its two units' editors opened: what the first
// checked step is measured against.
void BM_OpenTheProject(benchmark::State& state) {
  for (auto _ : state) {
    auto e = std::make_unique<Editors>();
    state.PauseTiming();
    if (!e->first || !e->second) {
      state.SkipWithError("the units' editors did not open");
      return;
    }
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTheProject)->Iterations(3)->Unit(benchmark::kMillisecond);

// The first step after the project opened that is checked: the undo and
// redo of a step beside another editor's later step, which reads the
// project for the first time.
void BM_FirstCheckedStepAfterOpening(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Editors>();
    const bool made = e->first && e->second && Editors::SetSuper(e->first, u"Class1_1", u"Core::View") &&
                      Editors::SetSuper(e->second, u"Class2_1", u"Unit2::Class2_0");
    if (!made) {
      state.SkipWithError("the editors did not open or a command was refused");
      return;
    }
    state.ResumeTiming();
    e->first->Undo();
    const bool undone = e->first->CanRedo();
    e->first->Redo();
    state.PauseTiming();
    if (!undone || e->first->CanRedo()) {
      state.SkipWithError("the undo or the redo was refused");
      return;
    }
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstCheckedStepAfterOpening)->Iterations(3)->Unit(benchmark::kMillisecond);

// The second unit's editor with thousands of steps on its stack, made once,
// before the rows that follow: a step pays for what it touches, not for the
// steps the editors keep.
Editors* AfterALongHistory(benchmark::State& state) {
  Editors* e = Open(state);
  static const bool made = [e] {
    int done = 0;
    for (int i = 0; e && done < 5000 && i < 10000; ++i)
      done += Editors::SetSuper(e->second, u"Class2_1", i % 2 ? u"Core::View" : u"Unit2::Class2_0");
    return done == 5000;
  }();
  if (e && !made) state.SkipWithError("the history was not made");
  return made ? e : nullptr;
}
void BM_ValueCommandUndoRedoAfterALongHistory(benchmark::State& state) {
  if (Editors* e = AfterALongHistory(state)) LatestSteps(state, e);
}
void BM_UndoRedoBesideAnUnrelatedLaterStepAfterALongHistory(benchmark::State& state) {
  if (AfterALongHistory(state)) UndoRedoBeside(state, false);
}
BENCHMARK(BM_ValueCommandUndoRedoAfterALongHistory)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoBesideAnUnrelatedLaterStepAfterALongHistory)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
