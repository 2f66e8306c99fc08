/*
 * Passes each request from the frame on to the debugger windows. The windows are held through
 * QPointer, which turns null when its widget is deleted, so a window that is gone is skipped.
 */
#include "monitors/VMonitorSet.h"

#include "monitors/VCallStackMonitor.h"
#include "monitors/VHeapMonitor.h"
#include "monitors/VProfilerMonitor.h"
#include "monitors/VWatchMonitor.h"

VMonitorSet::VMonitorSet(VCallStackMonitor* callStack, VHeapMonitor* heap, VProfilerMonitor* profiler,
                         VWatchMonitor* watch)
    : callStack_(callStack), heap_(heap), profiler_(profiler), watch_(watch) {}

void VMonitorSet::AttachShell(VShell* shell) {
  // The casts give the list one element type; a null pointer stays null.
  for (VDebugMonitor* monitor : {static_cast<VDebugMonitor*>(callStack_), static_cast<VDebugMonitor*>(heap_),
                                 static_cast<VDebugMonitor*>(profiler_), static_cast<VDebugMonitor*>(watch_)})
    if (monitor) monitor->AttachShell(shell);
}

void VMonitorSet::ShowObjectsOfClass(const VString& className) {
  if (heap_) heap_->ShowObjectsOfClass(className);
}
