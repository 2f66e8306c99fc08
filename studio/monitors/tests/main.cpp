#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "frame/VApplication.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Settings and user data go to folders of the run's own.
  QTemporaryDir config, data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  VApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
