/*
 * Computes the scrolling tab row's geometry and the pulsing attention bars as plain arithmetic,
 * without drawing anything or running a timer. The layout measures from `left`, the x where tab
 * `first` begins, and TabLeft serves the visibility and scrolling questions. TabHighlight sets or
 * clears an attention, TabPulseTick advances it with the clock, and TabBarAlpha turns it into an
 * opacity. The caller stores each returned attention.
 */
#include "controls/core/TabRow.h"

int VTabRowLayout::TabLeft(int index) const {
  int x = left;
  if (index >= first) {
    for (int i = first; i < index; ++i) x += widths[i];
  } else {
    // Tabs before the first visible one lie left of `left`: widths 40, 50, 60 with first 2 and
    // left 20 put tab 0 at -70.
    for (int i = index; i < first; ++i) x -= widths[i];
  }
  return x;
}

int VTabRowLayout::TabAt(int x) const {
  if (first < 0 || first >= Count()) return -1;
  int edge = left;
  if (x >= left) {
    for (int i = first; i < Count(); ++i) {
      // The right edge is exclusive, so an x on a border belongs to the tab that starts there.
      if (x < edge + widths[i]) return i;
      edge += widths[i];
    }
    return -1;
  }
  for (int i = first - 1; i >= 0; --i) {
    edge -= widths[i];
    if (x >= edge) return i;
  }
  return -1;
}

bool VTabRowLayout::IsFullyVisible(int index) const {
  if (index < 0 || index >= Count()) return false;
  const int l = TabLeft(index);
  return l >= left && l + widths[index] <= right;
}

int VTabRowLayout::FirstShowing(int index) const {
  if (index < 0 || index >= Count() || IsFullyVisible(index)) return first;
  if (index < first) return index;
  int f = first;
  int r = TabLeft(index) + widths[index];
  // Drops tabs from the left until the right edge fits, but stops at the tab itself, so one wider
  // than the row becomes the first. Four tabs of 50 with first 0, left 0 and right 120, asked for
  // tab 3: r goes 200, 150, 100 and the result is 2.
  while (r > right && f < index) {
    r -= widths[f];
    ++f;
  }
  return f;
}

bool TabRepeatScrolls(int count) {
  // Scrolling speeds up while the button is held: every fourth tick from 10 to 22, every second
  // from 24 to 48, then every tick from 50.
  if (count == 10 || count == 14 || count == 18 || count == 22) return true;
  if (count >= 24 && count <= 48) return count % 2 == 0;
  return count >= 50;
}

VTabAttention VTabAttention::FromWord(uint32_t word) {
  return {static_cast<int>(word & 0xFFF), static_cast<int>((word >> 12) & 0xF), static_cast<int>((word >> 16) & 0xF)};
}

uint32_t VTabAttention::ToWord() const {
  return (static_cast<uint32_t>(phase) & 0xFFF) | (static_cast<uint32_t>(intensity) & 0xF) << 12 |
         (static_cast<uint32_t>(level) & 0xF) << 16;
}

VColorRef TabLevelColor(int level) {
  switch (level) {
    case 1: return MakeColorRef(51, 153, 65);
    case 2: return MakeColorRef(63, 101, 173);
    case 3: return MakeColorRef(122, 124, 129);
    case 4: return MakeColorRef(224, 177, 27);
    case 5: return MakeColorRef(215, 61, 50);
    default: return 0;
  }
}

int TabPulseValue(int level, int f) {
  if (level == 0) return 0;
  // Rises up to 100, stays full to 250, falls to zero at 350 and is dark for the rest of the
  // cycle; f = 300 gives 127.
  if (f < 100) return f * 255 / 100;
  if (f < 250) return 255;
  if (f < 350) return (350 - f) * 255 / 100;
  return 0;
}

int TabBarAlpha(const VTabAttention& a, int phase) {
  if (a.level == 1 || a.intensity >= 10) return 255;
  return TabPulseValue(a.level, phase);
}

uint32_t BlendColor(uint32_t x, uint32_t y, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (x >> shift) & 0xFF;
    const uint32_t b = (y >> shift) & 0xFF;
    // w must stay within 0..256, as a weight outside it would wrap in unsigned arithmetic.
    const uint32_t v = (a * static_cast<uint32_t>(256 - w) + b * static_cast<uint32_t>(w)) / 256;
    out |= (v & 0xFF) << shift;
  }
  return out;
}

VTabHighlightResult TabHighlight(const VTabAttention& current, int level, int now) {
  VTabHighlightResult r;
  r.attention = current;
  if (level < 0 || level > TabMaxLevel) return r;
  // The remainder takes the sign of `now`, so the period is added to keep the phase in 0..499: -30
  // becomes 470.
  const int phase = ((now % TabPulsePeriod) + TabPulsePeriod) % TabPulsePeriod;
  if (level == 0) {
    if (current.level != 0) {
      r.changed = true;
      r.attention = {};
    }
    return r;
  }
  // A repeated level 3 request restarts the pulse; for other levels an equal or lower request
  // leaves the current attention alone.
  if (level == 3 && current.level == 3) {
    r.changed = true;
    r.attention = {phase, 15, 3};
    r.startTimerMs = 16;
    return r;
  }
  if (level <= current.level) return r;
  r.changed = true;
  r.attention = {phase, 15, level};
  if (level >= 3) r.startTimerMs = 30;
  return r;
}

VTabPulseStep TabPulseTick(const VTabAttention& a, int now) {
  VTabPulseStep s;
  s.attention = a;
  const int e = ((now % TabPulsePeriod) + TabPulsePeriod) % TabPulsePeriod;
  int i = a.intensity;
  // Intensity 15 marks a fresh highlight, which TabBarAlpha shows at full opacity. It drops to 0
  // when the phase first passes 100, and the pulsing begins.
  if (i == 15 && a.level > 1 && a.phase < 100 && e > 100) i = 0;
  if (a.level > 3 && i < 15) i = 0;
  // Levels 2 and 3 count the passes of phase 100. The first takes 15 to 0 and on to 1, the tenth
  // reaches 10, where the bar stays lit and `moving` turns false. Levels 4 and 5 never count, so
  // they keep pulsing.
  if ((a.level == 2 || a.level == 3) && a.phase < 100 && e > 100 && i < 10) ++i;
  if (a.level <= 1) return s;
  s.touched = true;
  s.attention = {e, i, a.level};
  s.moving = i != 10;
  return s;
}
