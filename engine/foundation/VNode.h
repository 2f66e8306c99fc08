#pragma once

#include <memory>

#include "foundation/VException.h"
#include "foundation/VString.h"

// An ordered tree node: an owner, a doubly linked chain of children and
// their count. A node does not own its children: destroying it leaves them
// alive as roots. Classes that own their children delete them themselves.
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
  VNode* GetLast() const { return last_; }
  VNode* GetPrev() const { return prev_; }
  VNode* GetNext() const { return next_; }
  VNode* GetOwner() const { return owner_; }
  int GetCount() const { return count_; }

private:
  friend class VNamedNode;

  // Told after a child is linked in and before a child is unlinked, so that a
  // derived class can keep its own view of the children up to date.
  virtual void ChildLinked(VNode*) {}
  virtual void ChildUnlinking(VNode*) {}

  void CheckChild(const VNode* node, const VString& message) const;
  void Link(VNode* node, VNode* before);
  void Unlink(VNode* node);

  VNode* first_ = nullptr;
  VNode* last_ = nullptr;
  VNode* prev_ = nullptr;
  VNode* next_ = nullptr;
  VNode* owner_ = nullptr;
  int32_t count_ = 0;
  VRemoveHook* hooks_ = nullptr;
};

// A node with a name that finds its children by name, and an integer kept
// for derived classes.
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
  const VString& GetName() const { return name_; }
  int GetValue() const { return value_; }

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

private:
  // Finds children by name without walking them; built by the first Find
  // over many children and kept up to date from then on.
  struct VNameIndex;

  void ChildLinked(VNode* node) override;
  void ChildUnlinking(VNode* node) override;

  VString name_;
  int value_;
  mutable std::unique_ptr<VNameIndex> index_;
};
