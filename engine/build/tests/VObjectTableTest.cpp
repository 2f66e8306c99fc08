// The table of running objects by number, against a map doing the same.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "build/VObjectTable.h"
#include "model/VTag.h"

namespace {

TEST(VObjectTable, AnswersAsAMapThroughGrowthRemovalsAndShrinking) {
  // Numbers in a row as the heap hands them out, numbers that collide in a
  // small table, and the largest; taken out in an order that leaves holes
  // inside runs and runs that wrap around the end of the table.
  std::vector<std::unique_ptr<VTag>> tags;
  for (int i = 0; i < 64; ++i) tags.push_back(std::make_unique<VTag>(VString(u"t")));
  std::mt19937 random(11);
  for (int round = 0; round < 3; ++round) {
    VObjectTable table;
    std::map<uint32_t, VTag*> expected;
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= 3000; ++n) numbers.push_back(round == 0 ? n : round == 1 ? n * 16 : 0xFFFFFFFFu - n);
    numbers.push_back(0);
    for (int step = 0; step < 40000; ++step) {
      const uint32_t number = numbers[random() % numbers.size()];
      VTag* tag = tags[random() % tags.size()].get();
      switch (random() % 4) {
        case 0:
        case 1:
          table.Insert(number, tag);
          expected[number] = tag;
          break;
        case 2:
          table.Erase(number);
          expected.erase(number);
          break;
        default:
          table.Insert(number, nullptr);
          expected.erase(number);
      }
      if (step % 997 == 0 || step > 39900)
        for (uint32_t n : numbers) {
          const auto found = expected.find(n);
          ASSERT_EQ(table.Find(n), found == expected.end() ? nullptr : found->second) << round << " " << n;
        }
    }
    EXPECT_EQ(table.GetCount(), expected.size());
    // Emptied, the table gives most of its room back.
    for (uint32_t n : numbers) table.Erase(n);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_LE(table.GetCapacity(), 64u);
    EXPECT_EQ(table.Find(numbers[0]), nullptr);
  }
}

}  // namespace
