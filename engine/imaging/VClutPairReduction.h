#pragma once

#include <cstdint>
#include <vector>

// The pair reduction of the bitmap CLUT converter: every record keeps as its
// buddy the first record behind it at the smallest count-weighted distance,
// and the record with the smallest buddy distance merges with its buddy
// until the target count is reached. The results depend on the exact
// tie-breaks of that rule, so every shortcut here still finds the same
// buddy a full scan would:
// - merged-away records stay in place as dead ones until half of the
//   records are dead, so positions (and the order of ties) never shift;
// - minima of groups of 64 buddy distances find the next pair;
// - each record knows who has it as buddy, so a merge re-searches only those;
// - long searches visit the records in blocks of 16 neighbours in colour
//   space, grouped again by 16 blocks, and skip a block (or a group) when a
//   lower bound of its distances (from its bounding box and smallest
//   weight) exceeds the best one found; ranges above 8192 records, which the
//   converter never asks for, only scan.
class VClutPairReduction {
public:
  VClutPairReduction(const uint32_t* colors, const int32_t* weights, int count, int target);

  // Merges until target records remain or no record has a buddy.
  void Run();
  int Count() const { return live_; }
  // The live records in order: colour, weight, buddy distance and buddy
  // position among them (0 and the largest distance when there is none).
  void Output(uint32_t* colors, int32_t* weights, int64_t* distances, int32_t* buddies) const;

  // Caps the vector width of the searches at 16 (AVX-512), 8 (AVX2) or 1
  // lanes; the widest the processor offers below the cap is used, so tests
  // can check each path against the others.
  static void LimitLanes(int lanes);

private:
  static constexpr int kBlock = 16;
  static constexpr int kGroup = 64;

  struct VBuddy {
    int32_t index = 0;
    int64_t distance = INT64_MAX;
  };

  void Build();
  VBuddy Search(int i) const;
  void SetBuddy(int i, VBuddy buddy);
  void Link(int i);
  void Unlink(int i);
  void FillGroups();
  void SetDistance(int i, int64_t distance);
  // The position that follows the removed record b in the next numbering.
  int Merge(int r);
  void Compact(int& removed);
  int Next(int removed) const;

  int count_;
  int live_;
  int target_;
  // Per record, by position.
  std::vector<uint32_t> colors_, weights_, alive_;
  std::vector<int32_t> buddies_;
  std::vector<int64_t> distances_;
  // Who has a record as buddy: the first such record, and a doubly linked
  // list through the others.
  std::vector<int32_t> firstOf_, nextOf_, previousOf_;
  // The smallest buddy distance of each group of kGroup positions (dead
  // records and the padding of the last group count as the largest), padded
  // to a multiple of 16 groups.
  std::vector<int64_t> groupMins_;
  // Blocks of kBlock slots in colour order; an empty or dead slot has index -1.
  int blocks_ = 0;
  std::vector<uint32_t> slotColors_, slotWeights_;
  std::vector<int64_t> slotIndices_;
  std::vector<int32_t> slotOf_;
  // Per block: per-channel smallest and largest colour, smallest weight, largest index.
  std::vector<uint32_t> boxLow_, boxHigh_, minWeights_;
  std::vector<int32_t> maxIndices_;
  // The same per super block of 16 blocks, padded to a multiple of 16.
  std::vector<uint32_t> superLow_, superHigh_, superMinWeights_;
  std::vector<int32_t> superMaxIndices_;
  std::vector<int32_t> searches_;
};
