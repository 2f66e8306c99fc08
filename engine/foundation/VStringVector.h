#pragma once

#include <type_traits>
#include <utility>

#include "foundation/VException.h"
#include "foundation/VString.h"

// A vector of strings: argument lists, parameter lists, comma-separated lists.
// Up to two strings live inside the object (most argument lists are that
// short); larger vectors hold one heap array of exactly their size. A value:
// copying copies the elements, which share their texts.
class VStringVector {
public:
  V_EXCEPTION_DEFAULT(VInvalidIndex);

  VStringVector() noexcept { Init(); }
  // n empty strings (none for n <= 0).
  explicit VStringVector(int n);
  // The given strings in order, one to sixteen of them.
  template <typename... T>
    requires(sizeof...(T) >= 1 && sizeof...(T) <= 16 && (std::is_convertible_v<const T&, VString> && ...))
  explicit VStringVector(const T&... s) {
    Init();
    Alloc(static_cast<int>(sizeof...(T)));
    int i = 0;
    ((data_[i++] = VString(s)), ...);
  }
  // The untrimmed pieces of text between commas; only the first max pieces
  // unless max is -1. An empty text has no piece.
  VStringVector(const VString& text, int max);
  VStringVector(const VStringVector& other);
  VStringVector(VStringVector&& other) noexcept;
  // The strings in room_ release themselves.
  ~VStringVector() {
    if (data_ != room_) delete[] data_;
  }

  VStringVector& operator=(const VStringVector& other);
  VStringVector& operator=(VStringVector&& other) noexcept;
  bool operator==(const VStringVector& other) const;

  int GetSize() const { return count_; }
  const VString& Get(int i) const {
    if (i < 0 || i >= count_) InvalidIndex();
    return data_[i];
  }
  void Set(int i, const VString& s) {
    if (i < 0 || i >= count_) InvalidIndex();
    data_[i] = s;
  }
  void Set(int i, VString&& s) {
    if (i < 0 || i >= count_) InvalidIndex();
    data_[i] = std::move(s);
  }
  void SetAll(const VString& s);
  // Discards every element, even at the same size, and makes n empty strings.
  void SetSize(int n);

  // First index at or after from holding s, or -1.
  int Find(const VString& s, int from = 0) const;
  // Copies as many strings as both vectors hold from the given indices on, at
  // most n; the sizes stay. Returns the number copied.
  int Copy(const VStringVector& src, int n, int srcIndex, int dstIndex);
  VStringVector Left(int n) const;

  // Joined with "," (compact) or ", "; a separator goes only after text.
  VString CommaList(int compact) const;
  // Joined with " " by the same rule.
  VString SpaceList() const;

protected:
  // Count n and room for n empty strings; earlier room is not released.
  void Alloc(int n);
  void Free() noexcept;
  void Init() noexcept {
    count_ = 0;
    data_ = room_;
  }
  [[noreturn]] static void InvalidIndex();

private:
  // Moves the elements of other, which is empty afterwards; this must be empty.
  void Take(VStringVector& other) noexcept;
  VString Join(const VString& separator) const;

  int32_t count_;
  VString* data_;
  VString room_[2];
};
