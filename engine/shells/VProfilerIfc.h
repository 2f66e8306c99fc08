#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/VHandler.h"
#include "foundation/VList.h"
#include "foundation/VString.h"
#include "prototyper/VStatisticList.h"

class VShell;

// The memory figures of one garbage collection of a prototype, in bytes of
// the target or counts; "before" and "after" are taken around the
// collection.
class VProfilerSummary {
public:
  static constexpr int FigureCount = 25;

  VProfilerSummary() = default;
  // The 25 figures in order, as the prototyper's memory estimate holds them.
  explicit VProfilerSummary(const int32_t* all) { std::copy(all, all + FigureCount, figures); }
  // The nine pairs are the figures 3 to 20: objects count and bytes, pending
  // signals count, observers count, signal bytes, observer bytes, bitmap
  // bytes, glyph cache bytes and other graphical object bytes.
  VProfilerSummary(int strings, int stringBytes, const int32_t* objects, const int32_t* objectBytes,
                   const int32_t* signals, const int32_t* observers, const int32_t* signalBytes,
                   const int32_t* observerBytes, const int32_t* bitmapBytes, const int32_t* glyphBytes,
                   const int32_t* otherBytes, int decompressStrings, int decompressOther, int glyphWidth,
                   int glyphHeight, int issueTasks);

  int GetMemoryUsageBefore() const;
  int GetMemoryUsageAfter() const;

  // Figure n (1 to 25) is figures[n - 1].
  int32_t figures[FigureCount] = {};
};

// One row of the memory monitor: a class, or the summary when the class is
// empty.
class VProfilerItem : public VItem {
public:
  explicit VProfilerItem(const VStatisticItem& item);

  VString className;
  int32_t before = 0;
  int32_t after = 0;
  int32_t change = 0;
  int32_t peak = 0;
  int32_t trend = 0;
  int32_t stable = 0;
  int32_t bytes = 0;
  int32_t peakBytes = 0;
};

// The rows, kept in the order of a comparison function (positive: the first
// row goes before the second; equal rows stay in the order added). Owns its
// rows.
class VProfilerList : public VList {
public:
  using SortFunction = int (*)(const VProfilerItem* a, const VProfilerItem* b);

  explicit VProfilerList(SortFunction sort) : VList(1), sort_(sort) {}
  ~VProfilerList() override;

  VProfilerItem* At(int index) const { return static_cast<VProfilerItem*>(VList::At(index)); }
  // The index of the last row of the class, or -1.
  int FindItemByClass(const VString& className) const;
  void SetSortFunction(SortFunction sort) { sort_ = sort; }
  SortFunction GetSortFunction() const { return sort_; }

protected:
  int Compare(const VItem* a, const VItem* b) const override;

private:
  SortFunction sort_;
};

// The model of the memory monitor of a running prototype: the per-class rows
// of the last garbage collection, the summaries of the last 32 and the peaks
// seen. Every rebuild of the rows raises VOnRefresh through the shell.
class VProfilerIfc {
public:
  static constexpr int MaxHistory = 32;

  // The row to focus, -1 for none.
  class VOnRefresh : public VEvent {
  public:
    explicit VOnRefresh(int index) : VEvent(0), index(index) {}
    int32_t index;
  };

  explicit VProfilerIfc(VShell* shell);
  VProfilerIfc(const VProfilerIfc&) = delete;
  VProfilerIfc& operator=(const VProfilerIfc&) = delete;
  virtual ~VProfilerIfc();

  void UpdateProfiler(const VStatisticList* statistics, const VProfilerSummary& summary, int gcCounter);
  void Sort(VProfilerList::SortFunction sort);
  // No event: the monitor focuses the row itself.
  void Focus(int index);

  int GetCount() const { return rows_.GetCount(); }
  VProfilerItem* GetProfilerItem(int index) const;
  int GetSummaryCount() const { return historyCount_; }
  // 0 is the last collection.
  const VProfilerSummary* GetProfilerSummary(int index) const;
  int GetMemoryUsagePeak() const { return memoryPeak_; }
  int GetGlyphSurfaceWidth() const { return glyphWidth_; }
  int GetGlyphSurfaceHeight() const { return glyphHeight_; }
  int GetMaxIssueTasks() const { return issueTasks_; }
  int GetGCCounter() const { return gcCounter_; }
  const VString& GetFocusedClass() const { return focused_; }

  static int SortByName(const VProfilerItem* a, const VProfilerItem* b);
  static int SortByBefore(const VProfilerItem* a, const VProfilerItem* b);
  static int SortByAfter(const VProfilerItem* a, const VProfilerItem* b);
  static int SortByDelta(const VProfilerItem* a, const VProfilerItem* b);
  static int SortByPeak(const VProfilerItem* a, const VProfilerItem* b);
  static int SortBySize(const VProfilerItem* a, const VProfilerItem* b);
  static int SortBySizePeak(const VProfilerItem* a, const VProfilerItem* b);
  static int SortByTrend(const VProfilerItem* a, const VProfilerItem* b);

private:
  void Rebuild();

  VShell* shell_;
  VStatisticList statistics_;
  VProfilerList rows_;
  // "*" for the summary row.
  VString focused_;
  VProfilerSummary history_[MaxHistory];
  int32_t historyCount_ = 0;
  int32_t memoryPeak_ = 0;
  int32_t glyphWidth_ = 0;
  int32_t glyphHeight_ = 0;
  int32_t issueTasks_ = 0;
  int32_t gcCounter_ = 0;
};
