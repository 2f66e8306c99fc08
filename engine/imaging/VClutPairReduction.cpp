#include "imaging/VClutPairReduction.h"

#include <algorithm>
#include <atomic>
#include <climits>

#if defined(__x86_64__)
// GCC 12 warns inside its own AVX-512 intrinsics (their undefined operands).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace {

// Below this many positions behind a record a plain scan is cheaper than
// the block search.
constexpr int kScanLimit = 128;

std::atomic<int> laneLimit{16};

int Lanes() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  const int limit = laneLimit.load(std::memory_order_relaxed);
  if (avx512 && limit >= 16) return 16;
  if (avx2 && limit >= 8) return 8;
#endif
  return 1;
}

int64_t PairDistance(uint32_t p, uint32_t wp, uint32_t q, uint32_t wq) {
  int d0 = static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF);
  int d1 = static_cast<int>(p >> 8 & 0xFF) - static_cast<int>(q >> 8 & 0xFF);
  int d2 = static_cast<int>(p >> 16 & 0xFF) - static_cast<int>(q >> 16 & 0xFF);
  int d3 = static_cast<int>(p >> 24) - static_cast<int>(q >> 24);
  int64_t sum = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
  return sum * (wp + wq);
}

// The squared distance from a colour to a box of colours, per channel 0
// inside the box's range.
int64_t BoxDistance(uint32_t q, uint32_t low, uint32_t high) {
  int64_t sum = 0;
  for (int c = 0; c < 32; c += 8) {
    const int v = q >> c & 0xFF, l = low >> c & 0xFF, h = high >> c & 0xFF;
    const int gap = v < l ? l - v : v > h ? v - h : 0;
    sum += gap * gap;
  }
  return sum;
}

// The best candidate so far: the smallest distance, the first position
// among equal ones; index 0 is none (a buddy always lies behind its record).
struct Best {
  int32_t index = 0;
  int64_t distance = INT64_MAX;
  void Take(int32_t j, int64_t d) {
    if (index == 0 || d < distance || (d == distance && j < index)) index = j, distance = d;
  }
};

struct Query {
  uint32_t color, weight;
  int i;
};

// Records by position; dead ones have alive 0.
struct Columns {
  const uint32_t *colors, *weights, *alive;
  int count;
};

// Per box of colours: per-channel smallest and largest colour, smallest
// weight and largest position of the records in it.
struct Boxes {
  const uint32_t *low, *high, *minWeights;
  const int32_t* maxIndices;
};

// Records in blocks of 16 slots and super blocks of 16 blocks, see
// VClutPairReduction; count blocks, superCount super blocks (a multiple of 16).
// A slot's position is -1 when it is empty or dead.
struct Blocks {
  const uint32_t *colors, *weights;
  const int64_t* indices;
  Boxes blocks, supers;
  int count, superCount;
};

// A block search compares distance and position as one key: a distance is
// below 2^50 (four squares below 2^16 times a sum of two weights below
// 2^32), so with positions below 2^13 the key order is that of distances,
// the first position winning ties.
constexpr int kIndexBits = 13;

Best FromKey(int64_t key) {
  if (key == INT64_MAX) return {};
  return {static_cast<int32_t>(key & ((1 << kIndexBits) - 1)), key >> kIndexBits};
}

void ScanRange(const Columns& c, const Query& q, int from, Best& best) {
  for (int j = from; j < c.count; ++j)
    if (c.alive[j]) best.Take(j, PairDistance(q.color, q.weight, c.colors[j], c.weights[j]));
}

Best ScanScalar(const Columns& c, const Query& q) {
  Best best;
  ScanRange(c, q, q.i + 1, best);
  return best;
}

void VisitScalar(const Blocks& b, const Query& q, int k, int64_t& best) {
  for (int s = k * 16; s < k * 16 + 16; ++s)
    if (b.indices[s] > q.i)
      best = std::min(best, PairDistance(q.color, q.weight, b.colors[s], b.weights[s]) << kIndexBits | b.indices[s]);
}

bool MayHoldBetter(const Boxes& x, const Query& q, int k, int64_t best) {
  return x.maxIndices[k] > q.i &&
         BoxDistance(q.color, x.low[k], x.high[k]) * (q.weight + x.minWeights[k]) <= best >> kIndexBits;
}

Best SearchBlocksScalar(const Blocks& b, const Query& q, int own) {
  int64_t best = INT64_MAX;
  VisitScalar(b, q, own, best);
  for (int s = 0; s < b.superCount; ++s) {
    if (!MayHoldBetter(b.supers, q, s, best)) continue;
    for (int k = s * 16; k < s * 16 + 16; ++k)
      if (k != own && MayHoldBetter(b.blocks, q, k, best)) VisitScalar(b, q, k, best);
  }
  return FromKey(best);
}

