#pragma once

#include <QPointer>

#include "frame/VFramePanels.h"

class VCallStackMonitor;
class VHeapMonitor;
class VProfilerMonitor;
class VWatchMonitor;

// The four debugger windows as the frame sees them. They hear halts and
// resumptions from the prototyper shell themselves.
class VMonitorSet : public VDebuggerMonitorsIfc {
public:
  VMonitorSet(VCallStackMonitor* callStack, VHeapMonitor* heap, VProfilerMonitor* profiler, VWatchMonitor* watch);

  void AttachShell(VShell* shell) override;
  void ShowObjectsOfClass(const VString& className) override;

private:
  QPointer<VCallStackMonitor> callStack_;
  QPointer<VHeapMonitor> heap_;
  QPointer<VProfilerMonitor> profiler_;
  QPointer<VWatchMonitor> watch_;
};
