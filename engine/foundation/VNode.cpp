#include "foundation/VNode.h"

constinit const VString VNode::VInvalidIndex::Msg1{u"Invalid node index '%0'"};
constinit const VString VNode::VInvalidNode::Msg1{
    u"Can not insert the node '%0' because this node has already an owner '%1'"};
constinit const VString VNode::VInvalidNode::Msg2{
    u"Can not insert the node '%0' because the sibling node '%1' is not valid"};
constinit const VString VNode::VInvalidNode::Msg3{u"Can not remove the node '%0' because different owners"};
constinit const VString VNode::VInvalidNode::Msg4{u"Can not reorder the node '%0' because different owners"};
constinit const VString VNamedNode::VInvalidName::Msg2{u"The identifier '%0' does not exists"};

// --- Removal hooks -----------------------------------------------------------

VNode::VRemoveHook::VRemoveHook(VNode* node) : node_(node) {
  if (node_) {
    next_ = node_->hooks_;
    node_->hooks_ = this;
  }
}

VNode::VRemoveHook::~VRemoveHook() {
  if (!node_) return;
  VRemoveHook** link = &node_->hooks_;
  while (*link && *link != this) link = &(*link)->next_;
  if (*link) *link = next_;
}

void VNode::VRemoveHook::OnRemove(VNode* child) {
  if (next_) next_->OnRemove(child);
}

// --- VNode -------------------------------------------------------------------

VNode::~VNode() {
  while (last_) VNode::Remove(last_);
  // A walk over this node may still hold hooks on the stack; they must not
  // touch the node once it is gone.
  for (VRemoveHook* hook = hooks_; hook; hook = hook->next_) hook->node_ = nullptr;
  if (owner_) owner_->Remove(this);
}

void VNode::CheckChild(const VNode* node, const VString& message) const {
  if (!node || node->owner_ != this) throw VInvalidNode(message.Format(VString::Addr(node)));
}

void VNode::Link(VNode* node, VNode* before) {
  if (before) {
    node->next_ = before;
    node->prev_ = before->prev_;
    if (before->prev_) before->prev_->next_ = node;
    before->prev_ = node;
    if (first_ == before) first_ = node;
  } else {
    node->prev_ = last_;
    if (last_) last_->next_ = node;
    last_ = node;
    if (!first_) first_ = node;
  }
  node->owner_ = this;
  ++count_;
}

void VNode::Unlink(VNode* node) {
  if (node->prev_) node->prev_->next_ = node->next_;
  else first_ = node->next_;
  if (node->next_) node->next_->prev_ = node->prev_;
  else last_ = node->prev_;
  node->prev_ = node->next_ = node->owner_ = nullptr;
  --count_;
}

void VNode::Add(VNode* node, VNode* before) {
  if (node->owner_) throw VInvalidNode(VInvalidNode::Msg1.Format(VString::Addr(node), VString::Addr(this)));
  if (before && before->owner_ != this)
    throw VInvalidNode(VInvalidNode::Msg2.Format(VString::Addr(node), VString::Addr(before)));
  Link(node, before);
}

void VNode::Remove(VNode* node) {
  CheckChild(node, VInvalidNode::Msg3);
  if (hooks_) hooks_->OnRemove(node);
  Unlink(node);
}

void VNode::Delete(VNode* node) {
  CheckChild(node, VInvalidNode::Msg3);
  delete node;
}

void VNode::DeleteAll() {
  while (last_) delete last_;
}

void VNode::RemoveAll() {
  while (last_) Remove(last_);
}

VNode* VNode::At(int index) const {
  if (index < 0 || index >= count_) throw VInvalidIndex(VInvalidIndex::Msg1.Format(VString::Int(index)));
  VNode* node = first_;
  while (index-- > 0) node = node->next_;
  return node;
}

int VNode::IndexOf(const VNode* node) const {
  if (!node || node->owner_ != this) return -1;
  int index = 0;
  for (VNode* n = first_; n != node; n = n->next_) ++index;
  return index;
}

void VNode::Reorder(VNode* node, int n, VNode* stop) {
  CheckChild(node, VInvalidNode::Msg4);
  if (stop) CheckChild(stop, VInvalidNode::Msg4);
  if (n == 0) return;
  VNode* target = n < 0 ? node : node->next_;
  while (n < 0) {
    if (!target->prev_ || target->prev_ == stop) break;
    target = target->prev_;
    ++n;
  }
  while (n > 0 && target) {
    if (target == stop) break;
    --n;
    target = target->next_;
  }
  if (target == node || target == node->next_) return;
  Remove(node);
  Add(node, target);
}

void VNode::ReorderFirst(VNode* node) {
  CheckChild(node, VInvalidNode::Msg4);
  if (first_ == node) return;
  Unlink(node);
  Link(node, first_);
}

void VNode::ReorderLast(VNode* node) {
  CheckChild(node, VInvalidNode::Msg4);
  if (last_ == node) return;
  Unlink(node);
  Link(node, nullptr);
}

// --- VNamedNode --------------------------------------------------------------

void VNamedNode::SetName(const VString& name) {
  if (!(name_ == name)) name_ = name;
}

VNamedNode* VNamedNode::Find(const VString& name) const {
  for (VNode* node = GetFirst(); node; node = node->GetNext()) {
    auto* named = static_cast<VNamedNode*>(node);
    if (named->name_ == name) return named;
  }
  return nullptr;
}

VNamedNode* VNamedNode::At(const VString& name) const {
  VNamedNode* node = Find(name);
  if (!node) throw VInvalidName(VInvalidName::Msg2.Format(name));
  return node;
}

VNamedNode* VNamedNode::At(int index) const { return dynamic_cast<VNamedNode*>(VNode::At(index)); }

VNamedNode* VNamedNode::GetOwner() const { return dynamic_cast<VNamedNode*>(VNode::GetOwner()); }
