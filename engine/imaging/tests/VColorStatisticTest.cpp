/*
 * Checks the counting of colours into coarse bins and the text file those counters are saved to
 * and restored from. Colours arrive through AddColor with separate channels or through the
 * callback with a packed word, and the two reduce channels differently. The file tests share a
 * fixture whose temporary folder, log and path are fresh for each test, and they compare bytes,
 * counters and logged messages. The last test lowers the file size limit of the process to make a
 * save fail midway and expects the earlier files untouched.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/TempFolder.h"
#include "imaging/tests/ClutTestSupport.h"
#include "imaging/Imaging.h"

namespace {

int Bin(int r5, int g5, int b5, int a4) { return VColorStatistic::GetBin(r5, g5, b5, a4); }

TEST(VColorStatistic, CallbackTakesTheGraphicsEngineOrderAndRoundsToBins) {
  auto statistic = std::make_unique<VColorStatistic>(nullptr);
  // Alpha 255, red 0, green 0, blue 255.
  VColorStatCallback(0xFF0000FF, statistic.get());
  // Blue gives (4 x 255 + 16) / 33 = 31 and alpha (255 + 8) / 17 = 15; these fill the low nine
  // bits of the bin number, hence 511.
  EXPECT_EQ(statistic->GetCount(511), 1);
  // Red 0x80 rounds to (512 + 16) / 33 = 16, alpha 0x80 to 136 / 17 = 8.
  statistic->ColorStatCallback(0x80800000);
  EXPECT_EQ(statistic->GetCount(Bin(16, 0, 0, 8)), 1);
  VColorStatCallback(0xFF0000FF, nullptr);
  EXPECT_EQ(statistic->GetCount(511), 1);

  uint8_t rgba[4];
  VColorStatistic::GetBinColor(511, rgba);
  EXPECT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST(VColorStatistic, AddColorTruncatesToTheBinAndCountersStopAtTheLargestCount) {
  VColorStatistic statistic(nullptr);
  // 0x87 >> 3 = 16 for red, 0x7F >> 4 = 7 for alpha.
  statistic.AddColor(0x87, 0, 0, 0x7F, 5);
  EXPECT_EQ(statistic.GetCount(Bin(16, 0, 0, 7)), 5);

  // One below the largest count: the first callback reaches it, and the second must leave it there
  // instead of wrapping to a negative number.
  statistic.AddColor(0, 0, 255, 255, 0x7FFFFFFE);
  statistic.ColorStatCallback(0xFF0000FF);
  statistic.ColorStatCallback(0xFF0000FF);
  EXPECT_EQ(statistic.GetCount(511), 0x7FFFFFFF);
  statistic.AddColor(0, 0, 255, 255, 1000);
  EXPECT_EQ(statistic.GetCount(511), 0x7FFFFFFF);

  // A copy has its own counters.
  VColorStatistic copy(statistic);
  copy.AddColor(0x87, 0, 0, 0x7F, 1);
  EXPECT_EQ(copy.GetCount(Bin(16, 0, 0, 7)), 6);
  EXPECT_EQ(statistic.GetCount(Bin(16, 0, 0, 7)), 5);
}

class ColorStatisticFile : public ::testing::Test {
protected:
  // Declared before file, whose initialiser asks the folder for its path.
  TempFolder folder;
  VLogSink log;
  VFile file{folder.Text("ColorStatistic.txt")};
};

TEST_F(ColorStatisticFile, IsWrittenAsAnsiInBinOrderAndReadsBackToTheSameFile) {
  VColorStatistic statistic(&log);
  VColorStatCallback(0xFF0000FF, &statistic);
  statistic.AddColor(255, 255, 255, 255, 0x7FFFFFFF);
  statistic.AddColor(8, 16, 24, 32, 3);
  ASSERT_EQ(statistic.WriteStatisticFile(file), 1);
  std::string written = FileBytes(folder.Path("ColorStatistic.txt"));
  // Colours are written back from their bins, so alpha 32 becomes bin 2 and then 2 x 17 = 34, hex
  // 22. Empty bins are left out, and the last entry has no comma.
  EXPECT_EQ(written,
            "$version 1.0\r\n"
            "\r\n"
            "colorstatistic\r\n"
            "{\r\n"
            "  #0000FFFF 1,\r\n"
            "  #08101822 3,\r\n"
            "  #FFFFFFFF 2147483647\r\n"
            "};\r\n"
            "// color statistic containing 3 entries\r\n");
  // The streamed part is evaluated only on failure, so the empty list of a clean run is not
  // indexed.
  EXPECT_TRUE(log.GetCount(0) == 0) << Messages(log)[0];

  VColorStatistic again(&log);
  ASSERT_EQ(again.ReadStatisticFile(file), 1);
  EXPECT_EQ(again.GetCount(511), 1);
  ASSERT_EQ(again.WriteStatisticFile(file), 1);
  EXPECT_EQ(FileBytes(folder.Path("ColorStatistic.txt")), written);
  // Reading adds to what is counted.
  ASSERT_EQ(again.ReadStatisticFile(file), 1);
  EXPECT_EQ(again.GetCount(511), 2);
}

TEST_F(ColorStatisticFile, EachBadFileLogsOneFatalErrorAndFails) {
  struct Case {
    std::string text;
    VString message;
  } cases[] = {
      {"colorstatistic { #0000FFFF }", VColorStatisticReader::MsgCountExpected},
      {"$version 2.0 colorstatistic { #0000FFFF 1 }", VColorStatisticReader::MsgWrongVersion.Format(u"2", u"1")},
      {"colorstatistic { }", VColorStatisticReader::MsgColorExpected},
      {"colorstatistic { #0000FFXF 1 }", VColorStatisticReader::MsgColorUnexpectedSign.Format(u"X")},
      {"colorstatistic { #0000\r\n", VColorStatisticReader::MsgColorEndOfLine},
      {"colorstatistic { #0000FFFF 1 /*", VColorStatisticReader::MsgCommentBlock},
      {"clut { #0000FFFF 1 }", VColorStatisticReader::MsgKeyword},
      {"colorstatistic { #0000FFFF 1, }", VColorStatisticReader::MsgColorExpected},
  };
  for (const Case& c : cases) {
    folder.Write("ColorStatistic.txt", c.text);
    VLogSink caseLog;
    VColorStatistic statistic(&caseLog);
    EXPECT_EQ(statistic.ReadStatisticFile(file), 0) << c.text;
    EXPECT_EQ(Messages(caseLog), (std::vector<std::string>{Fatal(c.message)})) << c.text;
  }
}

TEST_F(ColorStatisticFile, AnEmptyStatisticWritesAFileTheReaderRefuses) {
  VColorStatistic statistic(&log);
  ASSERT_EQ(statistic.WriteStatisticFile(file), 1);
  EXPECT_EQ(FileBytes(folder.Path("ColorStatistic.txt")),
            "$version 1.0\r\n\r\ncolorstatistic\r\n{\r\n};\r\n// color statistic containing 0 entries\r\n");
  // Writing succeeds with no entries, but the reader wants at least one colour, so this file does
  // not make the round trip.
  EXPECT_EQ(statistic.ReadStatisticFile(file), 0);
  EXPECT_EQ(Messages(log), (std::vector<std::string>{Fatal(VColorStatisticReader::MsgColorExpected)}));
}

TEST_F(ColorStatisticFile, HugeCountsReadAsTheLargestCount) {
  // The number exceeds even 64 bits; it is clamped to the largest count, not reported as an error.
  folder.Write("ColorStatistic.txt", "colorstatistic { #0000FFFF 99999999999999999999 }");
  VColorStatistic statistic(&log);
  ASSERT_EQ(statistic.ReadStatisticFile(file), 1);
  EXPECT_EQ(statistic.GetCount(511), 0x7FFFFFFF);
}

TEST_F(ColorStatisticFile, MissingAndProtectedFilesAreLoggedAndLeftAlone) {
  VColorStatistic statistic(&log);
  EXPECT_EQ(statistic.ReadStatisticFile(file), 0);
  ASSERT_EQ(log.GetCount(0), 1);
  EXPECT_TRUE(log.At(0, 0)->GetMsg().StartsWith(u"Can not restore the color statistic. "));

  folder.Write("ColorStatistic.txt", "old");
  file.SetReadOnly(1);
  statistic.AddColor(1, 2, 3, 4, 5);
  EXPECT_EQ(statistic.WriteStatisticFile(file), 0);
  EXPECT_EQ(Messages(log).back(), Fatal(VColorStatistic::MsgWriteProtected.Format(file)));
  EXPECT_EQ(FileBytes(folder.Path("ColorStatistic.txt")), "old");
  file.SetReadOnly(0);
}

// Lets every file write beyond the limit fail, as a full disk does.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead, so this must come before the limit is lowered.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it is; without privileges a lowered one could not be raised again in
    // the destructor.
    rlimit limit = {bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit old_;
  void (*oldHandler_)(int);
};

TEST_F(ColorStatisticFile, AWriteFailingHalfWayKeepsTheOldFiles) {
  VColorStatistic statistic(&log);
  statistic.AddColor(8, 8, 8, 255, 7);
  ASSERT_EQ(statistic.WriteStatisticFile(file), 1);
  std::string oldStatistic = FileBytes(folder.Path("ColorStatistic.txt"));
  VClutConverter converter(&log);
  converter.AddColor(1, 2, 3, 255, 1);
  VFile clut(folder.Text("Clut.txt"));
  ASSERT_EQ(converter.WriteClutFile(clut), 1);
  std::string oldClut = FileBytes(folder.Path("Clut.txt"));

  // The 200 colours share 25 bins, as i >> 3 runs from 0 to 24, which still makes the statistic
  // far longer than 100 bytes.
  for (int i = 0; i < 200; ++i) {
    statistic.AddColor(i, 255 - i, i / 2, 255, i + 1);
    converter.AddColor(i, 255 - i, i / 2, 255, i + 1);
  }
  int savedStatistic, savedClut;
  {
    // The limit holds for the whole process, so the block covers just the two saves; the results
    // are checked after it, when test output can be written freely.
    FileSizeLimit limit(100);
    savedStatistic = statistic.WriteStatisticFile(file);
    savedClut = converter.WriteClutFile(clut);
  }
  EXPECT_EQ(savedStatistic, 0);
  EXPECT_EQ(savedClut, 0);
  EXPECT_EQ(FileBytes(folder.Path("ColorStatistic.txt")), oldStatistic);
  EXPECT_EQ(FileBytes(folder.Path("Clut.txt")), oldClut);
  std::vector<std::string> lines = Messages(log);
  ASSERT_GE(lines.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests how the message
  // begins and leaves its rest open.
  EXPECT_EQ(lines[lines.size() - 2].rfind(Fatal(u"Can not save the color statistic. "), 0), 0u);
  EXPECT_EQ(lines.back().rfind(Fatal(u"Can not save the clut file. "), 0), 0u);
  // No temporary file is left behind.
  VFiles files;
  files.AddDirectory(folder.Text(), VFile(u"*"));
  EXPECT_EQ(files.GetCount(), 2);
}

}  // namespace
