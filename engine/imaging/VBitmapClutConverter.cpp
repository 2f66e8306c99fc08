#include "imaging/VBitmapClutConverter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#if defined(__x86_64__)
// GCC 12 warns inside its own AVX-512 intrinsics (their undefined operands).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include "foundation/VFileStream.h"
#include "foundation/VModule.h"

namespace {

constexpr int kWindow = 4096;
constexpr int kWindowTarget = 2048;
constexpr int kDirectLimit = 8192;

int Channel(uint32_t color, int i) { return color >> (8 * i) & 0xFF; }

int64_t PairDistance(uint32_t p, uint32_t wp, uint32_t q, uint32_t wq) {
  int d0 = static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF);
  int d1 = static_cast<int>(p >> 8 & 0xFF) - static_cast<int>(q >> 8 & 0xFF);
  int d2 = static_cast<int>(p >> 16 & 0xFF) - static_cast<int>(q >> 16 & 0xFF);
  int d3 = static_cast<int>(p >> 24) - static_cast<int>(q >> 24);
  int64_t sum = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
  return sum * (wp + wq);
}

// The buddy of record i among the records behind it: the first one at the
// smallest pair distance; 0 and the largest distance when there is none.
struct Buddy {
  int32_t index = 0;
  int64_t distance = INT64_MAX;
  void Take(int32_t j, int64_t d) {
    if (index == 0 || d < distance || (d == distance && j < index)) index = j, distance = d;
  }
};

void SearchRange(const uint32_t* colors, const uint32_t* weights, int from, int count, uint32_t color,
                 uint32_t weight, Buddy& buddy) {
  for (int j = from; j < count; ++j) buddy.Take(j, PairDistance(color, weight, colors[j], weights[j]));
}

Buddy SearchScalar(const uint32_t* colors, const uint32_t* weights, int count, int i) {
  Buddy buddy;
  SearchRange(colors, weights, i + 1, count, colors[i], weights[i], buddy);
  return buddy;
}

// The lanes of a vector search (index 0: nothing seen) joined by the rule
// of Buddy, then the records from j on that did not fill a vector.
Buddy JoinLanes(const int64_t* values, const int64_t* indices, int lanes, const uint32_t* colors,
                const uint32_t* weights, int j, int count, uint32_t color, uint32_t weight) {
  Buddy buddy;
  for (int k = 0; k < lanes; ++k)
    if (indices[k]) buddy.Take(static_cast<int32_t>(indices[k]), values[k]);
  SearchRange(colors, weights, j, count, color, weight, buddy);
  return buddy;
}

#if defined(__x86_64__)
// Eight records at a time. Each lane keeps the first of its smallest
// distances; the lanes are then joined with the same rule.
__attribute__((target("avx2"))) Buddy SearchAvx2(const uint32_t* colors, const uint32_t* weights, int count, int i) {
  const uint32_t color = colors[i], weight = weights[i];
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i qx = _mm256_set1_epi32(static_cast<int>(color & 0x00FF00FFu));
  const __m256i qy = _mm256_set1_epi32(static_cast<int>(color >> 8 & 0x00FF00FFu));
  const __m256i qw = _mm256_set1_epi32(static_cast<int>(weight));
  __m256i bestEven = _mm256_set1_epi64x(INT64_MAX), bestOdd = bestEven;
  __m256i indexEven = _mm256_setzero_si256(), indexOdd = indexEven;
  int j = i + 1;
  __m256i even = _mm256_set_epi64x(j + 6, j + 4, j + 2, j), odd = _mm256_set_epi64x(j + 7, j + 5, j + 3, j + 1);
  const __m256i step = _mm256_set1_epi64x(8);
  for (; j + 8 <= count; j += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors + j));
    // Red and blue, green and alpha as pairs of 16-bit differences.
    const __m256i dx = _mm256_sub_epi16(_mm256_and_si256(c, low), qx);
    const __m256i dy = _mm256_sub_epi16(_mm256_and_si256(_mm256_srli_epi32(c, 8), low), qy);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(dx, dx), _mm256_madd_epi16(dy, dy));
    const __m256i w = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + j)), qw);
    const __m256i pe = _mm256_mul_epu32(sum, w);
    const __m256i po = _mm256_mul_epu32(_mm256_srli_epi64(sum, 32), _mm256_srli_epi64(w, 32));
    const __m256i le = _mm256_cmpgt_epi64(bestEven, pe), lo = _mm256_cmpgt_epi64(bestOdd, po);
    bestEven = _mm256_blendv_epi8(bestEven, pe, le);
    indexEven = _mm256_blendv_epi8(indexEven, even, le);
    bestOdd = _mm256_blendv_epi8(bestOdd, po, lo);
    indexOdd = _mm256_blendv_epi8(indexOdd, odd, lo);
    even = _mm256_add_epi64(even, step);
    odd = _mm256_add_epi64(odd, step);
  }
  alignas(32) int64_t values[8], indices[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), bestEven);
  _mm256_store_si256(reinterpret_cast<__m256i*>(values + 4), bestOdd);
  _mm256_store_si256(reinterpret_cast<__m256i*>(indices), indexEven);
  _mm256_store_si256(reinterpret_cast<__m256i*>(indices + 4), indexOdd);
  return JoinLanes(values, indices, 8, colors, weights, j, count, color, weight);
}
#endif

