#include "foundation/VRegExp.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// One position of the pattern: a star, "?", or a unit to equal.
struct Atom {
  enum Kind : uint8_t { Star, Any, Unit } kind;
  char16_t unit;
  bool Takes(char16_t c) const { return kind == Any || unit == c; }
};

// The atoms from position p on, with runs of stars as one star; false for a
// pattern that ends with a single "\", which matches nothing.
bool Parse(const VString& pattern, int p, std::vector<Atom>* atoms) {
  const int pn = pattern.Length();
  while (p < pn) {
    const char16_t c = pattern[p++];
    if (c == u'*') {
      if (atoms->empty() || atoms->back().kind != Atom::Star) atoms->push_back({Atom::Star, 0});
    } else if (c == u'?') {
      atoms->push_back({Atom::Any, 0});
    } else if (c == u'\\') {
      if (p == pn) return false;
      atoms->push_back({Atom::Unit, pattern[p++]});
    } else {
      atoms->push_back({Atom::Unit, c});
    }
  }
  return true;
}

bool MatchesAt(const Atom* seg, int len, const char16_t* text) {
  for (int i = 0; i < len; ++i)
    if (!seg[i].Takes(text[i])) return false;
  return true;
}

// The first position in text[from, limit) where the segment fits whole, or -1.
// Plain units go through Knuth-Morris-Pratt; a segment with "?" through
// bit-parallel Shift-And, one 64-bit word per 64 atoms, or, when long,
// through the number-theoretic transform below.
int FindPlain(const Atom* seg, int len, const char16_t* text, int from, int limit) {
  // next[i]: the longest proper border of the first i units, -1 before all.
  std::vector<int> next(size_t(len) + 1, -1);
  for (int i = 0, k = -1; i < len; ++i) {
    while (k >= 0 && seg[k].unit != seg[i].unit) k = next[size_t(k)];
    next[size_t(i) + 1] = ++k;
  }
  for (int t = from, k = 0; t < limit; ++t) {
    while (k >= 0 && seg[k].unit != text[t]) k = next[size_t(k)];
    if (++k == len) return t - len + 1;
  }
  return -1;
}

int FindWithAny(const Atom* seg, int len, const char16_t* text, int from, int limit) {
  const size_t words = (size_t(len) + 63) / 64;
  // Bit i of a unit's mask: atom i takes that unit; "?" is in every mask.
  std::vector<uint64_t> any(words, 0);
  for (int i = 0; i < len; ++i)
    if (seg[i].kind == Atom::Any) any[size_t(i) / 64] |= uint64_t(1) << (i % 64);
  std::unordered_map<char16_t, std::vector<uint64_t>> masks;
  for (int i = 0; i < len; ++i)
    if (seg[i].kind == Atom::Unit) {
      auto entry = masks.try_emplace(seg[i].unit, any).first;
      entry->second[size_t(i) / 64] |= uint64_t(1) << (i % 64);
    }
  std::vector<uint64_t> state(words, 0);
  const uint64_t top = uint64_t(1) << ((len - 1) % 64);
  for (int t = from; t < limit; ++t) {
    // Bit i of the state: the first i + 1 atoms end at t.
    const auto found = masks.find(text[t]);
    const std::vector<uint64_t>& mask = found == masks.end() ? any : found->second;
    uint64_t carry = 1;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t shifted = (state[w] << 1) | carry;
      carry = state[w] >> 63;
      state[w] = shifted & mask[w];
    }
    if (state[words - 1] & top) return t - len + 1;
  }
  return -1;
}

// Number-theoretic transform modulo 998244353, whose group of units holds
// every power of two up to 2^23.
constexpr uint32_t kModulus = 998244353;
constexpr int kLongestTransform = 1 << 23;
std::atomic<int> longestTransform{kLongestTransform};

uint32_t Power(uint64_t base, uint64_t exponent) {
  uint64_t result = 1;
  for (base %= kModulus; exponent; exponent >>= 1, base = base * base % kModulus)
    if (exponent & 1) result = result * base % kModulus;
  return static_cast<uint32_t>(result);
}

void Transform(std::vector<uint32_t>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    // 3 generates the group of units.
    uint64_t step = Power(3, (kModulus - 1) / length);
    if (inverse) step = Power(step, kModulus - 2);
    std::vector<uint32_t> roots(length / 2);
    roots[0] = 1;
    for (size_t k = 1; k < length / 2; ++k) roots[k] = static_cast<uint32_t>(roots[k - 1] * step % kModulus);
    for (size_t i = 0; i < n; i += length)
      for (size_t k = 0; k < length / 2; ++k) {
        const uint32_t u = a[i + k];
        const uint32_t v = static_cast<uint32_t>(uint64_t(a[i + k + length / 2]) * roots[k] % kModulus);
        a[i + k] = u + v >= kModulus ? u + v - kModulus : u + v;
        a[i + k + length / 2] = u >= v ? u - v : u + kModulus - v;
      }
  }
  if (inverse) {
    const uint64_t scale = Power(n, kModulus - 2);
    for (uint32_t& x : a) x = static_cast<uint32_t>(x * scale % kModulus);
  }
}

// A unit's stand-in value: scattered, never 0 (0 is "?").
uint32_t ValueOf(char16_t c) {
  uint64_t z = c + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(1 + (z ^ (z >> 31)) % (kModulus - 1));
}

