#include "imaging/VClutConverter.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "imaging/VClutFile.h"
#include "imaging/VClutNearestSearch.h"
#include "imaging/VColorStatistic.h"

const VFile VClutConverter::ClutFile{u"GeneratedClut.txt"};

constinit const VString VClutConverter::MsgStarted{u"Color reduction started: Creating clut out of %0 colors ..."};
constinit const VString VClutConverter::MsgAborted{u"Clut generation aborted by user."};
constinit const VString VClutConverter::MsgStatisticNotFound{
    u"The color statistic file 'ColorStatistic.txt' not found in the project folder. Before generating CLUT you "
    u"should first run the application with color statistic. For this purpose select in the menu 'BUILD' the "
    u"command 'Start Prototyper with color statistic...'."};
constinit const VString VClutConverter::MsgCanNotReadStatistic{u"Can not read the color statistic. %0."};
constinit const VString VClutConverter::MsgNoColors{
    u"Can not save the clut file, because there are no colors available. Generating a clut requires a valid color "
    u"statistic file."};
constinit const VString VClutConverter::MsgWriteProtected{
    u"Can not save the clut file, because the file '%0' is protected for writing operations. Remove the write "
    u"protection and start the clut generation again."};
constinit const VString VClutConverter::MsgCanNotSave{u"Can not save the clut file. %0."};
constinit const VString VClutConverter::MsgGenerated{u"Generating clut file '%0'."};

namespace {

enum { kInformation, kFatal, kSuccess };

int32_t Limit(int64_t count) { return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count); }

}  // namespace

// --- The list order -------------------------------------------------------------

// The entries in list order as a randomised balanced tree (a treap), each
// subtree knowing its size and its smallest count: the first entry below a
// count and an entry's place are found in about log n steps, whatever order
// the counts are in after counts raised or reserved in place. The counts are
// read from the entries; Recount follows a change.
class VClutConverter::VListOrder {
public:
  explicit VListOrder(VClutEntry* first) {
    std::vector<int32_t> spine;  // the right edge of the tree built so far
    for (VClutEntry* entry = first; entry; entry = entry->next) {
      const int32_t node = NewNode(entry);
      int32_t below = -1;
      while (!spine.empty() && nodes_[spine.back()].priority < nodes_[node].priority) {
        below = spine.back();
        spine.pop_back();
      }
      nodes_[node].left = below;
      if (!spine.empty()) nodes_[spine.back()].right = node;
      spine.push_back(node);
    }
    root_ = spine.empty() ? -1 : spine.front();
    PullAll(root_);
    if (root_ >= 0) nodes_[root_].parent = -1;
  }

  // The first entry in list order whose count is smaller, or null. Its
  // place is kept for the entry inserted before it next.
  VClutEntry* FirstBelow(int32_t count) {
    found_ = nullptr;
    foundRank_ = 0;
    for (int32_t node = root_; node >= 0;) {
      const VNode& n = nodes_[node];
      if (Min(n.left) < count) {
        node = n.left;
      } else if (n.entry->count < count) {
        found_ = n.entry;
        foundRank_ += Size(n.left);
        break;
      } else {
        foundRank_ += Size(n.left) + 1;
        node = n.right;
      }
    }
    return found_;
  }

  // The entry now stands before the given one, or last without one.
  void Inserted(VClutEntry* entry, VClutEntry* before) {
    const int32_t at = !before ? Size(root_) : before == found_ ? foundRank_ : Rank(nodeOf_.at(before));
    found_ = nullptr;
    const int32_t node = NewNode(entry);
    int32_t front, back;
    Split(root_, at, front, back);
    SetRoot(Join(Join(front, node), back));
  }

  void Removed(VClutEntry* entry) {
    found_ = nullptr;
    auto found = nodeOf_.find(entry);
    const int32_t node = found->second;
    nodeOf_.erase(found);
    const int32_t parent = nodes_[node].parent;
    const int32_t joined = Join(nodes_[node].left, nodes_[node].right);
    if (parent < 0) {
      SetRoot(joined);
    } else {
      (nodes_[parent].left == node ? nodes_[parent].left : nodes_[parent].right) = joined;
      PullUp(parent);
    }
    free_.push_back(node);
  }