#if defined(__x86_64__)

// Lanes of 64-bit distances and positions joined by the rule of Best.
Best JoinLanes(const int64_t* values, const int64_t* indices, int lanes) {
  Best best;
  for (int k = 0; k < lanes; ++k)
    if (indices[k]) best.Take(static_cast<int32_t>(indices[k]), values[k]);
  return best;
}

// --- AVX2: eight records at a time ---------------------------------------------

// Squared distances of eight colours to the query, in 32-bit lanes: red and
// blue, green and alpha as pairs of 16-bit differences.
__attribute__((target("avx2"))) inline __m256i SquaresAvx2(__m256i c, __m256i qx, __m256i qy) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i dx = _mm256_sub_epi16(_mm256_and_si256(c, low), qx);
  const __m256i dy = _mm256_sub_epi16(_mm256_and_si256(_mm256_srli_epi32(c, 8), low), qy);
  return _mm256_add_epi32(_mm256_madd_epi16(dx, dx), _mm256_madd_epi16(dy, dy));
}

// The lanes of a running search; values start at the largest distance,
// positions at 0 (none).
struct LanesAvx2 {
  __m256i value[2], index[2];
};

__attribute__((target("avx2"))) inline void StartAvx2(LanesAvx2& l) {
  l.value[0] = l.value[1] = _mm256_set1_epi64x(INT64_MAX);
  l.index[0] = l.index[1] = _mm256_setzero_si256();
}

__attribute__((target("avx2"))) inline Best FinishAvx2(const LanesAvx2& l) {
  alignas(32) int64_t values[8], indices[8];
  for (int h = 0; h < 2; ++h) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(values + 4 * h), l.value[h]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(indices + 4 * h), l.index[h]);
  }
  return JoinLanes(values, indices, 8);
}

__attribute__((target("avx2"))) Best ScanAvx2(const Columns& c, const Query& q) {
  const __m256i qx = _mm256_set1_epi32(static_cast<int>(q.color & 0x00FF00FFu));
  const __m256i qy = _mm256_set1_epi32(static_cast<int>(q.color >> 8 & 0x00FF00FFu));
  const __m256i qw = _mm256_set1_epi32(static_cast<int>(q.weight));
  LanesAvx2 l;
  StartAvx2(l);
  int j = q.i + 1;
  __m256i index[2] = {_mm256_set_epi64x(j + 3, j + 2, j + 1, j), _mm256_set_epi64x(j + 7, j + 6, j + 5, j + 4)};
  const __m256i step = _mm256_set1_epi64x(8);
  for (; j + 8 <= c.count; j += 8) {
    const __m256i sum = SquaresAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.colors + j)), qx, qy);
    const __m256i w = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.weights + j)), qw);
    const __m256i alive = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.alive + j));
    for (int h = 0; h < 2; ++h) {
      const __m256i s = _mm256_cvtepu32_epi64(h ? _mm256_extracti128_si256(sum, 1) : _mm256_castsi256_si128(sum));
      const __m256i v = _mm256_cvtepu32_epi64(h ? _mm256_extracti128_si256(w, 1) : _mm256_castsi256_si128(w));
      const __m256i a = _mm256_cvtepi32_epi64(h ? _mm256_extracti128_si256(alive, 1) : _mm256_castsi256_si128(alive));
      const __m256i p = _mm256_mul_epu32(s, v);
      // Positions rise, so only a strictly smaller distance replaces.
      const __m256i m = _mm256_and_si256(_mm256_cmpgt_epi64(l.value[h], p), a);
      l.value[h] = _mm256_blendv_epi8(l.value[h], p, m);
      l.index[h] = _mm256_blendv_epi8(l.index[h], index[h], m);
      index[h] = _mm256_add_epi64(index[h], step);
    }
  }
  Best best = FinishAvx2(l);
  ScanRange(c, q, j, best);
  return best;
}

// The query broadcast to every lane.
struct QueryAvx2 {
  __m256i x, y, w, c, i32, i64;
};

__attribute__((target("avx2"))) inline QueryAvx2 BroadcastAvx2(const Query& q) {
  return {_mm256_set1_epi32(static_cast<int>(q.color & 0x00FF00FFu)),
          _mm256_set1_epi32(static_cast<int>(q.color >> 8 & 0x00FF00FFu)),
          _mm256_set1_epi32(static_cast<int>(q.weight)),
          _mm256_set1_epi32(static_cast<int>(q.color)),
          _mm256_set1_epi32(q.i),
          _mm256_set1_epi64x(q.i)};
}

