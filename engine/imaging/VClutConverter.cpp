/*
 * Reduces a list of counted colours to a table of at most 256 and writes it out as text.
 * ReadStatisticFile fills the list through a reader that is handed this converter, Convert merges
 * pairs until the list is short enough, and WriteClutFile prints what is left in list order. The
 * linked list is the main state; a hash index by colour and an order tree sit beside it, and
 * insertions, removals and count changes have to reach them too. A merge into a new colour marks
 * the index stale, and the next Find rebuilds it.
 */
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
#include "imaging/VClutOrderTree.h"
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

// Caps a sum at 2147483647; one more would wrap to INT32_MIN, which is the Reserved mark.
int32_t Limit(int64_t count) { return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count); }

}  // namespace

// --- The list order -------------------------------------------------------------

// The list in a tree over its order, so that a new entry's place costs about
// log n however the counts lie after counts raised or reserved in place.
class VClutConverter::VListOrder {
public:
  explicit VListOrder(VClutEntry* first) {
    for (VClutEntry* entry = first; entry; entry = entry->next) Inserted(entry, nullptr);
  }

  // The first entry in list order whose count is smaller, or null.
  VClutEntry* FirstBelow(int32_t count) const {
    const int32_t node = tree_.FirstBelow(count);
    return node >= 0 ? tree_.ValueOf(node) : nullptr;
  }

  // The entry now stands before the given one, or last without one.
  void Inserted(VClutEntry* entry, VClutEntry* before) {
    // The tree stores its own copy of the count, and -1 puts the node at the end. The entry before
    // must already have a node, since at throws on a missing key.
    nodes_.emplace(entry, tree_.Insert(entry, entry->count, before ? nodes_.at(before) : -1));
  }

  // Must run before the entry is reused: a later emplace for the same address would keep the old
  // node.
  void Removed(VClutEntry* entry) {
    auto found = nodes_.find(entry);
    tree_.Remove(found->second);
    nodes_.erase(found);
  }

  // Needed after a count changes in place, or FirstBelow would go on searching by the old one.
  void Recount(const VClutEntry* entry) { tree_.SetCount(nodes_.at(entry), entry->count); }

private:
  VClutOrderTree<VClutEntry*> tree_;
  std::unordered_map<const VClutEntry*, int32_t> nodes_;
};

VClutConverter::VClutConverter(VLogSink* sink) : sink_(sink) {}

VClutConverter::~VClutConverter() { DestroyAll(); }

// The entries live in the blocks, so clearing these ends all of them at once, and the pointers
// into them are reset as well. An empty index matches an empty list and therefore counts as valid.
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

// Takes the most recently released entry first and otherwise the next one of the last block.
// Growing the vector moves the block pointers but not the entries, so pointers to entries hold
// until DestroyAll.
VClutEntry* VClutConverter::NewEntry(int red, int green, int blue, int alpha) {
  VClutEntry* entry = spare_;
  // Blocks of growing size: a few for a large statistic, little waste for a small one.
  auto blockSize = [](size_t block) { return size_t{256} << std::min<size_t>(block, 8); };
  if (entry) {
    spare_ = entry->next;
  } else {
    // Block sizes follow from the index: 256, 512, 1024 and so on, up to 65536 from the ninth
    // block. The last block is full when used_ reaches its size.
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

// Places the entry by count, behind those with an equal one: into counts 9, 5, 5, 2 a new 5 goes
// before the 2. A reserved count is the smallest int32_t and so goes to the end.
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
  // An entry without a predecessor that is not the first is not in the list, such as one fresh
  // from NewEntry.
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
      // The entry keeps its place even when its count now exceeds that of its predecessor, but the
      // tree must learn the new count.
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
  // Unsigned, since two counts of up to 2^31 - 1 can exceed int32_t together; the product still
  // stays below 2^63. A distance of 10 between counts 3 and 5 gives 80.
  uint32_t weight = static_cast<uint32_t>(a->count) + static_cast<uint32_t>(b->count);
  return distance * static_cast<int64_t>(weight);
}

}  // namespace

int32_t VClutConverter::ColorDistance(const VClutEntry* a, const VClutEntry* b) { return Distance(a, b); }

int64_t VClutConverter::BuddyDistance(const VClutEntry* a, const VClutEntry* b) const {
  return Weighted(a, b, strategy_ == VClutStrategy::Popularity);
}

// A reserved entry absorbs the other and keeps its own colour and count. Otherwise both give way
// to a new entry with the colour ClutMergedKey computes from them, placed by the summed count: 3
// and 5 make 8.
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
  // Sum and colour are computed before the removals, because NewEntry overwrites the slot released
  // last.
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

// Looks only at the entries behind this one, so a pair is compared from its front entry alone. A
// buddy already set is returned without a search; code that removes or adds entries must therefore
// clear or check the buddies. On equal distance the earlier candidate wins, and the last entry
// gets none.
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

// Tests a single candidate against the known best, without a search. It must be strictly closer,
// so a tie keeps the old buddy.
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
  // The full first round: n entries cost up to n(n - 1) / 2 distances, for 1000 colours 499500.
  for (VClutEntry* entry = first_; entry; entry = entry->next) {
    SearchBuddy(entry);
    if (entry->buddy && (!chosen || entry->buddyDistance < chosen->buddyDistance)) chosen = entry;
  }
  while (count_ > target) {
    if (!chosen) return 0;
    VClutEntry* partner = chosen->buddy;
    // Has to happen before the merge: afterwards a stale buddy could point to a reused slot, which
    // may even hold the merged entry. The chosen entry points to partner and is cleared too.
    for (VClutEntry* entry = first_; entry; entry = entry->next) {
      if (entry->buddy == chosen || entry->buddy == partner) ClearBuddy(entry, nullptr);
    }
    VClutEntry* merged = Merge(chosen, partner);
    if (!merged) return 0;
    chosen = nullptr;
    // Entries in front of the merged one may still hold a buddy from an earlier search that did
    // not see it, so they check it. Those behind are covered by the merged entry's own search.
    bool inFront = true;
    for (VClutEntry* entry = first_; entry; entry = entry->next) {
      if (entry == merged) inFront = false;
      SearchBuddy(entry);
      if (inFront) CheckBuddy(entry, merged);
      if (entry->buddy && (!chosen || entry->buddyDistance < chosen->buddyDistance)) chosen = entry;
    }
    // Tested between merges, when the list is whole again.
    if (cancel_.load(std::memory_order_relaxed)) return -1;
  }
  return 1;
}

int VClutConverter::Convert(VClutStrategy strategy, int free) {
  if (free < 0 || free > 255) return 0;
  // A free value of 16 gives a target of 240; the range check above keeps the target between 1 and
  // 256.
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
      // Runs after a failure or a cancellation too, so that the merges made so far reach the list.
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
  // Tested before the cancellation, so a cancel that arrives during the last needed merge still
  // yields 1.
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
  // Composed in memory first, so a step that fails leaves the file untouched.
  VMemoryStream text;
  {
    VClutWriter writer(&text, sink_);
    if (!writer.WriteVersion() || !writer.WriteHead()) return 0;
    // Stops short of the last entry, which WriteLastEntry prints without a comma.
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
