#pragma once

#include <cstdint>

#include "foundation/VList.h"

// The object counts and instance memory of one class over the recent
// garbage collections, newest first.
class VStatisticItem : public VNamedItem {
public:
  static constexpr int MaxHistory = 32;

  VStatisticItem() : VNamedItem(VString()) {}
  explicit VStatisticItem(const VString& classPath) : VNamedItem(classPath) {}
  VStatisticItem(const VStatisticItem& other);
  // Every figure; the name stays, as the list is sorted by it.
  VStatisticItem& operator=(const VStatisticItem& other);

  void IncBefore(int size);
  void IncAfter(int size);
  // Opens a new collection: entry 0 moves up, entry 32 is dropped.
  void Shift();

  // Entry 0 is the latest collection, 1 to 32 the earlier ones.
  int32_t before[MaxHistory + 1] = {};
  int32_t after[MaxHistory + 1] = {};
  int32_t historyLength = 1;
  int32_t peakCount = 0;
  int32_t memoryBefore = 0;
  int32_t memoryAfter = 0;
  int32_t peakMemory = 0;
};

// The statistics of every class in ascending class path, with the total
// over all of them (an item with an empty name, not in the list).
class VStatisticList : public VNamedList {
public:
  VStatisticList() : VNamedList(0) {}
  VStatisticList(const VStatisticList& other);
  VStatisticList& operator=(const VStatisticList& other);
  ~VStatisticList() override;

  // The item of the class, added when missing.
  VStatisticItem* Get(const VString& classPath);
  VStatisticItem* At(int index) const { return static_cast<VStatisticItem*>(VList::At(index)); }
  VStatisticItem* GetTotalItem() { return &total_; }
  const VStatisticItem* GetTotalItem() const { return &total_; }
  void Shift();
  // Sums the latest collection of every item into the total item.
  void Done();

private:
  void CopyItems(const VStatisticList& other);

  VStatisticItem total_;
};
