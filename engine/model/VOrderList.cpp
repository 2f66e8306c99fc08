/*
 * Keeps an owned list of reorder steps and computes the steps that lead from one member order to
 * another.
 */
#include "model/VOrderList.h"

#include <algorithm>
#include <vector>

VOrderList::VOrderList(const VOrderList& other) : VList() { *this = other; }

VOrderList& VOrderList::operator=(const VOrderList& other) {
  if (this == &other) return *this;
  // Deletes the old steps first, which is why self-assignment has to return early: the items to
  // copy would be gone.
  DeleteAll();
  for (int i = 0; i < other.GetCount(); ++i) {
    const VOrderItem* item = other.At(i);
    Add(new VOrderItem(item->GetMember(), item->GetOrder(), item->IsInherited()));
  }
  return *this;
}

VOrderList::~VOrderList() { DeleteAll(); }

int VOrderList::Add(VOrderItem* item) {
  const int index = GetCount();
  Insert(item, index);
  return index;
}

int VOrderList::IndexOf(const VString& member) const {
  for (int i = 0; i < GetCount(); ++i)
    if (At(i)->GetMember() == member) return i;
  return -1;
}

void VOrderList::Extract(const VOrderList& wanted, const VOrderList& base) {
  // Neither argument may be this list, as it is emptied before they are read.
  DeleteAll();
  std::vector<VString> order;
  order.reserve(static_cast<size_t>(base.GetCount() + wanted.GetCount()));
  for (int i = 0; i < base.GetCount(); ++i) order.push_back(base.At(i)->GetMember());

  // While no member is wanted twice, the first i places of order match wanted before pass i. From
  // A B C to C A D: C moves from 2 to 0 (step 2), A is in place, D is appended at 3 and moves to 2
  // (step 1). B ends up last without a step.
  for (int i = 0; i < wanted.GetCount(); ++i) {
    const VString& member = wanted.At(i)->GetMember();
    int from = -1;
    for (int j = 0; j < static_cast<int>(order.size()); ++j)
      if (order[j] == member) {
        from = j;
        break;
      }
    const int inherited = from >= 0 ? 1 : 0;
    if (from < 0) {
      from = static_cast<int>(order.size());
      order.push_back(member);
    }
    if (from != i) {
      Add(new VOrderItem(member, from - i, inherited));
      order.erase(order.begin() + from);
      // A member wanted twice has left its first place already.
      order.insert(order.begin() + std::min<size_t>(i, order.size()), member);
    } else if (!inherited) {
      Add(new VOrderItem(member, 0, 0));
    }
  }
}
