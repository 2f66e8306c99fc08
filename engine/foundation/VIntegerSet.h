#pragma once

#include <cstdint>

#include "foundation/VException.h"

// A small set of ints in insertion order, without duplicates. Holds a heap
// array of exactly its size, growing and shrinking by one per change.
class VIntegerSet {
public:
  V_EXCEPTION_DEFAULT(VInvalidIndex);

  VIntegerSet() noexcept : count_(0), data_(nullptr) {}
  explicit VIntegerSet(int value);
  VIntegerSet(const VIntegerSet& other);
  VIntegerSet(VIntegerSet&& other) noexcept;
  virtual ~VIntegerSet() { delete[] data_; }

  VIntegerSet& operator=(const VIntegerSet& other);
  VIntegerSet& operator=(VIntegerSet&& other) noexcept;
  // Same members, in any order.
  bool operator==(const VIntegerSet& other) const;
  // Members of this set that other holds, in this set's order.
  VIntegerSet operator&(const VIntegerSet& other) const;
  // Members of other, then those of this set that other lacks.
  VIntegerSet operator|(const VIntegerSet& other) const;
  // Members of this set that occur in the zero-terminated array values; a
  // member 0 never matches.
  VIntegerSet Intersect(const int* values) const;

  void Add(int value);
  void Remove(int value);
  void RemoveAll();

  int GetSize() const { return count_; }
  int Get(int i) const {
    if (i < 0 || i >= count_) throw VInvalidIndex();
    return data_[i];
  }
  int IndexOf(int value) const;

protected:
  // Count n, keeping the first values; the old members stay when this throws.
  void Resize(int n);

private:
  int32_t count_;
  int32_t* data_;
};
