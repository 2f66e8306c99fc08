#pragma once

#include "foundation/VList.h"
#include "foundation/VString.h"

// One reorder step: a member and the places it moves toward the front.
class VOrderItem : public VItem {
public:
  VOrderItem(const VString& member, int order, int inherited)
      : member_(member), order_(order), inherited_(inherited) {}

  const VString& GetMember() const { return member_; }
  int GetOrder() const { return order_; }
  // Set when the member was already in the base order.
  int IsInherited() const { return inherited_; }

private:
  VString member_;
  int32_t order_;
  int32_t inherited_;
};

// Reorder steps in the order they were added; the list owns them.
class VOrderList : public VList {
public:
  VOrderList() = default;
  VOrderList(const VOrderList& other);
  VOrderList& operator=(const VOrderList& other);
  ~VOrderList() override;

  // Appends; returns the index.
  int Add(VOrderItem* item);
  VOrderItem* At(int index) const { return static_cast<VOrderItem*>(VList::At(index)); }
  // The first step of the member, or -1.
  int IndexOf(const VString& member) const;
  using VList::IndexOf;

  // Fills the list with the steps that turn the base order into the wanted
  // one: the moves toward the front, in order, and a zero step for each new
  // member that is already in place.
  void Extract(const VOrderList& wanted, const VOrderList& base);

protected:
  // All steps compare equal, so the list keeps the order of adding.
  int Compare(const VItem*, const VItem*) const override { return 0; }
};
