/*
 * Runs the three test objects one after another in a single application and returns 0 only if none
 * of them reports a failure.
 */
#include <memory>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "WelcomeTests.h"

int main(int argc, char** argv) {
  // Settings and the content cache go to folders of the run's own.
  QTemporaryDir config, data;
  // Set before the application exists, so the user's own folders are not used.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Ombrel Systems");
  QApplication::setApplicationName("Korvane");
  int failed = 0;
  for (auto make : {NewWelcomeContentTest, NewUpdateCheckTest, NewWelcomeDialogTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
