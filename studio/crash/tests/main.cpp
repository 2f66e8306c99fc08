#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "CrashTests.h"
#include "crash/VCrashFilter.h"

// "--crash <folder> <program> segv|throw" runs as the crashing child.
int CrashChild(char** argv) {
  InstallCrashFilter(argv[2], argv[3]);
  if (std::strcmp(argv[4], "throw") == 0) throw std::runtime_error("nobody catches this");
  raise(SIGSEGV);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--crash") == 0) return CrashChild(argv);
  // Settings go to a folder of the run's own, never the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  int failed = 0;
  for (auto make : {NewCrashReportTest, NewIntrinsicsConfirmationTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
