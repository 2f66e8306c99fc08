/*
 * Drives the statistics list through forty collections, each opened by Shift, filled through Get
 * and closed by Done, then checks the total and the independence of copies.
 */
#include <gtest/gtest.h>

#include "prototyper/VStatisticList.h"

namespace {

TEST(StatisticList, HistoryGrowsToThirtyTwoAndTheTotalSumsTheLatestCollection) {
  VStatisticList list;
  for (int n = 1; n <= 40; ++n) {
    list.Shift();
    list.Get(u"App::A")->IncBefore(16);
    if (n == 40) {
      VStatisticItem* late = list.Get(u"App::B");
      late->IncBefore(8);
      late->IncBefore(8);
      late->IncAfter(8);
    }
    list.Done();
  }
  const VStatisticItem* total = list.GetTotalItem();
  EXPECT_EQ(total->historyLength, 32);
  EXPECT_EQ(list.Get(u"App::B")->historyLength, 1);
  // The last collection counts one use of A and two of B, so memory is 16 + 8 + 8 = 32. Index 1 is
  // the collection before, with A alone.
  EXPECT_EQ(total->before[0], 3);
  EXPECT_EQ(total->after[0], 1);
  EXPECT_EQ(total->memoryBefore, 32);
  EXPECT_EQ(total->peakCount, 3);
  EXPECT_EQ(total->before[1], 1);
  // Ascending class path; a copy owns items of its own.
  VStatisticList copy(list);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.At(0)->GetName(), VString(u"App::A"));
  EXPECT_NE(copy.At(0), list.At(0));
  EXPECT_EQ(copy.GetTotalItem()->historyLength, 32);
  list = VStatisticList();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(copy.At(1)->peakMemory, 16);
}

}  // namespace
