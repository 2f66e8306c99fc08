#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/VClutConverter.h"
#include "imaging/VClutOrderTree.h"

// The colour distance of two entries: the premultiplied colour differences
// truncated toward zero, squared, plus the squared alpha difference.
inline int32_t ClutDistance(const VClutEntry* a, const VClutEntry* b) {
  int dr = (b->red * b->alpha - a->red * a->alpha) / 255;
  int dg = (b->green * b->alpha - a->green * a->alpha) / 255;
  int db = (b->blue * b->alpha - a->blue * a->alpha) / 255;
  int da = b->alpha - a->alpha;
  return dr * dr + dg * dg + db * db + da * da;
}

// The colour two ordinary entries merge into: the count-weighted mean of
// each channel, truncated, then rounded to the bins of the colour statistic
// (five bits for red, green and blue, four for alpha). Keys as VClutEntry::GetKey.
inline uint32_t ClutMergedKey(uint32_t a, int64_t na, uint32_t b, int64_t nb) {
  const int64_t total = na + nb;
  auto mean = [&](int shift) {
    return static_cast<int>(((a >> shift & 255) * na + (b >> shift & 255) * nb) / total);
  };
  auto round5 = [](int c) {
    const int c5 = (4 * c + 16) / 33;
    return static_cast<uint32_t>(c5 << 3 | c5 >> 2);
  };
  const int a4 = (mean(24) + 8) / 17;
  return round5(mean(0)) | round5(mean(8)) << 8 | round5(mean(16)) << 16 | static_cast<uint32_t>(a4 << 4 | a4) << 24;
}

