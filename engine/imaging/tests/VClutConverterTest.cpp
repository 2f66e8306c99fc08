/*
 * Tests how a list of counted colours is reduced to a palette of at most 256 entries, less those
 * to be left free. Small fixed lists check the merging arithmetic, the reserved colours and the
 * log messages; large random ones are compared with slow reference versions that walk over a plain
 * vector. The file tests follow the data from a statistic file through the converter into a clut
 * file and back through VClutReader, both directly and on a VClutThread. Lists are compared entry
 * by entry, so their order is part of the expected result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/VFileStream.h"
#include "foundation/tests/TempFolder.h"
#include "imaging/tests/ClutTestSupport.h"
#include "imaging/Imaging.h"

namespace {

// One list entry held by value. A count equal to R marks the colour as reserved and is no real
// count.
struct Color {
  int r, g, b, a, count;
  friend bool operator==(const Color&, const Color&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << " x" << c.count << ")";
  }
};

// Copies the linked list from front to back, so the result stays valid when the converter later
// merges or destroys its entries.
std::vector<Color> List(const VClutConverter& converter) {
  std::vector<Color> colors;
  for (const VClutEntry* e = converter.GetFirst(); e; e = e->next)
    colors.push_back({e->red, e->green, e->blue, e->alpha, e->count});
  return colors;
}

constexpr int R = VClutEntry::Reserved;
const VClutStrategy kStrategies[] = {VClutStrategy::Majority, VClutStrategy::Diversity, VClutStrategy::Popularity};

TEST(VClutConverter, KeepsEntriesByDescendingCountWithReservedColoursLast) {
  VClutConverter converter(nullptr);
  // Reserved first, yet it ends up last: each counted colour added below goes in front of it.
  converter.ReserveColor(9, 9, 9, 9);
  converter.AddColor(1, 0, 0, 255, 5);
  converter.AddColor(2, 0, 0, 255, 9);
  converter.AddColor(3, 0, 0, 255, 5);
  converter.AddColor(4, 0, 0, 255, 0);  // nothing to count
  converter.AddColor(5, 0, 0, 255, 7);
  // 5 + 0x7FFFFFFF would overflow, so the count stops at the limit. The entry does not move up,
  // which means that the list is sorted only as long as no count is raised.
  converter.AddColor(1, 0, 0, 255, 0x7FFFFFFF);  // gains in place, limited
  converter.ReserveColor(3, 0, 0, 255);           // reserved in place
  converter.AddColor(3, 0, 0, 255, 4);            // stays reserved
  converter.AddColor(9, 9, 9, 9, 4);
  EXPECT_EQ(List(converter), (std::vector<Color>{{2, 0, 0, 255, 9},
                                                 {5, 0, 0, 255, 7},
                                                 {1, 0, 0, 255, 0x7FFFFFFF},
                                                 {3, 0, 0, 255, R},
                                                 {9, 9, 9, 9, R}}));
  EXPECT_EQ(converter.GetCount(), 5);
  converter.DestroyAll();
  EXPECT_EQ(converter.GetCount(), 0);
  EXPECT_EQ(converter.GetFirst(), nullptr);
}

TEST(VClutConverter, FewEnoughColoursNeedNoMergeAndBadFreeCountsFailSilently) {
  VLogSink log;
  VClutConverter converter(&log);
  // 246 colours are exactly what 10 free entries leave room for, so the conversion below succeeds
  // without a merge.
  for (int i = 0; i < 246; ++i) converter.AddColor(i, 0, 0, 255, 1 + i % 3);
  // 256 free entries would leave no room for any colour and -1 is no count; both return 0 before
  // even the start message is logged.
  for (int free : {256, -1}) EXPECT_EQ(converter.Convert(VClutStrategy::Diversity, free), 0);
  EXPECT_EQ(log.GetCount(0), 0);
  EXPECT_EQ(converter.Convert(VClutStrategy::Diversity, 10), 1);
  EXPECT_EQ(converter.GetCount(), 246);
  EXPECT_EQ(Messages(log), (std::vector<std::string>{VLogInformation::logClass.ToUtf8() + ": " +
                                                     VClutConverter::MsgStarted.Format(u"246").ToUtf8()}));
  // An unknown strategy changes nothing.
  EXPECT_EQ(converter.Convert(static_cast<VClutStrategy>(7), 250), 1);
  EXPECT_EQ(converter.GetCount(), 246);
}

TEST(VClutConverter, MergesToTheCountWeightedMeanInTheStatisticBins) {
  struct Case {
    Color a, b, merged;
  } cases[] = {
      // Mean 63 gives the 5-bit 8 and back 66.
      {{0, 0, 0, 255, 3}, {255, 255, 255, 255, 1}, {66, 66, 66, 255, 4}},
      // Counts add up to the limit; the mean does not overflow.
      {{0, 0, 0, 255, 0x7FFFFFFF}, {16, 0, 0, 255, 0x7FFFFFFF}, {8, 0, 0, 255, 0x7FFFFFFF}},
      // Alpha is rounded to 4 bits: mean 24 gives 1 and back 17.
      {{0, 0, 0, 16, 1}, {0, 0, 0, 32, 1}, {0, 0, 0, 17, 2}},
  };
  for (VClutStrategy strategy : kStrategies) {
    for (const Case& c : cases) {
      VClutConverter converter(nullptr);
      converter.AddColor(c.a.r, c.a.g, c.a.b, c.a.a, c.a.count);
      converter.AddColor(c.b.r, c.b.g, c.b.b, c.b.a, c.b.count);
      // 255 free entries leave room for one, which forces the two colours together under each
      // strategy.
      ASSERT_EQ(converter.Convert(strategy, 255), 1) << strategy;
      EXPECT_EQ(List(converter), (std::vector<Color>{c.merged})) << strategy;
    }
  }
}

TEST(VClutConverter, DiversityMergesTheNearestPairAndPopularityWeighsByCount) {
  struct Case {
    VClutStrategy strategy;
    std::vector<Color> expected;
  } cases[] = {
      {VClutStrategy::Diversity, {{0, 0, 0, 255, 2000}, {200, 200, 200, 255, 1}, {214, 200, 200, 255, 1}}},
      {VClutStrategy::Popularity, {{0, 0, 0, 255, 1000}, {8, 0, 0, 255, 1000}, {206, 198, 198, 255, 2}}},
      {VClutStrategy::Majority, {{0, 0, 0, 255, 1000}, {8, 0, 0, 255, 1000}, {206, 198, 198, 255, 2}}},
  };
  for (const Case& c : cases) {
    VClutConverter converter(nullptr);
    // The dark pair is 8 apart with counts of 1000, the bright pair 14 apart with counts of 1.
    // Diversity therefore joins the dark pair, 64 against 196 in squared distance, while the other
    // two strategies join the rare bright colours: red 207 becomes 206 and green 200 becomes 198
    // in five bits.
    converter.AddColor(0, 0, 0, 255, 1000);
    converter.AddColor(8, 0, 0, 255, 1000);
    converter.AddColor(200, 200, 200, 255, 1);
    converter.AddColor(214, 200, 200, 255, 1);
    // Room for three of the four colours, so exactly one merge takes place.
    ASSERT_EQ(converter.Convert(c.strategy, 253), 1);
    EXPECT_EQ(List(converter), c.expected) << c.strategy;
  }
}

TEST(VClutConverter, ReservedColoursSurviveEveryStrategyAndNeverMergeTogether) {
  for (VClutStrategy strategy : kStrategies) {
    VClutConverter converter(nullptr);
    // Seeding inside the loop gives each strategy the same 300 colours.
    std::srand(7);
    for (int i = 0; i < 300; ++i) converter.AddColor(std::rand() % 256, std::rand() % 256, i % 256, 255, 1 + i);
    converter.ReserveColor(255, 0, 0, 255);
    converter.ReserveColor(0, 0, 255, 128);
    // Leaves six entries: four merged colours and, behind them, the two reserved ones in the order
    // they were reserved.
    ASSERT_EQ(converter.Convert(strategy, 250), 1) << strategy;
    std::vector<Color> list = List(converter);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[4], (Color{255, 0, 0, 255, R})) << strategy;
    EXPECT_EQ(list[5], (Color{0, 0, 255, 128, R})) << strategy;
    // Only the reserved colours are left to merge, and they refuse.
    EXPECT_EQ(converter.Convert(strategy, 255), 0) << strategy;
    EXPECT_EQ(converter.GetCount(), 2) << strategy;
  }
}

TEST(VClutConverter, UnderMajorityTheReservedColourAbsorbsItsNeighbours) {
  VClutConverter converter(nullptr);
  converter.AddColor(250, 0, 0, 255, 50);
  converter.AddColor(0, 0, 250, 255, 40);
  converter.AddColor(0, 250, 0, 255, 30);
  converter.AddColor(245, 5, 0, 255, 20);
  converter.ReserveColor(255, 0, 0, 255);
  // Five entries have to become three. The reserved red is last and takes in (250,0,0) at distance
  // 25, then (245,5,0) at distance 125, without changing its own value.
  ASSERT_EQ(converter.Convert(VClutStrategy::Majority, 253), 1);
  EXPECT_EQ(List(converter),
            (std::vector<Color>{{0, 0, 250, 255, 40}, {0, 250, 0, 255, 30}, {255, 0, 0, 255, R}}));
}

// Count order by a walk over a plain list: before the first colour from the
// second on with a smaller count, behind all of equal count.
void InsertByWalking(std::vector<Color>& list, const Color& color) {
  size_t at = list.size();
  // A count above the front goes to the front, and one not above the back goes to the end.
  // Otherwise the back is smaller, so the walk stops there at the latest, and it can start at 1
  // because the front is not smaller. With counts 9, 7, 5 a new 7 lands at index 2.
  if (list.empty() || color.count > list.front().count)
    at = 0;
  else if (color.count > list.back().count)
    for (at = 1; list[at].count >= color.count;) ++at;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), color);
}

// Majority over a plain list: the last colour merges with the nearest one in
// front of it, the one nearer the end among equal distances.
std::vector<Color> MajorityByWalking(std::vector<Color> list, size_t target) {
  auto reserved = [](const Color& c) { return c.count == R; };
  // Squared distance over alpha-weighted channels plus alpha itself. Weighting makes colour matter
  // less as opacity falls: two entries with alpha 0 are at distance 0 whatever their colours.
  auto distance = [](const Color& x, const Color& y) {
    const int dr = (y.r * y.a - x.r * x.a) / 255, dg = (y.g * y.a - x.g * x.a) / 255,
              db = (y.b * y.a - x.b * x.a) / 255, da = y.a - x.a;
    return dr * dr + dg * dg + db * db + da * da;
  };
  while (list.size() > target) {
    const size_t last = list.size() - 1;
    // Stays equal to last as long as no partner is found, so the first candidate is taken whatever
    // its distance.
    size_t best = last;
    int bestDistance = 0;
    // Running from the end to the front with a strict comparison keeps the later entry when
    // distances are equal.
    for (size_t i = last; i-- > 0;) {
      if (reserved(list[last]) && reserved(list[i])) continue;
      const int d = distance(list[last], list[i]);
      if (best == last || d < bestDistance) best = i, bestDistance = d;
    }
    // The last colour and all in front of it are reserved, so no merge is possible and the list
    // stays longer than the target.
    if (best == last) break;
    // Taken as copies, because the erasures below move the elements.
    const Color a = list[last], b = list[best];
    // A reserved colour stays, the other one leaves.
    if (reserved(a) || reserved(b)) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(reserved(a) ? best : last));
      continue;
    }
    // best is smaller than last, so erasing last first leaves the index best valid.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(last));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(best));
    // Two counts at the limit add up to 4294967294, and a channel times a count is larger still,
    // so the mean needs 64 bits.
    const int64_t na = a.count, nb = b.count;
    auto mean = [&](int ca, int cb) { return static_cast<int>((ca * na + cb * nb) / (na + nb)); };
    // Rounds a channel to five bits and spreads it back over eight: 200 gives 816 / 33 = 24 and
    // then 24 << 3 | 24 >> 2 = 198.
    auto bin5 = [](int c) { return (4 * c + 16) / 33 << 3 | (4 * c + 16) / 33 >> 2; };
    const int a4 = (mean(a.a, b.a) + 8) / 17;
    const Color merged{bin5(mean(a.r, b.r)), bin5(mean(a.g, b.g)), bin5(mean(a.b, b.b)), a4 << 4 | a4,
                       static_cast<int>(std::min<int64_t>(na + nb, INT32_MAX))};
    // Goes in by its new count. An equal colour already in the list is not looked for, so both
    // entries would stay.
    InsertByWalking(list, merged);
  }
  return list;
}

TEST(VClutConverter, MajorityMergesAsAWalkOverTheListWouldWhateverTheListLooksLike) {
  struct Case {
    const char* name;
    void (*fill)(VClutConverter&, std::mt19937&);
  } cases[] = {
      {"distinct colours in order of count",
       [](VClutConverter& c, std::mt19937& random) {
         for (int i = 0; i < 3000; ++i) {
           const uint32_t v = random();
           // Falling counts from 3000 to 1 let each new colour go straight to the end.
           c.AddColor(v & 255, v >> 8 & 255, v >> 16 & 255, 255, 3000 - i);
         }
       }},
      {"counts raised in place, some translucent colours",
       [](VClutConverter& c, std::mt19937& random) {
         std::vector<uint32_t> colors;
         for (int i = 0; i < 3000; ++i) colors.push_back(random());
         const int alphas[] = {255, 255, 255, 0, 128, 17};
         auto add = [&](uint32_t v, int32_t count) {
           const int a = alphas[v >> 24 & 3] == 17 ? static_cast<int>(v >> 24) : alphas[(v >> 24) % 6];
           c.AddColor(v & 255, v >> 8 & 255, v >> 16 & 255, a, count);
         };
         for (size_t i = 0; i < colors.size(); ++i) add(colors[i], static_cast<int32_t>(1 + random() % 40));
         // Alpha depends on v alone, so every seventh colour meets its own entry again. Its count
         // grows without the entry moving, which leaves the list out of count order.
         for (size_t i = 0; i < colors.size(); i += 7) add(colors[i], static_cast<int32_t>(1 + random() % 200));
       }},
      {"reserved colours in the middle and at the end",
       [](VClutConverter& c, std::mt19937& random) {
         for (int i = 0; i < 1500; ++i) {
           const uint32_t v = random();
           c.AddColor(v & 255, v >> 8 & 255, v >> 16 & 255, 255, static_cast<int32_t>(1 + random() % 20));
         }
         // Reserves an entry where it stands, some 700 places from the front, while the new
         // reserved colour after it goes to the end. The merging has to cope with both places.
         const VClutEntry* middle = c.GetFirst();
         for (int i = 0; i < 700; ++i) middle = middle->next;
         c.ReserveColor(middle->red, middle->green, middle->blue, middle->alpha);
         c.ReserveColor(10, 200, 30, 255);
       }},
      {"crowded into a few bins",
       [](VClutConverter& c, std::mt19937& random) {
         for (int i = 0; i < 2000; ++i) {
           const uint32_t v = random();
           // Channels lie between 96 and 111, which round to 12 or 13 in five bits. Merged colours
           // thus use just the channel values 99 and 107, and equal distances are frequent.
           c.AddColor(96 + (v & 15), 96 + (v >> 4 & 15), 96 + (v >> 8 & 15), 255,
                      static_cast<int32_t>(1 + random() % 9));
         }
       }},
      // Rising counts: the first entry is the only one below all in front of
      // it, and each last colour lies beside the one at the front.
      {"rising counts, each colour beside the one at the far end",
       [](VClutConverter& c, std::mt19937&) {
         // Indices i and 1023 - i share a cell and differ by 1 in red: 0 gives (8,8,8) and 1023
         // gives (9,8,8).
         auto color = [](int i) {
           const int j = i < 512 ? i : 1023 - i;
           return std::array<int, 3>{32 * (j % 8) + 8 + (i < 512 ? 0 : 1), 32 * (j / 8 % 8) + 8, 32 * (j / 64) + 8};
         };
         // Equal counts keep the colours in the order of i. The second loop then raises each to 1
         // + i in place; adding them with rising counts at once would have put each new one at the
         // front instead.
         for (int i = 0; i < 1024; ++i) c.AddColor(color(i)[0], color(i)[1], color(i)[2], 255, 1);
         for (int i = 1; i < 1024; ++i) c.AddColor(color(i)[0], color(i)[1], color(i)[2], 255, i);
       }},
  };
  for (const Case& c : cases) {
    VClutConverter converter(nullptr);
    std::mt19937 random(11);
    c.fill(converter, random);
    // Must be worked out before Convert, which changes the list it starts from. 256 is the target
    // for no free entries.
    const std::vector<Color> expected = MajorityByWalking(List(converter), 256);
    ASSERT_EQ(converter.Convert(VClutStrategy::Majority, 0), 1) << c.name;
    EXPECT_EQ(List(converter), expected) << c.name;
  }
}

// A converter beside a plain list that AddColor and ReserveColor change as
// the walk over the list would.
struct ConverterAndWalk {
  VClutConverter converter{nullptr};
  std::vector<Color> walked;

  // Finds the walked entry of a colour or gives null. The pointer holds only until the vector next
  // grows or shrinks.
  Color* Walked(int r, int g, int b, int a) {
    for (Color& c : walked)
      if (c.r == r && c.g == g && c.b == b && c.a == a) return &c;
    return nullptr;
  }
  void Add(int r, int g, int b, int a, int32_t count) {
    converter.AddColor(r, g, b, a, count);
    // A known colour gains in place, up to the limit, unless it is reserved. An unknown one is
    // inserted by its count, and a count of 0 adds nothing.
    if (Color* c = Walked(r, g, b, a)) {
      if (c->count != R) c->count = static_cast<int>(std::min<int64_t>(int64_t{c->count} + count, INT32_MAX));
    } else if (count != 0) {
      InsertByWalking(walked, {r, g, b, a, count});
    }
  }
  // Colour i of a small pool, so that colours repeat.
  void Add(uint32_t i, int32_t count) { Add(i & 255, i >> 8 & 255, 40, 255, count); }
  // Uses the same mapping from i to a colour as Add, so a reserved index can hit a colour that was
  // added before.
  void Reserve(uint32_t i) { Reserve(i & 255, i >> 8 & 255, 40, 255); }
  void Reserve(int r, int g, int b, int a) {
    converter.ReserveColor(r, g, b, a);
    // A known colour becomes reserved where it stands; a new one goes behind everything else.
    if (Color* c = Walked(r, g, b, a))
      c->count = R;
    else
      walked.push_back({r, g, b, a, R});
  }
  // After a conversion the walk goes on from the converter's list.
  void Convert(VClutStrategy strategy, int free) {
    converter.Convert(strategy, free);
    // Takes over the merged list without checking it. What is tested afterwards is where later
    // colours go in a list that a conversion has changed.
    walked = List(converter);
  }
};

TEST(VClutConverter, PlacesNewColoursAsAWalkOverTheListWouldHoweverTheCountsCome) {
  struct Case {
    const char* name;
    void (*run)(ConverterAndWalk&, std::mt19937&);
  } cases[] = {
      {"distinct colours in random count order",
       [](ConverterAndWalk& w, std::mt19937& random) {
         for (int i = 0; i < 4000; ++i) w.Add(static_cast<uint32_t>(i), static_cast<int32_t>(1 + random() % 100000));
       }},
      {"few distinct counts: new colours go behind all of equal count",
       [](ConverterAndWalk& w, std::mt19937& random) {
         for (int i = 0; i < 3000; ++i) w.Add(static_cast<uint32_t>(i), static_cast<int32_t>(1 + random() % 4));
       }},
      {"counts raised in place leave the list unsorted",
       [](ConverterAndWalk& w, std::mt19937& random) {
         // 4000 additions share 1500 colours, so many of them raise an existing count.
         for (int i = 0; i < 4000; ++i) w.Add(random() % 1500, static_cast<int32_t>(1 + random() % 300));
       }},
      {"colours reserved in place and new, zero counts between",
       [](ConverterAndWalk& w, std::mt19937& random) {
         for (int i = 0; i < 4000; ++i) {
           // One draw decides both the action and, through bits 8 to 18, the colour, so reserving
           // often hits a colour already in the list.
           const uint32_t v = random();
           if (v % 13 == 0)
             w.Reserve(v >> 8 & 2047);
           else
             w.Add(v >> 8 & 2047, v % 7 == 0 ? 0 : static_cast<int32_t>(1 + v % 500));
         }
       }},
      {"counts that overflow stay at the top, tied",
       [](ConverterAndWalk& w, std::mt19937& random) {
         for (int i = 0; i < 3000; ++i) {
           const uint32_t v = random();
           // A third of the additions carry the largest count, so further additions to those
           // colours must stay at the limit, and new ones queue behind their equals.
           w.Add(v % 1000, v % 3 == 0 ? INT32_MAX : static_cast<int32_t>(v % 0x40000000));
         }
       }},
      {"colours added after conversions that merged and removed entries",
       [](ConverterAndWalk& w, std::mt19937& random) {
         for (VClutStrategy strategy : kStrategies) {
           for (int i = 0; i < 700; ++i) {
             const uint32_t v = random();
             if (v % 29 == 0)
               w.Reserve(v >> 8 & 4095);
             else
               w.Add(v >> 8 & 4095, static_cast<int32_t>(1 + v % 50));
           }
           // 56 free entries leave 200, and the next round adds its colours to this remainder.
           w.Convert(strategy, 56);
         }
         for (int i = 0; i < 700; ++i) w.Add(random() % 4096, static_cast<int32_t>(1 + random() % 50));
       }},
  };
  for (const Case& c : cases) {
    ConverterAndWalk w;
    std::mt19937 random(5);
    c.run(w, random);
    EXPECT_EQ(List(w.converter), w.walked) << c.name;
    // The count has to follow insertions, merges and removals just as the list itself does.
    EXPECT_EQ(w.converter.GetCount(), static_cast<int>(w.walked.size())) << c.name;
  }
}

// A conversion that stops early leaves the list as far as it got: after the
// one merge a cancel allows, or when only reserved colours are left.
TEST(VClutConverter, AMajorityConversionStoppedEarlyLeavesTheListAWalkWouldLeave) {
  struct Case {
    const char* name;
    int reserved;
    bool cancel;
  } cases[] = {
      {"cancelled", 0, true},
      {"more reserved colours than the target", 300, false},
  };
  for (const Case& c : cases) {
    VClutConverter converter(nullptr);
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
      const uint32_t v = random();
      converter.AddColor(v & 255, v >> 8 & 255, v >> 16 & 255, 255, static_cast<int32_t>(1 + random() % 50));
    }
    for (int i = 0; i < c.reserved; ++i) converter.ReserveColor(i, 7, 250 - i / 2, 255);
    // Cancelling comes before the conversion and still takes effect: one merge is done, hence a
    // target of one entry less than at the start.
    if (c.cancel) converter.Cancel();
    const std::vector<Color> start = List(converter);
    const std::vector<Color> expected = MajorityByWalking(start, c.cancel ? start.size() - 1 : 256);
    // Merged as far as the reserved colours alone.
    if (!c.cancel) {
      // The 300 reserved colours outnumber the 256 entries. They take in the other colours and
      // then refuse each other.
      ASSERT_EQ(expected.size(), static_cast<size_t>(c.reserved)) << c.name;
    }
    EXPECT_EQ(converter.Convert(VClutStrategy::Majority, 0), 0) << c.name;
    ASSERT_EQ(List(converter), expected) << c.name;
    EXPECT_EQ(converter.GetCount(), static_cast<int>(expected.size())) << c.name;
    // The list stays usable: its colours are found again.
    converter.AddColor(expected.front().r, expected.front().g, expected.front().b, expected.front().a, 1);
    // If the lookup had lost the entry, the colour would have been added anew and the count would
    // be one higher.
    EXPECT_EQ(converter.GetCount(), static_cast<int>(expected.size())) << c.name;
  }
}

TEST(VClutConverter, ACancelledConversionStopsAfterOneMergeAndSaysSoOnce) {
  for (VClutStrategy strategy : kStrategies) {
    VLogSink log;
    VClutConverter converter(&log);
    // Green steps up once red has run through 256 values, so the 300 colours are distinct and one
    // merge leaves 299.
    for (int i = 0; i < 300; ++i) converter.AddColor(i % 256, i / 256, 0, 255, 1 + i);
    converter.Cancel();
    EXPECT_EQ(converter.Convert(strategy, 0), 0) << strategy;
    EXPECT_EQ(converter.GetCount(), 299) << strategy;
    std::vector<std::string> lines = Messages(log);
    ASSERT_EQ(lines.size(), 2u);
    // The first line is the start message; the abort must follow it once and as a fatal message.
    EXPECT_EQ(lines[1], Fatal(VClutConverter::MsgAborted));
  }
}

// Gives each file test an empty folder, a log and the path of a clut file that does not exist
// until something writes it.
class ClutFiles : public ::testing::Test {
protected:
  TempFolder folder;
  VLogSink log;
  // Initialised from folder, so it has to be declared after it.
  VFile clut{folder.Text("Out.txt")};
};

TEST_F(ClutFiles, OneEntryIsWrittenAsTheLastEntry) {
  VClutConverter converter(&log);
  converter.AddColor(0x12, 0x34, 0x56, 0x78, 1);
  // A single entry is first and last at once. Its hex digits run red, green, blue, alpha, and
  // lines end in CR LF.
  ASSERT_EQ(converter.WriteClutFile(clut), 1);
  EXPECT_EQ(FileBytes(folder.Path("Out.txt")),
            "$version 1.0\r\n\r\nclut\r\n{\r\n  #12345678  //   0: RGBA(  18,  52,  86, 120 )\r\n};\r\n");
  EXPECT_EQ(Messages(log), (std::vector<std::string>{VLogSuccess::logClass.ToUtf8() + ": " +
                                                     VClutConverter::MsgGenerated.Format(u"Out.txt").ToUtf8()}));
}

TEST_F(ClutFiles, AnEmptyOrProtectedTargetIsRefusedAndKept) {
  VClutConverter converter(&log);
  // Without colours the call fails before it creates the target.
  EXPECT_EQ(converter.WriteClutFile(clut), 0);
  EXPECT_FALSE(clut.Exists());
  converter.AddColor(1, 2, 3, 4, 5);
  folder.Write("Out.txt", "old");
  clut.SetReadOnly(1);
  EXPECT_EQ(converter.WriteClutFile(clut), 0);
  // Lifted again because some platforms refuse to delete a read-only file.
  clut.SetReadOnly(0);
  EXPECT_EQ(FileBytes(folder.Path("Out.txt")), "old");
  EXPECT_EQ(Messages(log), (std::vector<std::string>{Fatal(VClutConverter::MsgNoColors),
                                                     Fatal(VClutConverter::MsgWriteProtected.Format(clut))}));
}

TEST_F(ClutFiles, TheStatisticFileFeedsTheConverterAndTheClutReadsBack) {
  VFile statisticFile(folder.Text("ColorStatistic.txt"));
  VClutConverter missing(&log);
  EXPECT_EQ(missing.ReadStatisticFile(statisticFile), 0);
  // Checked before the second converter writes to the same log.
  EXPECT_EQ(Messages(log), (std::vector<std::string>{Fatal(VClutConverter::MsgStatisticNotFound)}));

  VColorStatistic statistic(nullptr);
  // The multiplication wraps in 32 bits and scatters the small numbers; the shift leaves 24 bits
  // of colour below an opaque alpha.
  for (int i = 0; i < 1000; ++i) statistic.ColorStatCallback(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
  ASSERT_EQ(statistic.WriteStatisticFile(statisticFile), 1);
  VClutConverter converter(&log);
  ASSERT_EQ(converter.ReadStatisticFile(statisticFile), 1);
  // Makes sure that the conversion below really has to merge.
  EXPECT_GT(converter.GetCount(), 256);
  ASSERT_EQ(converter.Convert(VClutStrategy::Popularity, 16), 1);
  ASSERT_EQ(converter.WriteClutFile(clut), 1);

  VMemoryStream text;
  VFileStream::ReadText(clut, text);
  VClutReader reader(&text, &log, clut);
  uint32_t values[256];
  ASSERT_TRUE(reader.ReadVersion());
  // 16 free entries leave 240 of 256, and the file must hold precisely these, in list order.
  ASSERT_EQ(reader.ReadClut(values, 2, 256), 240);
  const VClutEntry* first = converter.GetFirst();
  EXPECT_EQ(values[0], first->GetKey());
}

TEST_F(ClutFiles, AGenerationThreadRunsAndCanBeCancelledWhileThePollerWaits) {
  VFile statisticFile(folder.Text("ColorStatistic.txt"));
  VColorStatistic statistic(nullptr);
  for (int i = 0; i < 3000; ++i) statistic.ColorStatCallback(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
  ASSERT_EQ(statistic.WriteStatisticFile(statisticFile), 1);

  {
    // No entries are left free, so all 256 are filled and the reserved opaque red, last in the
    // list, comes out at index 255.
    VClutThread thread(&log, statisticFile, {0xFF0000FFu}, VClutStrategy::Diversity, 0, clut);
    thread.Start();
    while (!thread.IsDone()) VThread::Sleep(1);
    EXPECT_EQ(thread.GetResult(), 1);
  }
  VMemoryStream text;
  VFileStream::ReadText(clut, text);
  VClutReader reader(&text, nullptr, clut);
  uint32_t values[256];
  ASSERT_TRUE(reader.ReadVersion());
  ASSERT_EQ(reader.ReadClut(values, 2, 256), 256);
  EXPECT_EQ(values[255], 0xFF0000FFu);

  // A log of its own keeps the messages of the finished run apart from those of the cancelled one.
  VLogSink cancelLog;
  VFile other(folder.Text("Other.txt"));
  {
    VClutThread thread(&cancelLog, statisticFile, {}, VClutStrategy::Majority, 0, other);
    thread.Start();
    // May arrive before the conversion begins or while it runs; either way the result must be 0
    // and no file may appear.
    thread.Cancel();
    // The result and the log are read only after the thread has ended.
    thread.Wait();
    EXPECT_EQ(thread.GetResult(), 0);
  }
  EXPECT_FALSE(other.Exists());
  EXPECT_EQ(Messages(cancelLog).back(), Fatal(VClutConverter::MsgAborted));

  // Destroyed while it runs, or before it ever ran.
  { VClutThread(&cancelLog, statisticFile, {}, VClutStrategy::Popularity, 0, other).Start(); }
  { VClutThread never(&cancelLog, statisticFile, {}, VClutStrategy::Popularity, 0, other); }
}

}  // namespace
