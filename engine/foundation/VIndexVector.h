#pragma once

#include <cstdint>

#include "foundation/VException.h"

// A vector of ints: array dimensions, index tuples, snap positions. Holds a
// heap array of exactly its size (none when empty). A value: copying copies.
class VIndexVector {
public:
  V_EXCEPTION_DEFAULT(VInvalidIndex);

  VIndexVector() noexcept { Init(); }
  // n zeros.
  explicit VIndexVector(int n);
  // n copies of value.
  VIndexVector(int n, int value);
  VIndexVector(const VIndexVector& other);
  VIndexVector(VIndexVector&& other) noexcept;
  ~VIndexVector() { delete[] data_; }

  VIndexVector& operator=(const VIndexVector& other);
  VIndexVector& operator=(VIndexVector&& other) noexcept;
  bool operator==(const VIndexVector& other) const;
  bool operator!=(const VIndexVector& other) const { return !(*this == other); }

  int GetSize() const { return count_; }
  int Get(int i) const {
    if (i < 0 || i >= count_) throw VInvalidIndex();
    return data_[i];
  }
  void Set(int i, int value) {
    if (i < 0 || i >= count_) throw VInvalidIndex();
    data_[i] = value;
  }
  // The same count keeps the values; any other count makes n zeros.
  void SetSize(int n);
  // As VStringVector::Copy: at most n values, the sizes stay.
  int Copy(const VIndexVector& src, int n, int srcIndex, int dstIndex);
  int DoesContain(int value) const;

  // One odometer step below the limits, the last position fastest: 1, or 0
  // once every position has wrapped back to zero.
  int IncTo(const VIndexVector& limits);
  // The values of this vector (duplicates included) that occur in other; more
  // than min(count, other count) of them throw VInvalidIndex.
  VIndexVector Intersect(const VIndexVector& other) const;

protected:
  void Init() noexcept {
    count_ = 0;
    data_ = nullptr;
  }

private:
  static int32_t* Allocate(int n);

  int32_t count_;
  int32_t* data_;
};
