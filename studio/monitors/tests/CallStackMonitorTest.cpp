/*
 * Tests the call stack window, then the behaviour on halt, resume and step that it shares with the
 * objects and variables windows. MonitorWorld plays the debugged prototype: a test creates objects
 * and frames, halts with Stop and reads the lists of the monitor. LinkJournal records as strings
 * what the monitor asks for through its links. Showing at a halt is immediate but hiding after a
 * resume is deferred, so the tests call Drain before they look for a hidden window.
 */
#include "MonitorTesting.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "frame/VCommandTarget.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VHeapMonitor.h"
#include "monitors/VWatchCtrl.h"
#include "monitors/VWatchMonitor.h"

#include <QImage>
#include <QMenu>
#include <QTimer>

namespace {

struct CallStackMonitorTest : ::testing::Test {
  // Declared before the monitor and so destroyed after it.
  MonitorWorld world;
  VCallStackMonitor monitor;
  LinkJournal journal;

  void SetUp() override {
    monitor.SetLinks(journal.Links());
    monitor.AttachShell(world.protoShell);
  }
};

TEST_F(CallStackMonitorTest, AOneFrameHaltShowsTopSelectedWithItsLocals) {
  const VPath vals = world.New(u"Proto::Vals");
  auto frame = world.Frame(u"Proto::Vals.Run", vals);
  world.Stop(frame.get());
  VCallFramesBox* frames = monitor.GetFrames();
  ASSERT_EQ(frames->GetCount(), 1);
  EXPECT_EQ(frames->GetCurSel(), 0);
  EXPECT_EQ(VCallFramesBox::RowLabel(0), "top");
  auto* row = static_cast<VCallFramesBox::VItem*>(frames->GetItem(0));
  EXPECT_EQ(Text(row->descr.method), "Proto::Vals.Run");
  EXPECT_EQ(VCallFramesBox::ArgumentsText(row->descr), "()");
  // The locals pane shows the selected frame: its receiver at least.
  ASSERT_GE(monitor.GetLocals()->GetItemCount(), 1);
  QString name;
  int indent = 0;
  monitor.GetLocals()->GetItemInfo(0, 0, &name, &indent);
  EXPECT_EQ(name, "this");
}

// Right-clicks the point through the window, as the system delivers a
// click, and chooses the menu's first item from the keyboard each time a
// menu opens; the number of menus that opened.
int MenusOfOneRightClick(QWidget* rows, QPoint at) {
  int opened = 0;
  // A timer does the choosing because the click may not return while a menu is open.
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    // A menu that comes again is shut; one is enough.
    if (++opened > 1) {
      // Closing it keeps the test from hanging, while the count of 2 still makes the caller's
      // check fail.
      menu->close();
      return;
    }
    // value(0) gives null for a menu without items, where an index would be out of range.
    menu->setActiveAction(menu->actions().value(0));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  chooser.start(10);
  rows->window()->activateWindow();
  // Without an active window no click is made; -1 cannot be mistaken for a number of menus.
  if (!QTest::qWaitForWindowActive(rows->window())) return -1;
  // The click goes to the native window's handle, because Qt derives the context menu event there
  // and not from a click sent straight to a widget.
  QTest::mouseClick(rows->window()->windowHandle(), Qt::RightButton, {}, rows->mapTo(rows->window(), at));
  // About ten ticks of the chooser, time for a second menu to appear and be counted.
  QTest::qWait(100);
  return opened;
}

// Expand, Collapse or Show source code chosen with the mouse's menu opens
// no second menu, in each list of the debugger windows.
TEST_F(CallStackMonitorTest, AChoiceFromTheContextMenuOpensNoSecondMenu) {
  // The frame's part: a chosen command goes to the window with the focus.
  VPopupMenu::SetCommandSink([](int id) {
    // The first target from the focus upwards that returns true ends the search, so a list that
    // does not know the command leaves it to its parents.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (auto* target = dynamic_cast<VCommandTarget*>(w); target && target->OnCommand(id)) return;
  });
  VHeapMonitor heap;
  heap.SetLinks(journal.Links());
  heap.AttachShell(world.protoShell);
  const VPath vals = world.New(u"Proto::Vals");
  auto frame = world.Frame(u"Proto::Vals.Run", vals);
  world.Stop(frame.get());
  for (QWidget* window : {static_cast<QWidget*>(&monitor), static_cast<QWidget*>(&heap)}) {
    window->resize(500, 400);
    window->show();
  }
  Drain();
  VWatchCtrl* locals = monitor.GetLocals();
  // Taken before the menus, to show later that Expand really opened a row.
  const int closed = locals->GetItemCount();
  const struct {
    const char* list;
    QAbstractScrollArea* rows;
  } lists[] = {{"variables", locals},
               {"objects", heap.GetObjects()},
               {"call stack", monitor.GetFrames()}};
  for (const auto& l : lists) {
    ASSERT_TRUE(l.rows->isVisible()) << l.list;
    EXPECT_EQ(MenusOfOneRightClick(l.rows->viewport(), QPoint(40, 8)), 1) << l.list;
  }
  EXPECT_GT(locals->GetItemCount(), closed);
  // The entries follow the order of the table: the objects list gives the origin, the call stack
  // the location. Expanding a variable records nothing.
  EXPECT_EQ(journal.calls, std::vector<std::string>({"origin Proto::Vals", "location"}));
  // The sink is static and would otherwise stay in place for the tests that follow.
  VPopupMenu::SetCommandSink(nullptr);
  heap.hide();
  monitor.hide();
}

// The frames list paints its whole area: below the rows the window colour.
TEST_F(CallStackMonitorTest, BelowTheFramesTheListIsPainted) {
  const VPath vals = world.New(u"Proto::Vals");
  auto frame = world.Frame(u"Proto::Vals.Run", vals);
  world.Stop(frame.get());
  monitor.resize(500, 400);
  monitor.show();
  Drain();
  VCallFramesBox* frames = monitor.GetFrames();
  const QImage image = frames->viewport()->grab().toImage();
  // One frame makes one row, so four pixels past the first row height is already empty area.
  const int below = frames->GetRowHeight() + 4;
  // Makes sure that the viewport is tall enough for both samples to lie below the row.
  ASSERT_LT(below, image.height() - 2);
  const QColor window = ToQColor(GetSysColor(frames, ColorWindow));
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 2), window);
  EXPECT_EQ(image.pixelColor(4, below), window);
  monitor.hide();
}

