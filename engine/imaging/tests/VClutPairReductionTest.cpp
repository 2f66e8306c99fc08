/*
 * Checks the pairwise merging of weighted colours against a slow, plainly written model. Reference
 * repeats the rules with full scans, including which of several equal distances wins, and Reduce
 * runs VClutPairReduction on the same records and gathers its output in the same form. The test
 * feeds both with repeatable random lists and demands equal colours, weights, distances and
 * buddies for each lane limit. A change of the merge order in one of them must therefore be made
 * in the other.
 */
#include "imaging/VClutPairReduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Record {
  uint32_t color;
  int32_t weight;
  int64_t distance;
  // Index of the nearest later record. 0 means none, which is unambiguous because index 0 is later
  // than no record.
  int32_t buddy;
  bool operator==(const Record&) const = default;
};

int64_t Distance(const Record& p, const Record& q) {
  int64_t sum = 0;
  for (int c = 0; c < 32; c += 8) {
    const int d = static_cast<int>(p.color >> c & 0xFF) - static_cast<int>(q.color >> c & 0xFF);
    sum += d * d;
  }
  // The weights are added unsigned because two of INT32_MAX would overflow a signed sum;
  // 4294967294 still fits. Channel differences of 3 and 4 with weights 1 and 2 give 25 x 3 = 75.
  return sum * static_cast<uint32_t>(static_cast<uint32_t>(p.weight) + static_cast<uint32_t>(q.weight));
}

// The reduction as plainly stated: full scans, merged records erased.
std::vector<Record> Reference(std::vector<Record> r, int target) {
  auto search = [&](size_t i) {
    r[i].buddy = 0, r[i].distance = INT64_MAX;
    for (size_t j = i + 1; j < r.size(); ++j) {
      const int64_t d = Distance(r[i], r[j]);
      if (r[i].buddy == 0 || d < r[i].distance) r[i].buddy = static_cast<int32_t>(j), r[i].distance = d;
    }
  };
  for (size_t i = 0; i < r.size(); ++i) search(i);
  size_t removed = 0;
  while (static_cast<int>(r.size()) > target) {
    int64_t smallest = INT64_MAX;
    for (const Record& x : r) smallest = std::min(smallest, x.distance);
    // Only a record without a later one has this distance, so with target 0 the loop ends at one
    // record.
    if (smallest == INT64_MAX) break;
    // Among equal distances the first at or after the last removal wins, and only if there is
    // none, the nearest below it. Starting at 0 each time would merge in another order.
    size_t next = removed;
    while (next < r.size() && r[next].distance != smallest) ++next;
    if (next == r.size())
      for (next = removed - 1; r[next].distance != smallest;) --next;
    const int32_t a = static_cast<int32_t>(next), b = r[next].buddy;
    const int64_t wa = r[a].weight, wb = r[b].weight;
    // Each channel is the weighted mean, truncated: 10 with weight 1 and 13 with weight 2 give 36
    // / 3 = 12.
    uint32_t color = 0;
    for (int c = 0; c < 32; c += 8)
      color |= static_cast<uint32_t>(((r[a].color >> c & 0xFF) * wa + (r[b].color >> c & 0xFF) * wb) / (wa + wb)) << c;
    r[a].color = color;
    r[a].weight = static_cast<int32_t>(std::min<int64_t>(wa + wb, INT32_MAX));
    r.erase(r.begin() + b);
    for (size_t j = b; j < r.size(); ++j) r[j].buddy -= r[j].buddy > b;
    // Searching comes after the erase so that new buddies get the shifted indices. Only the merged
    // record and those that pointed at a or b search again; others keep their buddy even if the
    // merged colour is now nearer.
    for (int32_t j = b - 1; j >= 0; --j) {
      if (r[j].buddy > b)
        --r[j].buddy;
      else if (j == a || r[j].buddy == a || r[j].buddy == b)
        search(static_cast<size_t>(j));
    }
    removed = static_cast<size_t>(b);
  }
  return r;
}

std::vector<Record> Reduce(const std::vector<Record>& input, int target) {
  std::vector<uint32_t> colors;
  std::vector<int32_t> weights;
  for (const Record& x : input) colors.push_back(x.color), weights.push_back(x.weight);
  VClutPairReduction reduction(colors.data(), weights.data(), static_cast<int>(input.size()), target);
  reduction.Run();
  const int n = reduction.Count();
  std::vector<int64_t> distances(static_cast<size_t>(n));
  std::vector<int32_t> buddies(static_cast<size_t>(n));
  reduction.Output(colors.data(), weights.data(), distances.data(), buddies.data());
  std::vector<Record> output;
  for (int i = 0; i < n; ++i) output.push_back({colors[i], weights[i], distances[i], buddies[i]});
  return output;
}

// Every vector width against the plain reduction, over records with many
// equal distances (few channel values, small weights), short lists that
// only scan, long ones that search blocks, and targets far enough below the
// count that dead records are dropped on the way.
TEST(VClutPairReduction, EveryWidthMergesAsThePlainReduction) {
  struct Case {
    int count, target, values, spread, maxWeight;
  };
  const Case cases[] = {
      {2, 1, 2, 1, 1},         {40, 0, 3, 1, 2},          {300, 100, 2, 1, 1},     {900, 255, 4, 1, 3},
      {1500, 40, 3, 60, 1},    {2600, 1000, 5, 50, 4},    {2000, 255, 256, 1, 9},  {1200, 300, 6, 40, 0},
  };
  for (const Case& c : cases) {
    std::mt19937 random(static_cast<uint32_t>(c.count * 31 + c.target));
    std::vector<Record> input;
    for (int i = 0; i < c.count; ++i) {
      uint32_t color = 0;
      // Each channel takes one of c.values levels, c.spread apart: 6 and 40 give 0, 40, 80, 120,
      // 160 and 200.
      for (int k = 0; k < 4; ++k) color |= static_cast<uint32_t>(random() % c.values * c.spread % 256) << (8 * k);
      // A maximum weight of 0 stands for weights near the largest count.
      const int32_t weight = c.maxWeight ? static_cast<int32_t>(1 + random() % c.maxWeight)
                                         : static_cast<int32_t>(INT32_MAX - random() % 1000);
      input.push_back({color, weight, 0, 0});
    }
    const std::vector<Record> expected = Reference(input, c.target);
    // The widest search again for whatever runs next, even after a failure.
    struct Widest {
      ~Widest() { VClutPairReduction::LimitLanes(16); }
    } widest;
    for (int lanes : {16, 8, 1}) {
      VClutPairReduction::LimitLanes(lanes);
      const std::vector<Record> output = Reduce(input, c.target);
      // Must stop here on unequal sizes, as mismatch below walks expected as far as output
      // reaches.
      ASSERT_EQ(output.size(), expected.size()) << c.count << " records, " << lanes << " lanes";
      const auto got = std::mismatch(output.begin(), output.end(), expected.begin()).first;
      EXPECT_TRUE(got == output.end()) << c.count << " records to " << c.target << ", " << lanes
                                       << " lanes: first difference at record " << got - output.begin();
    }
  }
}

}  // namespace