bool HaveAvx2() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

#if defined(__x86_64__)
bool HaveAvx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return avx512;
}

// As SearchAvx2, sixteen records at a time.
__attribute__((target("avx512f,avx512bw"))) Buddy SearchAvx512(const uint32_t* colors, const uint32_t* weights,
                                                               int count, int i) {
  const uint32_t color = colors[i], weight = weights[i];
  const __m512i low = _mm512_set1_epi32(0x00FF00FF);
  const __m512i qx = _mm512_set1_epi32(static_cast<int>(color & 0x00FF00FFu));
  const __m512i qy = _mm512_set1_epi32(static_cast<int>(color >> 8 & 0x00FF00FFu));
  const __m512i qw = _mm512_set1_epi32(static_cast<int>(weight));
  __m512i bestEven = _mm512_set1_epi64(INT64_MAX), bestOdd = bestEven;
  __m512i indexEven = _mm512_setzero_si512(), indexOdd = indexEven;
  int j = i + 1;
  __m512i even = _mm512_set_epi64(j + 14, j + 12, j + 10, j + 8, j + 6, j + 4, j + 2, j);
  __m512i odd = _mm512_set_epi64(j + 15, j + 13, j + 11, j + 9, j + 7, j + 5, j + 3, j + 1);
  const __m512i step = _mm512_set1_epi64(16);
  for (; j + 16 <= count; j += 16) {
    const __m512i c = _mm512_loadu_si512(colors + j);
    const __m512i dx = _mm512_sub_epi16(_mm512_and_si512(c, low), qx);
    const __m512i dy = _mm512_sub_epi16(_mm512_and_si512(_mm512_srli_epi32(c, 8), low), qy);
    const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(dx, dx), _mm512_madd_epi16(dy, dy));
    const __m512i w = _mm512_add_epi32(_mm512_loadu_si512(weights + j), qw);
    const __m512i pe = _mm512_mul_epu32(sum, w);
    const __m512i po = _mm512_mul_epu32(_mm512_srli_epi64(sum, 32), _mm512_srli_epi64(w, 32));
    const __mmask8 le = _mm512_cmpgt_epi64_mask(bestEven, pe), lo = _mm512_cmpgt_epi64_mask(bestOdd, po);
    bestEven = _mm512_mask_mov_epi64(bestEven, le, pe);
    indexEven = _mm512_mask_mov_epi64(indexEven, le, even);
    bestOdd = _mm512_mask_mov_epi64(bestOdd, lo, po);
    indexOdd = _mm512_mask_mov_epi64(indexOdd, lo, odd);
    even = _mm512_add_epi64(even, step);
    odd = _mm512_add_epi64(odd, step);
  }
  alignas(64) int64_t values[16], indices[16];
  _mm512_store_si512(values, bestEven);
  _mm512_store_si512(values + 8, bestOdd);
  _mm512_store_si512(indices, indexEven);
  _mm512_store_si512(indices + 8, indexOdd);
  return JoinLanes(values, indices, 16, colors, weights, j, count, color, weight);
}

