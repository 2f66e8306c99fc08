// A value command in a unit's editor of the generated project of more than
// 20 MB (a class's super class changed), then its undo and its redo, as the
// studio runs them: each step runs as a transaction, checked before and
// after against the project's text, its classes and the names its texts
// hold. No peer: absolute figures, per command with its undo and redo.
#include <benchmark/benchmark.h>

#include <memory>

#include "GeneratedProject.h"
#include "foundation/Foundation.h"
#include "model/Model.h"
#include "shells/Shells.h"

namespace {

// The project open with the editor of one of its units, a panel attached.
struct Editor {
  Editor() {
    if (!storage.Load(VFile(VString::FromUtf8((generated::TheProject().folder / "Bench.kvp").string())))) return;
    session = std::make_unique<VSession>(&storage, &sink);
    unit = session->OpenShell(VPath(u"Unit1"));
    if (!unit) return;
    unit->Attach(&panel);
    unit->Focus(1);
  }
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VSession> session;
  VHandler panel;
  VShell* unit = nullptr;
};

void BM_ValueCommandUndoRedo(benchmark::State& state) {
  static Editor* editor = new Editor;
  if (!editor->unit) {
    state.SkipWithError("the unit's editor did not open");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    const VString super = round++ % 2 ? VString(u"Core::View") : VString(u"Unit1::Class1_0");
    if (!editor->unit->Cmd(new VAttrsEnumIfc::VChangeValue(u"Class1_1", VAttrName(AttrSuperClass), super))) {
      state.SkipWithError("the command was refused");
      return;
    }
    editor->unit->Undo();
    editor->unit->Redo();
  }
}
BENCHMARK(BM_ValueCommandUndoRedo)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
