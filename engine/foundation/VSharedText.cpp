#include "foundation/VSharedText.h"

#include <sys/single_threaded.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "foundation/VException.h"
#include "foundation/VLinearProbe.h"

std::atomic<VSharedText::Record*> VSharedText::chunks_[VSharedText::kChunks][VSharedText::kShards];

namespace {

// The string value, not its text: equal texts in different buffers stay apart.
uint64_t ValueHash(const VString& text) {
  uint64_t h = reinterpret_cast<uintptr_t>(text.Get());
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(text.Length())) << 47;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(text.Capacity())) << 17;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

// Set once and never cleared: a holder that sees it counts nothing.
constexpr uint64_t kPinned = uint64_t{1} << 31;
bool IsPinned(uint64_t state) { return (state & kPinned) != 0; }
// Set for the life of a record that no table slot names.
constexpr uint64_t kUnlisted = uint64_t{1} << 30;
bool IsUnlisted(uint64_t state) { return (state & kUnlisted) != 0; }

// While the process has one thread, counts are plain numbers, as the
// strings' own are: nobody else can see them until a thread is started.
void AddHolder(std::atomic<uint64_t>& state) {
  const uint64_t seen = state.load(std::memory_order_relaxed);
  if (IsPinned(seen)) return;
  if (__libc_single_threaded)
    state.store(seen + 1, std::memory_order_relaxed);
  else
    state.fetch_add(1, std::memory_order_relaxed);
}

uint32_t HoldersOf(uint64_t state) { return static_cast<uint32_t>(state & (kUnlisted - 1)); }
uint32_t GenerationOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

// A string this thread took lately, with its record and the record's
// generation then; 0 for none. Spare holders are holders of the record that
// this thread's batches added and did not hand out yet.
struct Recent {
  const char16_t* text;
  int length;
  int capacity;
  uint32_t id;
  uint32_t generation;
  uint32_t spare;
  // The record is pinned: it holds the string for good and counts no holders.
  bool pinned;
};
// How many holders a batch adds at once beyond the one it takes.
constexpr uint32_t kSpare = 63;
constexpr size_t kRecent = 2048;
constexpr int kSpared = 1024;
// Plain data, so that threads start with it zeroed and end without a call.
struct ThreadNames {
  Recent recent[kRecent];
  // The batches open, and the entries that were given spare holders since
  // the outermost one began (some may have none left).
  int batches;
  int spared;
  uint16_t sparedAt[kSpared];
};
thread_local ThreadNames names;
// The thread's names without a call into the runtime each time: too big to
// be placed with the thread itself, the table is found once per thread.
thread_local ThreadNames* myNames __attribute__((tls_model("initial-exec"))) = nullptr;

ThreadNames& MyNames() {
  ThreadNames* mine = myNames;
  if (!mine) myNames = mine = &names;
  return *mine;
}

// The pinned strings by the address of their text, open addressed: most
// nodes are named by one of a few dozen, found here without the thread's
// table. Places are filled once, text last, and never emptied.
struct PinnedName {
  std::atomic<const char16_t*> text;
  int32_t length;
  int32_t capacity;
  uint32_t id;
};
constexpr size_t kPinnedPlaces = 128;
PinnedName pinnedNames[kPinnedPlaces];

size_t PinnedPlace(const char16_t* text) {
  return (reinterpret_cast<uintptr_t>(text) * 0x9E3779B97F4A7C15ull) >> 57;
}

// 0 when the string is no pinned one.
uint32_t PinnedId(const VString& text) {
  for (size_t i = PinnedPlace(text.Get());; i = (i + 1) & (kPinnedPlaces - 1)) {
    const PinnedName& place = pinnedNames[i];
    const char16_t* known = place.text.load(std::memory_order_acquire);
    if (!known) return 0;
    if (known == text.Get() && place.length == text.Length() && place.capacity == text.Capacity()) return place.id;
  }
}

bool SameValue(const VString& a, const VString& b) {
  return a.Get() == b.Get() && a.Length() == b.Length() && a.Capacity() == b.Capacity();
}

}  // namespace

// The records of one shard, found by value through an open-addressing table
// with linear probing; a removal shifts the slots after it back.
struct VSharedText::Shard {
  struct Slot {
    // 0 in a free slot.
    uint32_t id;
    uint32_t hash;
  };
  // Shared while a record is looked up and taken, alone while the table
  // changes.
  std::shared_mutex lock;
  std::vector<Slot> slots;
  size_t used = 0;
  // Records held that are in no slot.
  size_t unlisted = 0;
  // Local number 0 stays unused, so that no id is 0.
  uint32_t fresh = 1;
  uint32_t free = 0;

  size_t Mask() const { return slots.size() - 1; }

  // The slot that holds the string, or the free one where it would go.
  size_t Find(const VString& text, uint32_t hash) const {
    size_t i = hash & Mask();
    for (; slots[i].id; i = (i + 1) & Mask())
      if (slots[i].hash == hash && SameValue(RecordOf(slots[i].id).text, text)) break;
    return i;
  }
  // Adds a holder to the slot's record; 0 for a free slot.
  static uint32_t Take(const Slot& slot) {
    if (slot.id) AddHolder(RecordOf(slot.id).state);
    return slot.id;
  }

