#include "foundation/VNode.h"

#include <sys/single_threaded.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/VLinearProbe.h"
#include "foundation/VMutex.h"

constinit const VString VNode::VInvalidIndex::Msg1{u"Invalid node index '%0'"};
constinit const VString VNode::VInvalidNode::Msg1{
    u"Can not insert the node '%0' because this node has already an owner '%1'"};
constinit const VString VNode::VInvalidNode::Msg2{
    u"Can not insert the node '%0' because the sibling node '%1' is not valid"};
constinit const VString VNode::VInvalidNode::Msg3{u"Can not remove the node '%0' because different owners"};
constinit const VString VNode::VInvalidNode::Msg4{u"Can not reorder the node '%0' because different owners"};
constinit const VString VNamedNode::VInvalidName::Msg2{u"The identifier '%0' does not exists"};

namespace {

// The extras of the nodes that have them. Locked only while the process has
// more than one thread; built once and never destroyed, as static nodes may
// die at exit in any order. Split by node, so that threads that build trees
// side by side seldom take the same lock.
template <class Value>
struct VSideTable {
  using Map = std::unordered_map<const VNode*, Value>;
  struct alignas(64) Shard {
    VMutex lock;
    Map entries;
    // Counts the erases: an entry a thread found last stays good until then.
    std::atomic<uint64_t> erased{0};

    VMutex* Lock() { return __libc_single_threaded ? nullptr : &lock; }
    // Under the lock.
    void Erase(typename Map::iterator at) {
      erased.fetch_add(1);
      entries.erase(at);
    }
  };
  static constexpr size_t kShards = 16;
  Shard shards[kShards];

  Shard& Of(const VNode* node) {
    const uint64_t key = reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull;
    return shards[key >> 60];
  }

  // The entry this thread found last: a load asks for the same owner's index
  // for every member it adds, on each thread its own. Entries stay where they
  // are until erased.
  struct Last {
    const Shard* shard;
    const VNode* key;
    Value* value;
    uint64_t erased;
  };
  static thread_local Last last __attribute__((tls_model("initial-exec")));

  // Null when the node has no entry.
  Value* Find(const VNode* node) {
    Shard& shard = Of(node);
    Last& mine = last;
    if (mine.key == node && mine.shard == &shard && mine.erased == shard.erased.load()) return mine.value;
    VMutex::VAutoLock locked(shard.Lock());
    auto found = shard.entries.find(node);
    if (found == shard.entries.end()) return nullptr;
    mine = Last{&shard, node, &found->second, shard.erased.load()};
    return mine.value;
  }
  // An entry this thread just made, under its shard's lock.
  void Remember(const VNode* node, Value* value) {
    Shard& shard = Of(node);
    last = Last{&shard, node, value, shard.erased.load()};
  }
};

template <class Value>
thread_local typename VSideTable<Value>::Last VSideTable<Value>::last{};

}  // namespace

// --- Removal hooks -----------------------------------------------------------

// The newest hook of each node.
struct VNode::VHookTable : VSideTable<VRemoveHook*> {};

VNode::VHookTable& VNode::HookTable() {
  static VHookTable* const table = new VHookTable();
  return *table;
}

VNode::VRemoveHook* VNode::Hooks() const {
  if (!Marked(kHooked)) return nullptr;
  VRemoveHook** newest = HookTable().Find(this);
  return newest ? *newest : nullptr;
}

VNode::VRemoveHook::VRemoveHook(VNode* node) : node_(node) {
  if (!node_) return;
  auto& table = HookTable().Of(node_);
  VMutex::VAutoLock lock(table.Lock());
  VRemoveHook*& newest = table.entries[node_];
  next_ = newest;
  newest = this;
  node_->Mark(kHooked, true);
}

VNode::VRemoveHook::~VRemoveHook() {
  if (!node_) return;
  auto& table = HookTable().Of(node_);
  VMutex::VAutoLock lock(table.Lock());
  auto found = table.entries.find(node_);
  if (found == table.entries.end()) return;
  VRemoveHook** link = &found->second;
  while (*link && *link != this) link = &(*link)->next_;
  if (*link) *link = next_;
  if (!found->second) {
    table.Erase(found);
    node_->Mark(kHooked, false);
  }
}

void VNode::VRemoveHook::OnRemove(VNode* child) {
  if (next_) next_->OnRemove(child);
}

