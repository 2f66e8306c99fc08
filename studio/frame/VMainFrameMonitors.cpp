/*
 * Creates the debug monitor windows for the frame's tool window ids, hands them to one shared
 * VMonitorSet and hides them again. A new monitor gets links that lead back into the frame, so a
 * location, origin or class picked there is shown by the frame. The frame owns the set through
 * monitorSet_, while panels_.monitors is only a plain pointer to it and marks the set as plugged.
 */
#include "frame/VMainFrame.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VHeapMonitor.h"
#include "monitors/VMonitorSet.h"
#include "monitors/VProfilerMonitor.h"
#include "monitors/VWatchMonitor.h"

namespace {

// PlugMonitors picks entries by position and casts each to a fixed type; reordering them would
// turn those pointers into null.
const int monitorIds[] = {VCallStackMonitor::ControlId, VHeapMonitor::ControlId, VProfilerMonitor::ControlId,
                          VWatchMonitor::ControlId};

}  // namespace

VDockable* VMainFrame::CreateMonitor(int controlId) {
  VDebugMonitor* monitor = nullptr;
  switch (controlId) {
    case VCallStackMonitor::ControlId:
      monitor = new VCallStackMonitor(this);
      break;
    case VHeapMonitor::ControlId:
      monitor = new VHeapMonitor(this);
      break;
    case VProfilerMonitor::ControlId:
      monitor = new VProfilerMonitor(this);
      break;
    case VWatchMonitor::ControlId:
      monitor = new VWatchMonitor(this);
      break;
    default:
      return nullptr;
  }
  // The callbacks capture the frame, so they must not be called after it is destroyed.
  VMonitorLinks links;
  links.showLocation = [this](const VLocator* locator) { ShowLocation(locator); };
  links.openOrigin = [this](const VString& path) { OpenOrigin(path); };
  links.showObjectsOfClass = [this](const VString& className) { ShowObjectsOfClass(className); };
  monitor->SetLinks(links);
  return monitor;
}

void VMainFrame::PlugMonitors() {
  if (panels_.monitors) return;
  monitorSet_ = std::make_unique<VMonitorSet>(dynamic_cast<VCallStackMonitor*>(GetToolWindow(monitorIds[0])),
                                              dynamic_cast<VHeapMonitor*>(GetToolWindow(monitorIds[1])),
                                              dynamic_cast<VProfilerMonitor*>(GetToolWindow(monitorIds[2])),
                                              dynamic_cast<VWatchMonitor*>(GetToolWindow(monitorIds[3])));
  panels_.monitors = monitorSet_.get();
}

void VMainFrame::HideMonitors() {
  for (int id : monitorIds)
    if (VDockable* monitor = GetToolWindow(id)) monitor->hide();
}
