#include "imaging/VClutNearestSearch.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

// The finest grid: 64 cells per colour axis; beside them at most 2^21 cells
// in all, so that the heads stay a few megabytes.
constexpr int kFinestLevel = 6;
constexpr int kCellBits = 21;
// Entries per occupied cell that a grid aims at: fewer cells leave more
// entries to compare, more cells more empty ones to visit.
constexpr int kPerCell = 4;

// The eight bits of a coordinate every fourth bit apart.
uint32_t Spread(uint32_t x) {
  x = (x | x << 12) & 0x000F000Fu;
  x = (x | x << 6) & 0x03030303u;
  return (x | x << 3) & 0x11111111u;
}

// The coordinates' bits interleaved from the highest: the cell of an entry
// in a grid of 2^level cells per axis is the code's top 4 x level bits, so
// the entries of every cell of every grid are neighbours in code order.
uint32_t Morton(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return Spread(red / 255) << 3 | Spread(green / 255) << 2 | Spread(blue / 255) << 1 | Spread(alpha);
}

// By descending code, a byte at a time from the lowest, a byte that all
// codes share skipped: a few passes instead of a comparison sort's log n.
// The order of equal codes does not matter.
void SortByCode(std::vector<std::pair<uint32_t, int32_t>>& order, std::vector<std::pair<uint32_t, int32_t>>& buffer) {
  buffer.resize(order.size());
  for (int shift = 0; shift < 32; shift += 8) {
    size_t starts[257] = {};
    for (const auto& item : order) ++starts[256 - (item.first >> shift & 255)];
    if (std::find(starts + 1, starts + 257, order.size()) != starts + 257) continue;
    for (int digit = 1; digit < 257; ++digit) starts[digit] += starts[digit - 1];
    for (const auto& item : order) buffer[starts[255 - (item.first >> shift & 255)]++] = item;
    order.swap(buffer);
  }
}

// A slot of the pool: a freed one again, or a new one.
template <class T>
int32_t Take(std::vector<T>& pool, std::vector<int32_t>& free) {
  if (free.empty()) {
    pool.emplace_back();
    return static_cast<int32_t>(pool.size() - 1);
  }
  const int32_t slot = free.back();
  free.pop_back();
  return slot;
}

}  // namespace

VClutConverter::VNearestSearch::VNearestSearch(VClutEntry* first) {
  // One cell until all are in.
  heads_.assign(1, -1);
  for (auto& slab : slabs_) slab.assign(1, 0);
  for (VClutEntry* entry = first; entry; entry = entry->next) Inserted(entry, nullptr);
  handLimit_ = 4 * int64_t{count_} + 1024;
  // Room for what the merges free, so that no buffer grows while they run:
  // a large allocation makes the allocator sort every small block freed so far.
  freePoints_.reserve(static_cast<size_t>(count_));
  lows_.Reserve();
  BuildGrid();
}

// --- The list order ------------------------------------------------------------

int32_t VClutConverter::VNearestSearch::NewNode(int32_t count, int32_t point) {
  const int32_t node = Take(nodes_, free_);
  random_ ^= random_ << 13, random_ ^= random_ >> 17, random_ ^= random_ << 5;
  nodes_[node] = {-1, -1, -1, random_, 1, count, count, point};
  return node;
}

void VClutConverter::VNearestSearch::Update(int32_t node) {
  VNode& n = nodes_[node];
  n.size = 1 + Size(n.left) + Size(n.right);
  n.minCount = std::min({n.count, MinCount(n.left), MinCount(n.right)});
}

void VClutConverter::VNearestSearch::RotateUp(int32_t node) {
  const int32_t parent = nodes_[node].parent, grand = nodes_[parent].parent;
  if (nodes_[parent].left == node) {
    const int32_t moved = nodes_[node].right;
    nodes_[parent].left = moved;
    if (moved >= 0) nodes_[moved].parent = parent;
    nodes_[node].right = parent;
  } else {
    const int32_t moved = nodes_[node].left;
    nodes_[parent].right = moved;
    if (moved >= 0) nodes_[moved].parent = parent;
    nodes_[node].left = parent;
  }
  nodes_[parent].parent = node;
  nodes_[node].parent = grand;
  if (grand < 0)
    root_ = node;
  else
    (nodes_[grand].left == parent ? nodes_[grand].left : nodes_[grand].right) = node;
  Update(parent);
  Update(node);
}

