/*
 * Stores strings either in room_ or in a heap array, with data_ pointing at whichever is in use.
 * Alloc chooses the place by the count and releases nothing, so a vector in use has to go through
 * Free first. Both assignments free the old elements and then let Take move the new ones in.
 * Comparing data_ with room_ tells whether there is an array to delete.
 */
#include "foundation/VStringVector.h"

#include <algorithm>
#include <new>

constinit const VString VStringVector::VInvalidIndex::Msg{u"Invalid string-vector index"};

VStringVector::VStringVector(int n) {
  Init();
  Alloc(n);
}

VStringVector::VStringVector(const VString& text, int max) {
  Init();
  int length = text.Length();
  if (length == 0 || (max != -1 && max <= 0)) return;
  const char16_t* units = text.Get();
  int pieces = 1 + static_cast<int>(std::count(units, units + length, u','));
  // The text "a,b,,c" has four pieces, the third empty; with max 2 only "a" and "b" are kept and
  // the rest is dropped.
  if (max != -1 && max < pieces) pieces = max;
  Alloc(pieces);
  int start = 0;
  for (int i = 0; i < pieces; ++i) {
    int comma = text.Find(u',', start);
    int end = comma < 0 ? length : comma;
    data_[i] = VString(units + start, units + end);
    start = end + 1;
  }
}

VStringVector::VStringVector(const VStringVector& other) {
  Init();
  Alloc(other.count_);
  std::copy(other.data_, other.data_ + other.count_, data_);
}

VStringVector::VStringVector(VStringVector&& other) noexcept {
  Init();
  Take(other);
}

VStringVector& VStringVector::operator=(const VStringVector& other) {
  if (this != &other) {
    // Copying may throw, so it happens before Free; on failure this vector keeps its elements.
    VStringVector copy(other);
    Free();
    Take(copy);
  }
  return *this;
}

VStringVector& VStringVector::operator=(VStringVector&& other) noexcept {
  if (this != &other) {
    Free();
    Take(other);
  }
  return *this;
}

void VStringVector::Take(VStringVector& other) noexcept {
  count_ = other.count_;
  if (other.data_ != other.room_) {
    data_ = other.data_;
  } else {
    // Inline strings are moved one by one, because a copied data_ would point into other.
    room_[0] = std::move(other.room_[0]);
    room_[1] = std::move(other.room_[1]);
  }
  // Makes other forget the array without deleting it; otherwise both destructors would free it.
  other.Init();
}

bool VStringVector::operator==(const VStringVector& other) const {
  return count_ == other.count_ && std::equal(data_, data_ + count_, other.data_);
}

void VStringVector::SetAll(const VString& s) { std::fill(data_, data_ + count_, s); }

void VStringVector::SetSize(int n) {
  // Free leaves a valid empty vector, which is what remains if Alloc throws.
  Free();
  Alloc(n);
}

int VStringVector::Find(const VString& s, int from) const {
  for (int i = std::max(from, 0); i < count_; ++i) {
    if (data_[i] == s) return i;
  }
  return -1;
}

int VStringVector::Copy(const VStringVector& src, int n, int srcIndex, int dstIndex) {
  srcIndex = std::max(srcIndex, 0);
  dstIndex = std::max(dstIndex, 0);
  // With 5 strings in src, 4 here, srcIndex 3, dstIndex 1 and n 10, the limits are 10, 2 and 3, so
  // 2 strings are copied.
  n = std::min({n, src.count_ - srcIndex, count_ - dstIndex});
  if (n <= 0) return 0;
  const VString* first = src.data_ + srcIndex;
  // Within one vector the ranges may overlap.
  if (&src == this && dstIndex > srcIndex) std::copy_backward(first, first + n, data_ + dstIndex + n);
  else std::copy(first, first + n, data_ + dstIndex);
  return n;
}

VStringVector VStringVector::Left(int n) const {
  VStringVector result(std::min(n, count_));
  std::copy(data_, data_ + result.count_, result.data_);
  return result;
}

VString VStringVector::Join(const VString& separator) const {
  VString text;
  for (int i = 0; i < count_; ++i) {
    // Leading empty strings leave no trace, later ones do: "", "a", "", "b" joined with "," give
    // "a,,b".
    if (text.Length() > 0) text += separator;
    text += data_[i];
  }
  return text;
}

VString VStringVector::CommaList(int compact) const { return Join(compact ? VString(u",") : VString(u", ")); }

VString VStringVector::SpaceList() const { return Join(u" "); }

void VStringVector::Alloc(int n) {
  if (n <= 0) {
    count_ = 0;
    data_ = room_;
    return;
  }
  if (n <= 2) {
    data_ = room_;
  } else {
    VString* array = new (std::nothrow) VString[n];
    if (!array) throw VOutOfMemory();
    data_ = array;
  }
  count_ = n;
}

void VStringVector::Free() noexcept {
  if (data_ != room_) delete[] data_;
  // Alloc hands out room_ as it finds it, so its strings must be emptied here.
  room_[0] = VString();
  room_[1] = VString();
  Init();
}

void VStringVector::InvalidIndex() { throw VInvalidIndex(); }
