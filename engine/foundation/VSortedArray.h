#pragma once

#include <cstdlib>

#include "foundation/VException.h"

// Internal to the sorted containers: their pointer arrays and the binary
// search they share.
namespace VSortedArray {

// Arrays grow and shrink in steps of this many entries.
inline constexpr int kStep = 64;

inline int RoundedCapacity(int count) { return count <= 0 ? 0 : (count + kStep - 1) / kStep * kStep; }

// Gives the array room for count entries. A failed growth throws VOutOfMemory
// and leaves the array as it was; a failed shrink keeps the larger block, so
// removals never throw.
template <class T>
void Resize(T*& array, int& capacity, int count) {
  int wanted = RoundedCapacity(count);
  if (wanted == capacity) return;
  if (wanted == 0) {
    std::free(array);
    array = nullptr;
    capacity = 0;
    return;
  }
  void* block = std::realloc(array, sizeof(T) * static_cast<size_t>(wanted));
  if (!block) {
    if (wanted > capacity) throw VOutOfMemory();
    return;
  }
  array = static_cast<T*>(block);
  capacity = wanted;
}

// Searches entries 0 to count - 1 with compare(mid), which orders the entry
// at mid against the sought one (positive: the entry belongs before it).
// Returns 1 when found, with the index in at and the last upper bound of the
// search in hi; else 0 with the insertion index in at.
template <class Compare>
int Search(int count, Compare compare, int& at, int& hi) {
  int lo = 0, mid = 0, c = 0;
  hi = count - 1;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    c = compare(mid);
    if (c > 0) {
      lo = mid + 1;
    } else if (c < 0) {
      hi = mid - 1;
    } else {
      at = mid;
      return 1;
    }
  }
  at = c > 0 ? mid + 1 : mid;
  return 0;
}

// Opens a gap at index in an array of count entries with room for one more.
template <class T>
void OpenGap(T* array, int count, int index) {
  for (int i = count; i > index; --i) array[i] = array[i - 1];
}

template <class T>
void CloseGap(T* array, int count, int index) {
  for (int i = index; i < count - 1; ++i) array[i] = array[i + 1];
}

}  // namespace VSortedArray
