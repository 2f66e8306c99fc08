/*
 * Keeps a short history of profiler summaries and turns the class statistics into rows for a
 * table. UpdateProfiler shifts the history, raises the peaks, copies the statistics and rebuilds;
 * Sort changes the comparison and rebuilds from the statistics kept. Rebuild replaces the row
 * objects, so a pointer from GetProfilerItem ends with the next rebuild, and the focus is held as
 * a class name instead of an index.
 */
#include "shells/VProfilerIfc.h"

#include <algorithm>
#include <cstring>

#include "shells/VShell.h"

namespace {

// The summary row has an empty class name, and an empty focused_ means no focus, so a focused
// summary needs a mark of its own.
const VString SummaryFocus = u"*";

// The parameter is 64 bits wide so that the callers' differences can not overflow: 2000000000
// minus -2000000000 is 4000000000, too much for 32 bits.
int Sign(int64_t value) { return (value > 0) - (value < 0); }

// Positive values first, largest first; then negative ones, largest
// magnitude first; zeros last.
int Rank(int32_t value) { return value > 0 ? 0 : value < 0 ? 1 : 2; }

// A positive result puts a ahead of b. 5 against 3 gives 1, -9 against -2 gives 1 as well, and 3
// against -9 is decided by Rank alone: 1 - 0 = 1.
int CompareChange(int32_t a, int32_t b) {
  if (Rank(a) != Rank(b)) return Rank(b) - Rank(a);
  return a > 0 ? Sign(int64_t{a} - b) : Sign(int64_t{b} - a);
}

// The summary row goes after every class row; 0 when neither is it.
int SummaryLast(const VProfilerItem* a, const VProfilerItem* b) {
  const bool summaryA = a->className.Length() == 0;
  const bool summaryB = b->className.Length() == 0;
  if (summaryA == summaryB) return 0;
  return summaryA ? -1 : 1;
}

template <class Key>
int Descending(const VProfilerItem* a, const VProfilerItem* b, Key key) {
  if (int last = SummaryLast(a, b)) return last;
  return Sign(int64_t{key(a)} - key(b));
}

}  // namespace

// --- Summary -----------------------------------------------------------------------

VProfilerSummary::VProfilerSummary(int strings, int stringBytes, const int32_t* objects, const int32_t* objectBytes,
                                   const int32_t* signals, const int32_t* observers, const int32_t* signalBytes,
                                   const int32_t* observerBytes, const int32_t* bitmapBytes,
                                   const int32_t* glyphBytes, const int32_t* otherBytes, int decompressStrings,
                                   int decompressOther, int glyphWidth, int glyphHeight, int issueTasks) {
  // The nine pairs fill figures 2 to 19, the value before at the even index and the one after at
  // the odd. GetMemoryUsageBefore and GetMemoryUsageAfter pick their figures by number, so the
  // order of pairs must stay.
  figures[0] = strings;
  figures[1] = stringBytes;
  const int32_t* pairs[] = {objects,       objectBytes, signals,    observers, signalBytes,
                            observerBytes, bitmapBytes, glyphBytes, otherBytes};
  int n = 2;
  for (const int32_t* pair : pairs) {
    figures[n++] = pair[0];
    figures[n++] = pair[1];
  }
  figures[20] = decompressStrings;
  figures[21] = decompressOther;
  figures[22] = glyphWidth;
  figures[23] = glyphHeight;
  figures[24] = issueTasks;
}

int VProfilerSummary::GetMemoryUsageBefore() const {
  // Adds up the byte figures and leaves out the counts, such as objects at 2 and signals at 6. The
  // string bytes have no before and after and enter both sums.
  return figures[1] + figures[4] + figures[10] + figures[12] + figures[14] + figures[16] + figures[18];
}

int VProfilerSummary::GetMemoryUsageAfter() const {
  return figures[1] + figures[5] + figures[11] + figures[13] + figures[15] + figures[17] + figures[19];
}

// --- Rows --------------------------------------------------------------------------

VProfilerItem::VProfilerItem(const VStatisticItem& item)
    : className(item.GetName()),
      before(item.before[0]),
      after(item.after[0]),
      change(item.after[0] - item.after[1]),
      peak(item.peakCount),
      bytes(item.memoryAfter),
      peakBytes(item.peakMemory) {
  // Counts how far back the newest values reach unchanged: 7, 7, 7, 5 in both lists adds 2. The
  // clamp keeps stable + 1 inside the recorded history.
  const int valid = std::clamp<int>(item.historyLength, 1, VStatisticItem::MaxHistory);
  while (stable + 1 < valid && item.before[stable] == item.before[stable + 1] &&
         item.after[stable] == item.after[stable + 1])
    ++stable;
  int sum = 0;
  // Each step up adds 1 and each step down takes 1 off. The checks below then make the sign agree
  // with the whole span: from oldest to newest 1, 9, 8, 7 sums to -1, but 7 is above 1, so the
  // trend becomes 1.
  for (int i = 0; i < VStatisticItem::MaxHistory; ++i) sum += Sign(int64_t{item.after[i]} - item.after[i + 1]);
  const int32_t newest = item.after[0];
  const int32_t oldest = item.after[VStatisticItem::MaxHistory];
  if (newest > oldest && sum <= 0)
    sum = 1;
  else if (newest < oldest && sum >= 0)
    sum = -1;
  else if (newest == oldest && sum != 0)
    sum = 0;
  trend = sum;
}

