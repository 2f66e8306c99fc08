#pragma once

#include "foundation/VFiber.h"
#include "prototyper/VMachine.h"

// The debugger's side of a stop: the interpreter runs as a task on this
// fiber; at a stop the task breaks off, and one of the resume operations
// continues it with the chosen status.
class VMachineFiber : public VFiber, public VMachine::VMonitor {
public:
  VMachineFiber() = default;

  // Each sets the status and resumes the stopped task; 1 when it completed, 0 when it stopped again.
  int Continue() { return Resume(stContinue); }
  int StepIn() { return Resume(stStepIn); }
  int StepOut() { return Resume(stStepOut); }
  int StepOver() { return Resume(stStepOver); }
  int StepThrough() { return Resume(stStepThrough); }
  // Reset is the user's stop; Unhandled is one when the user asked to end.
  int Reset() { return Resume(stReset, 1); }
  int Unhandled(int byUser = 0) { return Resume(stUnhandled, byUser); }

  // The frame and reason of the current stop; null and 0 while running.
  VCallFrame* GetStoppedFrame() const { return frame_; }
  int GetStopReason() const { return reason_; }

  VStatus OnMonitor(VCallFrame* frame, int reason) override;
  int IsStopByUser() const override { return byUser_; }

private:
  int Resume(VStatus status, int byUser = 0) {
    status_ = status;
    byUser_ = byUser;
    return Schedule();
  }

  VStatus status_ = stReset;
  VCallFrame* frame_ = nullptr;
  int reason_ = 0;
  int byUser_ = 0;
};
