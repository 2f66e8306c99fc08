// The start-up peer: a bare main window, measured like the studio.
#include <QApplication>
#include <QMainWindow>

#include "frame/VStartupProbe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  VStartupProbe::Install();
  QMainWindow window;
  window.resize(1024, 768);
  window.show();
  return app.exec();
}