void VClutConverter::VNearestSearch::Link(int32_t node, int32_t before) {
  int32_t parent = -1;
  bool left = false;
  if (root_ < 0) {
    root_ = node;
  } else if (before < 0) {
    for (parent = root_; nodes_[parent].right >= 0;) parent = nodes_[parent].right;
  } else if (nodes_[before].left < 0) {
    parent = before;
    left = true;
  } else {
    for (parent = nodes_[before].left; nodes_[parent].right >= 0;) parent = nodes_[parent].right;
  }
  if (parent >= 0) (left ? nodes_[parent].left : nodes_[parent].right) = node;
  nodes_[node].parent = parent;
  for (int32_t up = node; up >= 0; up = nodes_[up].parent) Update(up);
  while (nodes_[node].parent >= 0 && nodes_[node].priority > nodes_[nodes_[node].parent].priority) RotateUp(node);
}

void VClutConverter::VNearestSearch::Unlink(int32_t node) {
  while (nodes_[node].left >= 0 && nodes_[node].right >= 0) {
    const int32_t l = nodes_[node].left, r = nodes_[node].right;
    RotateUp(nodes_[l].priority > nodes_[r].priority ? l : r);
  }
  const int32_t child = nodes_[node].left >= 0 ? nodes_[node].left : nodes_[node].right;
  const int32_t parent = nodes_[node].parent;
  if (child >= 0) nodes_[child].parent = parent;
  if (parent < 0)
    root_ = child;
  else
    (nodes_[parent].left == node ? nodes_[parent].left : nodes_[parent].right) = child;
  for (int32_t up = parent; up >= 0; up = nodes_[up].parent) Update(up);
}

int32_t VClutConverter::VNearestSearch::Position(int32_t node) const {
  int32_t position = Size(nodes_[node].left);
  for (int32_t up = node; nodes_[up].parent >= 0; up = nodes_[up].parent) {
    const int32_t parent = nodes_[up].parent;
    if (nodes_[parent].right == up) position += Size(nodes_[parent].left) + 1;
  }
  return position;
}

VClutEntry* VClutConverter::VNearestSearch::FirstWithSmallerCount(int32_t count) {
  if (byLows_) {
    // Found with the low of the same count, which the new entry joins.
    const VLows::VAt at = lows_.Below(count);
    foundEqual_ = (at.block | at.index) != 0 && lows_.Count(lows_.Previous(at)) == count;
    found_ = lows_.Entry(at);
    foundAt_ = at;
    return found_;
  }
  for (int32_t node = root_; node >= 0;) {
    const VNode& n = nodes_[node];
    if (MinCount(n.left) < count)
      node = n.left;
    else if (n.count < count)
      return EntryOf(node);
    else
      node = n.right;
  }
  return nullptr;
}

void VClutConverter::VNearestSearch::Inserted(VClutEntry* entry, VClutEntry* before) {
  int32_t node = -1, low = entry->count;
  bool isLow = false;
  if (byLows_) {
    // The low in front of the new place; the entry belongs to it unless its
    // count is smaller. The place before is that of a low.
    bool joins;
    VLows::VAt at = foundAt_;
    if (before && found_ == before) {
      joins = foundEqual_;
    } else {
      at = before ? lows_.AtMost(before->count) : lows_.End();
      joins = (at.block | at.index) != 0 && lows_.Count(lows_.Previous(at)) <= entry->count;
      if (joins) low = lows_.Count(lows_.Previous(at));
    }
    if (!joins) {
      lows_.Insert(at, entry->count, entry);
      isLow = true;
    }
    found_ = nullptr;
  } else {
    node = NewNode(entry->count, -1);
    Link(node, before ? NodeOf(before) : -1);
  }
  ++count_;
  VPoint point = PointOf(entry);
  point.isLow = isLow;
  AddPoint(point, entry, {node, low, sequence_++});
}

void VClutConverter::VNearestSearch::Removed(const VClutEntry* entry) {
  int32_t* link = LinkOf(entry);
  if (!link) return;
  if (byLows_ && points_[*link].isLow) HandOver(entry);
  const int32_t point = *link;
  if (!byLows_) {
    const int32_t node = infos_[point].node;
    Unlink(node);
    nodes_[node].size = 0;
    free_.push_back(node);
  }
  *link = points_[point].next;
  entries_[point] = nullptr;
  freePoints_.push_back(point);
  int32_t cell[4];
  CellOf(points_[point], cell);
  for (int k = 0; k < 4; ++k) --slabs_[k][cell[k]];
  --count_;
  // Sparser cells cost longer searches: sized again when the list has halved.
  if (count_ > 0 && 2 * count_ <= built_) BuildGrid();
}

