/*
 * Checks the memory window from its helper functions up to the whole monitor. The first tests call
 * formatting and layout functions directly with small tables of figures. The fixture then plays a
 * garbage collector: Collect fills a statistics list and sends it to the shell as an event, after
 * which the table, summary and chart are read back. Collections are numbered by a counter in the
 * fixture, and requests to open objects or classes are recorded in the journal.
 */
#include "MonitorTesting.h"

#include <QTimer>

#include "monitors/VProfilerCtrl.h"
#include "monitors/VProfilerMonitor.h"
#include "monitors/VProfilerSummaryCtrl.h"
#include "prototyper/VStatisticList.h"

namespace {

// A trend of 1 to 32 shows one mark for each started group of eight: 8 gives one, 9 gives two and
// 32 gives four, separated by spaces. Negative trends do the same with the down mark. Zero shows
// the flat mark, and so do 33 and -33, which lie beyond the four marks.
TEST(ProfilerTrend, MarksGrowByEighths) {
  const QString up(QChar(0x25B2)), down(QChar(0x25BD)), flat(QChar(0x2508));
  const struct {
    int trend;
    QString mark;
  } cases[] = {{0, flat},
               {1, up},
               {8, up},
               {9, up + " " + up},
               {32, up + " " + up + " " + up + " " + up},
               {33, flat},
               {-1, down},
               {-16, down + " " + down},
               {-33, flat}};
  for (const auto& c : cases) EXPECT_EQ(VProfilerCtrl::TrendMark(c.trend), c.mark) << c.trend;
}

TEST(ProfilerSummary, TheHeadlineRoundsThePeakUpToKilobytes) {
  const struct {
    int bytes;
    int kilobytes;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}};
  // A started kilobyte counts as a whole one: 1024 bytes give 1, 1025 give 2.
  for (const auto& c : cases) EXPECT_EQ(VProfilerSummaryCtrl::PeakKilobytes(c.bytes), c.kilobytes) << c.bytes;
  VProfilerSummaryCtrl alone;
  EXPECT_EQ(alone.GetHeadline(), "0 KB RAM usage");
  EXPECT_EQ(alone.GetCounterText(), "Garbage Collector (GC) counter:  0");
}

TEST(ProfilerSummary, ALowerSummaryDropsTheLegendThenTheSubtitleThenTheHeadline) {
  VProfilerSummaryCtrl summary;
  int legend = -1, subtitle = -1, headline = -1;
  const VSummaryLayout tall = summary.Layout(QSize(600, 400));
  // All parts must fit at the full height, otherwise the first missing heights found below would
  // say nothing about the order.
  EXPECT_TRUE(tall.legendShown && tall.subtitleShown && tall.headlineShown);
  // Walking down from 400, each variable keeps the greatest height at which its part is missing. A
  // value of -1 would mean that the part never went away.
  for (int height = 400; height >= 0; --height) {
    const VSummaryLayout layout = summary.Layout(QSize(600, height));
    if (!layout.legendShown && legend < 0) legend = height;
    if (!layout.subtitleShown && subtitle < 0) subtitle = height;
    if (!layout.headlineShown && headline < 0) headline = height;
    // The legend never shows without the room under the subtitle.
    if (layout.legendShown) {
      EXPECT_TRUE(layout.subtitleShown) << height;
    }
  }
  // A greater height means that the part is dropped sooner.
  EXPECT_GT(legend, subtitle);
  EXPECT_GT(subtitle, headline);
  EXPECT_GE(headline, 0);
  // The counter leaves a narrow window first.
  EXPECT_TRUE(summary.Layout(QSize(900, 300)).counterShown);
  // At the same height of 300, only the width decides about the counter.
  EXPECT_FALSE(summary.Layout(QSize(200, 300)).counterShown);
}

TEST(ProfilerChart, TheTooltipNamesEveryFigure) {
  // The total of 204 in the text is 64 + 40 + 100. The 7 bytes of the buffer are already part of
  // the 40 for strings, and neither the object count of 2 nor the 128 is added.
  VProfilerSummary summary;
  int32_t* f = summary.figures;
  f[1] = 40;   // strings
  f[3] = 2;    // objects
  f[5] = 64;   // their bytes
  f[15] = 100; // bitmaps
  f[20] = 7;   // strings' decompression buffer
  f[22] = 128;
  const QString tip = VProfilerChart::TooltipText(summary);
  EXPECT_TRUE(tip.startsWith("Roughly estimated memory (RAM) usage (without any framebuffers):\n\n64 bytes for 2 tulan objects\n"));
  EXPECT_TRUE(tip.contains("40 bytes for strings (incl. 7 bytes for the decompress. buffer)\n"));
  EXPECT_TRUE(tip.contains("(paths, attributed text, BIDI data, issue buffers)\n\nTotal 204 bytes\n"));
  EXPECT_TRUE(tip.contains("KV_MAX_GLYPH_SURFACE_WIDTH=128\n"));
  EXPECT_TRUE(tip.endsWith("not applicable to the WebGL Platform Package."));
  int values[4];
  VProfilerChart::SeriesValues(summary, values);
  // The series come in the order objects, an empty one here, strings, bitmaps, which differs from
  // the order of the figures.
  EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{64, 0, 40, 100}));
}

struct ProfilerMonitorTest : ::testing::Test {
  MonitorWorld world;
  VProfilerMonitor monitor;
  LinkJournal journal;
  VStatisticList statistics;