__attribute__((target("avx512f"))) int64_t SmallestAvx512(const int64_t* values, int count) {
  __m512i smallest = _mm512_set1_epi64(INT64_MAX);
  int j = 0;
  for (; j + 8 <= count; j += 8) smallest = _mm512_min_epi64(smallest, _mm512_loadu_si512(values + j));
  int64_t result = _mm512_reduce_min_epi64(smallest);
  for (; j < count; ++j) result = std::min(result, values[j]);
  return result;
}
#endif

Buddy Search(const uint32_t* colors, const uint32_t* weights, int count, int i) {
#if defined(__x86_64__)
  if (HaveAvx512()) return SearchAvx512(colors, weights, count, i);
  if (HaveAvx2()) return SearchAvx2(colors, weights, count, i);
#endif
  return SearchScalar(colors, weights, count, i);
}

int64_t SmallestScalar(const int64_t* values, int count) {
  int64_t smallest = INT64_MAX;
  for (int j = 0; j < count; ++j) smallest = std::min(smallest, values[j]);
  return smallest;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int64_t SmallestAvx2(const int64_t* values, int count) {
  __m256i smallest = _mm256_set1_epi64x(INT64_MAX);
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + j));
    smallest = _mm256_blendv_epi8(smallest, v, _mm256_cmpgt_epi64(smallest, v));
  }
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), smallest);
  return std::min({lanes[0], lanes[1], lanes[2], lanes[3], SmallestScalar(values + j, count - j)});
}
#endif

int64_t Smallest(const int64_t* values, int count) {
#if defined(__x86_64__)
  if (HaveAvx512()) return SmallestAvx512(values, count);
  if (HaveAvx2()) return SmallestAvx2(values, count);
#endif
  return SmallestScalar(values, count);
}

// The buddy column after record b of n is removed: in front of b, the
// records whose buddy was r or b (and r) are listed to search anew; buddies
// behind b move down one place; the records behind b move up one place.
void RemoveBuddyScalar(int32_t* buddies, int from, int n, int r, int b, std::vector<int>& searches) {
  for (int j = from; j < b; ++j) {
    if (j == r || buddies[j] == r || buddies[j] == b) searches.push_back(j);
    buddies[j] -= buddies[j] > b;
  }
  for (int j = std::max(from, b); j + 1 < n; ++j) buddies[j] = buddies[j + 1] - (buddies[j + 1] > b);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void RemoveBuddyAvx2(int32_t* buddies, int n, int r, int b,
                                                      std::vector<int>& searches) {
  const __m256i vr = _mm256_set1_epi32(r), vb = _mm256_set1_epi32(b);
  int j = 0;
  for (; j + 8 <= b; j += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buddies + j));
    unsigned hits = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpeq_epi32(v, vr), _mm256_cmpeq_epi32(v, vb)))));
    if (r >= j && r < j + 8) hits |= 1u << (r - j);
    for (; hits; hits &= hits - 1) searches.push_back(j + __builtin_ctz(hits));
    // v > b is -1, so adding it lowers the buddy.
    v = _mm256_add_epi32(v, _mm256_cmpgt_epi32(v, vb));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buddies + j), v);
  }
  RemoveBuddyScalar(buddies, j, j, r, b, searches);
  int k = b;
  for (; k + 9 <= n; k += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buddies + k + 1));
    v = _mm256_add_epi32(v, _mm256_cmpgt_epi32(v, vb));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buddies + k), v);
  }
  RemoveBuddyScalar(buddies, std::max(j, k), n, r, b, searches);
}
#endif

void RemoveBuddy(int32_t* buddies, int n, int r, int b, std::vector<int>& searches) {
#if defined(__x86_64__)
  if (HaveAvx2()) return RemoveBuddyAvx2(buddies, n, r, b, searches);
#endif
  RemoveBuddyScalar(buddies, 0, n, r, b, searches);
}

// A pair reduction over its records as columns: colour, weight, buddy and
// buddy distance each in an array of its own, so that the searches and the
// scans after a merge stream through memory.
class PairReduction {
public:
  PairReduction(const uint32_t* colors, const int32_t* weights, int count)
      : count_(count),
        colors_(colors, colors + count),
        weights_(weights, weights + count),
        buddies_(static_cast<size_t>(count)),
        distances_(static_cast<size_t>(count)) {
    for (int i = 0; i < count; ++i) Search(i);
  }

