/*
 * Checks the size, the end entries and the strictly rising order of the zoom and grid size lists.
 */
#include <gtest/gtest.h>

#include "controls/core/ChoiceLists.h"

TEST(ChoiceListsTest, HoldTheZoomLevelsAndGridSizesInAscendingOrder) {
  ASSERT_EQ(ZoomLevelList.GetSize(), 15);
  ASSERT_EQ(GridSizeList.GetSize(), 8);
  EXPECT_EQ(ZoomLevelList.Get(0), VString(u"25 %"));
  EXPECT_EQ(ZoomLevelList.Get(3), VString(u"100 %"));
  EXPECT_EQ(ZoomLevelList.Get(14), VString(u"800 %"));
  EXPECT_EQ(GridSizeList.Get(0), VString(u"2 x 2"));
  EXPECT_EQ(GridSizeList.Get(7), VString(u"32 x 32"));
  // Numeric order, not text order ("100 %" before "25 %" as text).
  for (int i = 1; i < ZoomLevelList.GetSize(); ++i)
    EXPECT_LT(std::stoi(ZoomLevelList.Get(i - 1).ToUtf8()), std::stoi(ZoomLevelList.Get(i).ToUtf8()));
  // stoi stops at the first character that isn't part of the number, so "32 x 32" compares as 32.
  // Strictly less also rules out duplicates.
  for (int i = 1; i < GridSizeList.GetSize(); ++i)
    EXPECT_LT(std::stoi(GridSizeList.Get(i - 1).ToUtf8()), std::stoi(GridSizeList.Get(i).ToUtf8()));
}