void VClutConverter::VNearestSearch::HandOver(const VClutEntry* low) {
  found_ = nullptr;
  // The count of the low in front matters only when there are entries to hand over.
  const bool any = low->next && low->next->count >= low->count;
  bool front = true;
  int32_t floor = 0;
  if (any) {
    const VLows::VAt at = lows_.AtMost(low->count);
    front = (at.block | at.index) != 0;
    if (front) floor = lows_.Count(lows_.Previous(at));
    lows_.Erase(at);
  } else {
    lows_.Erase(low->count);
  }
  // The entries of the low are those behind it up to the next low, the first
  // entry with a smaller count.
  for (VClutEntry* entry = low->next; entry && entry->count >= low->count; entry = entry->next) {
    if (++handed_ > handLimit_) return BuildTree(low);
    const int32_t index = *LinkOf(entry);
    if ((entry == low->next && !front) || entry->count < floor) {
      floor = entry->count;
      lows_.Insert(floor, entry);
      points_[index].isLow = true;
    }
    infos_[index].low = floor;
    infos_[index].sequence = sequence_++;
  }
}

void VClutConverter::VNearestSearch::BuildTree(const VClutEntry* entry) {
  byLows_ = false;
  lows_.Clear();
  found_ = nullptr;
  while (entry->previous) entry = entry->previous;
  for (; entry; entry = entry->next) {
    const int32_t point = *LinkOf(entry), node = NewNode(entry->count, point);
    infos_[point].node = node;
    Link(node, -1);
  }
}

// --- The lows --------------------------------------------------------------------

VClutConverter::VNearestSearch::VLows::VAt VClutConverter::VNearestSearch::VLows::Find(int32_t count,
                                                                                      bool below) const {
  // In descending order: the first count below, or not above, the given
  // one. Without branches on the counts, which are no guide to the next.
  const int32_t bar = below ? count : count == INT32_MAX ? count : count + 1;
  const bool all = !below && count == INT32_MAX;
  auto first = [&](const int32_t* begin, size_t size) -> int32_t {
    if (all || size == 0) return 0;
    const int32_t* at = begin;
    while (size > 1) {
      const size_t half = size / 2;
      at = at[half] >= bar ? at + half : at;
      size -= half;
    }
    return static_cast<int32_t>(at - begin) + (*at >= bar);
  };
  const int32_t block = first(firsts_.data(), firsts_.size());
  if (block == 0) return {0, 0};
  const VBlock& b = blocks_[order_[block - 1]];
  const int32_t index = first(b.counts, static_cast<size_t>(b.size));
  return index < b.size ? VAt{block - 1, index} : VAt{block, 0};
}

VClutConverter::VNearestSearch::VLows::VAt VClutConverter::VNearestSearch::VLows::Previous(VAt at) const {
  if (at.index > 0) return {at.block, at.index - 1};
  return {at.block - 1, blocks_[order_[at.block - 1]].size - 1};
}

void VClutConverter::VNearestSearch::VLows::Insert(VAt at, int32_t count, VClutEntry* entry) {
  // At the end of the block in front rather than at the start of the next,
  // so that the first counts stay.
  if (at.index == 0 && at.block > 0) at = {at.block - 1, blocks_[order_[at.block - 1]].size};
  if (order_.empty()) {
    order_.push_back(Take(blocks_, freeBlocks_));
    firsts_.push_back(count);
    blocks_[order_[0]].size = 0;
  }
  if (blocks_[order_[at.block]].size == kBlock && at.index == kBlock) {
    // Appended: a new block, so that counts that arrive in order fill their blocks.
    order_.insert(order_.begin() + at.block + 1, Take(blocks_, freeBlocks_));
    firsts_.insert(firsts_.begin() + at.block + 1, count);
    blocks_[order_[at.block + 1]].size = 0;
    at = {at.block + 1, 0};
  } else if (blocks_[order_[at.block]].size == kBlock) {
    // Split in halves.
    const int32_t fresh = Take(blocks_, freeBlocks_);
    VBlock &full = blocks_[order_[at.block]], &half = blocks_[fresh];
    half.size = kBlock / 2;
    full.size = kBlock / 2;
    std::copy_n(full.counts + kBlock / 2, kBlock / 2, half.counts);
    std::copy_n(full.entries + kBlock / 2, kBlock / 2, half.entries);
    order_.insert(order_.begin() + at.block + 1, fresh);
    firsts_.insert(firsts_.begin() + at.block + 1, half.counts[0]);
    if (at.index > kBlock / 2) at = {at.block + 1, at.index - kBlock / 2};
  }
  VBlock& b = blocks_[order_[at.block]];
  std::copy_backward(b.counts + at.index, b.counts + b.size, b.counts + b.size + 1);
  std::copy_backward(b.entries + at.index, b.entries + b.size, b.entries + b.size + 1);
  b.counts[at.index] = count;
  b.entries[at.index] = entry;
  ++b.size;
  if (at.index == 0) firsts_[at.block] = count;
}

void VClutConverter::VNearestSearch::VLows::Erase(int32_t count) {
  // Mostly the last low, the list's last entry.
  const VBlock& last = blocks_[order_.back()];
  Erase(last.counts[last.size - 1] == count ? VAt{static_cast<int32_t>(order_.size()) - 1, last.size - 1}
                                            : AtMost(count));
}

void VClutConverter::VNearestSearch::VLows::Erase(VAt at) {
  VBlock& b = blocks_[order_[at.block]];
  std::copy(b.counts + at.index + 1, b.counts + b.size, b.counts + at.index);
  std::copy(b.entries + at.index + 1, b.entries + b.size, b.entries + at.index);
  if (--b.size == 0) {
    freeBlocks_.push_back(order_[at.block]);
    order_.erase(order_.begin() + at.block);
    firsts_.erase(firsts_.begin() + at.block);
  } else if (at.index == 0) {
    firsts_[at.block] = b.counts[0];
  }
}

void VClutConverter::VNearestSearch::VLows::Reserve() {
  const size_t blocks = 2 * blocks_.size() + 16;
  order_.reserve(blocks);
  firsts_.reserve(blocks);
  blocks_.reserve(blocks);
  freeBlocks_.reserve(blocks);
}

void VClutConverter::VNearestSearch::VLows::Clear() {
  order_.clear();
  firsts_.clear();
  blocks_.clear();
  freeBlocks_.clear();
}

// --- The colours -----------------------------------------------------------------

VClutConverter::VNearestSearch::VPoint VClutConverter::VNearestSearch::PointOf(const VClutEntry* e) {
  return {static_cast<uint16_t>(e->red * e->alpha), static_cast<uint16_t>(e->green * e->alpha),
          static_cast<uint16_t>(e->blue * e->alpha), e->alpha, e->IsReserved(), false, -1};
}

void VClutConverter::VNearestSearch::CellOf(const VPoint& point, int32_t cell[4]) const {
  cell[0] = point.red / 255 >> shifts_[0];
  cell[1] = point.green / 255 >> shifts_[1];
  cell[2] = point.blue / 255 >> shifts_[2];
  cell[3] = point.alpha >> shifts_[3];
}

size_t VClutConverter::VNearestSearch::CellIndex(const int32_t cell[4]) const {
  return CellIndex(cell[0], cell[1], cell[2], cell[3]);
}

int32_t* VClutConverter::VNearestSearch::LinkOf(const VClutEntry* entry) {
  const VPoint wanted = PointOf(entry);
  int32_t cell[4];
  CellOf(wanted, cell);
  for (int32_t* link = &heads_[CellIndex(cell)]; *link >= 0; link = &points_[*link].next) {
    const VPoint& point = points_[*link];
    // The colour first, so that other entries are seldom looked up.
    if (point.red == wanted.red && point.green == wanted.green && point.blue == wanted.blue &&
        point.alpha == wanted.alpha && entries_[*link] == entry)
      return link;
  }
  return nullptr;
}

int32_t VClutConverter::VNearestSearch::NodeOf(const VClutEntry* entry) {
  return infos_[*LinkOf(entry)].node;
}

void VClutConverter::VNearestSearch::AddPoint(VPoint point, VClutEntry* entry, const VInfo& info) {
  const int32_t index = Take(points_, freePoints_);
  if (infos_.size() < points_.size()) {
    infos_.resize(points_.size());
    entries_.resize(points_.size());
  }
  int32_t cell[4];
  CellOf(point, cell);
  int32_t& head = heads_[CellIndex(cell)];
  point.next = head;
  points_[index] = point;
  entries_[index] = entry;
  infos_[index] = info;
  head = index;
  if (info.node >= 0) nodes_[info.node].point = index;
  for (int k = 0; k < 4; ++k) ++slabs_[k][cell[k]];
}

void VClutConverter::VNearestSearch::BuildGrid() {
  built_ = count_;
  // The points in code order. The buffers are kept, so that building again
  // allocates nothing.
  auto& order = order_;
  order.clear();
  for (size_t index = 0; index < points_.size(); ++index) {
    const VPoint& point = points_[index];
    if (entries_[index])
      order.emplace_back(Morton(point.red, point.green, point.blue, point.alpha), static_cast<int32_t>(index));
  }
  SortByCode(order, sorted_);
  oldPoints_.swap(points_);
  oldInfos_.swap(infos_);
  oldEntries_.swap(entries_);

  // Occupied cells per grid: neighbours in code order share the cells of the
  // grids coarser than the first one that tells them apart.
  int64_t occupied[kFinestLevel + 1] = {};
  for (size_t i = 1; i < order.size(); ++i) {
    const uint32_t differ = order[i - 1].first ^ order[i].first;
    if (differ) {
      const int level = (std::countl_zero(differ) >> 2) + 1;
      if (level <= kFinestLevel) ++occupied[level];
    }
  }
  int level = 0;
  for (int64_t cells = 1; level < kFinestLevel; cells += occupied[level + 1], ++level)
    if (count_ <= kPerCell * cells) break;

  // Alpha cells no finer than needed to part the alphas in use: an opaque
  // image needs one.
  bool alphas[256] = {};
  for (const auto& [code, point] : order) alphas[oldPoints_[point].alpha] = true;
  auto slabsAt = [&](int bits) {
    int slabs = 0;
    for (int a = 0; a < 256; a += 256 >> bits) slabs += std::count(alphas + a, alphas + a + (256 >> bits), true) > 0;
    return slabs;
  };
  int alphaLevel = std::min(level, kCellBits - 3 * level);
  while (alphaLevel > 0 && slabsAt(alphaLevel - 1) == slabsAt(alphaLevel)) --alphaLevel;
  for (int k = 0; k < 3; ++k) shifts_[k] = 8 - level;
  shifts_[3] = 8 - alphaLevel;
  for (int k = 0; k < 4; ++k) cells_[k] = 256 >> shifts_[k];
  heads_.assign(size_t{1} << (3 * (8 - shifts_[0]) + 8 - shifts_[3]), -1);
  for (int k = 0; k < 4; ++k) slabs_[k].assign(static_cast<size_t>(cells_[k]), 0);
  points_.clear();
  infos_.clear();
  entries_.clear();
  freePoints_.clear();
  // The points of a cell, and of nearby cells, next to each other in memory.
  for (const auto& [code, index] : order) {
    AddPoint(oldPoints_[index], oldEntries_[index], oldInfos_[index]);
  }
}