  static bool IsFree(const Slot& slot) { return slot.id == 0; }
  void Grow() { VLinearProbe::Rehash(slots, std::max<size_t>(64, 2 * slots.size()), Slot{0, 0}, IsFree); }
  void Erase(uint32_t id, uint32_t hash) {
    size_t hole = hash & Mask();
    while (slots[hole].id != id) hole = (hole + 1) & Mask();
    VLinearProbe::Erase(slots, hole, Slot{0, 0}, IsFree);
    --used;
  }
};


// Built once and never destroyed: static nodes may die at exit in any order.
VSharedText::Shard& VSharedText::ShardOf(uint32_t index) {
  static Shard* const shards = new Shard[kShards];
  return shards[index];
}

uint32_t VSharedText::Acquire(const VString& text) {
  if (text.Length() == 0) return 0;
  if (const uint32_t id = PinnedId(text)) return id;
  const uint64_t full = ValueHash(text);
  ThreadNames& mine = MyNames();
  const size_t at = (full >> 24) & (kRecent - 1);
  Recent& last = mine.recent[at];
  const bool same =
      last.id && last.text == text.Get() && last.length == text.Length() && last.capacity == text.Capacity();
  // Nothing to count for the names that most nodes carry.
  if (same && last.pinned) return last.id;
  // The spare holders keep the record, and so its string.
  if (same && last.spare > 0) {
    --last.spare;
    return last.id;
  }
  // Spares spare a write to the record each time, which other threads may
  // read, and also a look at it, which a load of many names finds cold.
  const bool batched = mine.batches > 0;
  if (same && TakeAgain(last.id, last.generation, batched ? 1 + kSpare : 1)) {
    if (IsPinned(RecordOf(last.id).state.load(std::memory_order_relaxed))) {
      // Pinned since: it counts no holders, so none are spare either.
      last.pinned = true;
      return last.id;
    }
    if (batched) {
      last.spare = kSpare;
      if (mine.spared == kSpared) GiveBackSpares();
      mine.sparedAt[mine.spared++] = static_cast<uint16_t>(at);
    }
    return last.id;
  }
  if (last.spare > 0) {
    Drop(last.id, last.spare);
    last.spare = 0;
  }
  const uint32_t id = AcquireShared(text, full);
  // Held now, so the generation stays.
  const uint64_t state = RecordOf(id).state.load(std::memory_order_relaxed);
  last = Recent{text.Get(), text.Length(), text.Capacity(), id, GenerationOf(state), 0, IsPinned(state)};
  return id;
}

VSharedText::VBatch::VBatch() { ++MyNames().batches; }

VSharedText::VBatch::~VBatch() {
  if (--MyNames().batches == 0) GiveBackSpares();
}

void VSharedText::GiveBackSpares() {
  ThreadNames& mine = MyNames();
  for (int i = 0; i < mine.spared; ++i) {
    Recent& entry = mine.recent[mine.sparedAt[i]];
    if (entry.spare == 0) continue;
    Drop(entry.id, entry.spare);
    entry.spare = 0;
  }
  mine.spared = 0;
}

// While the generation is the same, the record holds the string still; a
// record no one holds is not taken up again here, only under the lock.
bool VSharedText::TakeAgain(uint32_t id, uint32_t generation, uint32_t n) {
  std::atomic<uint64_t>& state = RecordOf(id).state;
  uint64_t seen = state.load(std::memory_order_relaxed);
  // A pinned record never changes its string.
  if (IsPinned(seen)) return GenerationOf(seen) == generation;
  if (__libc_single_threaded) {
    if (GenerationOf(seen) != generation || HoldersOf(seen) == 0) return false;
    state.store(seen + n, std::memory_order_relaxed);
    return true;
  }
  do
    if (GenerationOf(seen) != generation || HoldersOf(seen) == 0) return false;
  while (!state.compare_exchange_weak(seen, seen + n, std::memory_order_relaxed));
  return true;
}

uint32_t VSharedText::AcquireShared(const VString& text, uint64_t full) {
  const auto index = static_cast<uint32_t>(full >> (64 - kShardBits));
  const auto hash = static_cast<uint32_t>(full);
  Shard& shard = ShardOf(index);
  const bool threads = !__libc_single_threaded;
  {
    std::shared_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
    if (threads) lock.lock();
    // Under the lock, so that a record that its last holder lets go of is not taken meanwhile.
    if (!shard.slots.empty())
      if (const uint32_t id = Shard::Take(shard.slots[shard.Find(text, hash)])) return id;
  }
  std::unique_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
  if (threads) lock.lock();
  // Another thread may have added it meanwhile.
  if (2 * (shard.used + 1) > shard.slots.size()) shard.Grow();
  const size_t i = shard.Find(text, hash);
  if (const uint32_t id = Shard::Take(shard.slots[i])) return id;
  const uint32_t id = NewRecord(shard, index, text, hash, 0);
  shard.slots[i] = Shard::Slot{id, hash};
  ++shard.used;
  return id;
}

