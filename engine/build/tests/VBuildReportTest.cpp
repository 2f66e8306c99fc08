/*
 * Checks the HTML page that VBuildReport writes. Each test fills a Report with metrics and
 * emitters, calls its Write method and examines the returned UTF-8 string, either against a stored
 * page or by counting fragments in it. Expected fragments spell out CR LF and the indentation of
 * the markup, so a change in the page's layout shows up here as well as a change in its numbers.
 * No state passes from one Report to the next, and the date is fixed so that pages can be compared
 * byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "SettingsEnvironment.h"
#include "build/VBuildReport.h"

namespace {

// The search resumes one character after the last hit, not after its end, so overlapping hits
// count too: "aa" in "aaa" gives 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Metric {
  const char16_t* member;
  const char16_t* content;
  int bytes;
};

// The report's page over a fixed state.
struct Report {
  SettingsEnvironment environment;
  VEmitters emitters;
  VCompletedEmitters completed;
  VCodeMetrics metrics;

  // Every entry gets its own Init, Add, Done sequence, so a member listed twice with different
  // contents is reported as two separate metrics. The name hides the free Count function inside
  // this struct.
  void Count(std::initializer_list<Metric> list) {
    for (const Metric& m : list) {
      metrics.InitCodeMetric(m.member, m.content);
      metrics.AddCodeMetric(m.bytes);
      metrics.DoneCodeMetric();
    }
  }

  // The page as stored: UTF-8 with CR LF.
  std::string Write() {
    VMemoryStream page;
    {
      // The inner scope destroys the report before the page is read, so whatever its destructor
      // still does to the stream comes first.
      VBuildReport report(&page, nullptr);
      report.SetDate(VDate(9, 7, 3, 5, 3, 2026));
      report.WriteReport(&environment, &emitters, &completed, &metrics);
    }
    VMemoryStream bytes;
    // Writing leaves the stream position at the end; without the rewind the conversion would have
    // nothing to read.
    page.SetPosition(0);
    VStream::Unicode2UTF8(bytes, page);
    return std::string(static_cast<const char*>(bytes.GetMemory()), static_cast<size_t>(bytes.GetSize()));
  }
};

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps the CR LF pairs as stored. A file that can't be opened yields an empty
  // string, which then fails the comparison.
  std::ifstream in(std::string(KORVANE_BUILD_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VBuildReport, PageOverAFixedStateMatchesTheStoredPage) {
  Report r;
  r.environment.profile = u"Demo";
  r.environment.platform = u"Test.Linux.RGBA8888";
  r.Count({{u"Application::Application", u"Class", 1500},
           {u"Application::Device", u"Class", 20},
           {u"Application", u"Constants", 30},
           {u"Application", u"Strings", 700},
           {u"Application::Settings", u"Autoobject", 12},
           {u"Resources::Logo", u"Bitmap Resource", 100},
           {u"Resources::Logo", u"Bitmap Resource Pixel", 300},
           {u"Resources::Font", u"Font Resource", 50},
           {u"CLUT", u"Global CLUT", 1024},
           {u"Misc", u"Something Else", 5}});
  // The folder doesn't exist, so the result can't depend on files that happen to be on the disk.
  r.emitters.Add(new VEmitter(u"/no/such/folder/Demo/Application.c"));
  r.emitters.Add(new VEmitter(u"/no/such/folder/Demo/Makefile"));
  r.completed.Add(new VCompletedEmitter(u"/no/such/folder/Demo/a<&b/Logo.png", 2050));
  const std::string page = r.Write();
  const std::string stored = ReadFixture("build_report.html");
  // The actual page is kept for comparison with a diff tool. EXPECT_TRUE is used below because
  // EXPECT_EQ would print both whole pages.
  if (page != stored) std::ofstream("/tmp/build_report.actual.html", std::ios::binary) << page;
  EXPECT_TRUE(page == stored) << "the page differs; written to /tmp/build_report.actual.html";
}

TEST(VBuildReport, SummaryRowsFollowTheMetrics) {
  {
    Report none;
    std::string page = none.Write();
    // With nothing counted, the page still has its four info rows and a single size row, the
    // total.
    EXPECT_EQ(Count(page, "<TR CLASS=InfoRow>"), 4);
    EXPECT_EQ(Count(page, "<TR CLASS=SizeRow>"), 1);
    EXPECT_EQ(Count(page, "Total size of all generated files"), 1);
    EXPECT_EQ(Count(page, "HintRow>"), 0);
    EXPECT_EQ(Count(page, "CLASS=CodeMetrics"), 0);
    EXPECT_EQ(Count(page, "<DIV ID=Files"), 0);
    const std::string end = "    </SCRIPT>\r\n  </BODY>\r\n";
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
  }
  {
    Report bitmaps;
    // Pixel data is folded into the row of its bitmap: 100 + 300 gives 400, and the pixel content
    // has no row under its own name.
    bitmaps.Count({{u"Res::Logo", u"Bitmap Resource", 100}, {u"Res::Logo", u"Bitmap Resource Pixel", 300}});
    std::string page = bitmaps.Write();
    EXPECT_EQ(Count(page, "together with the converted pixel data."), 1);
    EXPECT_EQ(Count(page, "<TD>\r\n          Res::Logo\r\n"), 1);
    EXPECT_EQ(Count(page, "Bitmap Resource Pixel"), 0);
    EXPECT_EQ(Count(page, "<TD>\r\n          Bitmap Resource\r\n"), 1);
    EXPECT_EQ(Count(page, "<TD>\r\n          400\r\n"), 2);
    EXPECT_EQ(Count(page, "Compressed"), 1);
  }
  {
    Report plain;
    plain.Count({{u"Res::Logo", u"Bitmap Resource", 100}});
    std::string page = plain.Write();
    EXPECT_EQ(Count(page, "stored as separate PNG files."), 1);
    EXPECT_EQ(Count(page, "conversion mode"), 0);
  }
  {
    Report clut;
    // 5048 / 1024 is about 4.93, which is shown as 5 KB.
    clut.Count({{u"CLUT", u"Global CLUT", 2048}, {u"X", u"Unknown", 3000}});
    std::string page = clut.Write();
    EXPECT_EQ(Count(page, "for the global CLUT only"), 1);
    EXPECT_EQ(Count(page, "CLASS=CodeMetrics"), 0);
    EXPECT_EQ(Count(page, "<TR CLASS=SizeRow>"), 3);
    // The unknown content counts in the total only: 5048 bytes.
    EXPECT_EQ(Count(page, "5&nbsp;KB"), 1);
  }
}

TEST(VBuildReport, SizesInKilobytesRoundUp) {
  // The cases sit on both sides of each step: 0 stays 0, 1 already fills a kilobyte, 1024 is
  // exactly one, and 1025 starts the second.
  for (auto [bytes, shown] : {std::tuple{0, "0&nbsp;KB"}, std::tuple{1, "1&nbsp;KB"}, std::tuple{1024, "1&nbsp;KB"},
                              std::tuple{1025, "2&nbsp;KB"}}) {
    Report r;
    r.completed.Add(new VCompletedEmitter(u"/out/a.c", bytes));
    std::string page = r.Write();
    // Including the cell's opening tag and line breaks keeps the same size text in other markup
    // out of the count.
    EXPECT_EQ(Count(page, std::string("<TD>\r\n          ") + shown + "\r\n"), 1) << bytes;
  }
}

TEST(VBuildReport, TextCellsAreEscaped) {
  Report r;
  r.environment.profile = u"P<1>&2";
  r.environment.platform = u"A&B";
  r.Count({{u"Unit::<&>", u"Class", 1}});
  r.completed.Add(new VCompletedEmitter(u"/out/a<&b/x.c<", 3));
  std::string page = r.Write();
  EXPECT_EQ(Count(page, "P&lt;1&gt;&amp;2"), 1);
  EXPECT_EQ(Count(page, "A&amp;B"), 1);
  EXPECT_EQ(Count(page, "Unit::&lt;&amp;&gt;"), 1);
  EXPECT_EQ(Count(page, "/out/a&lt;&amp;b/x.c&lt;"), 1);
  // The text after the last dot of the path has a cell of its own and must be escaped there as
  // well.
  EXPECT_EQ(Count(page, "<TD>\r\n          c&lt;\r\n"), 1);
  // Both the metric's name and the file's path contain this pair, so one unescaped copy anywhere
  // in the page would be found.
  EXPECT_EQ(Count(page, "<&"), 0);
}

}  // namespace
