#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include "proto/VProtoFrame.h"

// The GUI test classes, run one after another by main.
QObject* NewViewerTest();
QObject* NewProtoFrameTest();
QObject* NewProtoCommandsTest();
QObject* NewExampleTest();

// Runs the queued calls and the deferred deletions.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Waits until the prototype's tick has run that often more: what was put
// in before is drawn then, however long a loaded machine took to get there.
// Two ticks hold one that updates the screen.
inline bool WaitTicks(int ticks = 2) {
  const int32_t from = VProtoFrame::TickCounter;
  return QTest::qWaitFor([&] { return VProtoFrame::TickCounter - from >= ticks; }, 60000);
}
