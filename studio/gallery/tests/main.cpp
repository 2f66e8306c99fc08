#include <memory>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "GalleryTests.h"
#include "frame/VApplication.h"

namespace {
QTemporaryDir* user = nullptr;
}

QString UserFolder() { return user->path() + "/Korvane"; }

int main(int argc, char** argv) {
  // Settings and the user's templates go to folders of the run's own.
  QTemporaryDir config, data;
  user = &data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  // The application pumps the engine's timers that the search delay runs on.
  VApplication app(argc, argv);
  int failed = 0;
  for (auto make : {NewBrowserCtrlTest, NewTemplatesBarTest, NewGalleryTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
