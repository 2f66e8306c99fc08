/*
 * Counts objects and their memory per class before and after each garbage collection, with peaks
 * and a history. Shift on the list opens a collection, the items returned by Get then take the
 * counts, and Done sums them into the total. The list owns its items, and a copy duplicates them.
 */
#include "prototyper/VStatisticList.h"

#include <algorithm>
#include <cstring>

VStatisticItem::VStatisticItem(const VStatisticItem& other) : VNamedItem(other.GetName()) { *this = other; }

VStatisticItem& VStatisticItem::operator=(const VStatisticItem& other) {
  std::memcpy(before, other.before, sizeof before);
  std::memcpy(after, other.after, sizeof after);
  historyLength = other.historyLength;
  peakCount = other.peakCount;
  memoryBefore = other.memoryBefore;
  memoryAfter = other.memoryAfter;
  peakMemory = other.peakMemory;
  return *this;
}

// Peaks follow the figures before a collection; Shift leaves them alone, so they span the whole
// run of collections.
void VStatisticItem::IncBefore(int size) {
  ++before[0];
  memoryBefore += size;
  peakCount = std::max(peakCount, before[0]);
  peakMemory = std::max(peakMemory, memoryBefore);
}

void VStatisticItem::IncAfter(int size) {
  ++after[0];
  memoryAfter += size;
}

void VStatisticItem::Shift() {
  // The source and target ranges overlap, which memcpy does not allow.
  std::memmove(before + 1, before, MaxHistory * sizeof before[0]);
  std::memmove(after + 1, after, MaxHistory * sizeof after[0]);
  before[0] = after[0] = 0;
  memoryBefore = memoryAfter = 0;
  if (historyLength < MaxHistory) ++historyLength;
}

VStatisticList::VStatisticList(const VStatisticList& other) : VNamedList(0) { CopyItems(other); }

VStatisticList& VStatisticList::operator=(const VStatisticList& other) {
  // Without this test, assigning a list to itself would delete the items about to be copied.
  if (this != &other) {
    DeleteAll();
    CopyItems(other);
  }
  return *this;
}

VStatisticList::~VStatisticList() { DeleteAll(); }

void VStatisticList::CopyItems(const VStatisticList& other) {
  for (int i = 0; i < other.GetCount(); ++i) Add(new VStatisticItem(*other.At(i)));
  total_ = other.total_;
}

VStatisticItem* VStatisticList::Get(const VString& classPath) {
  const int index = IndexOf(classPath);
  if (index >= 0) return At(index);
  auto* item = new VStatisticItem(classPath);
  Add(item);
  return item;
}

void VStatisticList::Shift() {
  // Every item shifts, even one that counted nothing, so that an index means the same collection
  // in all of them.
  for (int i = GetCount() - 1; i >= 0; --i) At(i)->Shift();
  total_.Shift();
}

void VStatisticList::Done() {
  int32_t before = 0, after = 0, memoryBefore = 0, memoryAfter = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const VStatisticItem* item = At(i);
    before += item->before[0];
    after += item->after[0];
    memoryBefore += item->memoryBefore;
    memoryAfter += item->memoryAfter;
  }
  // Assigned and not added, so a repeated call does not count anything twice.
  total_.before[0] = before;
  total_.after[0] = after;
  total_.memoryBefore = memoryBefore;
  total_.memoryAfter = memoryAfter;
  // The peak of the sums, not the sum of the peaks: classes with 5 and 1 objects, then 2 and 6,
  // give 8 and not 11.
  total_.peakCount = std::max(total_.peakCount, before);
  total_.peakMemory = std::max(total_.peakMemory, memoryBefore);
}