__attribute__((target("avx2"))) inline __m256i Half64Avx2(__m256i v, int h) {
  return _mm256_cvtepu32_epi64(h ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
}

// The smallest keys of the slots of a block, four lanes each.
__attribute__((target("avx2"))) inline void VisitAvx2(const Blocks& b, int k, const QueryAvx2& v, __m256i* best) {
  for (int e = 0; e < 2; ++e) {
    const int s = k * 16 + 8 * e;
    const __m256i sum = SquaresAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.colors + s)), v.x, v.y);
    const __m256i w = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.weights + s)), v.w);
    for (int h = 0; h < 2; ++h) {
      const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.indices + s + 4 * h));
      const __m256i key = _mm256_or_si256(_mm256_slli_epi64(_mm256_mul_epu32(Half64Avx2(sum, h), Half64Avx2(w, h)), kIndexBits), idx);
      const __m256i m = _mm256_and_si256(_mm256_cmpgt_epi64(best[h], key), _mm256_cmpgt_epi64(idx, v.i64));
      best[h] = _mm256_blendv_epi8(best[h], key, m);
    }
  }
}

__attribute__((target("avx2"))) inline int64_t SmallestAvx2(const __m256i* best) {
  const __m256i m = _mm256_blendv_epi8(best[0], best[1], _mm256_cmpgt_epi64(best[0], best[1]));
  alignas(32) int64_t v[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(v), m);
  return std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
}

// Lower bounds of eight boxes from at into values; the boxes that may hold
// a record behind the query no farther than the best key.
__attribute__((target("avx2"))) inline unsigned BoundsAvx2(const Boxes& x, int at, const QueryAvx2& v, int64_t best,
                                                          int64_t* values) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.low + at));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.high + at));
  const __m256i gap = _mm256_or_si256(_mm256_subs_epu8(lo, v.c), _mm256_subs_epu8(v.c, hi));
  const __m256i gx = _mm256_and_si256(gap, low), gy = _mm256_and_si256(_mm256_srli_epi32(gap, 8), low);
  const __m256i sq = _mm256_add_epi32(_mm256_madd_epi16(gx, gx), _mm256_madd_epi16(gy, gy));
  const __m256i w = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.minWeights + at)), v.w);
  const __m256i bound = _mm256_set1_epi64x(best >> kIndexBits);
  unsigned maybe = 0;
  for (int h = 0; h < 2; ++h) {
    const __m256i lb = _mm256_mul_epu32(Half64Avx2(sq, h), Half64Avx2(w, h));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + 4 * h), lb);
    maybe |= (~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(lb, bound)))) & 0xFu)
             << (4 * h);
  }
  const __m256i later =
      _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.maxIndices + at)), v.i32);
  return maybe & static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(later)));
}

// The blocks of super block s but the query's own one.
__attribute__((target("avx2"))) inline void VisitSuperAvx2(const Blocks& b, int s, int own, const QueryAvx2& v,
                                                          __m256i* best, int64_t& key) {
  for (int e = s * 16; e < s * 16 + 16; e += 8) {
    int64_t values[8];
    for (unsigned maybe = BoundsAvx2(b.blocks, e, v, key, values); maybe; maybe &= maybe - 1) {
      const int at = __builtin_ctz(maybe), block = e + at;
      if (block == own || values[at] > key >> kIndexBits) continue;
      VisitAvx2(b, block, v, best);
      key = SmallestAvx2(best);
    }
  }
}

// Own block, the rest of its super block, then the other super blocks whose
// bounds do not exclude them.
__attribute__((target("avx2"))) Best SearchBlocksAvx2(const Blocks& b, const Query& q, int own) {
  const QueryAvx2 v = BroadcastAvx2(q);
  __m256i best[2] = {_mm256_set1_epi64x(INT64_MAX), _mm256_set1_epi64x(INT64_MAX)};
  VisitAvx2(b, own, v, best);
  int64_t key = SmallestAvx2(best);
  const int ownSuper = own / 16;
  VisitSuperAvx2(b, ownSuper, own, v, best, key);
  for (int s = 0; s < b.superCount; s += 8) {
    int64_t values[8];
    for (unsigned maybe = BoundsAvx2(b.supers, s, v, key, values); maybe; maybe &= maybe - 1) {
      const int at = __builtin_ctz(maybe);
      if (s + at == ownSuper || values[at] > key >> kIndexBits) continue;
      VisitSuperAvx2(b, s + at, own, v, best, key);
    }
  }
  return FromKey(key);
}

// --- AVX-512: sixteen records at a time --------------------------------------

