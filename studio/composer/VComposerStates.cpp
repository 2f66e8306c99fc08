#include "composer/VComposerStates.h"

#include <QCursor>

// The idle state only routes for now; the gestures it starts belong to the
// interaction states.
VComposer::VDefault::VDefault() : startCursor(QCursor::pos().x(), QCursor::pos().y()), keyboardMode(1) {}

int VComposer::VDefault::HandleMessage(unsigned, int, const VPoint&) { return 0; }

bool VComposer::VDefault::GetPosInfo(VPoint&) { return false; }

int VComposer::VSelecting::HandleMessage(unsigned, int, const VPoint&) { return 0; }

bool VComposer::VSelecting::GetPosInfo(VPoint&) { return false; }
