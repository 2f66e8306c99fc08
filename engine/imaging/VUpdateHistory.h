#pragma once

#include <cstdint>

#include "foundation/VGeometry.h"
#include "foundation/VList.h"
#include "imaging/VDib.h"

// One recently redrawn area, highlighted by a veil and a border that fade
// out over ten steps.
class VUpdateHistoryItem : public VItem {
public:
  static constexpr int32_t Steps = 10;

  VUpdateHistoryItem(const VRect& area, unsigned long veil, unsigned long border);
  ~VUpdateHistoryItem() override;

  // 1 when the item has run out, else one step down and 0.
  int Progress();
  // The veil over the area shrunk by 2 pixels and a 2-pixel border inside
  // the area, their alpha faded by counter / 10.
  void Draw(VDib* dib) const;

  const VRect& GetArea() const { return area_; }
  int32_t GetCounter() const { return counter_; }

private:
  VRect area_;
  uint32_t veil_;
  uint32_t border_;
  int32_t counter_ = Steps;
};

// The areas of the display updated recently, oldest first; owns its items.
class VUpdateHistory : public VList {
public:
  VUpdateHistory() : VList(1) {}
  ~VUpdateHistory() override;

  // An item of an equal area is dropped, so that the area starts afresh at the end.
  void AddArea(const VRect& area, unsigned long veil, unsigned long border);
  // Deletes the items that have run out and counts the others down.
  void Progress();
  // The union of all areas; empty without items.
  VRect GetArea() const;
  void Draw(VDib* dib) const;

  VUpdateHistoryItem* At(int index) const { return static_cast<VUpdateHistoryItem*>(VList::At(index)); }
};