// --- VNode -------------------------------------------------------------------

VNode::~VNode() {
  while (VNode* last = GetLast()) VNode::Remove(last);
  // A walk over this node may still hold hooks on the stack; they must not
  // touch the node once it is gone.
  if (Marked(kHooked)) {
    auto& table = HookTable().Of(this);
    VMutex::VAutoLock lock(table.Lock());
    if (auto found = table.entries.find(this); found != table.entries.end()) {
      for (VRemoveHook* hook = found->second; hook; hook = hook->next_) hook->node_ = nullptr;
      table.Erase(found);
    }
  }
  if (VNode* owner = GetOwner()) owner->Remove(this);
}

void VNode::CheckChild(const VNode* node, const VString& message) const {
  if (!node || node->GetOwner() != this) throw VInvalidNode(message.Format(VString::Addr(node)));
}

void VNode::Link(VNode* node, VNode* before) {
  if (before) {
    node->next_ = before;
    node->prev_ = before->prev_;
    if (before == first_)
      first_ = node;
    else
      before->prev_->next_ = node;
    before->prev_ = node;
  } else {
    LinkLast(node);
    return;
  }
  node->owner_.store(reinterpret_cast<uintptr_t>(this) | node->Marks(), std::memory_order_relaxed);
  ++count_;
  ChildLinked(node);
}

void VNode::Unlink(VNode* node) {
  ChildUnlinking(node);
  VNode* prev = node->prev_;
  VNode* next = node->next_;
  if (node == first_) {
    first_ = next;
    if (next) next->prev_ = prev;
  } else {
    prev->next_ = next;
    (next ? next : first_)->prev_ = prev;
  }
  node->prev_ = node->next_ = nullptr;
  node->owner_.store(node->Marks(), std::memory_order_relaxed);
  --count_;
}

void VNode::Insert(VNode* node, VNode* before) {
  if (node->GetOwner()) throw VInvalidNode(VInvalidNode::Msg1.Format(VString::Addr(node), VString::Addr(this)));
  if (before && before->GetOwner() != this)
    throw VInvalidNode(VInvalidNode::Msg2.Format(VString::Addr(node), VString::Addr(before)));
  Link(node, before);
}

void VNode::Remove(VNode* node) {
  if (!node || node->GetOwner() != this) [[unlikely]]
    CheckChild(node, VInvalidNode::Msg3);
  if (VRemoveHook* hooks = Hooks()) hooks->OnRemove(node);
  Unlink(node);
}

void VNode::Delete(VNode* node) {
  CheckChild(node, VInvalidNode::Msg3);
  delete node;
}

void VNode::DeleteAll() {
  while (VNode* last = GetLast()) delete last;
}

void VNode::DeleteOwnedChildren() {
  if (Marked(kHooked | kIndexed)) {
    DeleteAll();
    return;
  }
  while (VNode* last = GetLast()) {
    VNode* prev = last->prev_;
    if (last == first_) {
      first_ = nullptr;
    } else {
      prev->next_ = nullptr;
      first_->prev_ = prev;
    }
    last->prev_ = nullptr;
    last->owner_.store(last->Marks(), std::memory_order_relaxed);
    --count_;
    delete last;
  }
}

void VNode::RemoveAll() {
  while (VNode* last = GetLast()) Remove(last);
}

VNode* VNode::At(int index) const {
  if (index < 0 || index >= count_) throw VInvalidIndex(VInvalidIndex::Msg1.Format(VString::Int(index)));
  VNode* node = first_;
  while (index-- > 0) node = node->next_;
  return node;
}

int VNode::IndexOf(const VNode* node) const {
  if (!node || node->GetOwner() != this) return -1;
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
    VNode* prev = target->GetPrev();
    if (!prev || prev == stop) break;
    target = prev;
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
  if (GetLast() == node) return;
  Unlink(node);
  Link(node, nullptr);
}

// --- Name indexes ------------------------------------------------------------