  int Count() const { return count_; }
  uint32_t Color(int i) const { return colors_[i]; }
  int32_t Weight(int i) const { return static_cast<int32_t>(weights_[i]); }
  int32_t BuddyOf(int i) const { return buddies_[i]; }
  int64_t DistanceOf(int i) const { return distances_[i]; }

  // The record with the smallest buddy distance; ties go to the first record
  // behind the removed position, else to the nearest in front of it. -1
  // when no record has a buddy.
  int Next(int removed) const {
    const int64_t smallest = Smallest(distances_.data(), count_);
    // Only a record without a buddy has the largest distance.
    if (smallest == INT64_MAX) return -1;
    for (int j = removed; j < count_; ++j)
      if (distances_[j] == smallest) return j;
    for (int j = removed - 1;; --j)
      if (distances_[j] == smallest) return j;
  }

  // Merges record r into its weighted mean with its buddy b, removes b and
  // brings every buddy up to date; returns the removed position b.
  int Merge(int r) {
    const int b = buddies_[r];
    // 64 bits: a colour of millions of pixels overflows 32-bit products.
    const int64_t wr = static_cast<int32_t>(weights_[r]), wb = static_cast<int32_t>(weights_[b]), total = wr + wb;
    uint32_t color = 0;
    for (int i = 0; i < 4; ++i) {
      const int64_t mean = (Channel(colors_[r], i) * wr + Channel(colors_[b], i) * wb) / total;
      color |= static_cast<uint32_t>(mean) << (8 * i);
    }
    colors_[r] = color;
    weights_[r] = static_cast<uint32_t>(std::min<int64_t>(total, INT32_MAX));
    // Records in front of b whose buddy was r or b, and r itself, search
    // anew; the others keep their buddies, shifted with the records.
    searches_.clear();
    RemoveBuddy(buddies_.data(), count_, r, b, searches_);
    Erase(colors_, b);
    Erase(weights_, b);
    Erase(distances_, b);
    --count_;
    for (int j : searches_) Search(j);
    return b;
  }

private:
  template <class T>
  void Erase(std::vector<T>& column, int at) {
    std::copy(column.begin() + at + 1, column.begin() + count_, column.begin() + at);
  }
  void Search(int i) {
    const Buddy buddy = ::Search(colors_.data(), weights_.data(), count_, i);
    buddies_[i] = buddy.index;
    distances_[i] = buddy.distance;
  }

  int count_;
  std::vector<uint32_t> colors_, weights_;
  std::vector<int32_t> buddies_;
  std::vector<int64_t> distances_;
  std::vector<int> searches_;
};

}  // namespace

int VBitmapClutConverter::ReducePairs(VRecord* records, int count, int target) {
  if (target >= count) return count;
  std::vector<uint32_t> colors(static_cast<size_t>(count));
  std::vector<int32_t> weights(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) colors[i] = records[i].color, weights[i] = records[i].weight;
  PairReduction reduction(colors.data(), weights.data(), count);
  for (int next = reduction.Next(0); reduction.Count() > target && next >= 0;)
    next = reduction.Next(reduction.Merge(next));
  count = reduction.Count();
  for (int i = 0; i < count; ++i)
    records[i] = {reduction.Color(i), reduction.Weight(i), reduction.DistanceOf(i), reduction.BuddyOf(i)};
  return count;
}

