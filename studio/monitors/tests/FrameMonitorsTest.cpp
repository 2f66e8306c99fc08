/*
 * Tests the debugger monitors as tool windows of the real main frame, found by their control ids.
 * The tests cover three links between frame and monitors: the saved workspace, the panel interface
 * that hands a prototype shell to the monitors, and the help event that collects keywords. A frame
 * has to be created before its tool windows or panels are used.
 */
#include "MonitorTesting.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VMainFrame.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VHeapMonitor.h"
#include "monitors/VProfilerMonitor.h"
#include "monitors/VWatchMonitor.h"

namespace {

const int monitorIds[] = {VCallStackMonitor::ControlId, VHeapMonitor::ControlId, VProfilerMonitor::ControlId,
                          VWatchMonitor::ControlId};

TEST(FrameMonitors, TheFrameDocksTheMonitorsAndTheyStartHiddenAfterARestart) {
  {
    // This frame is gone at the end of the block, so the second one starts from the saved
    // workspace alone.
    VMainFrame2 frame;
    ASSERT_TRUE(frame.Create());
    frame.show();
    for (int id : monitorIds) {
      auto* monitor = dynamic_cast<VDebugMonitor*>(frame.GetToolWindow(id));
      ASSERT_NE(monitor, nullptr) << id;
      monitor->show();
    }
    // Saved while the four monitors are shown, so a plain restore would bring them back visible.
    frame.SaveWorkspace();
  }
  VMainFrame2 frame;
  ASSERT_TRUE(frame.Create());
  frame.show();
  for (int id : monitorIds) EXPECT_TRUE(frame.GetToolWindow(id)->isHidden()) << id;
}

TEST(FrameMonitors, APrototypeReachesEveryMonitorAndTheObjectsWindowFindsAClass) {
  MonitorWorld world;
  VMainFrame2 frame;
  ASSERT_TRUE(frame.Create());
  VDebuggerMonitorsIfc* monitors = frame.GetPanels().monitors;
  ASSERT_NE(monitors, nullptr);
  monitors->AttachShell(world.protoShell);
  for (int id : monitorIds)
    EXPECT_EQ(dynamic_cast<VDebugMonitor*>(frame.GetToolWindow(id))->GetProtoShell(), world.protoShell) << id;
  const VPath leaf = world.New(u"Proto::Leaf");
  // Halts without a frame; the class search needs objects but no call stack.
  world.Stop();
  monitors->ShowObjectsOfClass(u"Proto::Leaf");
  auto* heap = dynamic_cast<VHeapMonitor*>(frame.GetToolWindow(VHeapMonitor::ControlId));
  EXPECT_EQ(heap->GetHeapShell()->GetFocusedPath(), VString(leaf));
  monitors->AttachShell(nullptr);
  for (int id : monitorIds)
    EXPECT_EQ(dynamic_cast<VDebugMonitor*>(frame.GetToolWindow(id))->GetProtoShell(), nullptr) << id;
}

TEST(FrameMonitors, EachMonitorNamesItsWindowForHelp) {
  VMainFrame2 frame;
  ASSERT_TRUE(frame.Create());
  const struct {
    int id;
    const char* keyword;
  } cases[] = {{VCallStackMonitor::ControlId, "Callstack+Window"},
               {VHeapMonitor::ControlId, "Tulan+Objects+Window"},
               {VProfilerMonitor::ControlId, "Garbage+Collector+Window"},
               {VWatchMonitor::ControlId, "Variables+Window"}};
  for (const auto& c : cases) {
    VHelpKeywords keywords;
    VHelpKeywordsEvent event(&keywords);
    QApplication::sendEvent(frame.GetToolWindow(c.id), &event);
    ASSERT_EQ(keywords.GetCount(), 1) << c.id;
    // The spaces of a keyword arrive as plus signs: "Variables Window" becomes "Variables+Window".
    EXPECT_EQ(Text(keywords.Get(0)), c.keyword);
  }
}

}  // namespace
