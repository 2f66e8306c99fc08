/*
 * Runs the inspector's test objects one after another in a single application, adds up their
 * failures and turns the sum into the exit code.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "InspectorTests.h"
#include "frame/VApplication.h"

int main(int argc, char** argv) {
  // Settings go to a folder of the run's own, never the user's.
  QTemporaryDir config;
  // Set before the application object exists, so that its construction already sees the folder.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", config.path().toLocal8Bit());
  VApplication app(argc, argv);
  int failed = 0;
  for (auto make : {NewShortInfoTest, NewMembersListTest, NewPropertiesListTest, NewPropertiesListExTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  {
    std::unique_ptr<QObject> window(NewInspectorWindowTest());
    failed += QTest::qExec(window.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
