/*
 * Answers the tests' questions about the running prototype from the static VProtoFrame::Current,
 * looked up anew in each call, so with no prototype open the getters give empty values and closing
 * does nothing.
 */
#include "PrototypeProbe.h"

#include <QTest>

#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "proto/VProtoFrame.h"
#include "prototyper/VCallFrame.h"

bool IsPrototypeShown() { return VProtoFrame::Current && VProtoFrame::Current->isVisible(); }

QSize GetPrototypeScreenSize() { return VProtoFrame::Current ? VProtoFrame::Current->GetScreenSize() : QSize(); }

QImage GrabPrototype() {
  return VProtoFrame::Current ? VProtoFrame::Current->viewport()->grab().toImage() : QImage();
}

bool WaitPrototypeTicks() {
  const int32_t from = VProtoFrame::TickCounter;
  // Qt's events are handled while waiting, so the ticks can run; from 41, it succeeds at 43.
  return QTest::qWaitFor([from] { return VProtoFrame::TickCounter - from >= 2; }, 60000);
}

void ClosePrototype() {
  if (VProtoFrame::Current) VProtoFrame::Current->close();
}

QWidget* GetPrototypeWindow() { return VProtoFrame::Current; }

QString GetHaltedStatement(const VMainFrame* frame) {
  // The frame itself must not be null; a missing call frame gives the empty string too.
  const VCallFrame* at = frame->IsHalted() ? frame->GetCurrentCallFrame() : nullptr;
  return at ? ToQString(at->GetLocationPath()) + ":" + QString::number(at->Position.GetLine()) + ":" + QString::number(at->Position.GetColumn()) +
                    (at->EndStopDone ? ":end" : "") : QString();
}
