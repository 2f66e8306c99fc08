/*
 * Feeds a profiler with made-up garbage collections and checks its rows, sorting, history and
 * focus, then does the same through the prototyper shell. Counts per class go into a statistic
 * list, and the profiler takes that list together with a summary and a collection number. A
 * monitor attached to the shell writes what it hears into a journal, so the order of events can be
 * compared as a whole. The rows are the classes followed by one summary row without a name, which
 * is why counts and sort results are one longer than the classes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "prototyper/VStatisticList.h"

namespace {

// A summary whose memory before its collection is the given string bytes.
VProfilerSummary Summary(int bytesBefore) {
  VProfilerSummary summary;
  // Figure 1 holds the string bytes, which are part of the usage before and after, so with the
  // other figures at zero the usage equals this number.
  summary.figures[1] = bytesBefore;
  return summary;
}

// Writes the refresh and collection events a monitor hears.
class Monitor : public VHandler {
public:
  explicit Monitor(Journal& journal) : journal_(journal) {}
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VProfilerIfc::VOnRefresh*>(event))
      journal_.push_back("refresh " + std::to_string(e->index));
    else if (dynamic_cast<VProtoIfc::VOnGCDone*>(event))
      journal_.push_back("gc");
    return 0;
  }

private:
  Journal& journal_;
};

// A shell whose profiler tells a monitor of each rebuild.
struct Profiler : ::testing::Test {
  // The order matters: the profiler takes the shell's address and the monitor a reference to the
  // journal, so both targets are declared first.
  NamedShell shell{u""};
  VProfilerIfc profiler{&shell};
  Journal journal;
  Monitor monitor{journal};
  VStatisticList statistics;

  void SetUp() override { shell.Attach(&monitor); }
  // The monitor is destroyed before the shell, so it must be detached while both still exist.
  void TearDown() override { shell.Detach(&monitor); }

  // One collection with the after counts per class.
  void Collect(std::initializer_list<std::pair<const char16_t*, int>> afters) {
    // Shift opens the round before counting and Done closes it afterwards, so each call adds one
    // step to the history that deltas and trends are read from. Each object is counted before and
    // after, so none is lost; a count of 0 still registers the class.
    statistics.Shift();
    for (const auto& [name, after] : afters) {
      VStatisticItem* item = statistics.Get(name);
      for (int i = 0; i < after; ++i) {
        item->IncBefore(8);
        item->IncAfter(8);
      }
    }
    statistics.Done();
    profiler.UpdateProfiler(&statistics, Summary(100), profiler.GetGCCounter() + 1);
  }

  std::vector<std::string> Classes() {
    std::vector<std::string> names;
    for (int i = 0; i < profiler.GetCount(); ++i) names.push_back(Text(profiler.GetProfilerItem(i)->className));
    return names;
  }
};

TEST_F(Profiler, TheLastHistoryPlaceKeepsTheLargerOfLeavingAndArriving) {
  for (int n = 1; n <= 32; ++n) profiler.UpdateProfiler(&statistics, Summary(n == 1 ? 500 : n), n);
  EXPECT_EQ(profiler.GetSummaryCount(), 32);
  // The newest summary is at place 0, so after 32 updates the first one, with 500, has just
  // reached the last place, 31.
  EXPECT_EQ(profiler.GetProfilerSummary(31)->GetMemoryUsageBefore(), 500);
  // The first summary leaves; it used more than the second, which arrives.
  profiler.UpdateProfiler(&statistics, Summary(33), 33);
  EXPECT_EQ(profiler.GetSummaryCount(), 32);
  EXPECT_EQ(profiler.GetProfilerSummary(0)->GetMemoryUsageBefore(), 33);
  EXPECT_EQ(profiler.GetProfilerSummary(31)->GetMemoryUsageBefore(), 500);
  // Place i holds summary 33 - i, so place 30 has 3. Place 31 would get 2, but the 500 already
  // there is larger and stays.
  EXPECT_EQ(profiler.GetProfilerSummary(30)->GetMemoryUsageBefore(), 3);
  EXPECT_EQ(profiler.GetProfilerSummary(32), nullptr);
  EXPECT_EQ(profiler.GetMemoryUsagePeak(), 500);
  EXPECT_EQ(profiler.GetGCCounter(), 33);
  // A smaller leaving summary gives way.
  for (int n = 0; n < 40; ++n) profiler.UpdateProfiler(&statistics, Summary(1000), 0);
  // The first 1000 reaches place 31 with the 32nd of these updates and beats 500, so 40 rounds are
  // enough.
  EXPECT_EQ(profiler.GetProfilerSummary(31)->GetMemoryUsageBefore(), 1000);
}

TEST_F(Profiler, SummaryFiguresAddUpByPairs) {
  int32_t pairs[9][2];
  // Before values are ten times the after values, so a swapped or shifted pair changes the sums.
  // The nine pairs fill figures 2 to 19, behind the two string figures.
  for (int i = 0; i < 9; ++i) pairs[i][0] = 10 * (i + 1), pairs[i][1] = i + 1;
  VProfilerSummary summary(1, 2, pairs[0], pairs[1], pairs[2], pairs[3], pairs[4], pairs[5], pairs[6], pairs[7],
                           pairs[8], 21, 22, 23, 24, 25);
  EXPECT_EQ(summary.figures[2], 10);
  EXPECT_EQ(summary.figures[19], 9);
  EXPECT_EQ(summary.figures[24], 25);
  // Strings, then object, signal, observer, bitmap, glyph and other bytes.
  EXPECT_EQ(summary.GetMemoryUsageBefore(), 2 + 20 + 50 + 60 + 70 + 80 + 90);
  // Pairs 0, 2 and 3 are counts of objects, signals and observers, not bytes, and stay out of the
  // sums: 372 before and 39 after.
  EXPECT_EQ(summary.GetMemoryUsageAfter(), 2 + 2 + 5 + 6 + 7 + 8 + 9);
  profiler.UpdateProfiler(&statistics, summary, 1);
  profiler.UpdateProfiler(&statistics, VProfilerSummary(), 2);
  // The latest summary is empty, so these values must come from the earlier one still in the
  // history.
  EXPECT_EQ(profiler.GetGlyphSurfaceWidth(), 23);
  EXPECT_EQ(profiler.GetGlyphSurfaceHeight(), 24);
  EXPECT_EQ(profiler.GetMaxIssueTasks(), 25);
}

TEST_F(Profiler, SortByDeltaPutsGrowthFirstThenShrinkingThenZeros) {
  Collect({{u"A", 10}, {u"B", 10}, {u"C", 10}, {u"D", 10}, {u"E", 10}});
  Collect({{u"A", 13}, {u"B", 5}, {u"C", 10}, {u"D", 11}, {u"E", 9}});
  profiler.Sort(VProfilerIfc::SortByDelta);
  // The deltas are A +3, B -5, C 0, D +1 and E -1: growth from the largest down, then the
  // strongest loss first, then the unchanged class.
  EXPECT_EQ(Classes(), (std::vector<std::string>{"A", "D", "B", "E", "C", ""}));
  profiler.Sort(VProfilerIfc::SortByAfter);
  EXPECT_EQ(Classes(), (std::vector<std::string>{"A", "D", "C", "E", "B", ""}));
  profiler.Sort(VProfilerIfc::SortByName);
  EXPECT_EQ(Classes(), (std::vector<std::string>{"A", "B", "C", "D", "E", ""}));
  // Equal keys keep the class order.
  profiler.Sort(VProfilerIfc::SortByPeak);
  // The peaks are A 13, D 11 and 10 for B, C and E, which therefore stay in name order.
  EXPECT_EQ(Classes(), (std::vector<std::string>{"A", "D", "B", "C", "E", ""}));
}

TEST_F(Profiler, TrendFollowsTheAfterCountsOverTheHistory) {
  // Wave runs 1, 2, 3, 2, 1 and then 0, so its rise and fall cancel out, while Up grows by one in
  // each round.
  for (int n = 1; n <= 5; ++n) Collect({{u"Up", n}, {u"Wave", n <= 3 ? n : 6 - n}, {u"Flat", 2}});
  Collect({{u"Up", 6}, {u"Wave", 0}, {u"Flat", 2}});
  auto row = [&](const char16_t* name) {
    VProfilerItem* found = nullptr;
    for (int i = 0; i < profiler.GetCount(); ++i)
      if (profiler.GetProfilerItem(i)->className == name) found = profiler.GetProfilerItem(i);
    return found;
  };
  EXPECT_GT(row(u"Up")->trend, 0);
  EXPECT_EQ(row(u"Wave")->trend, 0);
  // Six equal counts make five steps without a change.
  EXPECT_EQ(row(u"Flat")->stable, 5);
  EXPECT_EQ(row(u"Up")->stable, 0);
  EXPECT_EQ(row(u"Up")->change, 1);
}

TEST_F(Profiler, FocusIsRestoredByClassAfterEveryCollection) {
  Collect({{u"A", 1}, {u"B", 2}});
  // The summary row stays focused as the last row.
  profiler.Focus(2);
  journal.clear();
  Collect({{u"A", 1}, {u"B", 2}, {u"C", 3}});
  // With two classes the summary was row 2; the third class pushes it to row 3 and the focus goes
  // along.
  EXPECT_EQ(journal, (Journal{"refresh 3"}));
  // A class that leaves the statistics is remembered.
  profiler.Focus(1);
  EXPECT_EQ(Text(profiler.GetFocusedClass()), "B");
  statistics = VStatisticList();
  journal.clear();
  Collect({{u"A", 1}});
  // B has no row now, so -1 is reported, but its name is kept and finds the row again as soon as B
  // returns.
  EXPECT_EQ(journal, (Journal{"refresh -1"}));
  EXPECT_EQ(Text(profiler.GetFocusedClass()), "B");
  Collect({{u"A", 1}, {u"B", 1}});
  EXPECT_EQ(journal.back(), "refresh 1");
  // Only rows 0 to 2 exist, so this clears the focus and the remembered class with it.
  profiler.Focus(7);
  journal.clear();
  profiler.Sort(VProfilerIfc::SortByName);
  EXPECT_EQ(journal, (Journal{"refresh -1"}));
}

// --- Prototyper shell ----------------------------------------------------------------

struct ProtoShell : ::testing::Test {
  VStorage storage{nullptr};
  VLogSink sink;
  NamedShell session{u""};
  VProtoShell* shell = nullptr;
  VStatisticList statistics;

  void SetUp() override {
    VTag* root = storage.GetTree();
    AddEntity(root, u"Prof", IdPROF);
    auto* app = new VUnitEntity(u"App");
    root->Add(app, nullptr);
    AddEntity(app, u"Plain", IdCLAS);
    // The raw pointer is kept for the tests; the shell hangs in the session, which they use to
    // reclaim it.
    shell = new VProtoShell(&storage, u"Prof", u"German", VStringVector(u"Dark"), nullptr, 0, 1, 0, &sink);
    session.Attach(shell);
  }
};

TEST_F(ProtoShell, AnswersWhatItWasMadeWith) {
  // The session's language is changed first to show that the shell answers with its own.
  session.SelectLanguage(u"English");
  EXPECT_EQ(Text(shell->GetLanguage()), "German");
  EXPECT_EQ(Text(shell->GetProfile()), "Prof");
  EXPECT_EQ(shell->GetStyles().GetSize(), 1);
  EXPECT_EQ(shell->GetStorage(), &storage);
  EXPECT_EQ(shell->GetLogSink(), &sink);
  EXPECT_EQ(shell->GetTrackUpdates(), 1);
  EXPECT_EQ(FindProfilerIfc(shell), static_cast<VProfilerIfc*>(shell));
}

TEST_F(ProtoShell, ACollectionUpdatesTheProfilerBeforeTheMonitorsHearIt) {
  statistics.Get(u"App::Plain")->IncBefore(4);
  statistics.Done();
  VProtoIfc::VOnGCDone gc;
  gc.statistics = &statistics;
  gc.stringBytes = 40;
  gc.objects[0] = 3;
  gc.gcCounter = 5;
  // Nobody watches: rows and history still follow.
  shell->Event(&gc);
  // One row for the class and one for the summary.
  EXPECT_EQ(shell->GetCount(), 2);
  EXPECT_EQ(shell->GetSummaryCount(), 1);
  EXPECT_EQ(shell->GetGCCounter(), 5);
  EXPECT_EQ(shell->GetProfilerSummary(0)->figures[2], 3);
  Journal journal;
  Monitor monitor(journal);
  shell->Attach(&monitor);
  shell->Event(&gc);
  // The refresh comes first, so a monitor that reads the profiler on "gc" finds the new rows.
  EXPECT_EQ(journal, (Journal{"refresh -1", "gc"}));
  shell->Detach(&monitor);
}

TEST_F(ProtoShell, HelpNamesTheFrameworkClassOfARowOnly) {
  statistics.Get(u"App::Plain")->IncBefore(4);
  VProtoIfc::VOnGCDone gc;
  gc.statistics = &statistics;
  shell->Event(&gc);
  // Filled beforehand so that an empty result proves the method clears it, for a project class,
  // the summary row and rows out of range alike.
  VString out = u"stale";
  for (int row : {0, 1, 2, -1}) {
    shell->GetHelpContext(row, out);
    EXPECT_EQ(out.Length(), 0) << row;
  }
}

TEST_F(ProtoShell, StaysWhenReclaimedAndEndsItsPrototypeWhileTheProfilerLives) {
  EXPECT_EQ(session.Reclaim(), 0);
  ASSERT_EQ(session.GetFirst(), shell);
  EXPECT_EQ(shell->Done(), 0);

  // A prototype of the sample project, ended by the detach.
  VLogSink demoSink;
  VStorage demo{&demoSink};
  ASSERT_EQ(demo.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
  auto* running = new VProtoShell(&demo, u"Demo", VString(), VStringVector(), nullptr, 0, 0, 0, &demoSink);
  session.Attach(running);
  running->Init(VPath(u"Application::Application"));
  ASSERT_EQ(running->IsValid(), 1) << Messages(demoSink).size();
  Journal journal;
  Monitor monitor(journal);
  running->Attach(&monitor);
  // The monitor stays attached on purpose, to hear the last collection while the detach ends the
  // prototype. The shell pointer is not used after this.
  session.Detach(running);
  EXPECT_EQ(journal, (Journal{"refresh -1", "gc"}));
}

}  // namespace
