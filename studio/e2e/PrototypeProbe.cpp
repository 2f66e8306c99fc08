#include "PrototypeProbe.h"

#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "proto/VProtoFrame.h"
#include "prototyper/VCallFrame.h"

bool IsPrototypeShown() { return VProtoFrame::Current && VProtoFrame::Current->isVisible(); }

QSize GetPrototypeScreenSize() { return VProtoFrame::Current ? VProtoFrame::Current->GetScreenSize() : QSize(); }

QImage GrabPrototype() {
  return VProtoFrame::Current ? VProtoFrame::Current->viewport()->grab().toImage() : QImage();
}

void ClosePrototype() {
  if (VProtoFrame::Current) VProtoFrame::Current->close();
}

QWidget* GetPrototypeWindow() { return VProtoFrame::Current; }

QString GetHaltedStatement(const VMainFrame* frame) {
  const VCallFrame* at = frame->IsHalted() ? frame->GetCurrentCallFrame() : nullptr;
  return at ? ToQString(at->GetLocationPath()) + ":" + QString::number(at->Position.GetLine()) + ":" + QString::number(at->Position.GetColumn()) +
                    (at->EndStopDone ? ":end" : "") : QString();
}