  void Recount(const VClutEntry* entry) {
    found_ = nullptr;
    PullUp(nodeOf_.at(entry));
  }

private:
  struct VNode {
    VClutEntry* entry;
    uint32_t priority;
    int32_t left = -1, right = -1, parent = -1;
    int32_t size = 1;
    int32_t min;
  };

  int32_t NewNode(VClutEntry* entry) {
    // xorshift: the same tree on every run.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    const VNode node{entry, random_, -1, -1, -1, 1, entry->count};
    int32_t index;
    if (free_.empty()) {
      index = static_cast<int32_t>(nodes_.size());
      nodes_.push_back(node);
    } else {
      index = free_.back();
      free_.pop_back();
      nodes_[index] = node;
    }
    nodeOf_.emplace(entry, index);
    return index;
  }

  int32_t Size(int32_t node) const { return node < 0 ? 0 : nodes_[node].size; }
  int32_t Min(int32_t node) const { return node < 0 ? INT32_MAX : nodes_[node].min; }

  void Pull(int32_t node) {
    VNode& n = nodes_[node];
    n.size = 1 + Size(n.left) + Size(n.right);
    n.min = std::min({n.entry->count, Min(n.left), Min(n.right)});
    if (n.left >= 0) nodes_[n.left].parent = node;
    if (n.right >= 0) nodes_[n.right].parent = node;
  }
  void PullAll(int32_t node) {
    if (node < 0) return;
    PullAll(nodes_[node].left);
    PullAll(nodes_[node].right);
    Pull(node);
  }
  void PullUp(int32_t node) {
    for (; node >= 0; node = nodes_[node].parent) Pull(node);
  }
  void SetRoot(int32_t node) {
    root_ = node;
    if (node >= 0) nodes_[node].parent = -1;
  }

  int32_t Rank(int32_t node) const {
    int32_t rank = Size(nodes_[node].left);
    for (int32_t parent = nodes_[node].parent; parent >= 0; node = parent, parent = nodes_[node].parent) {
      if (nodes_[parent].right == node) rank += Size(nodes_[parent].left) + 1;
    }
    return rank;
  }

  // The first count nodes of the tree and the rest.
  void Split(int32_t node, int32_t count, int32_t& front, int32_t& back) {
    if (node < 0) {
      front = back = -1;
      return;
    }
    const int32_t left = Size(nodes_[node].left);
    if (left < count) {
      Split(nodes_[node].right, count - left - 1, nodes_[node].right, back);
      front = node;
    } else {
      Split(nodes_[node].left, count, front, nodes_[node].left);
      back = node;
    }
    Pull(node);
  }
  int32_t Join(int32_t front, int32_t back) {
    if (front < 0) return back;
    if (back < 0) return front;
    if (nodes_[front].priority > nodes_[back].priority) {
      nodes_[front].right = Join(nodes_[front].right, back);
      Pull(front);
      return front;
    }
    nodes_[back].left = Join(front, nodes_[back].left);
    Pull(back);
    return back;
  }

  std::vector<VNode> nodes_;
  std::vector<int32_t> free_;
  std::unordered_map<const VClutEntry*, int32_t> nodeOf_;
  int32_t root_ = -1;
  VClutEntry* found_ = nullptr;
  int32_t foundRank_ = 0;
  uint32_t random_ = 0x9E3779B9u;
};

VClutConverter::VClutConverter(VLogSink* sink) : sink_(sink) {}

VClutConverter::~VClutConverter() { DestroyAll(); }

void VClutConverter::DestroyAll() {
  blocks_.clear();
  used_ = 0;
  spare_ = nullptr;
  first_ = last_ = nullptr;
  count_ = 0;
  order_.reset();
  index_.clear();
  indexValid_ = true;
}

