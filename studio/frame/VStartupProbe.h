#pragma once

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <unistd.h>

// Start-up measurement: with KORVANE_STARTUP_PROBE set, the first paint of a
// main window prints the milliseconds since the process started and the
// processor time spent so far, and quits.
// Header only, so that a bare Qt program measures the same way.
class VStartupProbe : public QObject {
public:
  static constexpr const char* Variable = "KORVANE_STARTUP_PROBE";

  // Installs the probe when the environment asks for it; call once the
  // application object exists and before any window shows.
  static void Install() {
    if (!qEnvironmentVariableIsSet(Variable) || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(new VStartupProbe);
  }

  // Milliseconds since the kernel started this process; -1 when unknown.
  static double ProcessAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The command name may hold blanks: the fields count from its ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    size_t at = close + 2;
    // Field 22 (start time in clock ticks since boot) is the 20th after it.
    for (int field = 3; field < 22 && at != std::string::npos; ++field) {
      at = line.find(' ', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return -1;
    const double ticks = std::stod(line.substr(at, line.find(' ', at) - at));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - ticks * 1000.0 / sysconf(_SC_CLK_TCK);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (qobject_cast<QMainWindow*>(widget->window())) {
        done_ = true;
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("startup %.1f ms cpu %.1f ms\n", ProcessAgeMs(), cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6);
        std::fflush(stdout);
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool done_ = false;
};
