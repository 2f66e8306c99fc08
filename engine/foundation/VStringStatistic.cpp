/*
 * Keeps a sorted array of text buffer addresses with their lengths, in which an address occurs
 * once. The Add methods and AddIntersection look a key up with Find and, on a miss, pass the index
 * it yields to InsertAt, which keeps the order and the running total of lengths. The entries are
 * plain addresses and own no text.
 */
#include "foundation/VStringStatistic.h"

#include <cstdlib>
#include <cstring>

#include "foundation/VException.h"

VStringStatistic::VStringStatistic(const VStringStatistic& other) { *this = other; }

VStringStatistic::~VStringStatistic() { std::free(entries_); }

VStringStatistic& VStringStatistic::operator=(const VStringStatistic& other) {
  // Equal pointers mean the same object or two empty ones, since an allocated array has a single
  // owner.
  if (entries_ == other.entries_) return *this;
  Resize(other.count_);
  if (other.count_) std::memcpy(entries_, other.entries_, sizeof(Entry) * other.count_);
  count_ = other.count_;
  total_ = other.total_;
  return *this;
}

void VStringStatistic::RemoveAll() {
  std::free(entries_);
  entries_ = nullptr;
  capacity_ = 0;
  count_ = 0;
  total_ = 0;
}

void VStringStatistic::Resize(int n) {
  // Rounds up to a multiple of 64: 1 and 64 give 64, 65 gives 128, and 0 stays 0, which frees the
  // array.
  int capacity = (n + 63) / 64 * 64;
  if (capacity == capacity_) return;
  if (capacity == 0) {
    std::free(entries_);
    entries_ = nullptr;
    capacity_ = 0;
    return;
  }
  void* grown = std::realloc(entries_, sizeof(Entry) * capacity);
  if (!grown) throw VOutOfMemory();
  entries_ = static_cast<Entry*>(grown);
  capacity_ = capacity;
}

// Keys are kept in descending order.
bool VStringStatistic::Find(uintptr_t key, int* index) const {
  int low = 0;
  int high = count_;
  while (low < high) {
    int mid = (low + high) / 2;
    if (entries_[mid].key == key) {
      *index = mid;
      return true;
    }
    // The order is descending, so a larger key at mid sends the search right. For 60 in 90, 50, 20
    // mid is 1, then 0, and the insertion index is 1.
    if (entries_[mid].key > key)
      low = mid + 1;
    else
      high = mid;
  }
  *index = low;
  return false;
}

void VStringStatistic::InsertAt(int index, const Entry& entry) {
  if (count_ + 1 > capacity_) Resize(count_ + 1);
  std::memmove(entries_ + index + 1, entries_ + index, sizeof(Entry) * (count_ - index));
  entries_[index] = entry;
  ++count_;
  total_ += entry.length;
}

void VStringStatistic::Add(const VString& s) {
  uintptr_t key = s.Length() ? reinterpret_cast<uintptr_t>(s.Get()) : 0;
  int index;
  if (!Find(key, &index)) InsertAt(index, {key, s.Length()});
}

void VStringStatistic::Add(const VStringStatistic& other) {
  if (&other == this) return;
  for (int i = 0; i < other.count_; ++i) {
    int index;
    if (!Find(other.entries_[i].key, &index)) InsertAt(index, other.entries_[i]);
  }
}

void VStringStatistic::AddIntersection(const VStringStatistic& a, const VStringStatistic& b) {
  if (&a == this || &b == this) {
    // Inserting here would move the entries being read.
    VStringStatistic x = a, y = b;
    AddIntersection(x, y);
    return;
  }
  // Walking the smaller set keeps the number of searches in the larger one down.
  const VStringStatistic& small = a.count_ < b.count_ ? a : b;
  const VStringStatistic& large = a.count_ < b.count_ ? b : a;
  for (int i = 0; i < small.count_; ++i) {
    int index;
    if (!large.Find(small.entries_[i].key, &index)) continue;
    // What this object already held stays, so the intersection is added to it.
    if (!Find(small.entries_[i].key, &index)) InsertAt(index, small.entries_[i]);
  }
}

// Two texts of lengths 3 and 5 give 2 * 12 + 2 * 8 = 40, or 56 with flag set.
int VStringStatistic::GetSize(int flag) const {
  return static_cast<int>(count_ * (flag ? 20 : 12) + 2 * total_);
}
