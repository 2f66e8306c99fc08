/*
 * Checks the formatting, packing, comparison and clock reading of VDate. The constructor takes
 * hour, minute, second, day, month and year, in that order. Dates built from fields or from a
 * packed count serve the exact checks, while clock dates also carry a sequence number that
 * separates those made within one second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/Foundation.h"

namespace {

TEST(VDate, FormatWritesTheFieldCodes) {
  VDate march(9, 7, 3, 5, 3, 2020);
  // Years are padded to four characters including the sign, so 99 gives 0099 and -7 gives -007.
  // Month names exist for 1 to 12 only; 0 and 13 give nothing. Unknown codes and a lone percent
  // sign at the end vanish.
  struct Case {
    const VDate date;
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {march, VDate::DefaultFormat.Get(), u"5.3.2020  9:07:03"},
      {march, u"%d %b %Y", u"5 Mar 2020"},
      {VDate(23, 59, 0, 31, 12, 99), u"%Y|%H|%M|%S|%b", u"0099|23|59|00|Dec"},
      {VDate(0, 0, 0, 1, 0, 2020), u"[%b]", u"[]"},
      {VDate(0, 0, 0, 1, 13, 2020), u"[%b]", u"[]"},
      {VDate(0, 0, 0, 1, 1, 2020), u"%b", u"Jan"},
      {VDate(-5, -5, 0, -1, 1, -7), u"%H %M %d %Y", u"-5 -5 -1 -007"},
      {march, u"a%qb", u"ab"},
      {march, u"a%", u"a"},
      {march, u"100%%", u"100%"},
      {march, u"%y%D", u""},
      {march, u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.date.Format(c.format), VString(c.expected)) << VString(c.format).ToUtf8();
}

TEST(VDate, FormatHasNoLengthLimit) {
  VString format;
  for (int i = 0; i < 500; ++i) format += u"%Y%b";  // 3500 units
  VString text = VDate(0, 0, 0, 1, 5, 2021).Format(format);
  ASSERT_EQ(text.Length(), 3500);
  EXPECT_EQ(text.Right(7), VString(u"2021May"));
}

TEST(VDate, PackedFormGivesEveryFieldItsSlot) {
  // A month slot has 32 days, 2764800 seconds, and a year slot 13 such months, 35942400 seconds.
  // Month 1 and day 1 thus give 2764800 + 86400 = 2851200; the count is no Unix time.
  EXPECT_EQ(VDate(0, 0, 0, 1, 1, 1970).TotalSeconds(), 2851200u);
  EXPECT_EQ(VDate(2851200u), VDate(0, 0, 0, 1, 1, 1970));
  EXPECT_EQ(VDate(0u), VDate(0, 0, 0, 0, 0, 1970));
  EXPECT_EQ(VDate(1, 2, 3, 4, 5, 1971).TotalSeconds(), 35942400u + 5 * 2764800u + 4 * 86400u + 3723u);
  // Beyond 2088 the count wraps modulo 2^32.
  EXPECT_EQ(VDate(0, 0, 0, 0, 0, 2090).TotalSeconds(), static_cast<unsigned>(120ull * 35942400ull));
  // 4294967295 / 35942400 is 119 and a remainder, so the year is 1970 + 119 = 2089, which fits
  // only in part.
  VDate top(0xFFFFFFFFu);
  EXPECT_EQ(top.GetYear(), 2089);
  EXPECT_EQ(top.TotalSeconds(), 0xFFFFFFFFu);
}

TEST(VDate, PackingRoundTripsEveryFieldRange) {
  auto roundTrip = [](int hour, int minute, int second, int day, int month, int year) {
    VDate d(hour, minute, second, day, month, year);
    VDate back(d.TotalSeconds());
    EXPECT_EQ(back.Compare(d), 0) << year << "-" << month << "-" << day << " " << hour << ":" << minute << ":"
                                  << second;
    EXPECT_EQ(back.GetSequence(), 0);
  };
  // 2088 is the last year whose whole slot lies below 2^32: 119 * 35942400 = 4277145600.
  for (int year = 1970; year <= 2088; ++year) roundTrip(23, 59, 59, 31, 12, year);
  // Month 0 and day 0 have slots of their own and must come back unchanged.
  for (int month = 0; month <= 12; ++month)
    for (int day = 0; day <= 31; ++day) roundTrip(0, 0, 0, day, month, 2088);
  for (int hour = 0; hour <= 23; ++hour)
    for (int minute = 0; minute <= 59; ++minute)
      for (int second = 0; second <= 59; second += 7) roundTrip(hour, minute, second, 31, 0, 1970);
  for (int second = 0; second <= 59; ++second) roundTrip(23, 59, second, 31, 12, 2088);
}

TEST(VDate, CompareOrdersFieldByFieldWithTheInvertedSign) {
  VDate base(10, 20, 30, 15, 6, 2000);
  // Each date raises one field of base, and the first five also lower a field of less weight, so a
  // wrong order of the fields would show.
  const VDate later[] = {
      VDate(0, 0, 0, 1, 1, 2001), VDate(0, 0, 0, 1, 7, 2000),    VDate(0, 0, 0, 16, 6, 2000),
      VDate(11, 0, 0, 15, 6, 2000), VDate(10, 21, 0, 15, 6, 2000), VDate(10, 20, 31, 15, 6, 2000),
  };
  for (const VDate& d : later) {
    EXPECT_EQ(base.Compare(d), 1);
    EXPECT_EQ(d.Compare(base), -1);
    EXPECT_TRUE(base != d);
  }
  VDate copy(9, 9, 9, 9, 9, 9);
  copy = base;
  EXPECT_EQ(copy.Compare(base), 0);
  EXPECT_TRUE(copy == base);
  // Fields compare as signed numbers.
  EXPECT_EQ(VDate(0, 0, 0, 1, -1, 2000).Compare(VDate(0, 0, 0, 1, 0, 2000)), 1);
}

TEST(VDate, ClockDatesAreLocalAndSequenced) {
  VDate first;
  // If the second changes between the two dates, the clock fields order them the same way, as long
  // as the clock does not go back.
  VDate second;
  EXPECT_EQ(second.GetSequence(), first.GetSequence() + 1);
  // Within one second the sequence number decides.
  EXPECT_EQ(first.Compare(second), 1);
  EXPECT_GE(first.GetMonth(), 1);
  EXPECT_LE(first.GetMonth(), 12);
  EXPECT_GE(first.GetYear(), 2020);

  // Filled with ones so that FromTime has to replace the fields.
  VDate d(1, 1, 1, 1, 1, 1);
  ASSERT_TRUE(VDate::FromTime(0, d));
  EXPECT_EQ(d.GetSequence(), 0);
  // The epoch lies within one day of 1.1.1970 in every zone.
  EXPECT_TRUE(d.GetYear() == 1970 || (d.GetYear() == 1969 && d.GetMonth() == 12 && d.GetDay() == 31));
}

TEST(VDate, ClockDatesOnManyThreadsGetDistinctSequenceNumbers) {
  constexpr int kThreads = 8;
  constexpr int kDates = 10000;
  // Sized before the threads start, so that each thread appends to its own vector without a lock
  // and no element moves.
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      seen[t].reserve(kDates);
      for (int i = 0; i < kDates; ++i) seen[t].push_back(VDate().GetSequence());
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<int> all;
  for (const auto& s : seen) all.insert(all.end(), s.begin(), s.end());
  std::sort(all.begin(), all.end());
  // After sorting, equal numbers would be neighbours, so finding no such pair proves all 80000
  // distinct.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kDates));
}

}  // namespace
