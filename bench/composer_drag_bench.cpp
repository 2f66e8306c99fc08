// Dragging one view across a class of 200 views in the composer, a repaint
// per move with magnetic snapping on, at zoom 1 and 2; and one full static
// repaint of the same canvas. A move does other work than a full repaint, so
// both report absolute figures only.
// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VProtoIfc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "composer/VComposerEditor.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "shells/VSession.h"

namespace {
constexpr int kViews = 200;

// The example's project with a class of 200 rectangles on a 20 x 10 grid.
struct Project {
  Project() {
    const QDir from(KORVANE_EXAMPLES "/01.Hello views");
    for (const QString& name : {QString("Hello.kvp"), QString("icon.png")})
      QFile::copy(from.filePath(name), dir.filePath(name));
    QString unit = QString::fromUtf8("\xEF\xBB\xBF$version 10.00\n\n$rect <10,10,150,50>\nclass Application : Core::Root\n{\n");
    for (int i = 0; i < kViews; ++i) {
      const int x = (i % 20) * 16, y = (i / 20) * 24;
      unit += QString("  $rect <10,%1,150,%2>\n  object Views::Rect R%3\n  {\n    preset Bounds = <%4,%5,%6,%7>;\n  }\n\n")
                  .arg(60 + i * 50)
                  .arg(100 + i * 50)
                  .arg(i)
                  .arg(x)
                  .arg(y)
                  .arg(x + 14)
                  .arg(y + 20);
    }
    unit += "}\n\n$rect <160,10,300,50>\nresource Resources::Bitmap Icon\n{\n  attr string FileName = icon.png;\n}\n";
    QFile file(dir.filePath("Application.kvu"));
    file.open(QIODevice::WriteOnly);
    file.write(unit.toUtf8());
    path = dir.filePath("Hello.kvp");
  }
  QTemporaryDir dir;
  QString path;
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

VApplication& App() {
  static int argc = 1;
  static char name[] = "composer_drag_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static VApplication* app = new VApplication(argc, argv);
  return *app;
}

// The studio with the class open in its composer.
struct Studio {
  Studio() {
    App();
    frame = std::make_unique<VMainFrame2>();
    if (!frame->Create()) return;
    frame->resize(1024, 768);
    frame->show();
    if (!frame->OpenProject(ToVString(project.path))) return;
    if (!frame->GetSession()->Open(VPath(u"Application::Application"))) return;
    QCoreApplication::processEvents();
    editor = frame->findChild<VComposerEditor*>();
  }
  ~Studio() {
    if (frame) frame->CloseProject();
  }
  Project project;
  std::unique_ptr<VMainFrame2> frame;
  VComposerEditor* editor = nullptr;
};

Studio& TheStudio() {
  static Studio* studio = new Studio;
  return *studio;
}

// A client point of a canvas point.
QPoint At(VComposerEditor* editor, int x, int y) {
  const VPoint p = editor->ToScreen(VPoint(x, y)) - editor->GetScrollPosition();
  return QPoint(p.x, p.y);
}

bool Ready(benchmark::State& state, Studio& studio) {
  if (studio.editor && studio.editor->composerShell && studio.editor->IsPrototypeValid()) return true;
  state.SkipWithError(!studio.frame || !studio.frame->GetSession() ? "the project did not open"
                      : !studio.editor                             ? "no composer opened for the class"
                                                                   : "the class has no running instance");
  return false;
}

void BM_DragOneView(benchmark::State& state) {
  Studio& studio = TheStudio();
  if (!Ready(state, studio)) return;
  VComposerEditor* editor = studio.editor;
  editor->SetZoom(static_cast<float>(state.range(0)));
  editor->ScrollTo({-7, -7}, true);
  editor->SetMagneticSnap(true);
  QWidget* canvas = editor->viewport();
  // Select the view at the centre of the grid and hold it.
  const QPoint start = At(editor, 10 * 16 + 7, 5 * 24 + 10);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, start);
  QTest::mousePress(canvas, Qt::LeftButton, {}, start);
  QTest::mouseMove(canvas, start + QPoint(6, 0));
  QCoreApplication::processEvents();
  PaintCounter counter;
  canvas->installEventFilter(&counter);
  int step = 0, moves = 0;
  for (auto _ : state) {
    // Back and forth across the canvas, three pixels a move.
    const int offset = (step % 200 < 100 ? step % 100 : 100 - step % 100) * 3 - 150;
    ++step;
    const auto begin = std::chrono::steady_clock::now();
    QTest::mouseMove(canvas, start + QPoint(offset, offset / 3));
    QCoreApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    ++moves;
  }
  canvas->removeEventFilter(&counter);
  state.counters["paints"] = counter.paints;
  state.counters["dragging"] = editor->IsIdle() ? 0 : 1;
  // Esc leaves the model as it was for the next run.
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, start);
  QCoreApplication::processEvents();
  state.counters["moves"] = moves;
}
BENCHMARK(BM_DragOneView)->Arg(1)->Arg(2)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
  Studio& studio = TheStudio();
  if (!Ready(state, studio)) return;
  VComposerEditor* editor = studio.editor;
  editor->SetZoom(static_cast<float>(state.range(0)));
  editor->ScrollTo({-7, -7}, true);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    editor->viewport()->repaint();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(2)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
