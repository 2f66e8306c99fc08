#pragma once

#include "foundation/VException.h"
#include "foundation/VString.h"

// Strings kept sorted by code units, each with a user data pointer that the
// list never follows or frees.
class VStringList {
public:
  V_EXCEPTION_DEFAULT(VDuplicateError);
  V_EXCEPTION_DEFAULT(VInvalidIndex);

  explicit VStringList(int duplicates = 1) : duplicates_(duplicates) {}
  VStringList(const VStringList&) = delete;
  VStringList& operator=(const VStringList&) = delete;
  virtual ~VStringList();

  int Add(const VString& s, void* data = nullptr);
  // 1 when found; index gets the found or the insertion index.
  int Find(const VString& s, int* index) const;
  int IndexOf(const VString& s) const;
  // Inline: writers walk long lists by index.
  const VString& GetString(int index) const {
    if (index < 0 || index >= count_) throw VInvalidIndex();
    return *strings_[index];
  }
  void* GetData(int index) const;
  void SetData(int index, void* data);
  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }

  void Remove(int index);
  void RemoveAll();

  // The strings joined with blanks.
  VString SpaceList() const;

protected:
  // Inserts without looking at the order, at index clamped to 0 to count.
  void Insert(const VString& s, void* data, int index);
  void Resize(int count);

private:
  void CheckIndex(int index) const;

  VString** strings_ = nullptr;
  void** data_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
  int duplicates_;
};

// Key and value strings kept sorted by key. With duplicates on, the pair
// added last comes first among equal keys.
class VStringMap {
public:
  V_EXCEPTION_DEFAULT(VDuplicateError);
  V_EXCEPTION_DEFAULT(VInvalidIndex);

  explicit VStringMap(int duplicates = 1) : duplicates_(duplicates) {}
  VStringMap(const VStringMap&) = delete;
  VStringMap& operator=(const VStringMap&) = delete;
  virtual ~VStringMap();

  int Add(const VString& key, const VString& value);
  // The first pair with that key, or -1.
  int IndexOf(const VString& key) const;
  const VString& GetKey(int index) const;
  const VString& GetValue(int index) const;
  void SetValue(int index, const VString& value);
  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }

  void Remove(int index);
  void RemoveAll();

protected:
  // 1 when found; index gets the first equal pair or the insertion index.
  int Find(const VString& key, int* index) const;
  void Resize(int count);

private:
  struct VPair {
    VString key;
    VString value;
  };

  void CheckIndex(int index) const;

  VPair** pairs_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
  int duplicates_;
};