TEST_F(CallStackMonitorTest, FramesListInnermostFirstWithTheirArguments) {
  const VPath vals = world.New(u"Proto::Vals");
  auto outer = world.Frame(u"Proto::Vals.Start", vals);
  // The last argument is the caller, so a halt in the inner frame lists two rows. The arguments
  // come as finished text, which is why the quotes around x are part of it.
  auto inner = world.Frame(u"Proto::Vals.Helper", vals, {u"1", u"\"x\""}, outer.get());
  world.Stop(inner.get());
  VCallFramesBox* frames = monitor.GetFrames();
  ASSERT_EQ(frames->GetCount(), 2);
  auto* top = static_cast<VCallFramesBox::VItem*>(frames->GetItem(0));
  auto* next = static_cast<VCallFramesBox::VItem*>(frames->GetItem(1));
  EXPECT_EQ(Text(top->descr.method), "Proto::Vals.Helper");
  EXPECT_EQ(VCallFramesBox::ArgumentsText(top->descr), "( 1, \"x\" )");
  EXPECT_EQ(VCallFramesBox::RowLabel(1), "1");
  EXPECT_EQ(Text(next->descr.method), "Proto::Vals.Start");
  EXPECT_GT(top->width, 0);

  // The count pane while the list has the focus.
  VCmdUI count(VCallFramesBox::CountPaneId);
  EXPECT_TRUE(frames->OnUpdateCommand(count));
  EXPECT_EQ(count.GetText(), "2 total");
  EXPECT_TRUE(count.IsEnabled());
}

TEST_F(CallStackMonitorTest, EnterOpensTheSelectedFrameOnlyWithASelection) {
  const VPath vals = world.New(u"Proto::Vals");
  auto frame = world.Frame(u"Proto::Vals.Run", vals);
  world.Stop(frame.get());
  // No row is selected by hand, since the halt has already selected the top frame.
  PressKey(monitor.GetFrames(), Qt::Key_Return);
  EXPECT_EQ(journal.calls, std::vector<std::string>{"location"});
  // The command takes the same way as Enter and brings the journal to two calls, the number that
  // must still stand at the end.
  EXPECT_TRUE(monitor.GetFrames()->OnCommand(VCallFramesBox::CmdShowSource));
  EXPECT_EQ(journal.calls.size(), 2u);

  monitor.GetFrames()->SetCurSel(-1);
  PressKey(monitor.GetFrames(), Qt::Key_Return);
  VCmdUI show(VCallFramesBox::CmdShowSource);
  monitor.GetFrames()->OnUpdateCommand(show);
  EXPECT_FALSE(show.IsEnabled());
  EXPECT_EQ(journal.calls.size(), 2u);
}

TEST_F(CallStackMonitorTest, TheLocalsSitAboveTheFramesInTheSplitter) {
  VSplitter* splitter = monitor.GetSplitter();
  monitor.resize(400, 300);
  monitor.show();
  // Lets the layout settle before the positions are compared.
  Drain();
  EXPECT_EQ(monitor.GetContent(), splitter);
  EXPECT_DOUBLE_EQ(splitter->GetPaneRatio(2), 0.5);
  EXPECT_LT(monitor.GetLocals()->geometry().top(), monitor.GetFrames()->geometry().top());
  monitor.hide();
}