__attribute__((target("avx512f,avx512bw"))) inline __m512i SquaresAvx512(__m512i c, __m512i qx, __m512i qy) {
  const __m512i low = _mm512_set1_epi32(0x00FF00FF);
  const __m512i dx = _mm512_sub_epi16(_mm512_and_si512(c, low), qx);
  const __m512i dy = _mm512_sub_epi16(_mm512_and_si512(_mm512_srli_epi32(c, 8), low), qy);
  return _mm512_add_epi32(_mm512_madd_epi16(dx, dx), _mm512_madd_epi16(dy, dy));
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Low64(__m512i v) {
  return _mm512_cvtepu32_epi64(_mm512_castsi512_si256(v));
}
__attribute__((target("avx512f,avx512bw"))) inline __m512i High64(__m512i v) {
  return _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(v, 1));
}

struct LanesAvx512 {
  __m512i value[2], index[2];
};

__attribute__((target("avx512f,avx512bw"))) inline void StartAvx512(LanesAvx512& l) {
  l.value[0] = l.value[1] = _mm512_set1_epi64(INT64_MAX);
  l.index[0] = l.index[1] = _mm512_setzero_si512();
}

__attribute__((target("avx512f,avx512bw"))) inline Best FinishAvx512(const LanesAvx512& l) {
  alignas(64) int64_t values[16], indices[16];
  for (int h = 0; h < 2; ++h) {
    _mm512_store_si512(values + 8 * h, l.value[h]);
    _mm512_store_si512(indices + 8 * h, l.index[h]);
  }
  return JoinLanes(values, indices, 16);
}

__attribute__((target("avx512f,avx512bw"))) Best ScanAvx512(const Columns& c, const Query& q) {
  const __m512i qx = _mm512_set1_epi32(static_cast<int>(q.color & 0x00FF00FFu));
  const __m512i qy = _mm512_set1_epi32(static_cast<int>(q.color >> 8 & 0x00FF00FFu));
  const __m512i qw = _mm512_set1_epi32(static_cast<int>(q.weight));
  LanesAvx512 l;
  StartAvx512(l);
  int j = q.i + 1;
  __m512i index[2] = {_mm512_set_epi64(j + 7, j + 6, j + 5, j + 4, j + 3, j + 2, j + 1, j),
                      _mm512_set_epi64(j + 15, j + 14, j + 13, j + 12, j + 11, j + 10, j + 9, j + 8)};
  const __m512i step = _mm512_set1_epi64(16);
  for (; j + 16 <= c.count; j += 16) {
    const __m512i sum = SquaresAvx512(_mm512_loadu_si512(c.colors + j), qx, qy);
    const __m512i w = _mm512_add_epi32(_mm512_loadu_si512(c.weights + j), qw);
    const __m512i a = _mm512_loadu_si512(c.alive + j);
    const __mmask16 alive = _mm512_test_epi32_mask(a, a);
    const __m512i p[2] = {_mm512_mul_epu32(Low64(sum), Low64(w)), _mm512_mul_epu32(High64(sum), High64(w))};
    for (int h = 0; h < 2; ++h) {
      // Positions rise, so only a strictly smaller distance replaces.
      const __mmask8 m = _mm512_cmplt_epi64_mask(p[h], l.value[h]) & static_cast<__mmask8>(alive >> (8 * h));
      l.value[h] = _mm512_mask_mov_epi64(l.value[h], m, p[h]);
      l.index[h] = _mm512_mask_mov_epi64(l.index[h], m, index[h]);
      index[h] = _mm512_add_epi64(index[h], step);
    }
  }
  Best best = FinishAvx512(l);
  ScanRange(c, q, j, best);
  return best;
}

// The query broadcast to every lane.
struct QueryAvx512 {
  __m512i x, y, w, c, i32, i64;
};

// The smallest keys of the slots of a block, eight lanes each.
__attribute__((target("avx512f,avx512bw"))) inline void VisitAvx512(const Blocks& b, int k, const QueryAvx512& v,
                                                                   __m512i* best) {
  const int s = k * 16;
  const __m512i sum = SquaresAvx512(_mm512_loadu_si512(b.colors + s), v.x, v.y);
  const __m512i w = _mm512_add_epi32(_mm512_loadu_si512(b.weights + s), v.w);
  const __m512i p[2] = {_mm512_mul_epu32(Low64(sum), Low64(w)), _mm512_mul_epu32(High64(sum), High64(w))};
  for (int h = 0; h < 2; ++h) {
    const __m512i idx = _mm512_loadu_si512(b.indices + s + 8 * h);
    const __m512i key = _mm512_or_si512(_mm512_slli_epi64(p[h], kIndexBits), idx);
    best[h] = _mm512_mask_min_epi64(best[h], _mm512_cmpgt_epi64_mask(idx, v.i64), best[h], key);
  }
}

