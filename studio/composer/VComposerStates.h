#pragma once

#include "composer/VComposer.h"

// The idle state: what a press starts is decided here.
class VComposer::VDefault : public VComposer::VState {
public:
  VDefault();
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  bool GetPosInfo(VPoint& point) override;

protected:
  // Screen point when created or after a nudge.
  VPoint startCursor;
  // The cursor has not moved more than 15 screen pixels since.
  int keyboardMode = 0;
};

// The rubber band of a rectangle selection; drawn on the window itself.
class VComposer::VSelecting : public VComposer::VState {
public:
  explicit VSelecting(const VPoint& start) : start(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  bool GetPosInfo(VPoint& point) override;

protected:
  VPoint start;
};