  void SetUp() override {
    monitor.SetLinks(journal.Links());
    monitor.AttachShell(world.protoShell);
  }
  // One collection: the after counts per class.
  void Collect(std::initializer_list<std::pair<const char16_t*, int>> afters, int bytes = 3000) {
    // Shift comes before the counts and Done after them. The event is sent last because it carries
    // a pointer to the fixture's own list, which must be complete by then.
    statistics.Shift();
    for (const auto& [name, after] : afters) {
      // Get runs even for a count of 0, so such a class still gets its row.
      VStatisticItem* item = statistics.Get(name);
      for (int i = 0; i < after; ++i) {
        // Both counts rise together, so the collection frees none of these objects.
        item->IncBefore(8);
        item->IncAfter(8);
      }
    }
    statistics.Done();
    VProtoIfc::VOnGCDone gc;
    gc.statistics = &statistics;
    gc.stringBytes = bytes;
    gc.gcCounter = ++collections;
    world.protoShell->Event(&gc);
  }
  int collections = 0;
  VProfilerCtrl* Table() { return monitor.GetTable(); }
};

TEST_F(ProfilerMonitorTest, EachCollectionRefreshesTableSummaryAndChart) {
  Collect({{u"Proto::Leaf", 3}, {u"Proto::Box", 0}});
  const int rows = Table()->GetItemCount();
  ASSERT_GE(rows, 2);
  // The total is the last row, after the rows of the classes.
  const int total = rows - 1;
  EXPECT_TRUE(Table()->IsTotalRow(total));
  QString text;
  int indent = 0;
  Table()->GetItemInfo(total, 0, &text, &indent);
  EXPECT_EQ(text, "TOTAL");
  Table()->GetItemInfo(0, 7, &text, &indent);
  EXPECT_EQ(text, "XXXXXX");
  EXPECT_EQ(monitor.GetSummary()->GetCounterText(), "Garbage Collector (GC) counter:  1");
  // The default 3000 bytes lie between 2 * 1024 and 3 * 1024, so rounding up gives 3.
  EXPECT_EQ(monitor.GetSummary()->GetHeadline(), "3 KB RAM usage");
  // After one collection only the first chart entry has figures to tell.
  EXPECT_FALSE(monitor.GetSummary()->GetChart()->GetTooltipText(0).isEmpty());
  EXPECT_TRUE(monitor.GetSummary()->GetChart()->GetTooltipText(1).isEmpty());
}

TEST_F(ProfilerMonitorTest, RowsOpenTheirObjectsOrClassButTheTotalNothing) {
  Collect({{u"Proto::Leaf", 3}, {u"Proto::Box", 0}});
  const int rows = Table()->GetItemCount();
  for (int row = 0; row < rows; ++row) Table()->OnOpen(row);
  std::vector<std::string> sorted = journal.calls;
  // The calls arrive in row order, which depends on the table's sorting. Sorting them keeps the
  // check independent of that.
  std::sort(sorted.begin(), sorted.end());
  // Leaf has living objects, so its row lists them. Box has none left and opens the class instead.
  // The total row adds no third call.
  EXPECT_EQ(sorted, (std::vector<std::string>{"objects Proto::Leaf", "origin Proto::Box"}));

  // The total row opens no menu.
  Table()->SetCurSel(rows - 1);
  bool opened = false;
  QTimer closer;
  // An opened menu could run its own event loop and keep sendEvent from returning. The timer still
  // fires in such a loop, notes the popup and closes it, so the test fails instead of hanging.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  closer.start(10);
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(1, 1), Table()->viewport()->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(Table()->viewport(), &menu);
  EXPECT_FALSE(opened);
  VCmdUI inspect(VProfilerCtrl::CmdInspectClass);
  Table()->OnUpdateCommand(inspect);
  EXPECT_FALSE(inspect.IsEnabled());
}

TEST_F(ProfilerMonitorTest, EndingThePrototypeHidesTheWindowAndTheNextShowsIt) {
  monitor.show();
  monitor.AttachShell(nullptr);
  // Hiding is posted and not done at once, so the events must run before the check. Showing at the
  // next attach needs no such wait.
  Drain();
  EXPECT_FALSE(monitor.isVisible());
  EXPECT_EQ(Table()->GetItemCount(), 0);
  monitor.AttachShell(world.protoShell);
  EXPECT_TRUE(monitor.isVisible());

  // Hidden when one ends, it stays hidden with the next.
  monitor.hide();
  monitor.AttachShell(nullptr);
  Drain();
  monitor.AttachShell(world.protoShell);
  EXPECT_FALSE(monitor.isVisible());

  // Halts do not concern the memory window.
  monitor.show();
  world.Stop();
  world.Resume();
  // Gives a posted hide the chance to arrive, without which the check below would prove nothing.
  Drain();
  EXPECT_TRUE(monitor.isVisible());
  monitor.hide();
}

TEST_F(ProfilerMonitorTest, AHeaderClickSortsTheTable) {
  Collect({{u"Proto::Leaf", 3}, {u"Proto::Box", 1}});
  // Sorting by trend is the order before the user has chosen any.
  EXPECT_EQ(Table()->GetSortOrder(), VProfilerIfc::SortByTrend);
  Table()->SortByColumn(0);
  EXPECT_EQ(Table()->GetSortOrder(), VProfilerIfc::SortByName);
  EXPECT_TRUE(Table()->IsColumnSorted(0));
  EXPECT_FALSE(Table()->IsColumnSorted(7));
}

}  // namespace
