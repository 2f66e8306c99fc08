#pragma once

#include "foundation/VException.h"
#include "foundation/VString.h"

class VList;
class VNamedList;

// An entry of a VList. The list does not own it; destroying an item takes it
// out of its list.
class VItem {
public:
  VItem() = default;
  // A copy belongs to no list.
  VItem(const VItem&) : list_(nullptr) {}
  VItem& operator=(const VItem&) = delete;
  virtual ~VItem();

  VList* GetList() const { return list_; }
  // Index in its list by identity, or -1.
  int GetIndex() const;

private:
  friend class VList;
  VList* list_ = nullptr;
};

// Items kept sorted by the virtual Compare. Compare returns a positive number
// when a belongs before b, a negative one when after, 0 when equal. With
// duplicates on, equal items keep the order in which they were added.
class VList {
public:
  V_EXCEPTION_DEFAULT(VDuplicateError);
  V_EXCEPTION_DEFAULT(VInvalidIndex);
  V_EXCEPTION_DEFAULT(VInvalidItem);

  explicit VList(int duplicates = 1) : duplicates_(duplicates) {}
  VList(const VList&) = delete;
  VList& operator=(const VList&) = delete;
  // The items stay alive and belong to no list.
  virtual ~VList();

  int Add(VItem* item);
  // Inserts without looking at the order; index may be 0 to count.
  void Insert(VItem* item, int index);
  // 1 when an equal item is held; index gets the found or the insertion index.
  int Find(const VItem* item, int* index) const;
  int IndexOf(const VItem* item) const;
  VItem* At(int index) const;
  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }

  void Remove(int index);
  void RemoveAll();
  void Delete(int index);
  void DeleteAll();

protected:
  // By address: the lower address first, an item equals only itself.
  virtual int Compare(const VItem* a, const VItem* b) const;
  void Resize(int count);
  // The items in order, for a derived class's own search.
  VItem* const* Items() const { return items_; }

private:
  void CheckIndex(int index, int last) const;
  void CheckFree(const VItem* item) const;
  void InsertAt(VItem* item, int index);

  VItem** items_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
  int duplicates_;
};

class VNamedItem : public VItem {
public:
  explicit VNamedItem(const VString& name) : name_(name) {}

  const VString& GetName() const { return name_; }
  // Null when in no list or in a list that is no VNamedList.
  VNamedList* GetList() const;

private:
  VString name_;
};

// Named items sorted by name in code-unit order.
class VNamedList : public VList {
public:
  explicit VNamedList(int duplicates = 1) : VList(duplicates) {}

  int Add(VNamedItem* item) { return VList::Add(item); }
  // Null when the item there is no named item.
  VNamedItem* At(int index) const;
  // With duplicates, the last of the equal names.
  int IndexOf(const VString& name) const;
  using VList::IndexOf;

protected:
  int Compare(const VItem* a, const VItem* b) const override;
};
