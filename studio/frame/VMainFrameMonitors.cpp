#include "frame/VMainFrame.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VHeapMonitor.h"
#include "monitors/VProfilerMonitor.h"
#include "monitors/VWatchMonitor.h"

namespace {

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
  VMonitorLinks links;
  links.showLocation = [this](const VLocator* locator) { ShowLocation(locator); };
  links.openOrigin = [this](const VString& path) { OpenOrigin(path); };
  links.showObjectsOfClass = [this](const VString& className) { ShowHeapMonitorAt(className); };
  monitor->SetLinks(links);
  return monitor;
}

void VMainFrame::AttachMonitors(VShell* protoShell) {
  for (int id : monitorIds)
    if (auto* monitor = dynamic_cast<VDebugMonitor*>(GetToolWindow(id))) monitor->AttachShell(protoShell);
}

void VMainFrame::ShowHeapMonitorAt(const VString& className) {
  auto* heap = dynamic_cast<VHeapMonitor*>(GetToolWindow(VHeapMonitor::ControlId));
  if (!heap) return;
  heap->show();
  heap->ShowObjectsOfClass(className);
}

void VMainFrame::HideMonitors() {
  for (int id : monitorIds)
    if (VDockable* monitor = GetToolWindow(id)) monitor->hide();
}