// The first three powers of a value, into one place of three vectors.
struct XPowers {
  std::vector<uint32_t> first, second, third;
  explicit XPowers(size_t size) : first(size, 0), second(size, 0), third(size, 0) {}
  void Set(size_t at, uint64_t value) {
    const uint64_t square = value * value % kModulus;
    first[at] = static_cast<uint32_t>(value);
    second[at] = static_cast<uint32_t>(square);
    third[at] = static_cast<uint32_t>(square * value % kModulus);
  }
  void Transform() {
    ::Transform(first, false);
    ::Transform(second, false);
    ::Transform(third, false);
  }
};

// A long segment with "?": at each place the sum over its atoms of
// p * t * (p - t)^2, with p = 0 for "?", is 0 where every unit fits; three
// convolutions give it for a block of places at once, in O(n log m) for a
// text of n units. A sum of 0 is confirmed unit by unit, since values of
// different units could cancel. A segment longer than half the longest
// transform is cut into pieces of equal length; each piece is convolved with
// the text at its offset and the sums of the pieces add up before the
// inverse transform, so a block costs one more transform pair per piece.
int FindByTransform(const Atom* seg, int len, const char16_t* text, int from, int limit) {
  const size_t longest = size_t(longestTransform.load(std::memory_order_relaxed));
  const size_t pieces = (2 * size_t(len) + longest - 1) / longest;
  const size_t piece = (size_t(len) + pieces - 1) / pieces;
  size_t size = 1;
  while (size < 2 * piece) size <<= 1;
  const size_t block = size - piece + 1;
  // Each piece reversed into the same length, so that the sums of all pieces
  // for a place land at one index; atoms past a short last piece count as "?".
  XPowers p(size);
  auto setPiece = [&](size_t k) {
    const size_t offset = k * piece;
    for (size_t j = 0; j < size; ++j) {
      const size_t at = offset + j;
      const bool atom = j < piece && at < size_t(len) && seg[at].kind != Atom::Any;
      p.Set(j < piece ? piece - 1 - j : j, atom ? ValueOf(seg[at].unit) : 0);
    }
    p.Transform();
  };
  if (pieces == 1) setPiece(0);
  XPowers t(size);
  std::vector<uint32_t> sums(size);
  for (int start = from; start + len <= limit; start += int(block)) {
    std::fill(sums.begin(), sums.end(), 0);
    for (size_t k = 0; k < pieces; ++k) {
      if (pieces > 1) setPiece(k);
      const int at = start + int(k * piece);
      const size_t window = std::min(size, size_t(limit - at));
      for (size_t i = 0; i < size; ++i) t.Set(i, i < window ? ValueOf(text[at + int(i)]) : 0);
      t.Transform();
      for (size_t i = 0; i < size; ++i) {
        const uint64_t a = uint64_t(p.third[i]) * t.first[i] % kModulus;
        const uint64_t b = 2 * (uint64_t(p.second[i]) * t.second[i] % kModulus) % kModulus;
        const uint64_t c = uint64_t(p.first[i]) * t.third[i] % kModulus;
        sums[i] = static_cast<uint32_t>((sums[i] + a + c + 2 * uint64_t(kModulus) - b) % kModulus);
      }
    }
    Transform(sums, true);
    // Place q of the block sums up at index q + piece - 1, which the wrap of
    // the cyclic convolution does not reach.
    for (size_t q = 0; q < block && start + int(q) + len <= limit; ++q)
      if (sums[q + piece - 1] == 0 && MatchesAt(seg, len, text + start + int(q))) return start + int(q);
  }
  return -1;
}

// Shift-And costs one word per 64 atoms for every unit of the text: linear
// up to this length, the transform beyond it.
constexpr int kShiftAndAtoms = 1024;

int FindSegment(const Atom* seg, int len, const char16_t* text, int from, int limit) {
  const bool plain = std::all_of(seg, seg + len, [](const Atom& a) { return a.kind == Atom::Unit; });
  if (plain) return FindPlain(seg, len, text, from, limit);
  // A segment of "?" alone fits wherever there is room.
  if (std::all_of(seg, seg + len, [](const Atom& a) { return a.kind == Atom::Any; }))
    return limit - from >= len ? from : -1;
  if (len <= kShiftAndAtoms) return FindWithAny(seg, len, text, from, limit);
  return FindByTransform(seg, len, text, from, limit);
}

}  // namespace

void VRegExp::LimitTransform(int size) { longestTransform.store(size > 0 ? size : kLongestTransform); }

int VRegExp::DoesMatch(const VString& text) const { return Match(0, 0, text); }

// Between stars the pattern is a row of fixed-width segments: the first one
// anchored at the text's start, the last at its end, and each one between
// them taken at its leftmost place after the one before. Leftmost is always
// right, since a later place leaves less text to the segments that follow.
int VRegExp::Match(int p, int t, const VString& text) const {
  std::vector<Atom> atoms;
  if (!Parse(pattern_, p, &atoms)) return 0;
  const char16_t* units = text.Get() + t;
  const int tn = text.Length() - t;
  const int an = int(atoms.size());
  const Atom* a = atoms.data();

  int head = 0;
  while (head < an && a[head].kind != Atom::Star) ++head;
  if (head == an) return an == tn && MatchesAt(a, an, units);
  if (head > tn || !MatchesAt(a, head, units)) return 0;

  int tail = an;
  while (a[tail - 1].kind != Atom::Star) --tail;
  const int tailLength = an - tail;
  const int limit = tn - tailLength;
  if (limit < head || !MatchesAt(a + tail, tailLength, units + limit)) return 0;

  int at = head;
  for (int i = head + 1; i < tail;) {
    int end = i;
    while (a[end].kind != Atom::Star) ++end;
    const int found = FindSegment(a + i, end - i, units, at, limit);
    if (found < 0) return 0;
    at = found + (end - i);
    i = end + 1;
  }
  return 1;
}
