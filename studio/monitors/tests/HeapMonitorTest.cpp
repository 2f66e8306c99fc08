/*
 * Drives the heap window over a hand-made debug world. Every test creates objects with world.New
 * and halts with world.Stop, which fills the list, then reads cells, selection and sort order from
 * it. The fixture connects the journal's links and attaches the shell before the test body runs,
 * so a request to open a place or class ends up as text in the journal. Selection is checked on
 * both sides, in the list control and in the shell behind it.
 */
#include "MonitorTesting.h"

#include <QHeaderView>

#include "monitors/VHeapMonitor.h"
#include "monitors/VWatchCtrl.h"

namespace {

struct HeapMonitorTest : ::testing::Test {
  MonitorWorld world;
  VHeapMonitor monitor;
  LinkJournal journal;

  void SetUp() override {
    monitor.SetLinks(journal.Links());
    monitor.AttachShell(world.protoShell);
  }
  VHeapListCtrl* List() { return monitor.GetObjects(); }
  QString Cell(int row, int column) {
    QString text;
    int indent = 0;
    List()->GetItemInfo(row, column, &text, &indent);
    return text;
  }
  // Aims at the middle of the section in viewport coordinates, so the header needs its real
  // geometry: the window must be shown and the events drained first.
  void ClickHeader(int column) {
    QHeaderView* header = List()->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
};

TEST_F(HeapMonitorTest, AHaltListsTheObjectsAndSelectionShowsTheirFields) {
  const VPath box = world.New(u"Proto::Box", VPath(u"Proto::Box.Local"), 5);
  const VPath vals = world.New(u"Proto::Vals");
  world.Stop();
  ASSERT_EQ(List()->GetItemCount(), 2);
  EXPECT_EQ(Cell(0, 1), ToQString(box));
  EXPECT_EQ(Cell(0, 2), "Proto::Box");
  EXPECT_GT(Cell(0, 3).toInt(), 0);
  EXPECT_FALSE(Cell(0, 4).isEmpty());
  // Made by the prototyper itself: no location text in the cell.
  EXPECT_EQ(Cell(1, 1), ToQString(vals));
  EXPECT_EQ(Cell(1, 4), "");

  List()->SetCurSel(1);
  EXPECT_EQ(monitor.GetHeapShell()->GetFocused(), 1);
  EXPECT_GT(monitor.GetFields()->GetItemCount(), 0);
}

TEST_F(HeapMonitorTest, OpeningGoesToTheCreatorOrElseToTheClass) {
  world.New(u"Proto::Box", VPath(u"Proto::Box.Local"), 5);
  world.New(u"Proto::Vals");
  world.Stop();
  List()->SetCurSel(0);
  PressKey(List(), Qt::Key_Return);
  List()->SetCurSel(1);
  PressKey(List(), Qt::Key_Return);
  // Object 0 was created with a location, so Return asks for that place. Object 1 has none and
  // falls back to the path of its class.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"location", "origin Proto::Vals"}));

  // Row 1 is still selected and has no creator location, so there is nothing to show.
  VCmdUI show(VHeapListCtrl::CmdShowLocation);
  List()->OnUpdateCommand(show);
  EXPECT_FALSE(show.IsEnabled());
  List()->OnCommand(VHeapListCtrl::CmdInspectClass);
  EXPECT_EQ(journal.calls.back(), "origin Proto::Vals");
}

TEST_F(HeapMonitorTest, AClickOnRamSortsBySizeKeepingTheFocusedObject) {
  world.New(u"Proto::Leaf");
  world.New(u"Proto::Vals");
  world.New(u"Proto::Box");
  world.Stop();
  List()->SetCurSel(1);
  // Sorting renumbers the rows, so the object is remembered by its path and not by its index.
  const std::string focused = Text(monitor.GetHeapShell()->GetFocusedPath());
  monitor.resize(500, 400);
  monitor.show();
  Drain();
  ClickHeader(3);
  EXPECT_EQ(List()->GetSortOrder(), VHeapList::BySize);
  EXPECT_TRUE(List()->IsColumnSorted(3));
  // Descending order, where neighbours of equal size are allowed.
  for (int i = 1; i < List()->GetItemCount(); ++i) EXPECT_GE(Cell(i - 1, 3).toInt(), Cell(i, 3).toInt());
  const int row = List()->GetSelectedItem();
  ASSERT_GE(row, 0);
  EXPECT_EQ(Text(monitor.GetHeapShell()->GetItem(row)->path), focused);
  // The selected row must have been scrolled into view after the sort; being partly visible is
  // enough.
  EXPECT_TRUE(List()->viewport()->rect().intersects(List()->visualRect(List()->model()->index(row, 0))));
  monitor.hide();
}

TEST_F(HeapMonitorTest, ShowObjectsOfClassSelectsTheFirstOrNothing) {
  world.New(u"Proto::Box");
  const VPath leaf = world.New(u"Proto::Leaf");
  world.New(u"Proto::Leaf");
  world.Stop();
  // Two leaves exist, and the one created first must be selected.
  monitor.ShowObjectsOfClass(u"Proto::Leaf");
  EXPECT_EQ(List()->GetSortOrder(), VHeapList::ByClass);
  ASSERT_GE(List()->GetSelectedItem(), 0);
  EXPECT_EQ(Cell(List()->GetSelectedItem(), 1), ToQString(leaf));

  // No panel exists, so the selection is cleared instead of staying on the leaf, while the sort by
  // class remains.
  monitor.ShowObjectsOfClass(u"Proto::Panel");
  EXPECT_EQ(List()->GetSelectedItem(), -1);
  EXPECT_EQ(monitor.GetHeapShell()->GetFocused(), -1);
  EXPECT_EQ(List()->GetSortOrder(), VHeapList::ByClass);
}

TEST_F(HeapMonitorTest, EmbeddedObjectsComeOnlyWhenSwitchedOn) {
  world.New(u"Proto::Panel");
  world.Stop();
  ASSERT_EQ(List()->GetItemCount(), 1);
  VCmdUI include(VHeapListCtrl::CmdIncludeEmbedded);
  List()->OnUpdateCommand(include);
  EXPECT_TRUE(include.IsEnabled());
  EXPECT_FALSE(include.IsChecked());
  List()->OnCommand(VHeapListCtrl::CmdIncludeEmbedded);
  // The panel brings two embedded objects: 1 + 2 = 3 rows, with the first embedded one right after
  // its owner.
  EXPECT_EQ(List()->GetItemCount(), 3);
  EXPECT_EQ(monitor.GetHeapShell()->GetItem(1)->embedded, 1);
  VCmdUI again(VHeapListCtrl::CmdIncludeEmbedded);
  List()->OnUpdateCommand(again);
  EXPECT_TRUE(again.IsChecked());

  // Without a prototype the switch is off and the list empty.
  monitor.AttachShell(nullptr);
  // This list never gets a shell, so the command and the class search must both cope without one.
  VHeapListCtrl alone;
  VCmdUI none(VHeapListCtrl::CmdIncludeEmbedded);
  alone.OnUpdateCommand(none);
  EXPECT_FALSE(none.IsEnabled());
  alone.SelectFirstObjectOf(u"Proto::Leaf");
  EXPECT_EQ(alone.GetItemCount(), 0);
}

}  // namespace
