/*
 * Hosts the profiler table and the summary in a splitter and ties both to the running prototype.
 * Attaching hooks the two parts to the shell if a profiler can be found from it, and detaching
 * unhooks them and requests that the window hide.
 */
#include "monitors/VProfilerMonitor.h"

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSplitter.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VProfilerCtrl.h"
#include "monitors/VProfilerSummaryCtrl.h"
#include "shells/VShell.h"

VProfilerMonitor::VProfilerMonitor(QWidget* parent)
    : VDebugMonitor("VProfilerMonitor", "Memory (RAM) usage", ControlId, {{384, 256}, {256, 180}, {596, 408}},
                    parent),
      splitter_(new VSplitter()), table_(new VProfilerCtrl()), summary_(new VProfilerSummaryCtrl()) {
  splitter_->setObjectName(QStringLiteral("VSplitter"));
  table_->setParent(splitter_);
  summary_->setParent(splitter_);
  PlaceMonitorPanes(splitter_, table_, summary_, 0);
  // The table keeps the address, so links filled in later reach it too.
  table_->SetLinks(&links_);
  bottomInset_ = 0;
  SetContent(splitter_);
  SetFocusChild(table_);
  FitContent();
}

VProfilerMonitor::~VProfilerMonitor() = default;

void VProfilerMonitor::OnAttach(VHandler* owner) {
  protoShell_ = dynamic_cast<VShell*>(owner);
  if (protoShell_ && FindProfiler(protoShell_)) {
    for (VHandler* part : {static_cast<VHandler*>(table_), static_cast<VHandler*>(summary_)}) Rehook(part, protoShell_);
  }
  if (visibleBefore_) {
    show();
    repaint();
  }
}

void VProfilerMonitor::OnDetach(VHandler* owner) {
  for (VHandler* part : {static_cast<VHandler*>(table_), static_cast<VHandler*>(summary_)})
    Unhook(part, owner);
  // OnHideMessage hides the window just while this is null. A new prototype attached before that
  // message is handled therefore keeps the window up.
  protoShell_ = nullptr;
  PostHide();
  visibleBefore_ = isVisible() ? 1 : 0;
}

bool VProfilerMonitor::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    AddHelpKeyword(event, HelpKeyword);
    return true;
  }
  return VDebugMonitor::event(event);
}
