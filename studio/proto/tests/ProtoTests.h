#pragma once

#include <QCoreApplication>
#include <QObject>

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
