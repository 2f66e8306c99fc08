// The language profiler: counters, report lines and the report file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Foundation.h"
#include "prototyper/VTulanProfiler.h"

namespace {

// Binary mode leaves line ends and single-byte characters as they are in the file.
std::string ReadBytes(const VFile& file) {
  std::ifstream in(file.GetPath().ToUtf8(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

VPerfCounter Counter(double gross, double net) {
  VPerfCounter counter;
  counter.gross = gross;
  counter.net = net;
  return counter;
}

TEST(TulanProfiler, SuspendedTimeCountsOnlyAsGross) {
  VPerfCounter counter;
  counter.Start();
  usleep(20000);
  counter.Suspend();
  usleep(30000);
  counter.Resume();
  usleep(10000);
  counter.End();
  // usleep waits at least the time asked for, so only lower bounds hold: 20 + 10 ms net, and 30 ms
  // more in gross.
  EXPECT_GE(counter.net, 30.0);
  EXPECT_GE(counter.gross - counter.net, 30.0);
}

TEST(TulanProfiler, LinesShareTheMainEntryWithDecimalCommas) {
  VTulanProfilerList list;
  list.Add(u"Core::View.Draw", Counter(20, 12.5));
  list.Add(VTulanProfilerList::MainEntry, Counter(50, 50));
  // The share is net time over the reference passed in: 12.5 / 50 = 25 %.
  EXPECT_EQ(list.Find(u"Core::View.Draw")->Format(50), VString(u"1\t12,5000\t25,00%\tCore::View.Draw\n"));

  // Two measurements make one entry; without "<MAIN>" the reference is 1 ms.
  VTulanProfilerList plain;
  plain.Add(u"A.B", Counter(3, 1.25));
  plain.Add(u"A.B", Counter(4, 2));
  ASSERT_EQ(plain.GetCount(), 1);
  // Gross adds up to 3 + 4 = 7 and net to 1.25 + 2 = 3.25, which is 325 % of 1 ms.
  EXPECT_EQ(plain.At(0)->grossTotal, 7.0);
  EXPECT_EQ(plain.At(0)->Format(1.0), VString(u"2\t3,2500\t325,00%\tA.B\n"));

  // mkdtemp writes the final name into this array, so it must be modifiable.
  char folder[] = "/tmp/tulanprofXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const VFile file(VString::FromUtf8(folder) + u"/report.txt");
  list.Add(u"\u00c4rger.\u4e00", Counter(1, 1));
  list.Print(file);
  // The main entry gets no line but still supplies the reference, so 1 ms is 2 %. A character
  // beyond one byte is written as an escape.
  EXPECT_EQ(ReadBytes(file), "1\t12,5000\t25,00%\tCore::View.Draw\r\n1\t1,0000\t2,00%\t\xc4rger.\\U4e00\r\n");
  VFile(VString::FromUtf8(folder)).DeleteDirectory(1);
}

TEST(TulanProfiler, ReportBesideTheProgramOnlyWithEntries) {
  const VFile report = VTulanProfilerList::GetReportFile();
  EXPECT_EQ(report.GetShortPath(), VString(u"tulanprofiler.txt"));
  // A report left by an earlier run would fail the next check.
  if (report.Exists()) report.Delete();
  { VTulanProfilerList empty; }
  EXPECT_FALSE(report.Exists());
  {
    VTulanProfilerList list;
    // The report is written when the list is destroyed at the end of this block.
    list.Add(u"M", Counter(1, 1));
  }
  EXPECT_TRUE(report.Exists());
  report.Delete();
}

}  // namespace
