/*
 * Tests the list of watched values, first its colour and text helpers and then the control inside
 * real windows. The fixture halts a prototype in a method of one object and shows the call stack
 * window, whose locals list is driven with keys, clicks and commands. Drawing is judged by
 * grabbing widgets into images and reading pixels, so the window must be shown and drained before.
 * The last test covers the operands window, which comes and goes with halts.
 */
#include "MonitorTesting.h"
#include "controls/DrawingHelpers.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VWatchCtrl.h"
#include "monitors/VWatchMonitor.h"

#include <QHeaderView>
#include <QImage>

namespace {

// The colour moves in four equal steps from the green to the window colour. On white, red gains 36
// a step: 111, 147, 183, 219, 255. On black at age 2, half of the green is left: 111 / 2 gives 55
// and 255 / 2 gives 127, both rounded down. From age 4 on, only the window colour remains.
TEST(WatchCtrlColours, AgesFadeFromGreenToTheWindowColour) {
  const struct {
    VColorRef window;
    int age;
    VColorRef expected;
  } cases[] = {
      {MakeColorRef(255, 255, 255), 0, MakeColorRef(111, 255, 111)},
      {MakeColorRef(255, 255, 255), 1, MakeColorRef(147, 255, 147)},
      {MakeColorRef(255, 255, 255), 2, MakeColorRef(183, 255, 183)},
      {MakeColorRef(255, 255, 255), 3, MakeColorRef(219, 255, 219)},
      {MakeColorRef(255, 255, 255), 4, MakeColorRef(255, 255, 255)},
      {MakeColorRef(255, 255, 255), 255, MakeColorRef(255, 255, 255)},
      {MakeColorRef(0, 0, 0), 0, MakeColorRef(111, 255, 111)},
      {MakeColorRef(0, 0, 0), 2, MakeColorRef(55, 127, 55)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VWatchCtrl::AgeColor(c.window, c.age), c.expected) << "age " << c.age << " window " << c.window;
}

TEST(WatchCtrlValues, BelSplitsTheValueIntoAlternatingParts) {
  using Parts = std::vector<std::pair<QString, bool>>;
  // Values that begin with a quote get this left-to-right character in front, so that
  // right-to-left text inside them does not reorder the line.
  const QString ltr(QChar(0x202D));
  const struct {
    QString text;
    Parts parts;
  } cases[] = {
      {"255 \t(0xFF)", {{"255 \t(0xFF)", true}}},
      {"'A' \t(0x0041)", {{ltr + "'A' \t(0x0041)", true}}},
      {"\"ab\"", {{ltr + "\"ab\"", true}}},
      {"language \aGerman\a", {{"language ", false}, {"German", true}, {"", false}}},
      {"object \athis.Part\a of class \aProto::Vals\a",
       {{"object ", false}, {"this.Part", true}, {" of class ", false}, {"Proto::Vals", true}, {"", false}}},
      {"\anull\a object", {{"", false}, {"null", true}, {" object", false}}},
  };
  // Each \a switches between side text and main text, beginning with side text. A \a at the start
  // or end therefore leaves an empty part there. Text without any \a is a single main part.
  for (const auto& c : cases) {
    Parts parts;
    for (const auto& part : VWatchCtrl::SplitValue(c.text)) parts.push_back({part.text, part.main});
    EXPECT_EQ(parts, c.parts) << c.text.toStdString();
  }
}

// The locals of a frame on an object, through the call stack window.
struct WatchCtrlTest : ::testing::Test {
  MonitorWorld world;
  VCallStackMonitor monitor;
  VPath vals;
  std::unique_ptr<VCallFrame> frame;

  void SetUp() override {
    monitor.AttachShell(world.protoShell);
    vals = world.New(u"Proto::Vals");
    // The fixture keeps the frame because it is used during the halt, and because a later test
    // halts again with the same one.
    frame = world.Frame(u"Proto::Vals.Run", vals);
    world.Stop(frame.get());
    monitor.resize(500, 400);
    monitor.show();
    Drain();
  }
  void TearDown() override { monitor.hide(); }
  VWatchCtrl* List() { return monitor.GetLocals(); }
  QString Glyphs(int row) { return List()->GetGlyphs(row); }
  // The index of the row with the label, or -1.
  int Row(const QString& label) {
    for (int i = 0; i < List()->GetItemCount(); ++i) {
      QString name;
      int indent = 0;
      List()->GetItemInfo(i, 0, &name, &indent);
      if (name == label) return i;
    }
    return -1;
  }
  QRect RowRect(int row) { return List()->visualRect(List()->model()->index(row, 0)); }
};

// Both captions are drawn where their columns begin, also the one of the
// very wide value column.
TEST_F(WatchCtrlTest, TheCaptionsStandAtTheirColumnsStart) {
  QHeaderView* header = List()->header();
  const QImage image = header->grab().toImage();
  // A pixel near the right edge, away from the captions, serves as the background colour.
  const QColor face = image.pixelColor(image.width() - 2, 2);
  for (int column : {0, 1}) {
    const int left = header->sectionViewportPosition(column);
    int ink = 0;
    // Counts clearly darker pixels in the first 60 columns of the section. A caption centred in
    // the very wide value column would leave this strip empty.
    for (int x = left + 2; x < left + 60 && x < image.width(); ++x)
      for (int y = 2; y < image.height() - 2; ++y) ink += image.pixelColor(x, y).lightness() < face.lightness() - 60;
    EXPECT_GT(ink, 10) << column;
  }
}

TEST_F(WatchCtrlTest, KeysAndTheNodeGlyphOpenAndCloseRows) {
  const int self = Row("this");
  ASSERT_EQ(self, 0);
  // The last glyph of a row belongs to its own node.
  ASSERT_TRUE(VWatchCtrl::IsCollapsed(Glyphs(self).back()));
  List()->SetCurSel(self);
  // The counts with the row closed and open are the reference for all later steps.
  const int closed = List()->GetItemCount();

  PressKey(List(), Qt::Key_Left);  // already closed: nothing
  EXPECT_EQ(List()->GetItemCount(), closed);
  PressKey(List(), Qt::Key_Right);
  const int open = List()->GetItemCount();
  EXPECT_GT(open, closed);
  EXPECT_TRUE(VWatchCtrl::IsExpanded(Glyphs(self).back()));
  PressKey(List(), Qt::Key_Right);  // already open: nothing
  EXPECT_EQ(List()->GetItemCount(), open);
  PressKey(List(), Qt::Key_Left);
  EXPECT_EQ(List()->GetItemCount(), closed);

  // A click on the node glyph toggles; a click on the name only selects.
  const QRect node = List()->GetNodeGlyphRect(self);
  ASSERT_FALSE(node.isEmpty());
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, node.center());
  EXPECT_EQ(List()->GetItemCount(), open);
  // This point lies on the same row but 30 pixels right of the glyph, so the row must stay open.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(node.right() + 30, node.center().y()));
  EXPECT_EQ(List()->GetItemCount(), open);
  // Enter opens a row, which toggles it.
  List()->SetCurSel(self);
  PressKey(List(), Qt::Key_Return);
  EXPECT_EQ(List()->GetItemCount(), closed);

  // The menu commands follow the row's state; a leaf row has none.
  VCmdUI expand(VWatchCtrl::CmdExpand), collapse(VWatchCtrl::CmdCollapse);
  // Enter has just closed the row, so only expanding is on offer.
  List()->OnUpdateCommand(expand);
  List()->OnUpdateCommand(collapse);
  EXPECT_TRUE(expand.IsEnabled());
  EXPECT_FALSE(collapse.IsEnabled());
  EXPECT_TRUE(List()->OnCommand(VWatchCtrl::CmdExpand));
  EXPECT_EQ(List()->GetItemCount(), open);
}

TEST_F(WatchCtrlTest, ChangedValuesShowOnGreenAndThisInBlue) {
  List()->SetCurSel(0);
  // The members of the object get rows only once its row is open.
  PressKey(List(), Qt::Key_Right);
  const int a = Row("A");
  ASSERT_GE(a, 0);
  // A value that changes from one halt to the next is drawn on the green.
  world.Resume();
  // Written straight into the prototype while it runs, so the next halt finds a value that differs
  // from the last one.
  world.proto->FindValue(VPath(vals + u".A"), nullptr)->SetValue(u"5");
  world.Stop(frame.get());
  Drain();
  // Age 0 means changed at this very halt, which gives the full green of 111, 255, 111.
  ASSERT_EQ(List()->GetWatchShell()->GetItem(Row("A"))->wastage, 0);
  // Without a selection, no highlight covers the colour of the row.
  List()->SetCurSel(-1);
  const QImage shot = List()->viewport()->grab().toImage();
  const QRect row = RowRect(Row("A"));
  // Two pixels from the right edge the name's text should not interfere with the background.
  EXPECT_EQ(shot.pixelColor(row.right() - 2, row.center().y()), QColor(111, 255, 111));

  // The receiver's name is blue.
  const QRect self = RowRect(Row("this"));
  bool blue = false;
  for (int x = self.left(); x < List()->columnWidth(0) && !blue; ++x)
    for (int y = self.top(); y <= self.bottom() && !blue; ++y) {
      const QColor c = shot.pixelColor(x, y);
      // The limits leave room for smoothed glyph edges; one clearly blue pixel is enough.
      blue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
    }
  EXPECT_TRUE(blue);
}

TEST(WatchMonitor, EveryHaltShowsTheOperandsWindow) {
  MonitorWorld world;
  VWatchMonitor monitor;
  monitor.AttachShell(world.protoShell);
  EXPECT_TRUE(monitor.isHidden());
  world.Stop();
  // The window is visible straight after the halt, without draining. Hiding after the resume is
  // posted and needs Drain.
  EXPECT_TRUE(monitor.isVisible());
  EXPECT_EQ(monitor.GetList()->GetWatchShell()->IsOperands(), 1);
  world.Resume();
  Drain();
  EXPECT_FALSE(monitor.isVisible());
}

}  // namespace