__attribute__((target("avx512f,avx512bw"))) inline int64_t SmallestAvx512(const __m512i* best) {
  return _mm512_reduce_min_epi64(_mm512_min_epi64(best[0], best[1]));
}

// Lower bounds of sixteen boxes from at into values; the boxes that may hold
// a record behind the query no farther than the best key.
__attribute__((target("avx512f,avx512bw"))) inline unsigned BoundsAvx512(const Boxes& x, int at,
                                                                        const QueryAvx512& v, int64_t best,
                                                                        int64_t* values) {
  const __m512i low = _mm512_set1_epi32(0x00FF00FF);
  const __m512i lo = _mm512_loadu_si512(x.low + at), hi = _mm512_loadu_si512(x.high + at);
  const __m512i gap = _mm512_or_si512(_mm512_subs_epu8(lo, v.c), _mm512_subs_epu8(v.c, hi));
  const __m512i gx = _mm512_and_si512(gap, low), gy = _mm512_and_si512(_mm512_srli_epi32(gap, 8), low);
  const __m512i sq = _mm512_add_epi32(_mm512_madd_epi16(gx, gx), _mm512_madd_epi16(gy, gy));
  const __m512i w = _mm512_add_epi32(_mm512_loadu_si512(x.minWeights + at), v.w);
  const __m512i bounds[2] = {_mm512_mul_epu32(Low64(sq), Low64(w)), _mm512_mul_epu32(High64(sq), High64(w))};
  const __m512i bound = _mm512_set1_epi64(best >> kIndexBits);
  const unsigned maybe = _mm512_cmple_epi64_mask(bounds[0], bound) |
                         static_cast<unsigned>(_mm512_cmple_epi64_mask(bounds[1], bound)) << 8;
  _mm512_storeu_si512(values, bounds[0]);
  _mm512_storeu_si512(values + 8, bounds[1]);
  return maybe & _mm512_cmpgt_epi32_mask(_mm512_loadu_si512(x.maxIndices + at), v.i32);
}

// The blocks of super block s but the query's own one.
__attribute__((target("avx512f,avx512bw"))) inline void VisitSuperAvx512(const Blocks& b, int s, int own,
                                                                        const QueryAvx512& v, __m512i* best,
                                                                        int64_t& key) {
  int64_t values[16];
  for (unsigned maybe = BoundsAvx512(b.blocks, s * 16, v, key, values); maybe; maybe &= maybe - 1) {
    const int at = __builtin_ctz(maybe), block = s * 16 + at;
    if (block == own || values[at] > key >> kIndexBits) continue;
    VisitAvx512(b, block, v, best);
    key = SmallestAvx512(best);
  }
}

// Own block, the rest of its super block, then the other super blocks whose
// bounds do not exclude them.
__attribute__((target("avx512f,avx512bw"))) Best SearchBlocksAvx512(const Blocks& b, const Query& q, int own) {
  const QueryAvx512 v{_mm512_set1_epi32(static_cast<int>(q.color & 0x00FF00FFu)),
                      _mm512_set1_epi32(static_cast<int>(q.color >> 8 & 0x00FF00FFu)),
                      _mm512_set1_epi32(static_cast<int>(q.weight)),
                      _mm512_set1_epi32(static_cast<int>(q.color)),
                      _mm512_set1_epi32(q.i),
                      _mm512_set1_epi64(q.i)};
  __m512i best[2] = {_mm512_set1_epi64(INT64_MAX), _mm512_set1_epi64(INT64_MAX)};
  VisitAvx512(b, own, v, best);
  int64_t key = SmallestAvx512(best);
  const int ownSuper = own / 16;
  VisitSuperAvx512(b, ownSuper, own, v, best, key);
  for (int s = 0; s < b.superCount; s += 16) {
    int64_t values[16];
    for (unsigned maybe = BoundsAvx512(b.supers, s, v, key, values); maybe; maybe &= maybe - 1) {
      const int at = __builtin_ctz(maybe);
      if (s + at == ownSuper || values[at] > key >> kIndexBits) continue;
      VisitSuperAvx512(b, s + at, own, v, best, key);
    }
  }
  return FromKey(key);
}

__attribute__((target("avx512f"))) int64_t SmallestAvx512(const int64_t* values, int count) {
  __m512i smallest = _mm512_set1_epi64(INT64_MAX);
  for (int j = 0; j < count; j += 8) smallest = _mm512_min_epi64(smallest, _mm512_loadu_si512(values + j));
  return _mm512_reduce_min_epi64(smallest);
}

__attribute__((target("avx2"))) int64_t SmallestAvx2(const int64_t* values, int count) {
  __m256i smallest = _mm256_set1_epi64x(INT64_MAX);
  for (int j = 0; j < count; j += 4) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + j));
    smallest = _mm256_blendv_epi8(smallest, v, _mm256_cmpgt_epi64(smallest, v));
  }
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), smallest);
  return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
}

