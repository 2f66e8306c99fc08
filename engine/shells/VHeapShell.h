#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VList.h"
#include "foundation/VString.h"
#include "model/VPath.h"
#include "shells/VShell.h"

class VLocator;
class VObject;
class VPrototyper;

// One row of the objects monitor: a heap object or an object embedded in one.
class VHeapItem : public VItem {
public:
  // The object and the heap object that contains it (the same for a heap
  // object). An embedded object gets a new locator at its member's
  // definition, which it keeps as its own.
  VHeapItem(VObject* object, VObject* heapObject, VPrototyper* prototyper);
  ~VHeapItem() override;

  // The location text of the row: its locator's, or empty.
  VString GetLocation() const;

  // Below the heap: the heap object's name, then "." and member names.
  VString path;
  VString className;
  // Where the object was created or defined; null for objects the
  // prototyper made itself. Read only while the row lives.
  VLocator* locator = nullptr;
  int32_t embedded = 0;
  // The creation number of the containing heap object.
  int32_t objectNo = 0;
  int32_t size = 0;

private:
  // A copy, so that the row does not point into an object that is gone
  // before the next refresh removes the row.
  std::unique_ptr<VLocator> ownLocator_;
};

// The rows in the order of a comparison function (positive: the first row
// goes before the second; equal rows stay in the order added). Owns them.
class VHeapList : public VList {
public:
  using SortProc = int (*)(const VHeapItem* a, const VHeapItem* b);

  explicit VHeapList(SortProc sort = ByObjectNo) : VList(1), sort_(sort) {}
  ~VHeapList() override;

  VHeapItem* At(int index) const { return static_cast<VHeapItem*>(VList::At(index)); }
  // A different function empties the list.
  void SetSortProc(SortProc sort);
  SortProc GetSortProc() const { return sort_; }
  // The last row of the path, or -1.
  int IndexOf(const VPath& path) const;
  // The first row of the class, or -1.
  int IndexOfObjectOf(const VString& className) const;

  static int ByClass(const VHeapItem* a, const VHeapItem* b);
  static int ByClassLocator(const VHeapItem* a, const VHeapItem* b);
  static int ByLocator(const VHeapItem* a, const VHeapItem* b);
  static int ByObjectNo(const VHeapItem* a, const VHeapItem* b);
  static int ByPath(const VHeapItem* a, const VHeapItem* b);
  static int BySize(const VHeapItem* a, const VHeapItem* b);

protected:
  int Compare(const VItem* a, const VItem* b) const override;

private:
  SortProc sort_;
};

// The model of the objects monitor: the objects on the stopped prototype's
// heap. Each stop adds only the objects created since the previous one and
// drops those that are gone; the focused object is kept by its path.
class VHeapShell : public VShell {
public:
  class VOnRefresh : public VEvent {
  public:
    VOnRefresh() : VEvent(0) {}
  };

  class VOnFocus : public VEvent {
  public:
    VOnFocus(const VString& path, const VString& previous, VPrototyper* prototyper)
        : VEvent(0), path(path), previous(previous), prototyper(prototyper) {}
    VString path;
    VString previous;
    VPrototyper* prototyper;
  };

  VHeapShell() = default;
  ~VHeapShell() override;

  int OnEvent(VEvent* event) override;
  void OnDetach(VHandler* owner) override;
  void Focus(int index) override;

  int GetCount() const;
  VHeapItem* GetItem(int index) const;
  int GetFocused() const;
  int FindFirstObjectOf(const VString& className) const;
  VPrototyper* GetPrototyper() const { return prototyper_; }
  const VString& GetFocusedPath() const { return focusedPath_; }
  void Sort(VHeapList::SortProc sort);
  int DoesIncludeEmbeddedObjects() const { return includeEmbedded_; }
  void SetIncludeEmbeddedObject(int include);
  // The path of the nearest framework class of the focused object's class,
  // or empty.
  void GetHelpContext(VString& out);
  void Refresh();

protected:
  void Collect(VObject* object, VObject* heapObject, int recurse);

private:
  void Empty();

  VPrototyper* prototyper_ = nullptr;
  VHeapList rows_;
  int32_t lastNumber_ = 0;
  VString focusedPath_;
  int32_t focusedIndex_ = -1;
  int32_t includeEmbedded_ = 0;
};