void VClutConverter::Log(const VString& message, int kind) const {
  if (!sink_) return;
  VLogItem* item = kind == kFatal     ? static_cast<VLogItem*>(new VLogFatalError(message))
                   : kind == kSuccess ? static_cast<VLogItem*>(new VLogSuccess(message))
                                      : static_cast<VLogItem*>(new VLogInformation(message));
  sink_->Add(item, -1);
}

// --- The list -------------------------------------------------------------------

VClutEntry* VClutConverter::Find(uint32_t key) {
  if (!indexValid_) {
    index_.clear();
    for (VClutEntry* entry = first_; entry; entry = entry->next) index_.try_emplace(entry->GetKey(), entry);
    indexValid_ = true;
  }
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : found->second;
}

VClutEntry* VClutConverter::NewEntry(int red, int green, int blue, int alpha) {
  VClutEntry* entry = spare_;
  // Blocks of growing size: a few for a large statistic, little waste for a small one.
  auto blockSize = [](size_t block) { return size_t{256} << std::min<size_t>(block, 8); };
  if (entry) {
    spare_ = entry->next;
  } else {
    if (blocks_.empty() || used_ == blockSize(blocks_.size() - 1)) {
      blocks_.push_back(std::make_unique<VClutEntry[]>(blockSize(blocks_.size())));
      used_ = 0;
    }
    entry = &blocks_.back()[used_++];
  }
  *entry = VClutEntry{};
  entry->red = static_cast<uint8_t>(red);
  entry->green = static_cast<uint8_t>(green);
  entry->blue = static_cast<uint8_t>(blue);
  entry->alpha = static_cast<uint8_t>(alpha);
  return entry;
}

void VClutConverter::Release(VClutEntry* entry) {
  entry->next = spare_;
  spare_ = entry;
}

void VClutConverter::Insert(VClutEntry* entry) {
  if (entry->count == 0) return Release(entry);
  entry->previous = entry->next = nullptr;
  VClutEntry* before = nullptr;
  if (!first_) {
    first_ = last_ = entry;
  } else if (entry->count > first_->count) {
    before = first_;
  } else if (entry->count > last_->count) {
    // The first entry is not below the count, so the first one below it
    // is the first from the second on.
    if (!order_) order_ = std::make_unique<VListOrder>(first_);
    before = order_->FirstBelow(entry->count);
  }
  if (before) {
    entry->next = before;
    entry->previous = before->previous;
    (before->previous ? before->previous->next : first_) = entry;
    before->previous = entry;
  } else if (entry != first_) {
    entry->previous = last_;
    last_->next = entry;
    last_ = entry;
  }
  ++count_;
  if (indexValid_) index_.try_emplace(entry->GetKey(), entry);
  if (order_) order_->Inserted(entry, before);
}

void VClutConverter::Remove(VClutEntry* entry) {
  if (!entry || (entry != first_ && !entry->previous)) return;
  if (order_) order_->Removed(entry);
  (entry->previous ? entry->previous->next : first_) = entry->next;
  (entry->next ? entry->next->previous : last_) = entry->previous;
  --count_;
  if (indexValid_) {
    auto found = index_.find(entry->GetKey());
    if (found != index_.end() && found->second == entry) index_.erase(found);
  }
  Release(entry);
}

namespace {

uint32_t KeyOf(int red, int green, int blue, int alpha) {
  return VClutEntry{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                    static_cast<uint8_t>(alpha)}
      .GetKey();
}

}  // namespace

void VClutConverter::AddColor(int red, int green, int blue, int alpha, int32_t count) {
  if (VClutEntry* existing = Find(KeyOf(red, green, blue, alpha))) {
    if (!existing->IsReserved() && count != 0) {
      existing->count = Limit(static_cast<int64_t>(existing->count) + count);
      if (order_) order_->Recount(existing);
    }
    return;
  }
  if (count == 0) return;
  VClutEntry* entry = NewEntry(red, green, blue, alpha);
  entry->count = count;
  Insert(entry);
}