#endif

// The smallest of count values, count a multiple of 16.
int64_t Smallest(const int64_t* values, int count) {
#if defined(__x86_64__)
  switch (Lanes()) {
    case 16:
      return SmallestAvx512(values, count);
    case 8:
      return SmallestAvx2(values, count);
  }
#endif
  int64_t smallest = INT64_MAX;
  for (int j = 0; j < count; ++j) smallest = std::min(smallest, values[j]);
  return smallest;
}

Best Scan(const Columns& c, const Query& q) {
#if defined(__x86_64__)
  switch (Lanes()) {
    case 16:
      return ScanAvx512(c, q);
    case 8:
      return ScanAvx2(c, q);
  }
#endif
  return ScanScalar(c, q);
}

Best SearchBlocks(const Blocks& b, const Query& q, int own) {
#if defined(__x86_64__)
  switch (Lanes()) {
    case 16:
      return SearchBlocksAvx512(b, q, own);
    case 8:
      return SearchBlocksAvx2(b, q, own);
  }
#endif
  return SearchBlocksScalar(b, q, own);
}

// Neighbours in colour space near each other in the order: the top four
// bits of each channel interleaved.
uint32_t Interleaved(uint32_t color) {
  // Four bits spread to every fourth bit.
  static constexpr uint16_t spread[16] = {0x0000, 0x0001, 0x0010, 0x0011, 0x0100, 0x0101, 0x0110, 0x0111,
                                          0x1000, 0x1001, 0x1010, 0x1011, 0x1100, 0x1101, 0x1110, 0x1111};
  return spread[color >> 4 & 0xF] | spread[color >> 12 & 0xF] << 1 | spread[color >> 20 & 0xF] << 2 |
         spread[color >> 28] << 3;
}

int Channel(uint32_t color, int i) { return color >> (8 * i) & 0xFF; }

// A block's box grown to hold a colour.
void Widen(uint32_t& low, uint32_t& high, uint32_t color) {
  uint32_t l = 0, h = 0;
  for (int c = 0; c < 4; ++c) {
    l |= static_cast<uint32_t>(std::min(Channel(low, c), Channel(color, c))) << (8 * c);
    h |= static_cast<uint32_t>(std::max(Channel(high, c), Channel(color, c))) << (8 * c);
  }
  low = l, high = h;
}

}  // namespace

void VClutPairReduction::LimitLanes(int lanes) { laneLimit.store(lanes, std::memory_order_relaxed); }

VClutPairReduction::VClutPairReduction(const uint32_t* colors, const int32_t* weights, int count, int target)
    : count_(count),
      live_(count),
      target_(target),
      colors_(colors, colors + count),
      weights_(weights, weights + count),
      alive_(static_cast<size_t>(count), ~0u),
      buddies_(static_cast<size_t>(count)),
      distances_(static_cast<size_t>(count)) {
  Build();
  for (int i = 0; i < count_; ++i) {
    const VBuddy buddy = Search(i);
    buddies_[i] = buddy.index;
    distances_[i] = buddy.distance;
  }
  firstOf_.assign(static_cast<size_t>(count_), -1);
  nextOf_.assign(static_cast<size_t>(count_), -1);
  previousOf_.assign(static_cast<size_t>(count_), -1);
  for (int i = count_ - 1; i >= 0; --i) Link(i);
  FillGroups();
}

