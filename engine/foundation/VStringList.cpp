/*
 * Both containers search before they add: Find yields the index where an entry is or belongs, and
 * the add step opens a gap there. Strings and pairs are separate heap objects owned by their
 * container, so growing an array moves only pointers. Removal deletes the entry, closes the gap
 * and fits the arrays to the new count; the destructors empty the containers the same way. The
 * indexed accessors throw on an index out of range, whereas Insert clamps it.
 */
#include "foundation/VStringList.h"

#include <algorithm>
#include <memory>

#include "foundation/VSortedArray.h"

constinit const VString VStringList::VDuplicateError::Msg{u"Duplicated string list item error"};
constinit const VString VStringList::VInvalidIndex::Msg{u"Invalid string list item index"};
constinit const VString VStringMap::VDuplicateError::Msg{u"Duplicated string map pair error"};
constinit const VString VStringMap::VInvalidIndex::Msg{u"Invalid string map pair index"};

// --- VStringList -------------------------------------------------------------

VStringList::~VStringList() { RemoveAll(); }

void VStringList::CheckIndex(int index) const {
  if (index < 0 || index >= count_) throw VInvalidIndex();
}

void VStringList::Resize(int count) {
  // Both blocks stay at least capacity_ entries long; a failed growth of the
  // second leaves the first merely larger than needed.
  int stringsCapacity = capacity_, dataCapacity = capacity_;
  VSortedArray::Resize(strings_, stringsCapacity, count);
  VSortedArray::Resize(data_, dataCapacity, count);
  capacity_ = std::min(stringsCapacity, dataCapacity);
}

int VStringList::Add(const VString& s, void* data) {
  int index;
  // Find sets index on a miss too, so the same value serves as the insertion point. With
  // duplicates on, an equal string goes in at the found place and moves the one there up.
  if (Find(s, &index) && !duplicates_) throw VDuplicateError();
  Insert(s, data, index);
  return index;
}

void VStringList::Insert(const VString& s, void* data, int index) {
  // With 3 strings, index -2 becomes 0 and index 7 becomes 3, which appends.
  if (index < 0) index = 0;
  if (index > count_) index = count_;
  // The copy and the room come first because both may throw: up to then no entry has moved and
  // count_ is unchanged, and the unique_ptr frees the copy.
  auto string = std::make_unique<VString>(s);
  Resize(count_ + 1);
  VSortedArray::OpenGap(strings_, count_, index);
  VSortedArray::OpenGap(data_, count_, index);
  strings_[index] = string.release();
  data_[index] = data;
  ++count_;
}

int VStringList::Find(const VString& s, int* index) const {
  int at, hi;
  int found = VSortedArray::Search(count_, [&](int mid) { return strings_[mid]->Compare(s); }, at, hi);
  if (index) *index = at;
  return found;
}

int VStringList::IndexOf(const VString& s) const {
  int index;
  return Find(s, &index) ? index : -1;
}

void* VStringList::GetData(int index) const {
  CheckIndex(index);
  return data_[index];
}

void VStringList::SetData(int index, void* data) {
  CheckIndex(index);
  data_[index] = data;
}

void VStringList::Remove(int index) {
  CheckIndex(index);
  delete strings_[index];
  VSortedArray::CloseGap(strings_, count_, index);
  VSortedArray::CloseGap(data_, count_, index);
  --count_;
  Resize(count_);
}

// Starts at the end, so that no remaining entry has to move when a gap closes.
void VStringList::RemoveAll() {
  while (count_ > 0) Remove(count_ - 1);
}

VString VStringList::SpaceList() const {
  VString text;
  for (int i = 0; i < count_; ++i) {
    // Tests the text so far, not i: the strings "", "a" and "b" give "a b" without a leading
    // blank.
    if (text.Length() > 0) text += u" ";
    text += *strings_[i];
  }
  return text;
}

// --- VStringMap --------------------------------------------------------------

VStringMap::~VStringMap() { RemoveAll(); }

void VStringMap::CheckIndex(int index) const {
  if (index < 0 || index >= count_) throw VInvalidIndex();
}

void VStringMap::Resize(int count) { VSortedArray::Resize(pairs_, capacity_, count); }

int VStringMap::Add(const VString& key, const VString& value) {
  int index;
  if (Find(key, &index) && !duplicates_) throw VDuplicateError();
  auto pair = std::make_unique<VPair>(VPair{key, value});
  Resize(count_ + 1);
  VSortedArray::OpenGap(pairs_, count_, index);
  pairs_[index] = pair.release();
  ++count_;
  return index;
}

int VStringMap::Find(const VString& key, int* index) const {
  int at, hi;
  int found = VSortedArray::Search(count_, [&](int mid) { return pairs_[mid]->key.Compare(key); }, at, hi);
  // The search may stop at any of several equal keys. With keys a, b, b, c a hit at 2 walks back
  // to 1, and Add then puts a new b at 1, before the older ones.
  if (found) {
    while (at > 0 && pairs_[at - 1]->key.Compare(key) == 0) --at;
  }
  if (index) *index = at;
  return found;
}

int VStringMap::IndexOf(const VString& key) const {
  int index;
  return Find(key, &index) ? index : -1;
}

const VString& VStringMap::GetKey(int index) const {
  CheckIndex(index);
  return pairs_[index]->key;
}

const VString& VStringMap::GetValue(int index) const {
  CheckIndex(index);
  return pairs_[index]->value;
}

// Only the value can be replaced, since a changed key could break the order that Find relies on.
void VStringMap::SetValue(int index, const VString& value) {
  CheckIndex(index);
  pairs_[index]->value = value;
}

void VStringMap::Remove(int index) {
  CheckIndex(index);
  delete pairs_[index];
  VSortedArray::CloseGap(pairs_, count_, index);
  --count_;
  Resize(count_);
}

void VStringMap::RemoveAll() {
  while (count_ > 0) Remove(count_ - 1);
}