// The entry before the last one at the smallest distance from it, the one
// nearer the end among equal ones; reserved ones are skipped when the last
// one is reserved. Null when there is none.
inline VClutEntry* ClutNearestByScan(const VClutEntry* last) {
  VClutEntry* best = nullptr;
  int32_t bestDistance = 0;
  for (VClutEntry* candidate = last->previous; candidate; candidate = candidate->previous) {
    if (last->IsReserved() && candidate->IsReserved()) continue;
    int32_t distance = ClutDistance(last, candidate);
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// A running Majority conversion. It works on a copy of the list, sixteen
// bytes per entry linked by indices and laid out in list order, so that a
// large list stays within the cache where forty-byte entries would not, and
// hands the list back once at the end. It sees the entries two ways, so that
// each merge costs about log n instead of a walk over the list:
// - their list order, by its lows: the entries whose count is below every
//   count in front of them. A new entry goes before the first entry with a
//   smaller count, which is always a low, so a map from the lows' counts to
//   them places it; each entry belongs to the low in front of it, and the
//   list order is that of descending low and, within a low, of joining it,
//   which decides equal distances without a walk. A low that leaves hands
//   its entries to the low in front of it, and those below that become lows.
//   A list in order of count has a low per count. Should the handing over cost more
//   than a few passes over the list, the order is kept as a treap keyed by
//   position instead, whose nodes know the size and the smallest count of
//   their subtree;
// - their premultiplied colours in a uniform grid of cells, searched ring by
//   ring around the wanted colour until no unseen cell can hold a nearer one.
//   A cell in use keeps its points in a cache line of its own, further ones
//   in lines chained from it, and a bit per cell says whether it holds any,
//   so that a search reads one line per cell that can hold a nearer entry.
// The cells are sized by how many of them the colours occupy, not by how many
// there are: an opaque image fills a single alpha slab and a photo a thin part
// of the colour space, so a grid sized for colours spread over all four axes
// would put ever more of them into each cell as the list grows. The grid is
// sized again whenever the list has halved, and a search that would visit
// more cells than there are entries walks the list instead.
class VClutConverter::VNearestSearch {
public:
  // The converter's list, which stays untouched until WriteBack.
  explicit VNearestSearch(VClutConverter& converter);

  int32_t Count() const { return count_; }
  // One Majority step: the last entry merged with its nearest one; false
  // when it has none or they cannot merge.
  bool Step();
  // The converter's list becomes the one merged so far: the entries still
  // there keep their records, merged ones get new ones.
  void WriteBack();

private:
  // An entry of the list: its colour as VClutEntry::GetKey gives it, its
  // count, and its neighbours (-1 for none). Its index is its identity.
  struct VRecord {
    uint32_t color;
    int32_t count;
    int32_t previous, next;
  };

  // The lows by descending count (no two lows have the same count), in
  // short sorted blocks, so that finding or placing one reads a small array
  // of the blocks' first counts and one block instead of a tree's nodes.
  class VLows {
  public:
    // A place: the block's rank and the index in it; the end is past the last block.
    struct VAt {
      int32_t block = 0, index = 0;
    };
    bool Empty() const { return order_.empty(); }
    VAt End() const { return {static_cast<int32_t>(order_.size()), 0}; }
    bool IsEnd(VAt at) const { return at.block == static_cast<int32_t>(order_.size()); }
    // The first low with a count below the given one, or the end.
    VAt Below(int32_t count) const { return Find(count, true); }
    // The first low with a count not above the given one, or the end.
    VAt AtMost(int32_t count) const { return Find(count, false); }
    // The low before the place; the place must not be the first one.
    VAt Previous(VAt at) const;
    int32_t Count(VAt at) const { return blocks_[order_[at.block]].counts[at.index]; }
    int32_t Entry(VAt at) const { return blocks_[order_[at.block]].entries[at.index]; }
    void Insert(int32_t count, int32_t entry) { Insert(Below(count), count, entry); }
    // At its place, which must be the given one.
    void Insert(VAt at, int32_t count, int32_t entry);
    // The low of the count, which must be there.
    void Erase(int32_t count);
    void Erase(VAt at);
    void Clear();
    // Room for twice the blocks in use.
    void Reserve();

  private:
    VAt Find(int32_t count, bool below) const;
    static constexpr int kBlock = 64;
    struct VBlock {
      int32_t size;
      int32_t counts[kBlock];
      int32_t entries[kBlock];
    };
    // The blocks in order, their first (largest) counts, and the blocks.
    std::vector<int32_t> order_;
    std::vector<int32_t> firsts_;
    std::vector<VBlock> blocks_;
    std::vector<int32_t> freeBlocks_;
  };

  // The identity's node in the tree.
  void SetNode(int32_t id, int32_t node);

  // An entry as the grid keeps it, eight bytes: its colour and its identity.
  struct VPoint {
    uint32_t color;
    uint32_t id : 30;
    uint32_t reserved : 1;
    uint32_t isLow : 1;
  };
  // Per identity its place in the list order while that is kept by lows:
  // the count of the entry's low and when it joined it.
  struct VPlace {
    int32_t low;
    uint32_t sequence;
  };
  // A cell's first points, or the next ones of a crowded cell, in one cache line.
  static constexpr int kLinePoints = 7;
  struct alignas(64) VLine {
    VPoint points[kLinePoints];
    // The cell's next line, or -1.
    int32_t more = -1;
    // In a cell's own line: the points of the cell.
    int32_t size = 0;
  };

  // The list's operations on the records, as the converter's on its entries.
  // The first entry with a count below the given one; the list must hold one.
  int32_t FirstWithSmallerCount(int32_t count);
  void Insert(uint32_t color, int32_t count);
  void Remove(int32_t entry);
  bool Merge(int32_t a, int32_t b);
  // The entry was linked in before the given one, or at the end without one.
  void Inserted(int32_t entry, int32_t before);
  // As ClutNearestByScan (last is the list's last entry); -1 for none.
  int32_t NearestTo(int32_t last);
  int32_t NearestByScan(int32_t last) const;

  static VPoint PointOf(const VRecord& record);
  // Red, green and blue premultiplied by alpha, and alpha.
  static void Premultiplied(uint32_t color, int32_t q[4]);
  void CellOf(const int32_t q[4], int32_t cell[4]) const;
  size_t CellOf(uint32_t color) const;
  size_t CellIndex(const int32_t cell[4]) const;
  // Alpha outermost, so that the cells of an opaque image are one block.
  size_t CellIndex(int32_t red, int32_t green, int32_t blue, int32_t alpha) const {
    return ((static_cast<size_t>(alpha) * cells_[0] + red) * cells_[1] + green) * cells_[2] + blue;
  }
  bool Filled(size_t cell) const { return filled_[cell >> 6] >> (cell & 63) & 1; }
  // Every point of a cell from its first line; the lines are lines_, as
  // they may be changed or not.
  template <class Lines, class Visit>
  static void ForEachPoint(Lines& lines, int32_t first, Visit visit);
  int32_t NewLine();
  void Put(size_t cell, VPoint point);
  // The point, which is in the cell, leaves it.
  void Drop(size_t cell, VPoint* point);
  // The entry's point; the cell is set.
  VPoint* Locate(int32_t entry, size_t& cell);
  // The entry's point goes into the grid.
  void AddPoint(VPoint point, const VPlace& place, int32_t node);
  void BuildGrid();
  // The entries of a low that leaves go to the low in front of it.
  void HandOver(int32_t low);
  // From the lows to the treap.
  void BuildTree();

  VClutConverter& converter_;
  // The list: the records, the free ones, its ends, per record the
  // converter's entry it stands for, and a bit per record for whether it
  // holds a merged colour instead, so that a merge reads no entry pointer.
  std::vector<VRecord> records_;
  std::vector<int32_t> freeRecords_;
  int32_t first_ = -1, last_ = -1;
  std::vector<VClutEntry*> origins_;
  std::vector<uint64_t> merged_;

  // The list order once the lows are given up, naming identities.
  VClutOrderTree<int32_t> tree_;

  int count_ = 0;
  // Whether the order is kept by lows, and their counts and entries.
  bool byLows_ = true;
  VLows lows_;
  // The low the last FirstWithSmallerCount found, before which the next
  // entry is linked in, so that the map is searched once per insertion, and
  // whether a low of the entry's count stands in front of it.
  int32_t found_ = -1;
  VLows::VAt foundAt_;
  bool foundEqual_ = false;
  uint32_t sequence_ = 0;
  // Entries handed over so far, and how many may be before the treap is built.
  int64_t handed_ = 0;
  int64_t handLimit_ = 0;
  // The number of entries when the grid was last sized.
  int built_ = 0;
  // Cells per axis (powers of two; red, green and blue alike) and the bits a
  // coordinate drops.
  int32_t cells_[4] = {1, 1, 1, 1};
  int shifts_[4] = {8, 8, 8, 8};
  // Per cell its first line (-1 for none) and a bit for whether it holds
  // points; the lines, those of nearby cells side by side as the grid was
  // built; and per axis the number of points in each slab of cells, so that
  // empty slabs, such as every alpha but the opaque one of an opaque image,
  // are not visited.
  std::vector<int32_t> heads_;
  std::vector<uint64_t> filled_;
  std::vector<VLine> lines_;
  std::vector<int32_t> freeLines_;
  std::vector<int32_t> slabs_[4];
  std::vector<VPlace> places_;
  // Per identity its node while the order is kept by the treap.
  std::vector<int32_t> treapNodes_;
  // While the list is read in, the points wait for the first grid in order_.
  bool building_ = true;
  // What building the grid works in: the points with their codes.
  std::vector<std::pair<uint32_t, VPoint>> order_, sorted_;
  // What a search works in: the cells of a ring with their least distance.
  std::vector<std::pair<int32_t, int32_t>> ring_;
};