// The blocks over the records of the present numbering.
void VClutPairReduction::Build() {
  // A block search only pays where some searches are long.
  blocks_ = 0;
  if (count_ <= kScanLimit || count_ > 1 << kIndexBits) return;
  // Sixteen blocks to a vector of lower bounds.
  blocks_ = (count_ + 16 * kBlock - 1) / (16 * kBlock) * 16;
  // Counting sort by the interleaved key, two digits of eight bits.
  std::vector<int32_t> order(static_cast<size_t>(count_)), sorted(static_cast<size_t>(count_));
  std::vector<uint32_t> keys(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) order[i] = i, keys[i] = Interleaved(colors_[i]);
  for (int shift = 0; shift < 16; shift += 8) {
    int counts[257] = {};
    for (int32_t i : order) ++counts[(keys[i] >> shift & 0xFF) + 1];
    for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
    for (int32_t i : order) sorted[counts[keys[i] >> shift & 0xFF]++] = i;
    order.swap(sorted);
  }
  const size_t slots = static_cast<size_t>(blocks_) * kBlock;
  slotColors_.assign(slots, 0);
  slotWeights_.assign(slots, 0);
  slotIndices_.assign(slots, -1);
  slotOf_.assign(static_cast<size_t>(count_), 0);
  boxLow_.assign(static_cast<size_t>(blocks_), 0xFFFFFFFFu);
  boxHigh_.assign(static_cast<size_t>(blocks_), 0);
  minWeights_.assign(static_cast<size_t>(blocks_), 0xFFFFFFFFu);
  maxIndices_.assign(static_cast<size_t>(blocks_), -1);
  for (int s = 0; s < count_; ++s) {
    const int32_t i = order[s], k = s / kBlock;
    slotColors_[s] = colors_[i];
    slotWeights_[s] = weights_[i];
    slotIndices_[s] = i;
    slotOf_[i] = s;
    Widen(boxLow_[k], boxHigh_[k], colors_[i]);
    minWeights_[k] = std::min(minWeights_[k], weights_[i]);
    maxIndices_[k] = std::max(maxIndices_[k], i);
  }
  const size_t supers = (static_cast<size_t>(blocks_) / 16 + 15) / 16 * 16;
  superLow_.assign(supers, 0xFFFFFFFFu);
  superHigh_.assign(supers, 0);
  superMinWeights_.assign(supers, 0xFFFFFFFFu);
  superMaxIndices_.assign(supers, -1);
  for (int k = 0; k < blocks_; ++k) {
    if (maxIndices_[k] < 0) continue;
    const int s = k / 16;
    Widen(superLow_[s], superHigh_[s], boxLow_[k]);
    Widen(superLow_[s], superHigh_[s], boxHigh_[k]);
    superMinWeights_[s] = std::min(superMinWeights_[s], minWeights_[k]);
    superMaxIndices_[s] = std::max(superMaxIndices_[s], maxIndices_[k]);
  }
}

VClutPairReduction::VBuddy VClutPairReduction::Search(int i) const {
  const Query q{colors_[i], weights_[i], i};
  Best best;
  if (blocks_ && count_ - i > kScanLimit) {
    const Blocks b{slotColors_.data(),
                   slotWeights_.data(),
                   slotIndices_.data(),
                   {boxLow_.data(), boxHigh_.data(), minWeights_.data(), maxIndices_.data()},
                   {superLow_.data(), superHigh_.data(), superMinWeights_.data(), superMaxIndices_.data()},
                   blocks_,
                   static_cast<int>(superLow_.size())};
    best = SearchBlocks(b, q, slotOf_[i] / kBlock);
  } else {
    best = Scan({colors_.data(), weights_.data(), alive_.data(), count_}, q);
  }
  return {best.index, best.distance};
}

void VClutPairReduction::Link(int i) {
  const int32_t b = buddies_[i];
  if (b == 0) return;
  previousOf_[i] = -1;
  nextOf_[i] = firstOf_[b];
  if (firstOf_[b] >= 0) previousOf_[firstOf_[b]] = i;
  firstOf_[b] = i;
}

void VClutPairReduction::Unlink(int i) {
  const int32_t b = buddies_[i];
  if (b == 0) return;
  if (previousOf_[i] >= 0)
    nextOf_[previousOf_[i]] = nextOf_[i];
  else
    firstOf_[b] = nextOf_[i];
  if (nextOf_[i] >= 0) previousOf_[nextOf_[i]] = previousOf_[i];
}

// The groups of 64 distances and their minima over the present numbering.
void VClutPairReduction::FillGroups() {
  const int groups = (count_ + kGroup - 1) / kGroup;
  distances_.resize(static_cast<size_t>(groups) * kGroup, INT64_MAX);
  for (int i = 0; i < count_; ++i)
    if (!alive_[i]) distances_[i] = INT64_MAX;
  groupMins_.assign(static_cast<size_t>(groups + 15) / 16 * 16, INT64_MAX);
  for (int g = 0; g < groups; ++g) groupMins_[g] = Smallest(distances_.data() + g * kGroup, kGroup);
}

void VClutPairReduction::SetDistance(int i, int64_t distance) {
  const int64_t old = distances_[i];
  distances_[i] = distance;
  int64_t& smallest = groupMins_[i / kGroup];
  if (distance <= smallest)
    smallest = distance;
  else if (old == smallest)
    smallest = Smallest(distances_.data() + i / kGroup * kGroup, kGroup);
}

void VClutPairReduction::SetBuddy(int i, VBuddy buddy) {
  Unlink(i);
  buddies_[i] = buddy.index;
  Link(i);
  SetDistance(i, buddy.distance);
}