void VClutConverter::ReserveColor(int red, int green, int blue, int alpha) {
  if (VClutEntry* existing = Find(KeyOf(red, green, blue, alpha))) {
    existing->count = VClutEntry::Reserved;
    if (order_) order_->Recount(existing);
    return;
  }
  VClutEntry* entry = NewEntry(red, green, blue, alpha);
  entry->count = VClutEntry::Reserved;
  Insert(entry);
}

// --- Distances and merging ------------------------------------------------------

namespace {

// Kept out of the class so that the searches inline it: the members of a
// shared library are called through its symbol table.
inline int32_t Distance(const VClutEntry* a, const VClutEntry* b) { return ClutDistance(a, b); }

// A reserved count is 2^31 here; the sum wraps at 2^32.
inline int64_t Weighted(const VClutEntry* a, const VClutEntry* b, bool popularity) {
  int64_t distance = Distance(a, b);
  if (!popularity) return distance;
  uint32_t weight = static_cast<uint32_t>(a->count) + static_cast<uint32_t>(b->count);
  return distance * static_cast<int64_t>(weight);
}

}  // namespace

int32_t VClutConverter::ColorDistance(const VClutEntry* a, const VClutEntry* b) { return Distance(a, b); }

int64_t VClutConverter::BuddyDistance(const VClutEntry* a, const VClutEntry* b) const {
  return Weighted(a, b, strategy_ == VClutStrategy::Popularity);
}

VClutEntry* VClutConverter::Merge(VClutEntry* a, VClutEntry* b) {
  if (!a || !b || a == b) return nullptr;
  if (a->IsReserved()) {
    if (b->IsReserved()) return nullptr;
    Remove(b);
    return a;
  }
  if (b->IsReserved()) {
    Remove(a);
    return b;
  }
  const int64_t total = int64_t{a->count} + b->count;
  const uint32_t color = ClutMergedKey(a->GetKey(), a->count, b->GetKey(), b->count);
  Remove(a);
  Remove(b);
  // Where b was, which is still in cache.
  VClutEntry* merged = NewEntry(color & 255, color >> 8 & 255, color >> 16 & 255, color >> 24);
  merged->count = Limit(total);
  // A merge may produce the colour of another entry.
  indexValid_ = false;
  Insert(merged);
  return merged;
}

int VClutConverter::Majority() {
  VClutEntry* last = last_;
  if (!last) return 0;
  VClutEntry* best = ClutNearestByScan(last);
  return best && Merge(last, best) ? 1 : 0;
}

VClutEntry* VClutConverter::SearchBuddy(VClutEntry* entry) {
  if (entry->buddy) return entry->buddy;
  entry->buddyDistance = VClutEntry::NoDistance;
  const bool popularity = strategy_ == VClutStrategy::Popularity;
  const bool reserved = entry->IsReserved();
  for (VClutEntry* candidate = entry->next; candidate; candidate = candidate->next) {
    if (reserved && candidate->IsReserved()) continue;
    int64_t distance = Weighted(entry, candidate, popularity);
    if (!entry->buddy || distance < entry->buddyDistance) {
      entry->buddy = candidate;
      entry->buddyDistance = distance;
    }
  }
  return entry->buddy;
}

VClutEntry* VClutConverter::CheckBuddy(VClutEntry* entry, VClutEntry* candidate) {
  if (candidate && candidate != entry && !(entry->IsReserved() && candidate->IsReserved())) {
    int64_t distance = BuddyDistance(entry, candidate);
    if (distance < entry->buddyDistance) {
      entry->buddy = candidate;
      entry->buddyDistance = distance;
    }
  }
  return entry->buddy;
}

void VClutConverter::ClearBuddy(VClutEntry* entry, VClutEntry* buddy) {
  if (!buddy || entry->buddy == buddy) {
    entry->buddy = nullptr;
    entry->buddyDistance = VClutEntry::NoDistance;
  }
}

// --- Conversion -----------------------------------------------------------------