namespace {

// Below this many children a walk is cheaper than keeping an index.
constexpr int kIndexFrom = 16;
// Nor does an index pay for a node asked a few times only, as a load asks
// each class it reads: it comes with the walks after these.
constexpr int kWalksBeforeIndex = 4;

// The nodes with many children that this thread walked lately, with how
// often; another node that comes to the same place starts over.
struct VWalked {
  const VNode* node;
  int count;
};
thread_local VWalked walked[64] __attribute__((tls_model("initial-exec")));

bool WalkedOften(const VNode* node) {
  VWalked& entry = walked[(reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull) >> 58];
  if (entry.node != node) entry = VWalked{node, 0};
  return ++entry.count > kWalksBeforeIndex;
}

// Whether a comes before b among the siblings of a.
bool Precedes(const VNode* a, const VNode* b) {
  for (const VNode* n = a; n; n = n->GetNext())
    if (n == b) return true;
  return false;
}

}  // namespace

// Longer names, four units at a time, multiplied and folded.
uint64_t VNamedNode::LongNameHash(const char16_t* p, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

// An open-addressing table with linear probing: one slot per distinct name,
// keyed by the name of its first child, so that neither the names nor the
// entries are allocated one by one. Removal shifts the slots after it back,
// so the table needs no markers for removed entries.
struct VNamedNode::VNameIndex {
  struct Slot {
    // The first child of a name in chain order; null for a free slot.
    VNamedNode* first;
    uint32_t hash;
    // How many children have the name.
    int32_t count;
  };
  std::vector<Slot> slots;
  size_t used = 0;

  explicit VNameIndex(size_t expected) {
    size_t size = 16;
    while (4 * expected > 3 * size) size *= 2;
    slots.assign(size, Slot{nullptr, 0, 0});
  }
  size_t Mask() const { return slots.size() - 1; }

  // The slot of the name, or the free slot where it would go.
  Slot& Probe(const VString& name, uint32_t hash) {
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      Slot& slot = slots[i];
      if (!slot.first || (slot.hash == hash && slot.first->GetName() == name)) return slot;
    }
  }
  Slot* Lookup(const VString& name) {
    Slot& slot = Probe(name, static_cast<uint32_t>(NameHash(name)));
    return slot.first ? &slot : nullptr;
  }
  // The slot for the name, taken with count 0 when it was free.
  Slot& Take(const VString& name) {
    // Up to three quarters full: a class holds tens of members, and every
    // class of a project keeps its index.
    if (4 * (used + 1) > 3 * slots.size()) Grow();
    const auto hash = static_cast<uint32_t>(NameHash(name));
    Slot& slot = Probe(name, hash);
    if (!slot.first) {
      slot.hash = hash;
      slot.count = 0;
      ++used;
    }
    return slot;
  }
  static bool IsFree(const Slot& slot) { return slot.first == nullptr; }
  void Grow() { VLinearProbe::Rehash(slots, slots.size() * 2, Slot{nullptr, 0, 0}, IsFree); }
  void Erase(Slot& erased) {
    VLinearProbe::Erase(slots, static_cast<size_t>(&erased - slots.data()), Slot{nullptr, 0, 0}, IsFree);
    --used;
  }
};

struct VNamedNode::VIndexTable : VSideTable<std::unique_ptr<VNameIndex>> {};

VNamedNode::VIndexTable& VNamedNode::IndexTable() {
  static VIndexTable* const table = new VIndexTable();
  return *table;
}

VNamedNode::VNameIndex* VNamedNode::Index() const {
  if (!Marked(kIndexed)) return nullptr;
  std::unique_ptr<VNameIndex>* index = IndexTable().Find(this);
  return index ? index->get() : nullptr;
}

void VNamedNode::DropIndex() {
  if (!Marked(kIndexed)) return;
  auto& table = IndexTable().Of(this);
  std::unique_ptr<VNameIndex> index;
  {
    VMutex::VAutoLock lock(table.Lock());
    if (auto found = table.entries.find(this); found != table.entries.end()) {
      index = std::move(found->second);
      table.Erase(found);
    }
  }
  Mark(kIndexed, false);
}

// --- Integers ----------------------------------------------------------------

struct VNamedNode::VNumberTable : VSideTable<VNumbers> {};

VNamedNode::VNumberTable& VNamedNode::NumberTable() {
  static VNumberTable* const table = new VNumberTable();
  return *table;
}

VNamedNode::VNumbers VNamedNode::Numbers() const {
  auto& table = NumberTable().Of(this);
  VMutex::VAutoLock lock(table.Lock());
  auto found = table.entries.find(this);
  return found == table.entries.end() ? VNumbers{0, 0} : found->second;
}

