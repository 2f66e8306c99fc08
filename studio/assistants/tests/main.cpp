#include <memory>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "AssistantTests.h"

int main(int argc, char** argv) {
  // Settings go to a folder of the run's own, never the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  int failed = 0;
  for (auto make : {NewThumbnailTest, NewFrameTest, NewListBoxTest, NewScopeAssistantTest, NewValueAssistantTest,
                    NewChooserTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