uint32_t VSharedText::NewRecord(Shard& shard, uint32_t index, VString text, uint32_t hash, uint64_t flags) {
  uint32_t local = shard.free;
  Record* record;
  if (local) {
    record = &RecordOf(local << kShardBits | index);
    shard.free = record->hash;
    record->text = std::move(text);
    // Those that knew its earlier string no longer take it without the lock.
    record->state.store(uint64_t{GenerationOf(record->state.load(std::memory_order_relaxed)) + 1u} << 32 | flags | 1,
                        std::memory_order_relaxed);
  } else {
    local = shard.fresh;
    const uint32_t chunk = local >> kChunkBits;
    if (chunk >= kChunks) throw VOutOfMemory();
    Record* records = chunks_[chunk][index].load(std::memory_order_relaxed);
    if (!records) {
      // Untouched until used: a shard that holds few records keeps few pages.
      records = static_cast<Record*>(std::malloc(sizeof(Record) << kChunkBits));
      if (!records) throw VOutOfMemory();
      chunks_[chunk][index].store(records, std::memory_order_release);
    }
    record = new (&records[local & ((1u << kChunkBits) - 1)]) Record{std::move(text), 0, flags | 1};
    ++shard.fresh;
  }
  record->hash = hash;
  return local << kShardBits | index;
}

// The shard is chosen as for a listed string, so that records spread over
// the shards' locks.
uint32_t VSharedText::AcquireUnlisted(VString text) {
  if (text.Length() == 0) return 0;
  const auto index = static_cast<uint32_t>(ValueHash(text) >> (64 - kShardBits));
  Shard& shard = ShardOf(index);
  std::unique_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
  if (!__libc_single_threaded) lock.lock();
  const uint32_t id = NewRecord(shard, index, std::move(text), 0, kUnlisted);
  ++shard.unlisted;
  return id;
}

// The caller is a holder already, so the record cannot go meanwhile.
void VSharedText::Hold(uint32_t id) { AddHolder(RecordOf(id).state); }

void VSharedText::Drop(uint32_t id, uint32_t n) {
  Record& record = RecordOf(id);
  uint64_t seen = record.state.load(std::memory_order_relaxed);
  if (IsPinned(seen)) return;
  Shard& shard = ShardOf(id & (kShards - 1));
  std::unique_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
  if (__libc_single_threaded) {
    record.state.store(seen - n, std::memory_order_relaxed);
    if (HoldersOf(seen) > n) return;
  } else {
    // Others hold it still: no lock. The last holders let go under the lock,
    // where no Acquire can take the record up again.
    while (HoldersOf(seen) > n || IsPinned(seen)) {
      if (IsPinned(seen)) return;
      if (record.state.compare_exchange_weak(seen, seen - n, std::memory_order_acq_rel)) return;
    }
    lock.lock();
    if (HoldersOf(record.state.fetch_sub(n, std::memory_order_acq_rel)) > n) return;
  }
  if (IsUnlisted(seen))
    --shard.unlisted;
  else
    shard.Erase(id, record.hash);
  record.text = VString();
  record.hash = shard.free;
  shard.free = id >> kShardBits;
}

VSharedText& VSharedText::operator=(const VSharedText& other) {
  if (other.id_) Hold(other.id_);
  if (id_) Drop(id_);
  id_ = other.id_;
  return *this;
}

void VSharedText::Set(const VString& text) {
  const uint32_t id = Acquire(text);
  if (id_) Drop(id_);
  id_ = id;
}

void VSharedText::SetUnlisted(VString text) {
  const uint32_t id = AcquireUnlisted(std::move(text));
  if (id_) Drop(id_);
  id_ = id;
}

void VSharedText::Pin(const VString& text) {
  const uint32_t id = Acquire(text);
  if (!id) return;
  RecordOf(id).state.fetch_or(kPinned, std::memory_order_relaxed);
  static std::mutex placing;
  std::lock_guard<std::mutex> lock(placing);
  if (PinnedId(text)) return;
  // A full table leaves the string to the thread tables, which know it too;
  // one place stays free, so that a search always ends.
  static size_t placed = 0;
  if (placed + 1 >= kPinnedPlaces) return;
  size_t i = PinnedPlace(text.Get());
  while (pinnedNames[i].text.load(std::memory_order_relaxed)) i = (i + 1) & (kPinnedPlaces - 1);
  pinnedNames[i].length = text.Length();
  pinnedNames[i].capacity = text.Capacity();
  pinnedNames[i].id = id;
  pinnedNames[i].text.store(text.Get(), std::memory_order_release);
  ++placed;
}

int VSharedText::CountRecords() {
  size_t count = 0;
  for (uint32_t index = 0; index < kShards; ++index) {
    Shard& shard = ShardOf(index);
    std::shared_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
    if (!__libc_single_threaded) lock.lock();
    count += shard.used + shard.unlisted;
  }
  return static_cast<int>(count);
}
