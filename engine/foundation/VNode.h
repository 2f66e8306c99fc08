#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "foundation/VException.h"
#include "foundation/VSharedText.h"
#include "foundation/VString.h"

// An ordered tree node: an owner, a doubly linked chain of children and
// their count. A node does not own its children: destroying it leaves them
// alive as roots. Classes that own their children delete them themselves.
// A project holds a million nodes, so a node keeps only what every node
// needs; the rare extras (removal hooks, a name index, integers that are
// not 0) live in side tables that bits of the owner link point to.
class VNode {
public:
  V_EXCEPTION_BEGIN(VInvalidIndex)
  static const VString Msg1;
  V_EXCEPTION_END;
  V_EXCEPTION_BEGIN(VInvalidNode)
  static const VString Msg1, Msg2, Msg3, Msg4;
  V_EXCEPTION_END;

  // Lets a walk over a node's children survive removals made during the walk.
  // Hooks stack per node and must be destroyed in reverse order of creation.
  class VRemoveHook {
  public:
    // A null node makes an inactive hook.
    explicit VRemoveHook(VNode* node);
    VRemoveHook(const VRemoveHook&) = delete;
    VRemoveHook& operator=(const VRemoveHook&) = delete;
    virtual ~VRemoveHook();

    // Told before child is unlinked; the base passes the call on.
    virtual void OnRemove(VNode* child);

  private:
    friend class VNode;
    VNode* node_;
    VRemoveHook* next_ = nullptr;
  };

  VNode() = default;
  // A copy is a root without children.
  VNode(const VNode&) {}
  VNode& operator=(const VNode&) = delete;
  // Detaches the children, then leaves the owner.
  virtual ~VNode();

  // Inserts node before the child before, or at the end when before is null.
  // Inline for a new node at the end, as a load adds each of its nodes.
  virtual void Add(VNode* node, VNode* before);
  // Detaches a child without deleting it; the hooks are told first.
  virtual void Remove(VNode* node);
  void Delete(VNode* node);
  void DeleteAll();
  void RemoveAll();

  VNode* At(int index) const;
  int IndexOf(const VNode* node) const;

  // Moves a child n places toward the back (n > 0) or the front (n < 0),
  // never past stop and never beyond the ends.
  void Reorder(VNode* node, int n, VNode* stop);
  // Relink directly, without telling the hooks.
  void ReorderFirst(VNode* node);
  void ReorderLast(VNode* node);

  VNode* GetFirst() const { return first_; }
  VNode* GetLast() const { return first_ ? first_->prev_ : nullptr; }
  VNode* GetPrev() const {
    const VNode* owner = GetOwner();
    return owner && owner->first_ != this ? prev_ : nullptr;
  }
  VNode* GetNext() const { return next_; }
  VNode* GetOwner() const { return reinterpret_cast<VNode*>(owner_.load(std::memory_order_relaxed) & ~kMarks); }
  int GetCount() const { return count_; }

protected:
  // DeleteAll for the destructor of a node that owns its children and
  // keeps VNode's Remove. With no removal hook and no name index to tell,
  // each child is unlinked here and deleted as a root: trees are torn down
  // by the thousand, and a child need not then check itself against its
  // owner on the way out.
  void DeleteOwnedChildren();

private:
  friend class VNamedNode;

  // Marks in the low bits of the owner link: the node has removal hooks, a
  // name index, or integers, in the side tables.
  static constexpr uintptr_t kHooked = 1;
  static constexpr uintptr_t kIndexed = 2;
  static constexpr uintptr_t kNumbered = 4;
  static constexpr uintptr_t kMarks = kHooked | kIndexed | kNumbered;
  bool Marked(uintptr_t mark) const { return (owner_.load(std::memory_order_relaxed) & mark) != 0; }
  // A mark may be set on a tree that other threads read (a const Find builds
  // an index), so the link word changes atomically; plain loads and stores
  // on this processor.
  void Mark(uintptr_t mark, bool on) {
    if (on)
      owner_.fetch_or(mark, std::memory_order_relaxed);
    else
      owner_.fetch_and(~mark, std::memory_order_relaxed);
  }
  uintptr_t Marks() const { return owner_.load(std::memory_order_relaxed) & kMarks; }
  // The newest hook of the node, in the side table; null without hooks.
  struct VHookTable;
  static VHookTable& HookTable();
  VRemoveHook* Hooks() const;

  // Told after a child is linked in and before a child is unlinked, so that a
  // derived class can keep its own view of the children up to date.
  virtual void ChildLinked(VNode*) {}
  virtual void ChildUnlinking(VNode*) {}

  void CheckChild(const VNode* node, const VString& message) const;
  // Add for any other case: the tests, then Link.
  void Insert(VNode* node, VNode* before);
  void Link(VNode* node, VNode* before);
  // Link at the end; inline.
  void LinkLast(VNode* node);
  void Unlink(VNode* node);

