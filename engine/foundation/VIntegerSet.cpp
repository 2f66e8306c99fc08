/*
 * Keeps distinct ints in a heap array that is replaced on each change of size. Add and Remove look
 * the value up with a linear search and then go through Resize, where the allocation happens. The
 * set operators build a new set from IndexOf and Add, so their cost grows with the product of the
 * two sizes. An empty set has count 0 and a null array, and a moved-from set is left in that state
 * too.
 */
#include "foundation/VIntegerSet.h"

#include <algorithm>
#include <new>

constinit const VString VIntegerSet::VInvalidIndex::Msg{u"Invalid integer-set index"};

VIntegerSet::VIntegerSet(int value) : VIntegerSet() { Add(value); }

VIntegerSet::VIntegerSet(const VIntegerSet& other) : VIntegerSet() {
  Resize(other.count_);
  std::copy_n(other.data_, count_, data_);
}

VIntegerSet::VIntegerSet(VIntegerSet&& other) noexcept : count_(other.count_), data_(other.data_) {
  other.count_ = 0;
  other.data_ = nullptr;
}

VIntegerSet& VIntegerSet::operator=(const VIntegerSet& other) {
  // The copy is complete before the move assignment frees the old array, so a failed allocation
  // leaves this set as it was.
  if (this != &other) *this = VIntegerSet(other);
  return *this;
}

VIntegerSet& VIntegerSet::operator=(VIntegerSet&& other) noexcept {
  if (this != &other) {
    delete[] data_;
    count_ = other.count_;
    data_ = other.data_;
    other.count_ = 0;
    other.data_ = nullptr;
  }
  return *this;
}

bool VIntegerSet::operator==(const VIntegerSet& other) const {
  if (count_ != other.count_) return false;
  // With equal counts and no duplicates, checking one direction is enough: {1, 2} equals {2, 1},
  // while {1, 3} against {1, 2} fails at 3.
  for (int i = 0; i < count_; ++i) {
    if (other.IndexOf(data_[i]) < 0) return false;
  }
  return true;
}

VIntegerSet VIntegerSet::operator&(const VIntegerSet& other) const {
  VIntegerSet result;
  for (int i = 0; i < count_; ++i) {
    if (other.IndexOf(data_[i]) >= 0) result.Add(data_[i]);
  }
  return result;
}

VIntegerSet VIntegerSet::operator|(const VIntegerSet& other) const {
  VIntegerSet result(other);
  for (int i = 0; i < count_; ++i) result.Add(data_[i]);
  return result;
}

VIntegerSet VIntegerSet::Intersect(const int* values) const {
  VIntegerSet result;
  if (!values) return result;
  for (int i = 0; i < count_; ++i) {
    for (const int* v = values; *v != 0; ++v) {
      if (*v == data_[i]) {
        result.Add(data_[i]);
        break;
      }
    }
  }
  return result;
}

void VIntegerSet::Add(int value) {
  if (IndexOf(value) >= 0) return;
  Resize(count_ + 1);
  data_[count_ - 1] = value;
}

void VIntegerSet::Remove(int value) {
  int i = IndexOf(value);
  if (i < 0) return;
  // Shrink first and close the gap afterwards: a failed shrink then changes nothing.
  int last = data_[count_ - 1];
  Resize(count_ - 1);
  // Resize has cut off the last member, which last still holds. Removing 5 from {5, 7, 9} leaves
  // {5, 7}; the copy makes it {7, 7} and last completes it to {7, 9}. When i equals the new count,
  // the removed value was the one cut off.
  if (i < count_) {
    std::copy(data_ + i + 1, data_ + count_, data_ + i);
    data_[count_ - 1] = last;
  }
}

void VIntegerSet::RemoveAll() { Resize(0); }

int VIntegerSet::IndexOf(int value) const {
  int32_t* found = std::find(data_, data_ + count_, value);
  return found == data_ + count_ ? -1 : static_cast<int>(found - data_);
}

void VIntegerSet::Resize(int n) {
  n = std::max(n, 0);
  int32_t* array = nullptr;
  if (n > 0) {
    array = new (std::nothrow) int32_t[n]();
    if (!array) throw VOutOfMemory();
    std::copy_n(data_, std::min(n, count_), array);
  }
  delete[] data_;
  data_ = array;
  count_ = n;
}
