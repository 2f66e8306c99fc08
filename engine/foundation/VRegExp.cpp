#include "foundation/VRegExp.h"

int VRegExp::DoesMatch(const VString& text) const { return Match(0, 0, text); }

// Matches with one backtracking point, the last "*": a later star can always
// take over what an earlier one would have matched, so retrying only the last
// one decides the match in O(pattern x text) instead of exponential time.
int VRegExp::Match(int p, int t, const VString& text) const {
  const int pn = pattern_.Length();
  const int tn = text.Length();
  int starP = -1;
  int starT = -1;
  while (t < tn) {
    if (p < pn && pattern_[p] == u'*') {
      while (p < pn && pattern_[p] == u'*') ++p;
      starP = p;
      starT = t;
      continue;
    }
    if (p < pn) {
      char16_t c = pattern_[p];
      int width = 1;
      bool any = c == u'?';
      if (c == u'\\' && p + 1 < pn) {
        c = pattern_[p + 1];
        width = 2;
      }
      if (any || (text[t] == c && !(c == u'\\' && width == 1))) {
        p += width;
        ++t;
        continue;
      }
    }
    if (starP < 0) return 0;
    p = starP;
    t = ++starT;
  }
  while (p < pn && pattern_[p] == u'*') ++p;
  return p == pn;
}
