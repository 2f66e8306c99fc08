/*
 * Publishes the stop's frame and reason, breaks off, then returns the resume status.
 */
#include "prototyper/VMachineFiber.h"

VMachine::VMonitor::VStatus VMachineFiber::OnMonitor(VCallFrame* frame, int reason) {
  frame_ = frame;
  reason_ = reason;
  Break();
  frame_ = nullptr;
  reason_ = 0;
  return status_;
}
