/*
 * Books code sizes to pairs of member and content and checks where the bytes land. InitCodeMetric
 * opens an entry, AddCodeMetric adds to the innermost open one, and DoneCodeMetric goes back to
 * the one around it, so the calls pair like brackets. Closed entries can then be copied by content
 * or merged into another list.
 */
#include <gtest/gtest.h>

#include "build/VCodeMetrics.h"

namespace {

// Answers -1 for a missing entry, which keeps it apart from an entry of size 0.
int SizeOf(const VCodeMetrics& metrics, const VString& member, const VString& content) {
  int index = metrics.IndexOf(VCodeMetric::KeyOf(member, content));
  return index >= 0 ? metrics.At(index)->GetCodeSize() : -1;
}

TEST(VCodeMetrics, NestedMetricsResumeTheOuterOne) {
  VCodeMetrics metrics;
  metrics.AddCodeMetric(7);
  EXPECT_EQ(metrics.GetCount(), 0);

  metrics.InitCodeMetric(u"Unit::A", u"Class");
  metrics.InitCodeMetric(u"Unit::B", u"Class");
  metrics.AddCodeMetric(10);
  metrics.DoneCodeMetric();
  metrics.AddCodeMetric(5);
  metrics.DoneCodeMetric();
  EXPECT_EQ(metrics.GetCurrent(), nullptr);
  // Nothing is open, so the 100 bytes are dropped and the extra Done does nothing; the total below
  // stays 18.
  metrics.AddCodeMetric(100);
  metrics.DoneCodeMetric();
  EXPECT_EQ(SizeOf(metrics, u"Unit::A", u"Class"), 5);
  EXPECT_EQ(SizeOf(metrics, u"Unit::B", u"Class"), 10);

  // The same metric opened twice nests too, and counts into one entry.
  metrics.InitCodeMetric(u"Unit::A", u"Class");
  metrics.InitCodeMetric(u"Unit::A", u"Class");
  metrics.AddCodeMetric(1);
  metrics.DoneCodeMetric();
  metrics.AddCodeMetric(2);
  metrics.DoneCodeMetric();
  EXPECT_EQ(metrics.GetCurrent(), nullptr);
  // 5 from the first round plus 1 and 2 make 8.
  EXPECT_EQ(SizeOf(metrics, u"Unit::A", u"Class"), 8);
  EXPECT_EQ(metrics.GetCount(), 2);
  EXPECT_EQ(metrics.GetTotalCodeSize(), 18);
}

TEST(VCodeMetrics, FilteredCopiesAndMergesUnderOneContent) {
  VCodeMetrics all;
  for (auto [member, content, bytes] : {std::tuple{u"Res::Logo", u"Bitmap Resource", 100},
                                        std::tuple{u"Res::Logo", u"Bitmap Resource Pixel", 300},
                                        std::tuple{u"Res::Icon", u"Bitmap Resource Pixel", 40},
                                        std::tuple{u"App::Main", u"Class", 9}}) {
    all.InitCodeMetric(member, content);
    all.AddCodeMetric(bytes);
    all.DoneCodeMetric();
  }
  VCodeMetrics bitmaps, pixels;
  // The content must match in full: this takes Logo's 100 bytes but not the "Pixel" entries.
  bitmaps.AddFiltered(&all, u"Bitmap Resource");
  pixels.AddFiltered(&all, u"Bitmap Resource Pixel");
  EXPECT_EQ(pixels.GetCount(), 2);
  bitmaps.AddReplaced(&pixels, u"Bitmap Resource");
  ASSERT_EQ(bitmaps.GetCount(), 2);
  // Logo exists in both lists, so 100 + 300 are added up; Icon gets a new entry with 40.
  EXPECT_EQ(SizeOf(bitmaps, u"Res::Logo", u"Bitmap Resource"), 400);
  EXPECT_EQ(SizeOf(bitmaps, u"Res::Icon", u"Bitmap Resource"), 40);
  EXPECT_EQ(bitmaps.GetCurrent(), nullptr);
  // The source keeps its own figures.
  EXPECT_EQ(SizeOf(all, u"Res::Logo", u"Bitmap Resource"), 100);
}

}  // namespace
