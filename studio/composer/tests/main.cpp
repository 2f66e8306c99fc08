/*
 * Runs the test classes one after another in a single process under one application object, and
 * exits with 0 only if none of them failed.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "FakeComposer.h"
#include "frame/VApplication.h"

int main(int argc, char** argv) {
  // Settings and user data go to folders of the run's own.
  QTemporaryDir config, data;
  // Set before the application exists, so that its start already sees these folders.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  VApplication app(argc, argv);
  int failed = 0;
  for (auto make : {NewCanvasTest, NewPaintTest, NewNoteTest, NewFrameComboTest, NewStatesTest, NewEditorTest,
                    NewEditorLayersTest, NewEditorSessionTest, NewEditorLiveTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  // The count is reduced to 0 or 1, because an exit status may keep just its low 8 bits and 256
  // failures would then read as success.
  return failed == 0 ? 0 : 1;
}
