/*
 * Works on scope paths as plain text: tests them, cuts or adds elements at the end, and turns a
 * path into its relative form and back. FindLastSeparator serves Descend and GetMainScope, and
 * AbsoluteTo calls Descend once for each leading dot. RelativeTo is the counterpart that writes
 * those dots, so both have to count elements alike. Only Ascend and Descend change the path they
 * are called on.
 */
#include "model/VPath.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

constinit const VPath VPath::Root{};
constinit const VString VPath::DoubleColon{u"::"};
constinit const VString VPath::Point{u"."};

namespace {

bool IsSeparator(char16_t c) { return c == u'.' || c == u':'; }

// Reads through the const operator: the other one yields 0 for literal texts.
char16_t At(const VString& s, int i) { return s[i]; }

}  // namespace

int VPath::IsAbsolute() const { return Find(DoubleColon) >= 0 ? 1 : 0; }

bool VPath::HoldsScope(std::u16string_view text) {
  const char16_t* units = text.data();
  const size_t n = text.size();
  size_t i = 0;
#ifdef __SSE2__
  // Eight places at a time, each unit and the next compared with a colon.
  const __m128i colon = _mm_set1_epi16(static_cast<short>(u':'));
  // Nine units have to remain, as the second load reads units i + 1 to i + 8; the pairs left over
  // go to the plain loop.
  for (; n - i >= 9; i += 8) {
    __m128i here, next;
    std::memcpy(&here, units + i, sizeof here);
    std::memcpy(&next, units + i + 1, sizeof next);
    if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(here, colon), _mm_cmpeq_epi16(next, colon)))) return true;
  }
#endif
  for (; i + 1 < n; ++i)
    if (units[i] == u':' && units[i + 1] == u':') return true;
  return false;
}

// StartsWith alone would put A::Bc below A::B, so the unit behind the common beginning has to be a
// separator.
int VPath::IsSubPath(const VPath& other) const {
  if (!StartsWith(other)) return 0;
  return Length() == other.Length() || IsSeparator((*this)[other.Length()]) ? 1 : 0;
}

void VPath::Ascend(const VString& name) {
  if (Length() > 0 && GetLastChar() != u'.') *this += Point;
  *this += name;
}

int VPath::FindLastSeparator(int* length) const {
  for (int i = Length() - 1; i >= 0; --i) {
    if ((*this)[i] == u'.') {
      *length = 1;
      return i;
    }
    // A single ':' separates nothing.
    if ((*this)[i] == u':' && i > 0 && (*this)[i - 1] == u':') {
      *length = 2;
      return i - 1;
    }
  }
  return -1;
}

// A::B.C becomes A::B, then A, then the root; "..A" loses its name first and becomes "..", then
// ".".
void VPath::Descend() {
  int length = 0;
  int i = FindLastSeparator(&length);
  if (i < 0) {
    *this = Root;
  } else if (length == 1 && (i == 0 || At(*this, i - 1) == u'.')) {
    // Within the leading dots of a relative path: one step up fewer.
    *this = Left(i == Length() - 1 ? i : i + 1);
  } else {
    *this = Left(i);
  }
}

VPath VPath::GetMainScope() const {
  int length = 0;
  int i = FindLastSeparator(&length);
  return i < 0 ? Root : VPath(Left(i));
}

VString VPath::GetLastScope() const {
  for (int i = Length() - 1; i >= 0; --i)
    if (IsSeparator((*this)[i])) return Middle(i + 1, Length() - i - 1);
  return *this;
}

// Steps over n separators, then takes the text up to the next one: in A::B.C element 1 is B and
// element 3 is empty.
VString VPath::Scope(int n) const {
  if (n < 0) return Empty;
  int i = 0;
  const int length = Length();
  while (n > 0 && i < length) {
    if ((*this)[i] == u':' && (*this)[i + 1] == u':') {
      i += 2;
      --n;
    } else if ((*this)[i] == u'.') {
      ++i;
      --n;
    } else {
      ++i;
    }
  }
  if (n > 0 || i >= length) return Empty;
  if ((*this)[i] == u'.') return Point;
  int end = i;
  while (end < length && !IsSeparator((*this)[end])) ++end;
  return Middle(i, end - i);
}

VPath VPath::AbsoluteTo(const VPath& base) const {
  if (IsAbsolute()) return *this;
  if (Length() == 0) return base;
  VPath result = base;
  int dots = 0;
  while (At(*this, dots) == u'.') {
    result.Descend();
    ++dots;
  }
  VString rest = Middle(dots, Length() - dots);
  if (result.Length() > 0 && !IsSeparator(result.GetLastChar()) && rest.Length() > 0) result += Point;
  result += rest;
  // A member directly below a unit needs "::": ".B" against U::A climbs to U, is joined to U.B and
  // ends as U::B.
  if (!result.IsAbsolute() && At(result, 0) != u'.') {
    int dot = result.Find(u'.');
    if (dot >= 0) result = result.Left(dot) + DoubleColon + result.Middle(dot + 1, result.Length() - dot - 1);
  }
  return result;
}

// Skips the common beginning, goes back to the start of the element where the paths part inside a
// name, then writes the dots and the rest of the target: U::A.C against U::A.B gives ".C", and
// U::Bar against U::Baz gives ".Bar".
VPath VPath::RelativeTo(const VPath& base) const {
  const VPath& target = *this;
  const int tn = target.Length(), bn = base.Length();
  int t = 0, b = 0;
  if (tn > 0 && bn > 0 && target[0] == base[0])
    while (t < tn && b < bn && target[t] == base[b]) ++t, ++b;

  // A path and the path of its owner differ by one separating dot.
  if (t == tn && tn > 0 && b < bn && base[b] == u'.' && (b == 0 || base[b - 1] != u'.')) ++b;
  else if (b == bn && bn > 0 && t < tn && target[t] == u'.' && (t == 0 || target[t - 1] != u'.')) ++t;
  if (t == tn && tn > 0)
    while (b < bn && base[b] == u':') ++b;
  if (b == bn && bn > 0)
    while (t < tn && target[t] == u':') ++t;
  if (t == tn && b == bn) return Root;

  while (t > 0 && b > 0 && !IsSeparator(target[t - 1]) && !IsSeparator(base[b - 1])) --t, --b;

  // One step up for every element of the base from b on.
  int steps = 0;
  if (b < bn) {
    // For U against U::A.B, b stands at A by now: one step for the last element and one for the
    // dot before it give "..".
    steps = 1;
    for (int i = b; i < bn; ++i) {
      if (base[i] == u'.') {
        ++steps;
      } else if (base[i] == u':' && i + 1 < bn && base[i + 1] == u':') {
        ++steps;
        ++i;
      }
    }
  }
  return VString(u'.', steps) + target.Middle(t, tn - t);
}
