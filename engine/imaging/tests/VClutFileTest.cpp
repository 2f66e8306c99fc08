/*
 * Checks the text form of a colour table in both directions: VClutWriter output is compared
 * character by character, and VClutReader is fed generated or handwritten text through memory
 * streams. ReadClutText carries most of the reader checks; it runs the version step before the
 * colours and returns the count, the colour words and the logged messages together. A failed read
 * is expected to give count 0, so the log is compared as well to tell one cause from another. The
 * last test reads a fixture from the source tree instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/tests/ClutTestSupport.h"
#include "foundation/VFileStream.h"
#include "imaging/Imaging.h"

namespace {

struct ClutRead {
  int count;
  std::vector<uint32_t> values;
  std::vector<std::string> log;
  // Points into the log handed to ReadClutText, not at a copy, so that log must outlive its use;
  // null when nothing was logged.
  const VLogItem* first;
};

ClutRead ReadClutText(const std::string& text, VLogSink& log, int minimum = 2, int maximum = 256) {
  VMemoryStream stream;
  PutText(stream, text);
  VClutReader reader(&stream, &log, u"/p/Clut.txt");
  // A maximum of 0 still gets one slot, so data() has storage behind it and the reader is tested
  // on its range rather than on a null pointer.
  std::vector<uint32_t> values(static_cast<size_t>(maximum > 0 ? maximum : 1));
  // ReadVersion must run first because it consumes the version line from the same stream; when it
  // refuses, the colours are not read and the count is 0.
  int count = reader.ReadVersion() ? reader.ReadClut(values.data(), minimum, maximum) : 0;
  values.resize(static_cast<size_t>(count));
  return {count, values, Messages(log), log.GetCount(0) ? log.At(0, 0) : nullptr};
}

std::string Colors(int n) {
  std::string text = "clut {";
  for (int i = 0; i < n; ++i) text += std::string(i ? ", " : "") + "#010203FF";
  return text + "}";
}

TEST(VClutWriter, WritesTheVersionHeadEntriesAndFootLineByLine) {
  VMemoryStream text;
  {
    VClutWriter writer(&text, nullptr);
    ASSERT_TRUE(writer.WriteVersion() && writer.WriteHead());
    ASSERT_TRUE(writer.WriteEntry(10, 20, 30, 255));
    ASSERT_TRUE(writer.WriteEntry(0xAB, 0, 7, 0));
    // The last entry has its own call because it is written without a comma; a blank takes its
    // place so that the comment column still lines up.
    ASSERT_TRUE(writer.WriteLastEntry(1, 2, 3, 4));
    ASSERT_TRUE(writer.WriteFoot());
  }
  EXPECT_EQ(TextOf(text),
            "$version 1.0\n"
            "\n"
            "clut\n"
            "{\n"
            "  #0A141EFF, //   0: RGBA(  10,  20,  30, 255 )\n"
            "  #AB000700, //   1: RGBA( 171,   0,   7,   0 )\n"
            "  #01020304  //   2: RGBA(   1,   2,   3,   4 )\n"
            "};\n");
}

TEST(VClutReader, ReadsWhatTheWriterWroteAndEitherCaseOfDigits) {
  VMemoryStream text;
  {
    VClutWriter writer(&text, nullptr);
    writer.WriteVersion();
    writer.WriteHead();
    writer.WriteEntry(0x12, 0x34, 0x56, 0x78);
    writer.WriteEntry(0, 0, 0, 0);
    writer.WriteLastEntry(255, 128, 1, 255);
    writer.WriteFoot();
  }
  VLogSink log;
  ClutRead read = ReadClutText(TextOf(text), log);
  // Text order is red, green, blue, alpha, while the word holds red in its low byte: #12345678
  // reads as 0x78563412.
  EXPECT_EQ(read.values, (std::vector<uint32_t>{0x78563412, 0x00000000, 0xFF0180FF}));
  EXPECT_TRUE(read.log.empty());

  VLogSink log2;
  // No version line, comments between the tokens, lower-case digits, no ";".
  read = ReadClutText("/* CLUT */ clut // colours\n{ #aabbccdd,\n/* x */ #AaBbCcDd }", log2);
  EXPECT_EQ(read.values, (std::vector<uint32_t>{0xDDCCBBAA, 0xDDCCBBAA}));
  EXPECT_TRUE(read.log.empty());
}

TEST(VClutReader, VersionMajorMustBeOneWhateverTheMinor) {
  for (const char* version : {"$version 1.7\n", "$ version 1.0\n", ""}) {
    VLogSink log;
    EXPECT_EQ(ReadClutText(std::string(version) + Colors(2), log).count, 2) << version;
    EXPECT_EQ(log.GetCount(0), 0);
  }
  VLogSink log;
  ClutRead read = ReadClutText("$version 2.0\n" + Colors(2), log);
  EXPECT_EQ(read.count, 0);
  EXPECT_EQ(read.log, (std::vector<std::string>{Fatal(VClutReader::MsgWrongVersion.Format(u"2", u"1"))}));
  // Located at the major number, in the file.
  auto* locator = dynamic_cast<VFileLocator*>(read.first->GetLocator());
  ASSERT_NE(locator, nullptr);
  EXPECT_EQ(locator->GetFile().GetPath(), VString(u"/p/Clut.txt"));
  // Columns count from 0: the $ is column 0, the word after it fills 1 to 7, the blank is 8 and
  // the digit 2 is 9.
  EXPECT_EQ(locator->GetCursor().GetColumn(), 9);
}

