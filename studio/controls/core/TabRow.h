#pragma once

#include <cstdint>
#include <vector>

#include "controls/core/ShadeColor.h"

// Toolkit-free rules of the scrolling tab row and the tab strip.

// Hit codes of the tab row besides tab indexes (0 or more).
enum VTabHit { TabHitNone = -1, TabHitRightArrow = -2, TabHitLeftArrow = -3, TabHitCloseBase = -10 };

// The row's horizontal geometry: tab widths laid out from the left arrow's
// right edge, starting at the first visible tab.
struct VTabRowLayout {
  std::vector<int> widths;
  int first = -1;   // first visible tab
  int left = 0;     // x of the left arrow's right edge
  int right = 0;    // x of the right arrow's left edge

  int Count() const { return static_cast<int>(widths.size()); }
  // Left edge of tab index (any valid index, also before the first visible).
  int TabLeft(int index) const;
  // The tab whose span holds x, or -1 past either end.
  int TabAt(int x) const;
  bool IsFullyVisible(int index) const;
  bool IsLastVisible() const { return Count() == 0 || IsFullyVisible(Count() - 1); }
  // The first visible tab that shows index fully (or makes it first).
  int FirstShowing(int index) const;
};

// Whether the arrow auto-repeat scrolls on a tick with the given count
// (ticks of 50 ms already passed).
bool TabRepeatScrolls(int count);

// Attention word of a strip tab: phase bits 0-11, intensity 12-15, level 16-19.
struct VTabAttention {
  int phase = 0;
  int intensity = 0;
  int level = 0;

  static VTabAttention FromWord(uint32_t word);
  uint32_t ToWord() const;
};

inline constexpr int TabPulsePeriod = 500;
inline constexpr int TabMaxLevel = 5;

// Colour of an attention level 1..5; black otherwise.
VColorRef TabLevelColor(int level);
// Bar brightness 0..255 at phase f (milliseconds in the 500 ms cycle).
int TabPulseValue(int level, int phase);
// Opacity of a tab's bar at phase f.
int TabBarAlpha(const VTabAttention& attention, int phase);
// Each byte, top included: (x * (256 - w) + y * w) / 256.
uint32_t BlendColor(uint32_t x, uint32_t y, int w);

// The decision of a highlight request, given the tab's current attention.
struct VTabHighlightResult {
  bool changed = false;        // store `attention` and repaint
  VTabAttention attention;
  int startTimerMs = 0;        // start the pulse timer with this period when not running
};
VTabHighlightResult TabHighlight(const VTabAttention& current, int level, int now);

// One pulse tick for a tab: whether it is touched (store and repaint) and whether it still moves.
struct VTabPulseStep {
  bool touched = false;
  bool moving = false;
  VTabAttention attention;
};
VTabPulseStep TabPulseTick(const VTabAttention& current, int now);