  VNode* first_ = nullptr;
  // The first child's prev link is the last child, so the chain needs no
  // link of its own to its end.
  VNode* prev_ = nullptr;
  VNode* next_ = nullptr;
  // The owner with the marks.
  std::atomic<uintptr_t> owner_{0};
  // Last, so that a derived class's first 4-byte field fills the rest of the word.
  int32_t count_ = 0;
};

static_assert(alignof(VNode) > 7, "the marks fit below a node's alignment");

inline void VNode::Add(VNode* node, VNode* before) {
  if (before || node->GetOwner()) [[unlikely]]
    Insert(node, before);
  else
    LinkLast(node);
}

inline void VNode::LinkLast(VNode* node) {
  if (first_) {
    VNode* last = first_->prev_;
    node->prev_ = last;
    last->next_ = node;
    first_->prev_ = node;
  } else {
    first_ = node;
    node->prev_ = node;
  }
  node->owner_.store(reinterpret_cast<uintptr_t>(this) | node->Marks(), std::memory_order_relaxed);
  ++count_;
  ChildLinked(node);
}

// A node with a name that finds its children by name, an integer given at
// construction, and a counter for derived classes. The name is held as a
// shared text; the integers, mostly 0, live in a side table while they are not.
class VNamedNode : public VNode {
public:
  V_EXCEPTION_BEGIN(VInvalidName)
  static const VString Msg2;
  V_EXCEPTION_END;

  explicit VNamedNode(const VString& name = VString::Empty, int value = 0);
  // Copies name and integer; the copy is a root without children.
  VNamedNode(const VNamedNode& other);
  ~VNamedNode() override;

  virtual void SetName(const VString& name);
  const VString& GetName() const { return name_.Get(); }
  // Hints for a walk that reads the names of many nodes soon: the record
  // first, its text once the record is there.
  void FetchNameRecord() const { name_.FetchRecord(); }
  void FetchNameText() const { name_.FetchText(); }
  // GetName() == other.GetName(), read only when the two hold their names
  // apart: a copy holds the original's.
  bool HasNameOf(const VNamedNode& other) const {
    return name_.SameRecord(other.name_) || GetName() == other.GetName();
  }
  int GetValue() const { return Marked(kNumbered) ? Numbers().value : 0; }

  using VNode::Add;
  void Add(VNamedNode* node, VNamedNode* before) { VNode::Add(node, before); }
  // The first child with that name (code units), or null; the children are
  // taken to be named nodes.
  VNamedNode* Find(const VString& name) const;
  // As Find, but a missing name throws VInvalidName.
  VNamedNode* At(const VString& name) const;
  // Null when the child there is no named node.
  VNamedNode* At(int index) const;
  VNamedNode* GetOwner() const;

  // The hash of a name in the index of a node's children; for other tables of
  // names and short texts. Inline: a load hashes every name it reads. Up to
  // sixteen units are read as at most four words that may overlap, mixed side
  // by side instead of one unit after the other.
  static uint64_t NameHash(std::u16string_view name) {
    const char16_t* p = name.data();
    const size_t n = name.size();
    if (n > 16) return LongNameHash(p, n);
    uint64_t a = 0, b = 0, c = 0, d = 0;
    if (n >= 4) {
      std::memcpy(&a, p, sizeof a);
      std::memcpy(&b, p + n - 4, sizeof b);
      if (n > 8) {
        std::memcpy(&c, p + 4, sizeof c);
        std::memcpy(&d, p + n - 8, sizeof d);
      }
    } else {
      for (size_t i = 0; i < n; ++i) a |= uint64_t{p[i]} << (16 * i);
    }
    uint64_t h = a * 0x9E3779B97F4A7C15ull + (b << 29 | b >> 35) * 0xC2B2AE3D27D4EB4Full +
                 c * 0x165667B19E3779F9ull + (d << 41 | d >> 23) * 0xD6E8FEB86659FD93ull + n;
    h ^= h >> 32;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
  }
  static uint64_t NameHash(const VString& name) { return NameHash(name.View()); }

protected:
  // Names a node that is in no tree yet by a name that no other node will
  // be given, held apart from the table of shared names.
  void SetOwnName(VString name) { name_.SetUnlisted(std::move(name)); }
  int GetCounter() const { return Marked(kNumbered) ? Numbers().counter : 0; }
  void SetCounter(int counter);
  void ChildLinked(VNode* node) override;
  void ChildUnlinking(VNode* node) override;

private:
  struct VNumbers {
    int32_t value;
    int32_t counter;
  };
  struct VNumberTable;
  static VNumberTable& NumberTable();
  // Read under the table's lock; called for marked nodes only.
  VNumbers Numbers() const;
  void SetNumbers(VNumbers numbers);

  // Finds children by name without walking them; built by the first Find
  // over many children and kept up to date from then on, in a side table.
  struct VNameIndex;
  struct VIndexTable;
  static VIndexTable& IndexTable();
  // Null while the node has no index.
  VNameIndex* Index() const;
  void DropIndex();

  static uint64_t LongNameHash(const char16_t* p, size_t n);

  // Fills the last word of the node.
  VSharedText name_;
};