void VNamedNode::SetNumbers(VNumbers numbers) {
  const bool kept = numbers.value != 0 || numbers.counter != 0;
  if (!kept && !Marked(kNumbered)) return;
  auto& table = NumberTable().Of(this);
  {
    VMutex::VAutoLock lock(table.Lock());
    if (kept) {
      table.entries[this] = numbers;
    } else if (auto found = table.entries.find(this); found != table.entries.end()) {
      table.Erase(found);
    }
  }
  Mark(kNumbered, kept);
}

void VNamedNode::SetCounter(int counter) {
  if (counter == GetCounter()) return;
  SetNumbers(VNumbers{GetValue(), counter});
}

// --- VNamedNode --------------------------------------------------------------

VNamedNode::VNamedNode(const VString& name, int value) : name_(name) {
  if (value) SetNumbers(VNumbers{value, 0});
}

VNamedNode::VNamedNode(const VNamedNode& other) : VNode(other), name_(other.name_) {
  if (const int value = other.GetValue()) SetNumbers(VNumbers{value, 0});
}

VNamedNode::~VNamedNode() {
  if (Marked(kNumbered | kIndexed)) {
    SetNumbers(VNumbers{0, 0});
    DropIndex();
  }
  // As VNode's destructor does, but while the name is still there for the
  // owner's index.
  while (VNode* last = GetLast()) VNode::Remove(last);
  if (VNode* owner = VNode::GetOwner()) owner->Remove(this);
}

void VNamedNode::ChildLinked(VNode* node) {
  // Every node of a tree passes here, and few owners have an index.
  if (!Marked(kIndexed)) return;
  VNameIndex* index = Index();
  if (!index) return;
  auto* named = static_cast<VNamedNode*>(node);
  VNameIndex::Slot& slot = index->Take(named->GetName());
  if (slot.count++ == 0) {
    slot.first = named;
    return;
  }
  if (named->GetNext() && Precedes(named, slot.first)) slot.first = named;
}

void VNamedNode::ChildUnlinking(VNode* node) {
  VNameIndex* index = Index();
  if (!index) return;
  auto* named = static_cast<VNamedNode*>(node);
  VNameIndex::Slot* slot = index->Lookup(named->GetName());
  if (!slot) return;
  if (--slot->count == 0) {
    index->Erase(*slot);
    return;
  }
  if (slot->first != named) return;
  // The next one of that name follows it: it was the first.
  for (VNode* n = named->GetNext(); n; n = n->GetNext()) {
    if (static_cast<VNamedNode*>(n)->GetName() == named->GetName()) {
      slot->first = static_cast<VNamedNode*>(n);
      break;
    }
  }
}

void VNamedNode::SetName(const VString& name) {
  if (GetName() == name) return;
  VNode* owner = VNode::GetOwner();
  if (owner) owner->ChildUnlinking(this);
  name_.Set(name);
  if (owner) owner->ChildLinked(this);
}

VNamedNode* VNamedNode::Find(const VString& name) const {
  VNameIndex* index = Index();
  if (!index && GetCount() >= kIndexFrom && WalkedOften(this)) {
    auto made = std::make_unique<VNameIndex>(static_cast<size_t>(GetCount()));
    // Walking backwards, the last one seen of a name is the first in order.
    for (VNode* node = GetLast(); node; node = node->GetPrev()) {
      auto* named = static_cast<VNamedNode*>(node);
      VNameIndex::Slot& slot = made->Take(named->GetName());
      slot.first = named;
      ++slot.count;
    }
    VIndexTable& table = IndexTable();
    auto& shard = table.Of(this);
    VMutex::VAutoLock lock(shard.Lock());
    // Another thread's Find may have built one meanwhile: that one is kept.
    auto& entry = shard.entries.try_emplace(this, std::move(made)).first->second;
    index = entry.get();
    table.Remember(this, &entry);
    // The mark sits in this node's own link word, which Find may set on a const node.
    const_cast<VNamedNode*>(this)->Mark(kIndexed, true);
  }
  if (index) {
    VNameIndex::Slot* slot = index->Lookup(name);
    return slot ? slot->first : nullptr;
  }
  for (VNode* node = GetFirst(); node; node = node->GetNext()) {
    auto* named = static_cast<VNamedNode*>(node);
    if (named->GetName() == name) return named;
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