int VClutConverter::ReduceByPairs(int target) {
  // One pass per merge: an entry's search reads only the entries behind it,
  // so searching, checking against the merged entry and choosing the next
  // pair can go entry by entry.
  VClutEntry* chosen = nullptr;
  for (VClutEntry* entry = first_; entry; entry = entry->next) {
    SearchBuddy(entry);
    if (entry->buddy && (!chosen || entry->buddyDistance < chosen->buddyDistance)) chosen = entry;
  }
  while (count_ > target) {
    if (!chosen) return 0;
    VClutEntry* partner = chosen->buddy;
    for (VClutEntry* entry = first_; entry; entry = entry->next) {
      if (entry->buddy == chosen || entry->buddy == partner) ClearBuddy(entry, nullptr);
    }
    VClutEntry* merged = Merge(chosen, partner);
    if (!merged) return 0;
    chosen = nullptr;
    bool inFront = true;
    for (VClutEntry* entry = first_; entry; entry = entry->next) {
      if (entry == merged) inFront = false;
      SearchBuddy(entry);
      if (inFront) CheckBuddy(entry, merged);
      if (entry->buddy && (!chosen || entry->buddyDistance < chosen->buddyDistance)) chosen = entry;
    }
    if (cancel_.load(std::memory_order_relaxed)) return -1;
  }
  return 1;
}

int VClutConverter::Convert(VClutStrategy strategy, int free) {
  if (free < 0 || free > 255) return 0;
  int target = 256 - free;
  Log(MsgStarted.Format(VString::Int(count_)), kInformation);
  strategy_ = strategy;
  int result = 1;
  switch (strategy) {
    case VClutStrategy::Majority: {
      if (count_ <= target) break;
      // The search hands back a list of its own making.
      order_.reset();
      // As Majority steps, on the search's own copy of the list.
      VNearestSearch search(*this);
      bool failed = false;
      while (search.Count() > target) {
        if (!search.Step()) {
          failed = true;
          break;
        }
        if (cancel_.load(std::memory_order_relaxed)) {
          result = -1;
          break;
        }
      }
      search.WriteBack();
      if (failed) return 0;
      break;
    }
    case VClutStrategy::Diversity:
    case VClutStrategy::Popularity:
      result = ReduceByPairs(target);
      if (result == 0) return 0;
      break;
    default:
      return 1;
  }
  if (count_ <= target) return 1;
  if (result < 0) Log(MsgAborted, kFatal);
  return 0;
}

// --- Files ----------------------------------------------------------------------

int VClutConverter::ReadStatisticFile(const VFile& file) {
  if (!file.Exists() || file.IsDirectory()) {
    Log(MsgStatisticNotFound, kFatal);
    return 0;
  }
  VMemoryStream text;
  try {
    VFileStream::ReadText(file, text);
  } catch (const VException& e) {
    Log(MsgCanNotReadStatistic.Format(e), kFatal);
    return 0;
  }
  VColorStatisticReader reader(&text, sink_, file);
  return reader.ReadVersion() && reader.ReadColorStatisticFile(this) ? 1 : 0;
}

int VClutConverter::WriteClutFile(const VFile& file) {
  // Checked before anything is written: an empty list has no last entry.
  if (!first_) {
    Log(MsgNoColors, kFatal);
    return 0;
  }
  VMemoryStream text;
  {
    VClutWriter writer(&text, sink_);
    if (!writer.WriteVersion() || !writer.WriteHead()) return 0;
    for (VClutEntry* entry = first_; entry != last_; entry = entry->next) {
      if (!writer.WriteEntry(entry->red, entry->green, entry->blue, entry->alpha)) return 0;
    }
    if (!writer.WriteLastEntry(last_->red, last_->green, last_->blue, last_->alpha) || !writer.WriteFoot()) return 0;
  }
  if (VFileSaver::IsWriteProtected(file)) {
    Log(MsgWriteProtected.Format(file), kFatal);
    return 0;
  }
  try {
    VColorListGenerator::SaveAnsi(file, text);
  } catch (const VException& e) {
    Log(MsgCanNotSave.Format(e), kFatal);
    return 0;
  }
  Log(MsgGenerated.Format(file.GetShortPath()), kSuccess);
  return 1;
}