int VClutPairReduction::Merge(int r) {
  const int b = buddies_[r];
  // 64 bits: a colour of millions of pixels overflows 32-bit products.
  // Weights are positive, so the unsigned division gives the same quotient, sooner.
  const uint64_t wr = weights_[r], wb = weights_[b], total = wr + wb;
  uint32_t color = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t mean = (Channel(colors_[r], i) * wr + Channel(colors_[b], i) * wb) / total;
    color |= static_cast<uint32_t>(mean) << (8 * i);
  }
  colors_[r] = color;
  weights_[r] = static_cast<uint32_t>(std::min<uint64_t>(total, INT32_MAX));
  Unlink(b);
  alive_[b] = 0;
  SetDistance(b, INT64_MAX);
  if (blocks_) {
    const int s = slotOf_[r], k = s / kBlock;
    slotColors_[s] = color;
    slotWeights_[s] = weights_[r];
    Widen(boxLow_[k], boxHigh_[k], color);
    Widen(superLow_[k / 16], superHigh_[k / 16], color);
    slotIndices_[slotOf_[b]] = -1;
  }
  --live_;
  // Those whose buddy was r or b search anew (r is one of them); the others
  // keep their buddies even where r is now nearer.
  searches_.clear();
  for (int32_t j = firstOf_[b]; j >= 0; j = nextOf_[j]) searches_.push_back(j);
  for (int32_t j = firstOf_[r]; j >= 0; j = nextOf_[j]) searches_.push_back(j);
  for (int32_t j : searches_) SetBuddy(j, Search(j));
  int removed = b;
  if (live_ > target_ && 2 * live_ <= count_ && count_ > 2 * kScanLimit) Compact(removed);
  return removed;
}

// Drops the dead records and numbers the live ones anew in their order.
void VClutPairReduction::Compact(int& removed) {
  std::vector<int32_t> position(static_cast<size_t>(count_));
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    position[i] = n;
    if (alive_[i]) ++n;
  }
  removed = position[removed];
  for (int i = 0; i < count_; ++i) {
    if (!alive_[i]) continue;
    const int k = position[i];
    colors_[k] = colors_[i];
    weights_[k] = weights_[i];
    buddies_[k] = buddies_[i] ? position[buddies_[i]] : 0;
    distances_[k] = distances_[i];
  }
  count_ = n;
  for (auto* column : {&colors_, &weights_, &alive_}) column->resize(static_cast<size_t>(n));
  std::fill(alive_.begin(), alive_.end(), ~0u);
  buddies_.resize(static_cast<size_t>(n));
  distances_.resize(static_cast<size_t>(n));
  firstOf_.assign(static_cast<size_t>(n), -1);
  nextOf_.assign(static_cast<size_t>(n), -1);
  previousOf_.assign(static_cast<size_t>(n), -1);
  for (int i = n - 1; i >= 0; --i) Link(i);
  Build();
  FillGroups();
}

// The record with the smallest buddy distance; ties go to the first record
// behind the removed position, else to the nearest in front of it. -1 when
// no record has a buddy.
int VClutPairReduction::Next(int removed) const {
  const int64_t smallest = Smallest(groupMins_.data(), static_cast<int>(groupMins_.size()));
  // Only a record without a buddy (or a dead one) has the largest distance.
  if (smallest == INT64_MAX) return -1;
  const int groups = static_cast<int>(distances_.size()) / kGroup, at = removed / kGroup;
  const int64_t* d = distances_.data();
  const bool inGroup = at < groups && groupMins_[at] == smallest;
  if (inGroup)
    for (int j = removed; j < at * kGroup + kGroup; ++j)
      if (d[j] == smallest) return j;
  for (int g = at + 1; g < groups; ++g)
    if (groupMins_[g] == smallest)
      for (int j = g * kGroup;; ++j)
        if (d[j] == smallest) return j;
  if (inGroup)
    for (int j = removed - 1; j >= at * kGroup; --j)
      if (d[j] == smallest) return j;
  for (int g = at - 1;; --g)
    if (groupMins_[g] == smallest)
      for (int j = g * kGroup + kGroup - 1;; --j)
        if (d[j] == smallest) return j;
}

void VClutPairReduction::Run() {
  for (int next = Next(0); live_ > target_ && next >= 0;) next = Next(Merge(next));
}

void VClutPairReduction::Output(uint32_t* colors, int32_t* weights, int64_t* distances, int32_t* buddies) const {
  std::vector<int32_t> position(static_cast<size_t>(count_));
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    position[i] = n;
    if (alive_[i]) ++n;
  }
  for (int i = 0; i < count_; ++i) {
    if (!alive_[i]) continue;
    const int k = position[i];
    colors[k] = colors_[i];
    weights[k] = static_cast<int32_t>(weights_[i]);
    distances[k] = distances_[i];
    buddies[k] = buddies_[i] ? position[buddies_[i]] : 0;
  }
}
