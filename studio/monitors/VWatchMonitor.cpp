/*
 * Wraps a single variables list, created in mode 1, in a dockable monitor. The overrides pass the
 * linking, unlinking and emptying of the list on to it.
 */
#include "monitors/VWatchMonitor.h"

#include "controls/ControlEvents.h"
#include "monitors/VWatchCtrl.h"

VWatchMonitor::VWatchMonitor(QWidget* parent)
    : VDebugMonitor("VWatchMonitor", "Variables", ControlId, {{512, 256}, {256, 180}, {596, 408}}, parent),
      list_(new VWatchCtrl(1)) {
  SetContent(list_);
  SetFocusChild(list_);
  FitContent();
}

VWatchMonitor::~VWatchMonitor() = default;

void VWatchMonitor::AttachModels(VShell* shell) { list_->AttachShell(shell); }

void VWatchMonitor::DetachModels(VShell* shell) { list_->DetachShell(shell); }

// Empties the view alone; the model behind the list is not touched.
void VWatchMonitor::ClearLists() { list_->SetItemCount(0); }

bool VWatchMonitor::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    AddHelpKeyword(event, HelpKeyword);
    return true;
  }
  return VDebugMonitor::event(event);
}
