// Typing "." after a local of a class with 200 members in the code editor,
// until the completion popup is shown with its rows; the peer, in the same
// run, is a QCompleter popup over the same 200 names. It does less: it is
// handed the names, where the editor handles the key, reads the body before
// the caret and asks the project for the class's members; the popup shown
// with its rows is the part both do.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QTest>
#include <QTimer>

#include "MemoryProject.h"
#include "assistants/Assistants.h"
#include "assistants/VScopeAssistant.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "model/Model.h"
#include "panels/VTulanEditCtrl.h"
#include "shells/VShell.h"

namespace {
constexpr int kMembers = 200;

VString Num(int n) { return VString::FromUtf8(std::to_string(n)); }

// Lib::Big with 200 properties, and Lib::Host whose method Run is edited.
struct Project {
  VLogSink sink;
  VStorage storage{&sink};
  BenchShell shell{&storage};

  Project() {
    VTag* root = storage.GetTree();
    Entity(root, u"Bench", IdPROF);
    auto* unit = new VUnitEntity(u"Lib");
    root->Add(unit, nullptr);
    VEntity* big = Entity(unit, u"Big", IdCLAS);
    for (int i = 0; i < kMembers; ++i) {
      VEntity* property = Entity(big, VString(u"Member") + Num(i), IdPROP);
      Attr(property, AttrType, u"int32");
    }
    VEntity* host = Entity(unit, u"Host", IdCLAS);
    Entity(host, u"Run", IdMETH);
  }
};

QStringList MemberNames() {
  QStringList names;
  for (int i = 0; i < kMembers; ++i) names << QStringLiteral("Member%1").arg(i);
  return names;
}

const QString kBody = QStringLiteral("var Lib::Big big = null;\nbig");

// The editor opens the completion popup for "." the way the code panel does.
class Editor : public VTulanEditCtrl {
public:
  Project* project = nullptr;
  VScopeAssistant assistant{u".", ScopeAssistantMembersProvider};
  std::chrono::steady_clock::time_point shown;
  int rows = 0;
  int opened = 0;

protected:
  void StoreText() override {}
  void ReturnToInspector() override {}
  void OnBreakpointToggled(int, bool) override {}
  void OpenScopeAssistant(char16_t) override {
    ++opened;
    const VString text = ToVString(GetText());
    const QPoint caret = GetCaretPos();
    QTimer::singleShot(0, [this] {
      shown = std::chrono::steady_clock::now();
      rows = assistant.GetList() ? assistant.GetList()->GetCount() : 0;
      assistant.Cancel();
    });
    assistant.Open(this, text, VStringCursor(text, caret.y(), caret.x() - 1), VPath(u"Lib::Host.Run"),
                   &project->shell);
  }
};

QApplication& App() {
  static int argc = 1;
  static char name[] = "completion_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Kept to the end of the process: its windows outlive the benchmarks.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void BM_ScopeAssistantPopup(benchmark::State& state) {
  App();
  static Project project;
  QWidget top;
  auto* editor = new Editor;
  editor->project = &project;
  editor->Create(&top, QStringLiteral("tulan"), true);
  editor->SetReadOnly(false);
  top.resize(600, 400);
  editor->resize(600, 400);
  top.show();
  QApplication::setActiveWindow(&top);
  // The first opening loads the icon cache and the fonts once.
  bool warm = false;
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      editor->SetText(kBody);
      editor->setCursorPosition(1, 3);
      editor->setFocus();
      QTest::keyClick(editor, '.');
      while (editor->rows == 0) QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      warm = true;
      state.ResumeTiming();
    }
    editor->SetText(kBody);
    editor->setCursorPosition(1, 3);
    QApplication::setActiveWindow(&top);
    editor->setFocus();
    QCoreApplication::processEvents();
    editor->rows = 0;
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(editor, '.');
    // The editor opens the popup through a queued call.
    const int opened = editor->opened;
    const auto deadline = start + std::chrono::seconds(5);
    while (editor->rows == 0 && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents();
    if (editor->rows == 0) {
      state.SkipWithError(editor->opened == opened ? "the editor opened no completion" : "the popup showed no rows");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(editor->shown - start).count());
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = editor->rows;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ScopeAssistantPopup)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_QCompleterPopup(benchmark::State& state) {
  App();
  QWidget top;
  auto* edit = new QLineEdit(&top);
  QCompleter completer(MemberNames());
  completer.setCompletionMode(QCompleter::PopupCompletion);
  edit->setCompleter(&completer);
  top.show();
  int rows = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    completer.setCompletionPrefix(QString());
    completer.complete(edit->rect());
    while (!completer.popup()->isVisible()) QCoreApplication::processEvents();
    rows = completer.completionCount();
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    completer.popup()->hide();
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_QCompleterPopup)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace
