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
constexpr int kPerCell = 8;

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

// The code of a colour as VClutEntry::GetKey gives it.
uint32_t MortonOf(uint32_t color) {
  const uint32_t alpha = color >> 24;
  return Morton((color & 255) * alpha, (color >> 8 & 255) * alpha, (color >> 16 & 255) * alpha, alpha);
}

// By descending code as far as the cells of the finest grid tell it, a byte
// at a time from the lowest, a byte that all codes share skipped: a few
// passes instead of a comparison sort's log n. The order of codes of one
// cell does not matter.
template <class Item>
void SortByCode(std::vector<std::pair<uint32_t, Item>>& order, std::vector<std::pair<uint32_t, Item>>& buffer) {
  buffer.resize(order.size());
  static_assert(4 * kFinestLevel <= 24);
  for (int shift = 8; shift < 32; shift += 8) {
    size_t starts[257] = {};
    for (const auto& item : order) ++starts[256 - (item.first >> shift & 255)];
    if (std::find(starts + 1, starts + 257, order.size()) != starts + 257) continue;
    for (int digit = 1; digit < 257; ++digit) starts[digit] += starts[digit - 1];
    for (const auto& item : order) buffer[starts[255 - (item.first >> shift & 255)]++] = item;
    order.swap(buffer);
  }
}

// As ClutDistance, of colours as VClutEntry::GetKey gives them.
inline int32_t KeyDistance(uint32_t from, uint32_t to) {
  const int32_t fa = static_cast<int32_t>(from >> 24), ta = static_cast<int32_t>(to >> 24);
  auto square = [](int32_t d) { return d * d; };
  auto channel = [&](int shift) {
    const int32_t t = static_cast<int32_t>(to >> shift & 255), f = static_cast<int32_t>(from >> shift & 255);
    return square((t * ta - f * fa) / 255);
  };
  return channel(0) + channel(8) + channel(16) + square(ta - fa);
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

VClutConverter::VNearestSearch::VNearestSearch(VClutConverter& converter) : converter_(converter) {
  const size_t entries = static_cast<size_t>(converter.count_);
  records_.reserve(entries);
  origins_.reserve(entries);
  merged_.assign((entries + 63) / 64, 0);
  places_.reserve(entries);
  order_.reserve(entries);
  for (VClutEntry* entry = converter.first_; entry; entry = entry->next) {
    const int32_t at = static_cast<int32_t>(records_.size());
    records_.push_back({entry->GetKey(), entry->count, at - 1, entry->next ? at + 1 : -1});
    origins_.push_back(entry);
    places_.emplace_back();
  }
  first_ = entries ? 0 : -1;
  last_ = static_cast<int32_t>(entries) - 1;
  for (int32_t entry = first_; entry >= 0; entry = records_[static_cast<size_t>(entry)].next) Inserted(entry, -1);
  handLimit_ = 4 * int64_t{count_} + 1024;
  // Room for what the merges free, so that no buffer grows while they run:
  // a large allocation makes the allocator sort every small block freed so far.
  freeRecords_.reserve(entries);
  lows_.Reserve();
  BuildGrid();
}

// --- The list ------------------------------------------------------------------

bool VClutConverter::VNearestSearch::Step() {
  if (last_ < 0) return false;
  const int32_t best = NearestTo(last_);
  return best >= 0 && Merge(last_, best);
}

bool VClutConverter::VNearestSearch::Merge(int32_t a, int32_t b) {
  const VRecord ra = records_[static_cast<size_t>(a)], rb = records_[static_cast<size_t>(b)];
  if (ra.count == VClutEntry::Reserved) {
    if (rb.count == VClutEntry::Reserved) return false;
    Remove(b);
    return true;
  }
  if (rb.count == VClutEntry::Reserved) {
    Remove(a);
    return true;
  }
  const int64_t total = int64_t{ra.count} + rb.count;
  Remove(a);
  Remove(b);
  Insert(ClutMergedKey(ra.color, ra.count, rb.color, rb.count),
         total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total));
  return true;
}

void VClutConverter::VNearestSearch::Insert(uint32_t color, int32_t count) {
  // Where the last removed entry was, which is still in cache.
  const int32_t entry = freeRecords_.back();
  freeRecords_.pop_back();
  VRecord& record = records_[static_cast<size_t>(entry)];
  record = {color, count, -1, -1};
  merged_[static_cast<size_t>(entry) >> 6] |= uint64_t{1} << (entry & 63);
  int32_t before = -1;
  if (first_ < 0) {
    first_ = last_ = entry;
  } else if (count > records_[static_cast<size_t>(first_)].count) {
    before = first_;
  } else if (count > records_[static_cast<size_t>(last_)].count) {
    before = FirstWithSmallerCount(count);
  }
  if (before >= 0) {
    VRecord& next = records_[static_cast<size_t>(before)];
    record.next = before;
    record.previous = next.previous;
    (next.previous >= 0 ? records_[static_cast<size_t>(next.previous)].next : first_) = entry;
    next.previous = entry;
  } else if (entry != first_) {
    record.previous = last_;
    records_[static_cast<size_t>(last_)].next = entry;
    last_ = entry;
  }
  Inserted(entry, before);
}

void VClutConverter::VNearestSearch::Remove(int32_t entry) {
  size_t cell = 0;
  VPoint* point = Locate(entry, cell);
  // Handing over moves no point.
  if (byLows_ && point->isLow) HandOver(entry);
  if (!byLows_) {
    tree_.Remove(treapNodes_[static_cast<size_t>(entry)]);
  }
  int32_t q[4], slab[4];
  Premultiplied(point->color, q);
  CellOf(q, slab);
  for (int k = 0; k < 4; ++k) --slabs_[k][slab[k]];
  Drop(cell, point);
  const VRecord& record = records_[static_cast<size_t>(entry)];
  (record.previous >= 0 ? records_[static_cast<size_t>(record.previous)].next : first_) = record.next;
  (record.next >= 0 ? records_[static_cast<size_t>(record.next)].previous : last_) = record.previous;
  freeRecords_.push_back(entry);
  --count_;
  // Sparser cells cost longer searches: sized again when the list has halved.
  if (count_ > 0 && 2 * count_ <= built_) BuildGrid();
}

void VClutConverter::VNearestSearch::WriteBack() {
  VClutConverter& converter = converter_;
  // The entries merged away stay unused in the converter's blocks, which
  // costs no walk over them; the few merged ones left get new entries.
  VClutEntry* previous = nullptr;
  converter.first_ = nullptr;
  for (int32_t entry = first_; entry >= 0; entry = records_[static_cast<size_t>(entry)].next) {
    const VRecord& record = records_[static_cast<size_t>(entry)];
    VClutEntry* kept = origins_[static_cast<size_t>(entry)];
    if (merged_[static_cast<size_t>(entry) >> 6] >> (entry & 63) & 1) {
      kept = converter.NewEntry(record.color & 255, record.color >> 8 & 255, record.color >> 16 & 255,
                                record.color >> 24);
      kept->count = record.count;
    }
    kept->previous = previous;
    (previous ? previous->next : converter.first_) = kept;
    previous = kept;
  }
  if (previous) previous->next = nullptr;
  converter.last_ = previous;
  // A merge may produce the colour of another entry.
  if (count_ != converter.count_) converter.indexValid_ = false;
  converter.count_ = count_;
}

// --- The list order ------------------------------------------------------------

void VClutConverter::VNearestSearch::SetNode(int32_t id, int32_t node) {
  if (treapNodes_.size() < records_.size()) treapNodes_.resize(records_.size());
  treapNodes_[static_cast<size_t>(id)] = node;
}

int32_t VClutConverter::VNearestSearch::FirstWithSmallerCount(int32_t count) {
  if (byLows_) {
    // Found with the low of the same count, which the new entry joins.
    const VLows::VAt at = lows_.Below(count);
    foundEqual_ = (at.block | at.index) != 0 && lows_.Count(lows_.Previous(at)) == count;
    found_ = lows_.Entry(at);
    foundAt_ = at;
    return found_;
  }
  const int32_t node = tree_.FirstBelow(count);
  return node >= 0 ? tree_.ValueOf(node) : -1;
}

void VClutConverter::VNearestSearch::Inserted(int32_t entry, int32_t before) {
  const VRecord& record = records_[static_cast<size_t>(entry)];
  int32_t node = -1, low = record.count;
  bool isLow = false;
  if (byLows_) {
    // The low in front of the new place; the entry belongs to it unless its
    // count is smaller. The place before is that of a low.
    bool joins;
    VLows::VAt at = foundAt_;
    if (before >= 0 && found_ == before) {
      joins = foundEqual_;
    } else {
      at = before >= 0 ? lows_.AtMost(records_[static_cast<size_t>(before)].count) : lows_.End();
      joins = (at.block | at.index) != 0 && lows_.Count(lows_.Previous(at)) <= record.count;
      if (joins) low = lows_.Count(lows_.Previous(at));
    }
    if (!joins) {
      lows_.Insert(at, record.count, entry);
      isLow = true;
    }
    found_ = -1;
  } else {
    node = tree_.Insert(entry, record.count, before >= 0 ? treapNodes_[static_cast<size_t>(before)] : -1);
  }
  ++count_;
  VPoint point = PointOf(record);
  point.id = static_cast<uint32_t>(entry);
  point.isLow = isLow;
  AddPoint(point, {low, sequence_++}, node);
}