namespace {

void PutInt32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetInt32(const uint8_t* bytes) {
  return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

VBitmapClutConverter::VBitmapClutConverter() { std::fill(std::begin(heads_), std::end(heads_), -1); }

VBitmapClutConverter::~VBitmapClutConverter() = default;

template <class Visit>
void VBitmapClutConverter::ForEachNode(Visit visit) const {
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    for (int32_t i = heads_[bucket]; i >= 0; i = nodes_[i].next) visit(nodes_[i]);
  }
}

void VBitmapClutConverter::CollectColors(const uint32_t* pixels, int64_t count) {
  for (int64_t p = 0; p < count; ++p) {
    uint32_t w = pixels[p];
    uint32_t alpha = w >> 24;
    if (alpha < 255) {
      uint32_t premultiplied = w & 0xFF000000u;
      for (int i = 0; i < 3; ++i) premultiplied |= ((Channel(w, i) * (alpha + 1)) >> 8) << (8 * i);
      w = premultiplied;
    }
    if (w == 0) continue;
    int bucket = static_cast<int>(((w ^ (w >> 12)) & 0xFFF) ^ ((w >> 20) & 0xFF0));
    int32_t head = heads_[bucket];
    if (head >= 0 && nodes_[head].color == w) {
      if (nodes_[head].count < INT32_MAX) ++nodes_[head].count;
      continue;
    }
    // A known colour moves to the front of its bucket's list.
    int32_t i = Lookup(w);
    if (i >= 0) {
      VNode& node = nodes_[i];
      nodes_[node.previous].next = node.next;
      if (node.next >= 0) nodes_[node.next].previous = node.previous;
      node.next = head;
      node.previous = -1;
      nodes_[head].previous = i;
      heads_[bucket] = i;
      if (node.count < INT32_MAX) ++node.count;
    } else {
      nodes_.push_back({w, 1, head, -1});
      i = static_cast<int32_t>(nodes_.size() - 1);
      if (head >= 0) nodes_[head].previous = i;
      heads_[bucket] = i;
      ++count_;
      Index(i);
    }
  }
}

namespace {

size_t Slot(uint32_t color, size_t mask) { return (color * 0x9E3779B1u >> 7) & mask; }

}  // namespace

int32_t VBitmapClutConverter::Lookup(uint32_t color) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  for (size_t at = Slot(color, mask);; at = (at + 1) & mask) {
    const int32_t node = slots_[at];
    if (node < 0 || nodes_[node].color == color) return node;
  }
}

void VBitmapClutConverter::Index(int32_t node) {
  // At most half full.
  if (2 * nodes_.size() > slots_.size()) {
    Reindex();
    return;
  }
  const size_t mask = slots_.size() - 1;
  size_t at = Slot(nodes_[node].color, mask);
  while (slots_[at] >= 0) at = (at + 1) & mask;
  slots_[at] = node;
}

void VBitmapClutConverter::Reindex() {
  size_t size = 1024;
  while (size < 4 * nodes_.size()) size *= 2;
  slots_.assign(size, -1);
  const size_t mask = size - 1;
  for (int32_t node = 0; node < static_cast<int32_t>(nodes_.size()); ++node) {
    size_t at = Slot(nodes_[node].color, mask);
    while (slots_[at] >= 0) at = (at + 1) & mask;
    slots_[at] = node;
  }
}

void VBitmapClutConverter::EliminateColors() {
  std::vector<VNode> kept;
  kept.reserve(nodes_.size());
  count_ = 0;
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    int32_t last = -1;
    for (int32_t i = heads_[bucket]; i >= 0; i = nodes_[i].next) {
      if (nodes_[i].count == 1) continue;
      kept.push_back({nodes_[i].color, nodes_[i].count, -1, last});
      int32_t index = static_cast<int32_t>(kept.size() - 1);
      (last >= 0 ? kept[last].next : heads_[bucket]) = index;
      last = index;
      ++count_;
    }
    if (last < 0) heads_[bucket] = -1;
  }
  nodes_ = std::move(kept);
  Reindex();
}

int VBitmapClutConverter::Convert(uint32_t* palette) const {
  std::vector<VRecord> records;
  records.reserve(nodes_.size());
  ForEachNode([&](const VNode& node) { records.push_back({node.color, node.count, 0, 0}); });

  // Quadratic in its length, so long lists are first cut down in windows.
  // A pass reduces one window of 4096 records after the other to 2048 and
  // closes each gap; with a read and a write position every record moves
  // once per pass. A window always keeps exactly its target.
  while (records.size() > kDirectLimit) {
    const size_t size = records.size();
    size_t write = 0, read = 0;
    do {
      std::copy(records.begin() + static_cast<ptrdiff_t>(read), records.begin() + static_cast<ptrdiff_t>(read + kWindow),
                records.begin() + static_cast<ptrdiff_t>(write));
      write += static_cast<size_t>(ReducePairs(records.data() + write, kWindow, kWindowTarget));
      read += kWindow;
    } while (size - read > kDirectLimit);
    std::copy(records.begin() + static_cast<ptrdiff_t>(read), records.end(), records.begin() + static_cast<ptrdiff_t>(write));
    records.resize(write + size - read);
  }
  int count = ReducePairs(records.data(), static_cast<int>(records.size()), MaxColors - 1);

  palette[0] = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t color = records[i].color;
    uint32_t alpha = color >> 24;
    uint32_t word = alpha << 24;
    for (int c = 0; c < 3; ++c) {
      uint32_t value = static_cast<uint32_t>(Channel(color, c));
      if (alpha > 0 && alpha < 255) value = std::min<uint32_t>(value * 255 / alpha, 255);
      word |= value << (8 * c);
    }
    palette[i + 1] = word;
  }
  return count + 1;
}

