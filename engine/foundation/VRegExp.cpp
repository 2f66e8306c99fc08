#include "foundation/VRegExp.h"

#include <algorithm>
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
// bit-parallel Shift-And, one 64-bit word per 64 atoms.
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

int FindSegment(const Atom* seg, int len, const char16_t* text, int from, int limit) {
  const bool plain = std::all_of(seg, seg + len, [](const Atom& a) { return a.kind == Atom::Unit; });
  return plain ? FindPlain(seg, len, text, from, limit) : FindWithAny(seg, len, text, from, limit);
}

}  // namespace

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
