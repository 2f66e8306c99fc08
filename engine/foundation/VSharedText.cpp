#include "foundation/VSharedText.h"

#include <sys/single_threaded.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <shared_mutex>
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

// While the process has one thread, counts are plain numbers, as the
// strings' own are: nobody else can see them until a thread is started.
void AddHolder(std::atomic<int32_t>& holders) {
  if (__libc_single_threaded)
    holders.store(holders.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  else
    holders.fetch_add(1, std::memory_order_relaxed);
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
    if (slot.id) AddHolder(RecordOf(slot.id).holders);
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
  const uint64_t full = ValueHash(text);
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
  uint32_t local = shard.free;
  Record* record;
  if (local) {
    record = &RecordOf(local << kShardBits | index);
    shard.free = record->hash;
    record->text = text;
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
    record = new (&records[local & ((1u << kChunkBits) - 1)]) Record{text, 0, 0};
    ++shard.fresh;
  }
  record->hash = hash;
  record->holders.store(1, std::memory_order_relaxed);
  const uint32_t id = local << kShardBits | index;
  shard.slots[i] = Shard::Slot{id, hash};
  ++shard.used;
  return id;
}

// The caller is a holder already, so the record cannot go meanwhile.
void VSharedText::Hold(uint32_t id) { AddHolder(RecordOf(id).holders); }

void VSharedText::Drop(uint32_t id) {
  Record& record = RecordOf(id);
  Shard& shard = ShardOf(id & (kShards - 1));
  std::unique_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
  int32_t holders = record.holders.load(std::memory_order_relaxed);
  if (__libc_single_threaded) {
    record.holders.store(holders - 1, std::memory_order_relaxed);
    if (holders > 1) return;
  } else {
    // Others hold it still: no lock. The last holder lets go under the lock,
    // where no Acquire can take the record up again.
    while (holders > 1)
      if (record.holders.compare_exchange_weak(holders, holders - 1, std::memory_order_acq_rel)) return;
    lock.lock();
    if (record.holders.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
  }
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

int VSharedText::CountRecords() {
  size_t count = 0;
  for (uint32_t index = 0; index < kShards; ++index) {
    Shard& shard = ShardOf(index);
    std::shared_lock<std::shared_mutex> lock(shard.lock, std::defer_lock);
    if (!__libc_single_threaded) lock.lock();
    count += shard.used;
  }
  return static_cast<int>(count);
}
