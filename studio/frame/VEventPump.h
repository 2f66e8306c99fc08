#pragma once

#include <memory>
#include <set>

#include <QObject>
#include <QSocketNotifier>

// Runs the engine's timer queue of the GUI thread from the Qt loop.
class VTimerPump : public QObject {
  Q_OBJECT

public:
  VTimerPump();

private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Idle processing: when the loop is about to wait and something counted as
// activity happened since the last run, Idle is emitted once. Ticks of the
// timers named by IgnoreTimer (the prototype's 15 ms tick) are no activity.
class VIdleUpdater : public QObject {
  Q_OBJECT

public:
  VIdleUpdater();
  ~VIdleUpdater() override;

  static void IgnoreTimer(int timerId);
  static void UnignoreTimer(int timerId);
  static bool IsIdleMessage(const QEvent* event);
  // True while the idle work runs: what it sends is no activity.
  bool IsRunning() const { return running_; }

signals:
  void Idle();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void AboutToBlock();

  bool pending_ = true;
  bool running_ = false;
};
