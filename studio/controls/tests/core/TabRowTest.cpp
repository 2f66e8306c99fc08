/*
 * Checks the window-free arithmetic of a scrolling tab row: the pace of a held scroll arrow, where
 * tabs lie, which tab must come first, and the pulse that draws attention to a tab. A layout is a
 * plain value, so changing its first tab is enough to move the row. The pulse state is passed by
 * value too: TabHighlight starts or clears it, and TabPulseTick takes it with a phase and returns
 * the state for the next tick.
 */
#include <gtest/gtest.h>

#include "controls/core/TabRow.h"

namespace {

TEST(TabRepeatTest, HeldArrowScrollsAfter550MsThenFaster) {
  std::vector<int> scrolls;
  // Count c stands for the tick at (c + 1) * 50 ms, so the first scroll comes at c = 10. The gap
  // is four ticks up to 1150 ms, two up to 2550 ms and one after that.
  for (int c = 0; c < 56; ++c)
    if (TabRepeatScrolls(c)) scrolls.push_back((c + 1) * 50);
  const std::vector<int> expected = {550,  750,  950,  1150, 1250, 1350, 1450, 1550, 1650, 1750, 1850, 1950,
                                     2050, 2150, 2250, 2350, 2450, 2550, 2600, 2650, 2700, 2750, 2800};
  EXPECT_EQ(scrolls, expected);
}

TEST(TabRowLayoutTest, TabsWalkBothWaysFromTheFirstVisible) {
  VTabRowLayout row{{50, 30, 40, 60}, 1, 20, 120};
  EXPECT_EQ(row.TabLeft(1), 20);
  EXPECT_EQ(row.TabLeft(3), 90);
  // Tabs before the first lie left of the row's start: 20 - 50 = -30. Hit testing uses the same
  // edges, so x = 19 still belongs to tab 0.
  EXPECT_EQ(row.TabLeft(0), -30);
  EXPECT_EQ(row.TabAt(19), 0);
  EXPECT_EQ(row.TabAt(49), 1);
  EXPECT_EQ(row.TabAt(50), 2);
  EXPECT_EQ(row.TabAt(149), 3);
  EXPECT_EQ(row.TabAt(150), -1);
  EXPECT_EQ(row.TabAt(-31), -1);
  EXPECT_TRUE(row.IsFullyVisible(2));
  EXPECT_FALSE(row.IsFullyVisible(3));
  EXPECT_FALSE(row.IsLastVisible());
}

TEST(TabRowLayoutTest, FirstShowingAdvancesUntilTheTabFits) {
  VTabRowLayout row{{50, 30, 40, 60, 200}, 0, 0, 100};
  EXPECT_EQ(row.FirstShowing(1), 0);  // already visible
  EXPECT_EQ(row.FirstShowing(2), 1);
  // Tabs 2 and 3 take 40 + 60 = 100, so a tab that fits exactly counts as visible.
  EXPECT_EQ(row.FirstShowing(3), 2);
  EXPECT_EQ(row.FirstShowing(4), 4);  // wider than the row: ends up first
  row.first = 3;
  EXPECT_EQ(row.FirstShowing(1), 1);
}

TEST(TabAttentionTest, WordPacksPhaseIntensityLevel) {
  const VTabAttention a{499, 15, 5};
  EXPECT_EQ(a.ToWord(), 499u | 15u << 12 | 5u << 16);
  const VTabAttention b = VTabAttention::FromWord(a.ToWord());
  EXPECT_EQ(b.phase, 499);
  EXPECT_EQ(b.intensity, 15);
  EXPECT_EQ(b.level, 5);
}

TEST(TabAttentionTest, PulseValueAndBlend) {
  EXPECT_EQ(TabPulseValue(2, 300), 127);
  EXPECT_EQ(TabPulseValue(2, 50), 127);
  EXPECT_EQ(TabPulseValue(2, 400), 0);
  EXPECT_EQ(TabPulseValue(2, 200), 255);
  EXPECT_EQ(TabPulseValue(0, 200), 0);
  EXPECT_EQ(BlendColor(0xFF000000u, 0x00FF0000u, 0), 0xFF000000u);
  EXPECT_EQ(BlendColor(0xFF000000u, 0x00FF0000u, 256), 0x00FF0000u);
  // (200 * 192 + 100 * 64) / 256 = 175, top byte included.
  EXPECT_EQ(BlendColor(0xC8C8C8C8u, 0x64646464u, 64), 0xAFAFAFAFu);
  EXPECT_EQ(BlendColor(0x00000001u, 0x00000000u, 128), 0u);  // truncated
}

TEST(TabAttentionTest, HighlightRules) {
  const VTabAttention none{};
  const VTabAttention red{10, 15, 5};
  // A lower level does not replace the running level 5, while level 0 clears it.
  EXPECT_FALSE(TabHighlight(red, 4, 0).changed);
  EXPECT_TRUE(TabHighlight(red, 0, 0).changed);
  EXPECT_EQ(TabHighlight(red, 0, 0).attention.ToWord(), 0u);
  EXPECT_FALSE(TabHighlight(none, 0, 0).changed);
  EXPECT_FALSE(TabHighlight(none, 6, 0).changed);
  const auto two = TabHighlight(none, 2, 1234);
  EXPECT_TRUE(two.changed);
  EXPECT_EQ(two.startTimerMs, 0);
  // The phase is what whole periods leave of the clock: 1234 % 500 = 234, the modulus the pulse
  // loops below use.
  EXPECT_EQ(two.attention.phase, 234);
  EXPECT_EQ(two.attention.intensity, 15);
  EXPECT_EQ(TabHighlight(none, 3, 0).startTimerMs, 30);
  const auto again = TabHighlight({400, 10, 3}, 3, 20);
  EXPECT_TRUE(again.changed);
  EXPECT_EQ(again.startTimerMs, 16);
  EXPECT_EQ(again.attention.intensity, 15);
}

TEST(TabAttentionTest, LevelTwoAndThreeSettleAtTen) {
  for (int level : {2, 3}) {
    VTabAttention a{0, 15, level};
    bool moving = true;
    int ticks = 0;
    // Each tick gets the state the previous one returned. The limit of 1000 ticks ends the loop
    // even if the pulse never settles.
    for (int64_t t = 10; moving && ticks < 1000; t += 30, ++ticks) {
      const VTabPulseStep s = TabPulseTick(a, static_cast<int>(t % 500));
      ASSERT_TRUE(s.touched);
      a = s.attention;
      moving = s.moving;
    }
    EXPECT_FALSE(moving) << level;
    EXPECT_EQ(a.intensity, 10) << level;
    EXPECT_LT(ticks, 400) << level;
  }
  VTabAttention amber{0, 15, 4};
  for (int t = 10; t < 6000; t += 30) amber = TabPulseTick(amber, t % 500).attention;
  EXPECT_TRUE(TabPulseTick(amber, 10).moving);
  EXPECT_FALSE(TabPulseTick({0, 0, 1}, 200).touched);
}

}  // namespace
