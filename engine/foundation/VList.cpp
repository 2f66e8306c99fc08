/*
 * Keeps pointers to items in an ordered array and ties each item to its list by a back pointer.
 * Add finds the place through the virtual Compare, Insert takes a given index, and both end in
 * InsertAt. Delete and DeleteAll only destroy the item: its destructor calls Remove, which clears
 * the back pointer and closes the gap, and the loop in DeleteAll ends because of that.
 */
#include "foundation/VList.h"

#include <functional>

#include "foundation/VSortedArray.h"

constinit const VString VList::VDuplicateError::Msg{u"Duplicated list item error"};
constinit const VString VList::VInvalidIndex::Msg{u"Invalid list item index"};
constinit const VString VList::VInvalidItem::Msg{u"Invalid list item"};

VItem::~VItem() {
  if (list_) list_->Remove(GetIndex());
}

int VItem::GetIndex() const { return list_ ? list_->IndexOf(this) : -1; }

VList::~VList() {
  // Clears the back pointers, or the items that live on would call into a destroyed list from
  // their destructors.
  RemoveAll();
}

void VList::CheckIndex(int index, int last) const {
  // last is inclusive. Insert passes the count so that appending works; the others pass count - 1,
  // which is -1 for an empty list and rejects every index.
  if (index < 0 || index > last) throw VInvalidIndex();
}

void VList::CheckFree(const VItem* item) const {
  if (!item || item->list_) throw VInvalidItem();
}

void VList::Resize(int count) { VSortedArray::Resize(items_, capacity_, count); }

void VList::InsertAt(VItem* item, int index) {
  Resize(count_ + 1);
  VSortedArray::OpenGap(items_, count_, index);
  items_[index] = item;
  item->list_ = this;
  ++count_;
}

int VList::Add(VItem* item) {
  CheckFree(item);
  int index;
  // For an equal item Find gives the last one's index, so the new item goes right behind it: equal
  // items at 2 and 3 put it at 4.
  if (Find(item, &index)) {
    if (!duplicates_) throw VDuplicateError();
    ++index;
  }
  InsertAt(item, index);
  return index;
}

void VList::Insert(VItem* item, int index) {
  CheckIndex(index, count_);
  CheckFree(item);
  InsertAt(item, index);
}

int VList::Find(const VItem* item, int* index) const {
  int at, hi;
  int found = VSortedArray::Search(count_, [&](int mid) { return Compare(items_[mid], item); }, at, hi);
  if (found && duplicates_) {
    while (at < hi && Compare(items_[at + 1], item) == 0) ++at;
  }
  if (index) *index = at;
  return found;
}

int VList::IndexOf(const VItem* item) const {
  // From the back: DeleteAll and the destructors of items take the last first.
  for (int i = count_ - 1; i >= 0; --i) {
    if (items_[i] == item) return i;
  }
  return -1;
}

VItem* VList::At(int index) const {
  CheckIndex(index, count_ - 1);
  return items_[index];
}

void VList::Remove(int index) {
  CheckIndex(index, count_ - 1);
  items_[index]->list_ = nullptr;
  VSortedArray::CloseGap(items_, count_, index);
  --count_;
  Resize(count_);
}

void VList::RemoveAll() {
  while (count_ > 0) Remove(count_ - 1);
}

void VList::Delete(int index) {
  CheckIndex(index, count_ - 1);
  delete items_[index];
}

void VList::DeleteAll() {
  while (count_ > 0) delete items_[count_ - 1];
}

int VList::Compare(const VItem* a, const VItem* b) const {
  // std::less orders unrelated pointers consistently, which a plain < does not guarantee.
  std::less<const VItem*> before;
  return before(a, b) ? 1 : before(b, a) ? -1 : 0;
}

VNamedList* VNamedItem::GetList() const { return dynamic_cast<VNamedList*>(VItem::GetList()); }

VNamedItem* VNamedList::At(int index) const { return dynamic_cast<VNamedItem*>(VList::At(index)); }

int VNamedList::IndexOf(const VString& name) const {
  // The probe only carries the name into Find. It joins no list, so its destructor removes
  // nothing.
  VNamedItem probe(name);
  int index;
  return Find(&probe, &index) ? index : -1;
}

int VNamedList::Compare(const VItem* a, const VItem* b) const {
  return static_cast<const VNamedItem*>(a)->GetName().Compare(static_cast<const VNamedItem*>(b)->GetName());
}