VProfilerList::~VProfilerList() { DeleteAll(); }

int VProfilerList::FindItemByClass(const VString& className) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (At(i)->className == className) return i;
  return -1;
}

int VProfilerList::Compare(const VItem* a, const VItem* b) const {
  return sort_(static_cast<const VProfilerItem*>(a), static_cast<const VProfilerItem*>(b));
}

// --- Comparison functions ----------------------------------------------------------

int VProfilerIfc::SortByName(const VProfilerItem* a, const VProfilerItem* b) {
  if (int last = SummaryLast(a, b)) return last;
  return a->className.Compare(b->className);
}

int VProfilerIfc::SortByBefore(const VProfilerItem* a, const VProfilerItem* b) {
  return Descending(a, b, [](const VProfilerItem* row) { return row->before; });
}

int VProfilerIfc::SortByAfter(const VProfilerItem* a, const VProfilerItem* b) {
  return Descending(a, b, [](const VProfilerItem* row) { return row->after; });
}

int VProfilerIfc::SortByPeak(const VProfilerItem* a, const VProfilerItem* b) {
  return Descending(a, b, [](const VProfilerItem* row) { return row->peak; });
}

int VProfilerIfc::SortBySize(const VProfilerItem* a, const VProfilerItem* b) {
  return Descending(a, b, [](const VProfilerItem* row) { return row->bytes; });
}

int VProfilerIfc::SortBySizePeak(const VProfilerItem* a, const VProfilerItem* b) {
  return Descending(a, b, [](const VProfilerItem* row) { return row->peakBytes; });
}

int VProfilerIfc::SortByDelta(const VProfilerItem* a, const VProfilerItem* b) {
  if (int last = SummaryLast(a, b)) return last;
  return CompareChange(a->change, b->change);
}

int VProfilerIfc::SortByTrend(const VProfilerItem* a, const VProfilerItem* b) {
  if (int last = SummaryLast(a, b)) return last;
  return CompareChange(a->trend, b->trend);
}

// --- Profiler ----------------------------------------------------------------------

VProfilerIfc::VProfilerIfc(VShell* shell) : shell_(shell), rows_(SortByName) {}

VProfilerIfc::~VProfilerIfc() = default;

void VProfilerIfc::UpdateProfiler(const VStatisticList* statistics, const VProfilerSummary& summary, int gcCounter) {
  // The copy is taken before the shift overwrites the last slot. If the last two slots held 50 and
  // 80, the shift leaves 50 at the end and the check below puts 80 back.
  const VProfilerSummary leaving = history_[MaxHistory - 1];
  std::memmove(history_ + 1, history_, (MaxHistory - 1) * sizeof history_[0]);
  history_[0] = summary;
  // The far end of the chart keeps the highest summary that passed it.
  if (leaving.GetMemoryUsageBefore() > history_[MaxHistory - 1].GetMemoryUsageBefore())
    history_[MaxHistory - 1] = leaving;
  memoryPeak_ = std::max(memoryPeak_, summary.GetMemoryUsageBefore());
  glyphWidth_ = std::max(glyphWidth_, summary.figures[22]);
  glyphHeight_ = std::max(glyphHeight_, summary.figures[23]);
  issueTasks_ = std::max(issueTasks_, summary.figures[24]);
  historyCount_ = std::min(historyCount_ + 1, MaxHistory);
  // A null list keeps the rows of the statistics before it, though the history still moves on.
  if (statistics && statistics != &statistics_) statistics_ = *statistics;
  gcCounter_ = gcCounter;
  Rebuild();
}

void VProfilerIfc::Sort(VProfilerList::SortFunction sort) {
  rows_.SetSortFunction(sort);
  Rebuild();
}

// Stores the name for the next Rebuild and sends no event; an index outside the rows clears the
// focus.
void VProfilerIfc::Focus(int index) {
  VProfilerItem* row = GetProfilerItem(index);
  if (!row)
    focused_ = VString();
  else
    focused_ = row->className.Length() == 0 ? SummaryFocus : row->className;
}

VProfilerItem* VProfilerIfc::GetProfilerItem(int index) const {
  return index >= 0 && index < rows_.GetCount() ? rows_.At(index) : nullptr;
}

const VProfilerSummary* VProfilerIfc::GetProfilerSummary(int index) const {
  return index >= 0 && index < historyCount_ ? &history_[index] : nullptr;
}

void VProfilerIfc::Rebuild() {
  rows_.DeleteAll();
  for (int i = 0; i < statistics_.GetCount(); ++i) rows_.Add(new VProfilerItem(*statistics_.At(i)));
  rows_.Add(new VProfilerItem(*statistics_.GetTotalItem()));
  // -1 stands for no focused row. focused_ is kept when its class has no row this time, so the
  // focus returns if a later update lists the class again.
  int index = -1;
  if (focused_ == SummaryFocus)
    index = rows_.FindItemByClass(VString());
  else if (focused_.Length() > 0)
    index = rows_.FindItemByClass(focused_);
  VOnRefresh event(index);
  if (shell_) shell_->Event(&event);
}
