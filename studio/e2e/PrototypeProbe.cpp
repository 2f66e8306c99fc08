#include "PrototypeProbe.h"

#include "proto/VProtoFrame.h"

bool IsPrototypeShown() { return VProtoFrame::Current && VProtoFrame::Current->isVisible(); }

QSize GetPrototypeScreenSize() { return VProtoFrame::Current ? VProtoFrame::Current->GetScreenSize() : QSize(); }

QImage GrabPrototype() {
  return VProtoFrame::Current ? VProtoFrame::Current->viewport()->grab().toImage() : QImage();
}

void ClosePrototype() {
  if (VProtoFrame::Current) VProtoFrame::Current->close();
}