void VClutConverter::VNearestSearch::HandOver(int32_t entry) {
  found_ = -1;
  const VRecord& low = records_[static_cast<size_t>(entry)];
  // The count of the low in front matters only when there are entries to hand over.
  const bool any = low.next >= 0 && records_[static_cast<size_t>(low.next)].count >= low.count;
  bool front = true;
  int32_t floor = 0;
  if (any) {
    const VLows::VAt at = lows_.AtMost(low.count);
    front = (at.block | at.index) != 0;
    if (front) floor = lows_.Count(lows_.Previous(at));
    lows_.Erase(at);
  } else {
    lows_.Erase(low.count);
  }
  // The entries of the low are those behind it up to the next low, the first
  // entry with a smaller count.
  for (int32_t next = low.next; next >= 0;) {
    const VRecord& record = records_[static_cast<size_t>(next)];
    if (record.count < low.count) break;
    if (++handed_ > handLimit_) return BuildTree();
    size_t cell = 0;
    VPoint* point = Locate(next, cell);
    if ((next == low.next && !front) || record.count < floor) {
      floor = record.count;
      lows_.Insert(floor, next);
      point->isLow = true;
    }
    places_[static_cast<size_t>(next)] = {floor, sequence_++};
    next = record.next;
  }
}

void VClutConverter::VNearestSearch::BuildTree() {
  byLows_ = false;
  lows_.Clear();
  found_ = -1;
  for (int32_t entry = first_; entry >= 0; entry = records_[static_cast<size_t>(entry)].next) {
    SetNode(entry, tree_.Insert(entry, records_[static_cast<size_t>(entry)].count, -1));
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
  // Within the block by counting, which reads its lines side by side
  // instead of one after the other.
  const VBlock& b = blocks_[order_[block - 1]];
  int32_t index = 0;
  if (!all)
    for (int32_t i = 0; i < b.size; ++i) index += b.counts[i] >= bar;
  return index < b.size ? VAt{block - 1, index} : VAt{block, 0};
}

VClutConverter::VNearestSearch::VLows::VAt VClutConverter::VNearestSearch::VLows::Previous(VAt at) const {
  if (at.index > 0) return {at.block, at.index - 1};
  return {at.block - 1, blocks_[order_[at.block - 1]].size - 1};
}

void VClutConverter::VNearestSearch::VLows::Insert(VAt at, int32_t count, int32_t entry) {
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

VClutConverter::VNearestSearch::VPoint VClutConverter::VNearestSearch::PointOf(const VRecord& record) {
  VPoint point{};
  point.color = record.color;
  point.reserved = record.count == VClutEntry::Reserved;
  return point;
}

void VClutConverter::VNearestSearch::Premultiplied(uint32_t color, int32_t q[4]) {
  const int32_t alpha = static_cast<int32_t>(color >> 24);
  q[0] = static_cast<int32_t>(color & 255) * alpha;
  q[1] = static_cast<int32_t>(color >> 8 & 255) * alpha;
  q[2] = static_cast<int32_t>(color >> 16 & 255) * alpha;
  q[3] = alpha;
}

void VClutConverter::VNearestSearch::CellOf(const int32_t q[4], int32_t cell[4]) const {
  for (int k = 0; k < 3; ++k) cell[k] = q[k] / 255 >> shifts_[k];
  cell[3] = q[3] >> shifts_[3];
}

size_t VClutConverter::VNearestSearch::CellOf(uint32_t color) const {
  int32_t q[4], cell[4];
  Premultiplied(color, q);
  CellOf(q, cell);
  return CellIndex(cell);
}

size_t VClutConverter::VNearestSearch::CellIndex(const int32_t cell[4]) const {
  return CellIndex(cell[0], cell[1], cell[2], cell[3]);
}

template <class Lines, class Visit>
void VClutConverter::VNearestSearch::ForEachPoint(Lines& lines, int32_t first, Visit visit) {
  auto* line = &lines[static_cast<size_t>(first)];
  for (int32_t left = line->size;;) {
    const int32_t here = std::min(left, int32_t{kLinePoints});
    for (int32_t i = 0; i < here; ++i) visit(line->points[i]);
    if ((left -= here) == 0) return;
    line = &lines[static_cast<size_t>(line->more)];
  }
}

int32_t VClutConverter::VNearestSearch::NewLine() {
  if (freeLines_.empty()) {
    lines_.emplace_back();
    return static_cast<int32_t>(lines_.size() - 1);
  }
  const int32_t line = freeLines_.back();
  freeLines_.pop_back();
  lines_[static_cast<size_t>(line)] = VLine{};
  return line;
}

void VClutConverter::VNearestSearch::Put(size_t cell, VPoint point) {
  if (heads_[cell] < 0) {
    heads_[cell] = NewLine();
    filled_[cell >> 6] |= uint64_t{1} << (cell & 63);
  }
  size_t at = static_cast<size_t>(heads_[cell]);
  int32_t left = lines_[at].size++;
  for (; left >= kLinePoints; left -= kLinePoints) {
    if (lines_[at].more < 0) {
      const int32_t fresh = NewLine();
      lines_[at].more = fresh;
    }
    at = static_cast<size_t>(lines_[at].more);
  }
  lines_[at].points[left] = point;
}

void VClutConverter::VNearestSearch::Drop(size_t cell, VPoint* point) {
  // The cell's last point takes the place; a line left empty is freed.
  const size_t first = static_cast<size_t>(heads_[cell]);
  const int32_t last = --lines_[first].size;
  size_t at = first, before = first;
  for (int32_t left = last; left >= kLinePoints; left -= kLinePoints) {
    before = at;
    at = static_cast<size_t>(lines_[at].more);
  }
  *point = lines_[at].points[last % kLinePoints];
  if (last % kLinePoints == 0) {
    freeLines_.push_back(static_cast<int32_t>(at));
    if (at != first) {
      lines_[before].more = -1;
    } else {
      heads_[cell] = -1;
      filled_[cell >> 6] &= ~(uint64_t{1} << (cell & 63));
    }
  }
}

VClutConverter::VNearestSearch::VPoint* VClutConverter::VNearestSearch::Locate(int32_t entry, size_t& cell) {
  cell = CellOf(records_[static_cast<size_t>(entry)].color);
  VPoint* found = nullptr;
  ForEachPoint(lines_, heads_[cell], [&](VPoint& point) {
    if (point.id == static_cast<uint32_t>(entry)) found = &point;
  });
  return found;
}

void VClutConverter::VNearestSearch::AddPoint(VPoint point, const VPlace& place, int32_t node) {
  places_[point.id] = place;
  if (node >= 0) SetNode(static_cast<int32_t>(point.id), node);
  if (building_) {
    order_.emplace_back(MortonOf(point.color), point);
    return;
  }
  int32_t q[4], cell[4];
  Premultiplied(point.color, q);
  CellOf(q, cell);
  Put(CellIndex(cell), point);
  for (int k = 0; k < 4; ++k) ++slabs_[k][cell[k]];
}

void VClutConverter::VNearestSearch::BuildGrid() {
  built_ = count_;
  // The points, from the list read in or from the grid, in code order; the
  // points themselves are sorted, so that no pass reads them out of order.
  // The buffers are kept, so that building again allocates nothing.
  auto& order = order_;
  if (!building_) {
    order.clear();
    for (size_t word = 0; word < filled_.size(); ++word) {
      for (uint64_t bits = filled_[word]; bits; bits &= bits - 1) {
        ForEachPoint(lines_, heads_[word * 64 + static_cast<size_t>(std::countr_zero(bits))],
                     [&](const VPoint& point) { order.emplace_back(MortonOf(point.color), point); });
      }
    }
  }
  building_ = false;
  SortByCode(order, sorted_);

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
  for (const auto& [code, point] : order) alphas[point.color >> 24] = true;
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
  const size_t cells = size_t{1} << (3 * (8 - shifts_[0]) + 8 - shifts_[3]);
  // Lines for the cells in use only, as many as there are points at most, so
  // that they never move while the merges run.
  lines_.clear();
  lines_.reserve(static_cast<size_t>(count_) + 1);
  freeLines_.clear();
  heads_.assign(cells, -1);
  filled_.assign((cells + 63) / 64, 0);
  for (int k = 0; k < 4; ++k) slabs_[k].assign(static_cast<size_t>(cells_[k]), 0);
  // In code order, so that nearby cells are written together.
  for (const auto& [code, point] : order) {
    int32_t q[4], cell[4];
    Premultiplied(point.color, q);
    CellOf(q, cell);
    Put(CellIndex(cell), point);
    for (int k = 0; k < 4; ++k) ++slabs_[k][cell[k]];
  }
}

int32_t VClutConverter::VNearestSearch::NearestByScan(int32_t last) const {
  const VRecord& own = records_[static_cast<size_t>(last)];
  const bool reserved = own.count == VClutEntry::Reserved;
  int32_t best = -1, bestDistance = 0;
  for (int32_t candidate = own.previous; candidate >= 0;) {
    const VRecord& record = records_[static_cast<size_t>(candidate)];
    if (!(reserved && record.count == VClutEntry::Reserved)) {
      const int32_t distance = KeyDistance(own.color, record.color);
      if (best < 0 || distance < bestDistance) {
        best = candidate;
        bestDistance = distance;
      }
    }
    candidate = record.previous;
  }
  return best;
}

int32_t VClutConverter::VNearestSearch::NearestTo(int32_t last) {
  const uint32_t own = records_[static_cast<size_t>(last)].color;
  const bool reserved = records_[static_cast<size_t>(last)].count == VClutEntry::Reserved;
  int32_t q[4], center[4];
  Premultiplied(own, q);
  CellOf(q, center);
  int32_t side[4], top[4];
  for (int k = 0; k < 4; ++k) {
    side[k] = 1 << shifts_[k];
    top[k] = cells_[k] - 1;
  }

  // The last entry's own point is no candidate.
  const uint32_t self = static_cast<uint32_t>(last);

  int64_t best = -1;
  int32_t bestDistance = 0, bestPosition = -1;
  // Whether the point is nearer the end of the list than the best one.
  auto behind = [&](uint32_t id) {
    const VPlace &point = places_[id], &other = places_[static_cast<size_t>(best)];
    if (byLows_) return point.low < other.low || (point.low == other.low && point.sequence > other.sequence);
    if (bestPosition < 0) bestPosition = tree_.Position(treapNodes_[static_cast<size_t>(best)]);
    const int32_t position = tree_.Position(treapNodes_[id]);
    if (position < bestPosition) return false;
    bestPosition = position;
    return true;
  };
  auto consider = [&](const VPoint& point) {
    if (point.id == self || (reserved && point.reserved)) return;
    // As KeyDistance, the last entry's side computed once.
    int32_t p[4];
    Premultiplied(point.color, p);
    const int32_t dr = (p[0] - q[0]) / 255, dg = (p[1] - q[1]) / 255, db = (p[2] - q[2]) / 255, da = p[3] - q[3];
    const int32_t distance = dr * dr + dg * dg + db * db + da * da;
    if (best < 0 || distance < bestDistance) {
      best = point.id;
      bestDistance = distance;
      bestPosition = -1;
      // The merge reads the entry found.
      __builtin_prefetch(&records_[point.id]);
    } else if (distance == bestDistance && behind(point.id)) {
      // The entry nearer the end of the list wins.
      best = point.id;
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
  // The cells of a ring that may hold a nearer entry are gathered and asked
  // for before any is read, so that their lines load side by side.
  auto& toRead = ring_;
  auto visit = [&](int32_t a, int32_t b, int32_t c, int32_t d, int32_t distance) {
    if (!slabs_[3][d] || far(distance)) return;
    const size_t cell = CellIndex(a, b, c, d);
    if (Filled(cell)) {
      const int32_t first = heads_[cell];
      __builtin_prefetch(&lines_[static_cast<size_t>(first)]);
      toRead.emplace_back(distance, first);
    }
  };

  for (int32_t ring = 0;; ++ring) {
    int32_t lo[4], hi[4];
    int64_t cells = 1;
    for (int k = 0; k < 4; ++k) {
      lo[k] = std::max(center[k] - ring, 0);
      hi[k] = std::min(center[k] + ring, top[k]);
      cells *= hi[k] - lo[k] + 1;
    }
    if (cells > 2 * int64_t{count_} + 64) return NearestByScan(last);
    for (int k = 0; k < 4; ++k)
      for (int32_t cell = lo[k]; cell <= hi[k]; ++cell) gaps[k][cell - lo[k]] = gap(k, cell);
    auto gapOf = [&](int k, int32_t cell) { return gaps[k][cell - lo[k]]; };
    // The cells of this ring: at Chebyshev distance ring from the centre.
    toRead.clear();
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
    for (const auto& [distance, first] : toRead)
      if (!far(distance)) ForEachPoint(lines_, first, consider);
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
    if (bound == INT64_MAX || (best >= 0 && bound > bestDistance)) {
      return static_cast<int32_t>(best);
    }
  }
}
