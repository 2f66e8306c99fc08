#include <gtest/gtest.h>

#include "controls/core/BarChartGeometry.h"

namespace {

using namespace BarChartGeometry;

TEST(BarChartGeometry, TheRowFitsTheWidth) {
  Row row = FitRow(300, 96, 32);
  EXPECT_EQ(row.bars, 30);
  EXPECT_EQ(row.pitch, 10);
  EXPECT_EQ(row.barWidth, 7);
  EXPECT_EQ(row.gap, 3);
  EXPECT_EQ(row.margin, 1);
  EXPECT_GE(FitRow(300, 144, 32).pitch, 15);
  // Fewer bars kept than fit: wider bars, the row centred.
  row = FitRow(100, 96, 4);
  EXPECT_EQ(row.bars, 4);
  EXPECT_EQ(row.pitch, 25);
  EXPECT_EQ(row.margin, (100 + 8 - 100) / 2);
  // Narrower than one bar: one pitch of the whole width.
  row = FitRow(6, 96, 32);
  EXPECT_EQ(row.bars, 0);
  EXPECT_EQ(row.pitch, 6);
  EXPECT_EQ(FitRow(0, 96, 32).pitch, 0);
}

TEST(BarChartGeometry, SeriesStackAndTheTopFollowsTheExactSum) {
  // 100 high, max 30: 10 -> 33, 0 -> 1, last up to 100 - 21 * 100 / 30 = 30.
  auto spans = StackSeries({10, 0, 11}, 100, 30);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].bottom, 99);
  EXPECT_EQ(spans[0].top, 66);
  EXPECT_EQ(spans[1].bottom - spans[1].top, 1);
  EXPECT_EQ(spans[2].bottom, spans[1].top);
  EXPECT_EQ(spans[2].top, 30);
  // A maximum below 1 is taken as 1.
  EXPECT_EQ(StackSeries({1}, 50, 0)[0].top, 0);
  EXPECT_EQ(BarHeight(100, 1, 0), 100);
  EXPECT_EQ(BarHeight(100, 0, 10), 16);
  EXPECT_EQ(BarHeight(100, 5, 10), 50);
}

TEST(BarChartGeometry, OlderBarsFadeTowardsTheBackground) {
  const VColorRef white = MakeColorRef(255, 255, 255);
  EXPECT_EQ(FadeColor(MakeColorRef(0, 100, 255), white, 5, 0), MakeColorRef(0, 100, 255));
  // 10 places back with step 5: 50/256 of the way.
  EXPECT_EQ(FadeColor(MakeColorRef(0, 100, 255), white, 5, 10),
            MakeColorRef(255 * 50 / 256, (100 * 206 + 255 * 50) / 256, 255));
}

TEST(BarChartGeometry, TheSlideEasesOut) {
  EXPECT_EQ(SlideSourceX(70, 16), 0);
  EXPECT_EQ(SlideSourceX(64, 8), 56);
  EXPECT_EQ(SlideSourceX(70, 0), 70);
  EXPECT_EQ(LimitY(0, 100, 10), -1);
  EXPECT_EQ(LimitY(5, 100, 10), 50);
}

}  // namespace