// --- Cache ----------------------------------------------------------------------

VFile VBitmapClutConverter::GetCacheFolder() { return VFile(VModule::GetUserPath().GetPath(), u"ClutCache", VString()); }

VString VBitmapClutConverter::GetCacheHash() const {
  uint32_t colorXor = 0, countXor = 0, countSum = 0;
  uint64_t colorSum = 0;
  ForEachNode([&](const VNode& node) {
    colorXor ^= node.color;
    countXor ^= static_cast<uint32_t>(node.count);
    colorSum += node.color;
    countSum += static_cast<uint32_t>(node.count);
  });
  auto folded = static_cast<uint32_t>(colorSum) + static_cast<uint32_t>(colorSum >> 32);
  char text[48];
  std::snprintf(text, sizeof text, "%08X-%08X-%08X-%08X-%08X-", static_cast<uint32_t>(count_), colorXor, countXor,
                folded, countSum);
  return VString(text);
}

std::vector<uint8_t> VBitmapClutConverter::GetHistogram() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(4 + 8 * nodes_.size());
  PutInt32(bytes, static_cast<uint32_t>(count_));
  ForEachNode([&](const VNode& node) {
    PutInt32(bytes, node.color);
    PutInt32(bytes, static_cast<uint32_t>(node.count));
  });
  return bytes;
}

int VBitmapClutConverter::LoadFromCache(uint32_t* palette) const {
  VFiles files;
  try {
    if (files.AddDirectory(GetCacheFolder(), VFile(GetCacheHash() + u"*", u"kvc")) == 0) return 0;
  } catch (const VException&) {
    return 0;
  }
  std::vector<uint8_t> histogram = GetHistogram();
  const int64_t length = static_cast<int64_t>(histogram.size());
  for (int f = 0; f < files.GetCount(); ++f) {
    try {
      VFile file = files.At(f);
      // Only a file that can hold this histogram and a palette is worth reading.
      int64_t size = file.GetSize();
      if (size < length + 4 || size > length + 4 + 4 * MaxColors) continue;
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      VFileStream stream(file, VStream::amRead);
      if (stream.ReadData(bytes.data(), static_cast<int>(size)) != size) continue;
      stream.Close();
      if (!std::equal(histogram.begin(), histogram.end(), bytes.begin())) continue;
      int stored = static_cast<int32_t>(GetInt32(bytes.data() + length));
      int n = std::clamp(stored, 0, MaxColors);
      // A palette holds at least the transparent entry.
      if (n == 0 || size != length + 4 + 4 * n) continue;
      for (int i = 0; i < n; ++i) palette[i] = GetInt32(bytes.data() + length + 4 + 4 * i);
      return n;
    } catch (const VException&) {
    }
  }
  return 0;
}

void VBitmapClutConverter::SaveInCache(const uint32_t* palette, int count) const {
  if (!palette || count < 0 || count > MaxColors) return;
  VFile folder = GetCacheFolder();
  try {
    folder.CreateDirectory();
  } catch (const VException&) {
    return;
  }
  VString hash = GetCacheHash();
  uint16_t counter = 0;
  try {
    counter = static_cast<uint16_t>(std::random_device()());
  } catch (const std::exception&) {
  }
  VFile file;
  for (int tries = 0;; ++tries, ++counter) {
    if (tries == 0x10000) return;
    file = VFile(folder.GetPath(), hash + VString::Hex(static_cast<unsigned>(counter), 4), u"kvc");
    if (!file.Exists()) break;
  }
  std::vector<uint8_t> bytes = GetHistogram();
  PutInt32(bytes, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) PutInt32(bytes, palette[i]);
  try {
    VFileStream stream(file, VStream::amWrite);
    stream.WriteData(bytes.data(), static_cast<int>(bytes.size()));
    stream.Close();
  } catch (const VException&) {
    // A half-written file would only fail the length check; take it away all the same.
    unlink(file.ToHost().c_str());
  }
}
