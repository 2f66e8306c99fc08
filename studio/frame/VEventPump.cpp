/*
 * Ties two kinds of work to the Qt event loop: the timer queue is processed when its descriptor
 * turns readable, and an idle signal goes out before the loop blocks. An application-wide event
 * filter marks activity and the dispatcher's aboutToBlock uses up that mark, so a quiet loop emits
 * nothing.
 */
#include "frame/VEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimerEvent>

#include "foundation/VTimer.h"

namespace {
std::set<int>& IgnoredTimers() {
  static std::set<int> ids;
  return ids;
}
}  // namespace

VTimerPump::VTimerPump() {
  setObjectName("VTimerPump");
  const int fd = VTimer::GetQueueFd();
  // Without a queue descriptor there is no notifier, and this object never processes the timers.
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [] { VTimer::ProcessTimers(); });
}

VIdleUpdater::VIdleUpdater() {
  setObjectName("VIdleUpdater");
  QCoreApplication::instance()->installEventFilter(this);
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &VIdleUpdater::AboutToBlock);
}

VIdleUpdater::~VIdleUpdater() {
  // The updater may outlive the application object, so the instance is checked again.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void VIdleUpdater::IgnoreTimer(int timerId) { IgnoredTimers().insert(timerId); }

void VIdleUpdater::UnignoreTimer(int timerId) { IgnoredTimers().erase(timerId); }

bool VIdleUpdater::IsIdleMessage(const QEvent* event) {
  if (event->type() == QEvent::Timer)
    return !IgnoredTimers().count(static_cast<const QTimerEvent*>(event)->timerId());
  return true;
}

bool VIdleUpdater::eventFilter(QObject*, QEvent* event) {
  // What the idle work itself sends does not wake it again.
  if (!running_ && IsIdleMessage(event)) pending_ = true;
  return false;
}

void VIdleUpdater::AboutToBlock() {
  if (!pending_ || running_) return;
  // Cleared before the signal, so that activity noted afterwards earns another run.
  pending_ = false;
  running_ = true;
  emit Idle();
  running_ = false;
}