VClutEntry* VClutConverter::VNearestSearch::NearestTo(const VClutEntry* last) const {
  const bool reserved = last->IsReserved();
  int32_t q[4], center[4];
  const VPoint own = PointOf(last);
  q[0] = own.red, q[1] = own.green, q[2] = own.blue, q[3] = own.alpha;
  int32_t side[4], top[4];
  for (int k = 0; k < 4; ++k) {
    center[k] = (k < 3 ? q[k] / 255 : q[k]) >> shifts_[k];
    side[k] = 1 << shifts_[k];
    top[k] = cells_[k] - 1;
  }

  // The last entry's own point, which is no candidate: the only one of its
  // colour in its cell, or else the one that names it.
  int32_t self = -1, alike = 0;
  for (int32_t index = heads_[CellIndex(center)]; index >= 0; index = points_[index].next) {
    const VPoint& point = points_[index];
    if (point.red == own.red && point.green == own.green && point.blue == own.blue && point.alpha == own.alpha) {
      if (alike++ == 0) self = index;
    }
  }
  if (alike > 1) {
    for (self = heads_[CellIndex(center)]; self >= 0 && entries_[self] != last;) self = points_[self].next;
  }

  int32_t best = -1;
  int32_t bestDistance = 0, bestPosition = -1;
  // Whether the point is nearer the end of the list than the best one.
  auto behind = [&](int32_t index) {
    const VInfo &point = infos_[index], &other = infos_[best];
    if (byLows_) return point.low < other.low || (point.low == other.low && point.sequence > other.sequence);
    if (bestPosition < 0) bestPosition = Position(other.node);
    const int32_t position = Position(point.node);
    if (position < bestPosition) return false;
    bestPosition = position;
    return true;
  };
  auto consider = [&](int32_t index) {
    const VPoint& point = points_[index];
    if (index == self || (reserved && point.reserved)) return;
    // As ClutDistance, from the point's copy of the colour.
    const int32_t dr = (point.red - q[0]) / 255, dg = (point.green - q[1]) / 255, db = (point.blue - q[2]) / 255,
                  da = point.alpha - q[3];
    const int32_t distance = dr * dr + dg * dg + db * db + da * da;
    if (best < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
      bestPosition = -1;
      // The merge reads the entry found; asked for while the search goes on.
      __builtin_prefetch(entries_[index]);
    } else if (distance == bestDistance && behind(index)) {
      // The entry nearer the end of the list wins.
      best = index;
    }
  };
  // The smallest distance an entry of a cell can have on one axis alone,
  // per cell of the searched box.
  int32_t gaps[4][1 << kFinestLevel];
  auto gap = [&](int k, int32_t cell) {
    const int32_t scale = k < 3 ? 255 : 1;
    int32_t difference = 0;
    if (cell < center[k])
      difference = q[k] - scale * (cell + 1) * side[k] + 1;
    else if (cell > center[k])
      difference = scale * cell * side[k] - q[k];
    difference /= scale;
    return difference * difference;
  };
  // Cells that cannot hold an entry as near as the best one are not read.
  auto far = [&](int32_t distance) { return best >= 0 && distance > bestDistance; };
  auto visit = [&](int32_t a, int32_t b, int32_t c, int32_t d, int32_t distance) {
    if (!slabs_[3][d] || far(distance)) return;
    for (int32_t point = heads_[CellIndex(a, b, c, d)]; point >= 0; point = points_[point].next) consider(point);
  };

  for (int32_t ring = 0;; ++ring) {
    int32_t lo[4], hi[4];
    int64_t cells = 1;
    for (int k = 0; k < 4; ++k) {
      lo[k] = std::max(center[k] - ring, 0);
      hi[k] = std::min(center[k] + ring, top[k]);
      cells *= hi[k] - lo[k] + 1;
    }
    if (cells > 2 * int64_t{count_} + 64) return ClutNearestByScan(last);
    for (int k = 0; k < 4; ++k)
      for (int32_t cell = lo[k]; cell <= hi[k]; ++cell) gaps[k][cell - lo[k]] = gap(k, cell);
    auto gapOf = [&](int k, int32_t cell) { return gaps[k][cell - lo[k]]; };
    // The cells of this ring: at Chebyshev distance ring from the centre.
    for (int32_t a = lo[0]; a <= hi[0]; ++a) {
      const int32_t ga = gapOf(0, a);
      if (!slabs_[0][a] || far(ga)) continue;
      for (int32_t b = lo[1]; b <= hi[1]; ++b) {
        const int32_t gb = ga + gapOf(1, b);
        if (!slabs_[1][b] || far(gb)) continue;
        for (int32_t c = lo[2]; c <= hi[2]; ++c) {
          const int32_t gc = gb + gapOf(2, c);
          if (!slabs_[2][c] || far(gc)) continue;
          const int32_t outer = std::max({std::abs(a - center[0]), std::abs(b - center[1]), std::abs(c - center[2])});
          if (outer == ring) {
            for (int32_t d = lo[3]; d <= hi[3]; ++d) visit(a, b, c, d, gc + gapOf(3, d));
          } else {
            if (center[3] - ring >= 0) visit(a, b, c, center[3] - ring, gc + gapOf(3, center[3] - ring));
            if (ring > 0 && center[3] + ring <= top[3])
              visit(a, b, c, center[3] + ring, gc + gapOf(3, center[3] + ring));
          }
        }
      }
    }
    // The smallest distance an entry outside the searched box can have: its
    // difference on one axis alone.
    int64_t bound = INT64_MAX;
    for (int k = 0; k < 4; ++k) {
      const int32_t scale = k < 3 ? 255 : 1;
      auto term = [&](int32_t difference) {
        const int64_t t = difference / scale;
        bound = std::min(bound, t * t);
      };
      if (lo[k] > 0) term(q[k] - scale * lo[k] * side[k] + 1);
      if (hi[k] < top[k]) term(scale * (hi[k] + 1) * side[k] - q[k]);
    }
    if (bound == INT64_MAX || (best >= 0 && bound > bestDistance)) return best >= 0 ? entries_[best] : nullptr;
  }
}
