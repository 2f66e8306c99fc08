/*
 * Runs the studio's test objects one after another within a single application and folds their
 * failures into one exit code.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "FrameTests.h"
#include "frame/VApplication.h"

int main(int argc, char** argv) {
  // Settings and user data go to folders of the run's own.
  QTemporaryDir config, data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  VApplication app(argc, argv);
  int failed = 0;
  for (auto make : {NewSplashTest, NewApplicationTest, NewFrameTest, NewProjectTest, NewCommandTest, NewDockTest, NewBarsTest,
                    NewEditRouteTest, NewComboTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  {
    std::unique_ptr<QObject> inspector(NewInspectorDockTest());
    failed += QTest::qExec(inspector.get(), argc, argv);
  }
  // Not the sum itself: a Unix exit status keeps 8 bits, so 256 failures would read as 0.
  return failed == 0 ? 0 : 1;
}