TEST(VClutReader, EachBadInputLogsOneFatalErrorAndReadsNothing) {
  struct Case {
    std::string text;
    int minimum, maximum;
    VString message;
  } cases[] = {
      {Colors(1), 2, 256, VClutReader::MsgTooFewColors.Format(u"1", u"2")},
      {Colors(257), 2, 256, VClutReader::MsgTooManyColors.Format(u"256")},
      {"clut { #00000000, #11111111, }", 2, 256, VClutReader::MsgColorExpected},
      {"clut { #00000000, #0000Z000 }", 2, 256, VClutReader::MsgColorUnexpectedSign.Format(u"Z")},
      {"clut { #00000000, #0000 00 }", 2, 256, VClutReader::MsgColorUnexpectedSign.Format(u" ")},
      {"clut { #00000000, #000000\n00 }", 2, 256, VClutReader::MsgColorEndOfLine},
      {"clut { #00000000, #000000", 2, 256, VClutReader::MsgColorEndOfLine},
      {"clut { #00000000 /* open", 2, 256, VClutReader::MsgCommentBlock},
      {"palette { #00000000 }", 1, 256, VClutReader::MsgClutKeyword},
      {"clut #00000000", 1, 256, VColorListScanner::MsgDelimiterExpected.Format(u"{")},
      {"clut { #00000000 ; }", 1, 256, VColorListScanner::MsgDelimiterExpected.Format(u"}")},
      {"$ 1.0 clut {}", 1, 256, VColorListScanner::MsgIncompleteDirective},
      {"$version x.0 clut {}", 1, 256, VColorListScanner::MsgConstantExpected},
      {"$version 1 clut {}", 1, 256, VColorListScanner::MsgDelimiterExpected.Format(u".")},
  };
  // Several texts hold a good colour before the bad one, so a count of 0 also shows that a partial
  // table is not reported. The log is compared as a whole, so a second message after the first
  // would fail too.
  for (const Case& c : cases) {
    VLogSink log;
    ClutRead read = ReadClutText(c.text, log, c.minimum, c.maximum);
    EXPECT_EQ(read.count, 0) << c.text;
    EXPECT_EQ(read.log, (std::vector<std::string>{Fatal(c.message)})) << c.text;
  }
}

TEST(VClutReader, BadArgumentsReadNothingAndLogNothing) {
  VLogSink log;
  // A minimum above the maximum, then an empty range: both are refused by their numbers, although
  // the text holds three good colours.
  EXPECT_EQ(ReadClutText(Colors(3), log, 3, 2).count, 0);
  EXPECT_EQ(ReadClutText(Colors(3), log, 0, 0).count, 0);
  VMemoryStream stream;
  PutText(stream, Colors(3));
  VClutReader reader(&stream, &log, VFile());
  EXPECT_EQ(reader.ReadClut(nullptr, 1, 3), 0);
  EXPECT_EQ(log.GetCount(0), 0);
  // Exactly the maximum is no error.
  EXPECT_EQ(ReadClutText(Colors(256), log).count, 256);
}

TEST(VClutReader, WithoutSinkOrFileTheReadStillFails) {
  VMemoryStream stream;
  PutText(stream, "clut { #0000000G }");
  VClutReader reader(&stream, nullptr, VFile());
  uint32_t values[4];
  EXPECT_EQ(reader.ReadClut(values, 1, 4), 0);

  VLogSink log;
  VMemoryStream stream2;
  PutText(stream2, "clut { #0000000G }");
  // An empty file leaves the message in the log but without a locator, as there is no place to
  // point to.
  VClutReader located(&stream2, &log, VFile());
  EXPECT_EQ(located.ReadClut(values, 1, 4), 0);
  ASSERT_EQ(log.GetCount(0), 1);
  EXPECT_EQ(log.At(0, 0)->GetLocator(), nullptr);
}

TEST(VClutReader, TheTestPackageClutReads) {
  VMemoryStream text;
  VFile file(VString::FromUtf8(KORVANE_SOURCE_DIR "/fixtures/platform/Test/Linux/RGBA8888/DefaultClut.txt"));
  VFileStream::ReadText(file, text);
  VLogSink log;
  VClutReader reader(&text, &log, file);
  uint32_t values[256];
  ASSERT_TRUE(reader.ReadVersion());
  EXPECT_EQ(reader.ReadClut(values, 2, 256), 16);
  EXPECT_EQ(values[0], 0xFF000000u);
  EXPECT_EQ(values[15], 0xFFFFFFFFu);
  EXPECT_EQ(log.GetCount(0), 0);
}

}  // namespace
