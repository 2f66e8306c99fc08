#include "foundation/VNode.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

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
  ChildLinked(node);
}

void VNode::Unlink(VNode* node) {
  ChildUnlinking(node);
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

namespace {

// Below this many children a walk is cheaper than keeping an index.
constexpr int kIndexFrom = 16;

// Whether a comes before b among the siblings of a.
bool Precedes(const VNode* a, const VNode* b) {
  for (const VNode* n = a; n; n = n->GetNext())
    if (n == b) return true;
  return false;
}

}  // namespace

// Names are short: four units at a time, multiplied and folded, hash them
// well enough and faster than the general byte hash.
struct VNameHash {
  size_t operator()(const VString& name) const noexcept {
    const char16_t* p = name.Get();
    const size_t n = static_cast<size_t>(name.Length());
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct VNamedNode::VNameIndex {
  // The first child of a name in chain order, and how many children have it.
  struct Entry {
    VNamedNode* first;
    int count;
  };
  std::unordered_map<VString, Entry, VNameHash> names;
};

VNamedNode::VNamedNode(const VString& name, int value) : name_(name), value_(value) {}

VNamedNode::VNamedNode(const VNamedNode& other) : VNode(other), name_(other.name_), value_(other.value_) {}

VNamedNode::~VNamedNode() {
  index_.reset();
  // As VNode's destructor does, but while the name is still there for the
  // owner's index.
  while (VNode* last = GetLast()) VNode::Remove(last);
  if (VNode* owner = VNode::GetOwner()) owner->Remove(this);
}

void VNamedNode::ChildLinked(VNode* node) {
  if (!index_) return;
  auto* named = static_cast<VNamedNode*>(node);
  auto [it, added] = index_->names.try_emplace(named->name_, VNameIndex::Entry{named, 1});
  if (added) return;
  ++it->second.count;
  if (named->GetNext() && Precedes(named, it->second.first)) it->second.first = named;
}

void VNamedNode::ChildUnlinking(VNode* node) {
  if (!index_) return;
  auto* named = static_cast<VNamedNode*>(node);
  auto it = index_->names.find(named->name_);
  if (it == index_->names.end()) return;
  if (--it->second.count == 0) {
    index_->names.erase(it);
    return;
  }
  if (it->second.first != named) return;
  // The next one of that name follows it: it was the first.
  for (VNode* n = named->GetNext(); n; n = n->GetNext()) {
    if (static_cast<VNamedNode*>(n)->name_ == named->name_) {
      it->second.first = static_cast<VNamedNode*>(n);
      break;
    }
  }
}

void VNamedNode::SetName(const VString& name) {
  if (name_ == name) return;
  VNode* owner = VNode::GetOwner();
  if (owner) owner->ChildUnlinking(this);
  name_ = name;
  if (owner) owner->ChildLinked(this);
}

VNamedNode* VNamedNode::Find(const VString& name) const {
  if (!index_ && GetCount() >= kIndexFrom) {
    index_ = std::make_unique<VNameIndex>();
    index_->names.reserve(static_cast<size_t>(GetCount()));
    for (VNode* node = GetLast(); node; node = node->GetPrev()) {
      auto* named = static_cast<VNamedNode*>(node);
      auto [it, added] = index_->names.try_emplace(named->name_, VNameIndex::Entry{named, 1});
      // Walking backwards, the last one seen of a name is the first in order.
      if (!added) it->second = {named, it->second.count + 1};
    }
  }
  if (index_) {
    auto it = index_->names.find(name);
    return it == index_->names.end() ? nullptr : it->second.first;
  }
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
