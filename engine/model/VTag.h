#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/VAllocator.h"
#include "foundation/VNode.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"

class VLogSink;

// Gives a tag class a pool of blocks of exactly its own size behind its
// operator new. A derived class without a pool of its own is bigger than the
// block and goes to the global heap; a tag must be deleted through its class.
// The pool lives until the process ends, so tags may die in any order at exit.
// Leaves the class body in public access.
#define V_TAG_POOL(Class)                                                      \
protected:                                                                     \
  static VAllocator& Allocator();                                              \
                                                                               \
public:                                                                        \
  static void* operator new(size_t size);                                      \
  static void operator delete(void* block, size_t size)

#define V_TAG_POOL_DEFINE(Class)                                               \
  VAllocator& Class::Allocator() {                                             \
    static VAllocator* const pool = new VAllocator(static_cast<int>(sizeof(Class))); \
    return *pool;                                                              \
  }                                                                            \
  void* Class::operator new(size_t size) {                                     \
    return size == sizeof(Class) ? Allocator().Alloc() : ::operator new(size); \
  }                                                                            \
  void Class::operator delete(void* block, size_t size) {                      \
    if (!block) return;                                                        \
    if (size == sizeof(Class)) Allocator().Free(block);                        \
    else ::operator delete(block);                                             \
  }

// What a tag that a change below it reaches (a unit, the root) counts: no
// other holder, not even one made later at the same address, starts from
// the same value. Read and written apart, not as one step: one thread edits
// a tree at a time.
class VVersion {
public:
  uint64_t Get() const { return value_.load(std::memory_order_relaxed); }
  void Count() { value_.store(Get() + 1, std::memory_order_relaxed); }

private:
  static uint64_t First();
  std::atomic<uint64_t> value_{First()};
};

// A node of the project tree. A tag owns its children and deletes them with
// itself. The modified counter counts unsaved changes; the tag classes never
// change it themselves, the code that edits or saves the model does.
class VTag : public VNamedNode {
  V_TAG_POOL(VTag);

  explicit VTag(const VString& name, int value = 0) : VNamedNode(name, value) {}
  // For a Clone: the new tag holds its name as the other holds it, without
  // looking the name up again; no children, counter 0.
  struct VSameName {};
  VTag(const VTag& other, VSameName) : VNamedNode(other) {}
  VTag(const VTag&) = delete;
  VTag& operator=(const VTag&) = delete;
  ~VTag() override;

  using VNamedNode::Add;
  void Add(VTag* tag, VTag* before) { VNode::Add(tag, before); }

  // Throws VNamedNode::VInvalidName for a missing name.
  VTag* At(const VString& name) const;
  // Throws VNode::VInvalidIndex out of range.
  VTag* At(int index) const;
  VTag* Find(const VString& name) const;

  VTag* GetFirst() const;
  VTag* GetLast() const;
  VTag* GetNext() const;
  VTag* GetPrev() const;
  VTag* GetOwner() const;

  // Reports each match as a found item to the sink; a tag matches by name.
  virtual void SearchString(const VSearchString& search, VLogSink* sink) const;
  // A free-standing copy of this tag without children, counter 0.
  virtual VTag* Clone() const;
  // A deep copy with every counter 0.
  VTag* CloneTree() const;
  // With trailing set, the path ends with the separator a child's name needs.
  virtual VPath GetPath(int trailing = 0) const;
  // The wanted name when no child has it and it is not reserved, else the
  // first free name counting up from the number it ends with; a name made so
  // is never longer than longest (what the reader reads back unless a file
  // bounds it more), its stem cut to make room.
  VString GetUniqueName(const VString& name, const VStringVector& reserved = VStringVector(),
                        int longest = -1) const;

  // Kept as the named node's counter, off the tag while it is 0.
  int GetModified() const { return GetCounter(); }
  void SetModified(int modified) { SetCounter(modified); }
  void AddModified(int n = 1) { SetCounter(GetCounter() + n); }
  // Zeroes the counters of the whole subtree.
  void ClearModified();
  // The sum of the counters of the whole subtree.
  int GetModifiedState() const;

  // Something in the tag or below it changed: each tag up to the unit that
  // holds it hears of it, so that what was read from the unit is read anew.
  void Touch();
  void SetName(const VString& name) override;
  // Given to a setter for a tag that belongs to no project, such as a member
  // of a running object, which running code writes by the million and whose
  // changes nobody reads: the change is made without the walk.
  struct VUnheard {};
  using VNode::ReorderFirst;
  // Moves a child to the front, where the next look-up finds it first: a
  // look-up's move, not an edit, in a tree of no project. Mostly the child
  // is there already.
  void ReorderFirst(VNode* node, VUnheard) {
    if (VNode::GetFirst() != node) MoveFirstUnheard(node);
  }

  // The whole line of text that holds the unit at offset, without its '\n'.
  static VString Essential(const VString& text, int offset, int length);

  // The next child of class T (or derived) after child, from the first child
  // when child is null.
  template <class T>
  static T* FindNextOf(const VTag* owner, const VTag* child) {
    if (!owner) return nullptr;
    for (VNode* node = child ? child->VNode::GetNext() : owner->VNode::GetFirst(); node; node = node->GetNext())
      if (T* found = dynamic_cast<T*>(node)) return found;
    return nullptr;
  }

protected:
  // True where the news of a change stops: the unit or the root, which
  // count it, or the top of a tree whose changes nobody reads.
  virtual bool OnChanged() { return false; }
  void ChildLinked(VNode* node) override;
  void ChildUnlinking(VNode* node) override;

  // Reports the occurrences in text (all of them, or the first) with the
  // line that holds each. A line holding the marker unit begins with it.
  void SearchText(const VString& text, const VSearchString& search, VLogSink* sink, int all, char16_t marker = 0) const;

private:
  void MoveFirstUnheard(VNode* node);
};

// The top of a project tree, or of a resolved model; its name is empty.
class VRoot : public VTag {
  V_TAG_POOL(VRoot);

  VRoot() : VTag(VString::Empty) {}

  VTag* Clone() const override;

  // Set by the storage when the project file was of an older format version.
  int GetOldVersion() const { return oldVersion_; }
  void SetOldVersion(int oldVersion) { oldVersion_ = oldVersion; }
  // Changes when anything of the project outside its units changes, and
  // when units come, go or are renamed.
  uint64_t GetVersion() const { return version_.Get(); }

protected:
  bool OnChanged() override {
    version_.Count();
    return true;
  }

private:
  int32_t oldVersion_ = 0;
  VVersion version_;
};
