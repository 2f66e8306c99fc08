/*
 * Holds 32-bit integers in one heap array that the vector owns. Sizes below 1 are kept as count 0
 * with a null array, so loops over the data do nothing. Resizing and copy-assigning build a new
 * vector and move it in.
 */
#include "foundation/VIndexVector.h"

#include <algorithm>
#include <cstring>
#include <new>

constinit const VString VIndexVector::VInvalidIndex::Msg{u"Invalid index-vector index"};

int32_t* VIndexVector::Allocate(int n) {
  if (n <= 0) return nullptr;
  // The trailing parentheses zero the elements.
  int32_t* array = new (std::nothrow) int32_t[n]();
  if (!array) throw VOutOfMemory();
  return array;
}

VIndexVector::VIndexVector(int n) : count_(std::max(n, 0)), data_(Allocate(n)) {}

VIndexVector::VIndexVector(int n, int value) : VIndexVector(n) { std::fill(data_, data_ + count_, value); }

VIndexVector::VIndexVector(const VIndexVector& other) : VIndexVector(other.count_) {
  std::copy(other.data_, other.data_ + count_, data_);
}

VIndexVector::VIndexVector(VIndexVector&& other) noexcept : count_(other.count_), data_(other.data_) {
  other.Init();
}

VIndexVector& VIndexVector::operator=(const VIndexVector& other) {
  // The copy is complete before the old array is freed, so a failed allocation leaves this vector
  // unchanged.
  if (this != &other) *this = VIndexVector(other);
  return *this;
}

VIndexVector& VIndexVector::operator=(VIndexVector&& other) noexcept {
  if (this != &other) {
    delete[] data_;
    count_ = other.count_;
    data_ = other.data_;
    other.Init();
  }
  return *this;
}

bool VIndexVector::operator==(const VIndexVector& other) const {
  return count_ == other.count_ && std::equal(data_, data_ + count_, other.data_);
}

void VIndexVector::SetSize(int n) {
  n = std::max(n, 0);
  // A new size drops the old values and starts from zeros; an equal size keeps them.
  if (n != count_) *this = VIndexVector(n);
}

int VIndexVector::Copy(const VIndexVector& src, int n, int srcIndex, int dstIndex) {
  srcIndex = std::max(srcIndex, 0);
  dstIndex = std::max(dstIndex, 0);
  // Clips to both ends: 10 values from index 2 of 4 to index 1 of 5 become min(10, 2, 4) = 2.
  n = std::min({n, src.count_ - srcIndex, count_ - dstIndex});
  if (n <= 0) return 0;
  // Within one vector the ranges may overlap.
  std::memmove(data_ + dstIndex, src.data_ + srcIndex, static_cast<size_t>(n) * sizeof(int32_t));
  return n;
}

int VIndexVector::DoesContain(int value) const { return std::find(data_, data_ + count_, value) != data_ + count_; }

// Counts like an odometer with the last position fastest: under limits {2, 3}, {0, 2} becomes {1,
// 0}, while {1, 2} resets to {0, 0} and returns 0.
int VIndexVector::IncTo(const VIndexVector& limits) {
  for (int i = count_ - 1; i >= 0; --i) {
    if (int64_t{data_[i]} + 1 < limits.Get(i)) {
      ++data_[i];
      return 1;
    }
    data_[i] = 0;
  }
  return 0;
}

VIndexVector VIndexVector::Intersect(const VIndexVector& other) const {
  int room = std::min(count_, other.count_);
  VIndexVector kept(room);
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    if (!other.DoesContain(data_[i])) continue;
    // Repeated values each take a place, so {1, 1} with {1} throws at the second match.
    if (n == room) throw VInvalidIndex();
    kept.data_[n++] = data_[i];
  }
  VIndexVector result(n);
  std::copy_n(kept.data_, n, result.data_);
  return result;
}