// The behaviour all halting monitors share, for each of them.
template <class Monitor>
struct CommonBehaviour : ::testing::Test {
  MonitorWorld world;
  Monitor monitor;
  std::unique_ptr<VCallFrame> frame;

  void SetUp() override {
    monitor.AttachShell(world.protoShell);
    frame = world.Frame(u"Proto::Vals.Run", world.New(u"Proto::Vals"));
  }
  // Stands in for ShowsAtEveryHalt, which is protected and cannot be called from the tests.
  static constexpr bool everyHalt = std::is_same_v<Monitor, VWatchMonitor>;
};

using HaltingMonitors = ::testing::Types<VCallStackMonitor, VHeapMonitor, VWatchMonitor>;
TYPED_TEST_SUITE(CommonBehaviour, HaltingMonitors);

TYPED_TEST(CommonBehaviour, AVisibleWindowHidesWhileRunningAndComesBackAtTheHalt) {
  // In a typed test the fixture is a dependent base class, so its members need this-> to be found.
  this->world.Stop(this->frame.get());
  this->monitor.show();
  this->world.Resume();
  // Still visible because the hide waits for the event loop, which Drain runs.
  EXPECT_TRUE(this->monitor.isVisible());
  Drain();
  EXPECT_FALSE(this->monitor.isVisible());
  EXPECT_FALSE(this->monitor.IsHalted());
  this->world.Stop(this->frame.get());
  EXPECT_TRUE(this->monitor.isVisible());
  EXPECT_TRUE(this->monitor.IsHalted());
}

TYPED_TEST(CommonBehaviour, AStepKeepsTheWindowInPlace) {
  this->world.Stop(this->frame.get());
  this->monitor.show();
  int hides = 0;
  // Adds one for each change to invisible, so even a short flicker between two steps would be
  // counted.
  QObject::connect(&this->monitor, &QDockWidget::visibilityChanged, [&](bool visible) { hides += !visible; });
  this->world.Step(this->frame.get());
  this->world.Step(this->frame.get());
  Drain();
  EXPECT_TRUE(this->monitor.isVisible());
  EXPECT_EQ(hides, 0);
  // A hide still pending here could close the window later, although it is visible now.
  EXPECT_FALSE(this->monitor.IsHidePending());
}

TYPED_TEST(CommonBehaviour, AWindowTheUserClosedStaysClosedExceptTheVariables) {
  this->world.Stop(this->frame.get());
  // Stands for the user closing the window. It comes before the resume, so the monitor is already
  // hidden when the prototype runs on.
  this->monitor.hide();
  this->world.Resume();
  Drain();
  this->world.Stop(this->frame.get());
  EXPECT_EQ(this->monitor.isVisible(), this->everyHalt);
}

TYPED_TEST(CommonBehaviour, ShownWhileRunningTheListsAreEmpty) {
  this->world.Stop(this->frame.get());
  this->world.Resume();
  Drain();
  this->monitor.show();
  EXPECT_TRUE(this->monitor.isVisible());
  // The template keyword is needed because the type of the monitor depends on the test's
  // parameter.
  for (QWidget* list : this->monitor.template findChildren<QWidget*>()) {
    // The monitors mix two kinds of list with different counters; a widget of neither kind is
    // passed over.
    if (auto* box = dynamic_cast<VListBox*>(list)) {
      EXPECT_EQ(box->GetCount(), 0) << list->objectName().toStdString();
    }
    if (auto* rows = dynamic_cast<VListCtrl*>(list)) {
      EXPECT_EQ(rows->GetItemCount(), 0) << list->objectName().toStdString();
    }
  }
  this->monitor.hide();
}

TYPED_TEST(CommonBehaviour, AnotherPrototypeTakesTheMonitorOver) {
  MonitorWorld& world = this->world;
  auto* other = new VProtoShell(&world.storage, u"Demo", VString(), VStringVector(), nullptr, 0, 0, 0, &world.sink);
  world.session.Attach(other);
  this->monitor.AttachShell(other);
  EXPECT_EQ(this->monitor.GetProtoShell(), other);
  // This halt comes from the shell the monitor has left, so it must have no effect.
  world.Stop(this->frame.get());
  EXPECT_FALSE(this->monitor.IsHalted());
  // The world halts through its own shell, so the event for the other one is built by hand.
  VProtoIfc::VOnMonitor stop(world.fiber.get(), world.proto.get(), this->frame.get());
  other->Event(&stop);
  EXPECT_TRUE(this->monitor.IsHalted());
  // Null is a valid argument here and releases the monitor from its shell.
  this->monitor.AttachShell(nullptr);
  EXPECT_EQ(this->monitor.GetProtoShell(), nullptr);
}

}  // namespace
