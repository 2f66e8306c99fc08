#include "foundation/VSharedText.h"

#include <sys/single_threaded.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/VException.h"
#include "foundation/VLinearProbe.h"
#include "foundation/VMutex.h"

std::atomic<VSharedText::Record*> VSharedText::chunks_[VSharedText::kShards][VSharedText::kChunks];

// The records of one shard, found by value through an open-addressing table
// with linear probing; a removal shifts the slots after it back.
struct VSharedText::Shard {
  struct Slot {
    // 0 in a free slot.
    uint32_t id;
    uint32_t hash;
  };
  VMutex lock;
  std::vector<Slot> slots;
  size_t used = 0;
  // Local number 0 stays unused, so that no id is 0.
  uint32_t fresh = 1;
  uint32_t free = 0;

  VMutex* Lock() { return __libc_single_threaded ? nullptr : &lock; }
  size_t Mask() const { return slots.size() - 1; }

  static bool IsFree(const Slot& slot) { return slot.id == 0; }
  void Grow() { VLinearProbe::Rehash(slots, std::max<size_t>(64, 2 * slots.size()), Slot{0, 0}, IsFree); }
  void Erase(uint32_t id, uint32_t hash) {
    size_t hole = hash & Mask();
    while (slots[hole].id != id) hole = (hole + 1) & Mask();
    VLinearProbe::Erase(slots, hole, Slot{0, 0}, IsFree);
    --used;
  }
};

namespace {

// The string value, not its text: equal texts in different buffers stay apart.
uint64_t ValueHash(const VString& text) {
  uint64_t h = reinterpret_cast<uintptr_t>(text.Get());
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(text.Length())) << 47;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(text.Capacity())) << 17;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

bool SameValue(const VString& a, const VString& b) {
  return a.Get() == b.Get() && a.Length() == b.Length() && a.Capacity() == b.Capacity();
}

}  // namespace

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
  VMutex::VAutoLock lock(shard.Lock());
  if (2 * (shard.used + 1) > shard.slots.size()) shard.Grow();
  size_t i = hash & shard.Mask();
  for (; shard.slots[i].id; i = (i + 1) & shard.Mask()) {
    if (shard.slots[i].hash != hash) continue;
    Record& record = RecordOf(shard.slots[i].id);
    if (SameValue(record.text, text)) {
      ++record.holders;
      return shard.slots[i].id;
    }
  }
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
    Record* records = chunks_[index][chunk].load(std::memory_order_relaxed);
    if (!records) {
      // Untouched until used: a shard that holds few records keeps few pages.
      records = static_cast<Record*>(std::malloc(sizeof(Record) << kChunkBits));
      if (!records) throw VOutOfMemory();
      chunks_[index][chunk].store(records, std::memory_order_release);
    }
    record = new (&records[local & ((1u << kChunkBits) - 1)]) Record{text, 0, 0};
    ++shard.fresh;
  }
  record->hash = hash;
  record->holders = 1;
  const uint32_t id = local << kShardBits | index;
  shard.slots[i] = Shard::Slot{id, hash};
  ++shard.used;
  return id;
}

void VSharedText::Hold(uint32_t id) {
  Shard& shard = ShardOf(id & (kShards - 1));
  VMutex::VAutoLock lock(shard.Lock());
  ++RecordOf(id).holders;
}

void VSharedText::Drop(uint32_t id) {
  Shard& shard = ShardOf(id & (kShards - 1));
  VMutex::VAutoLock lock(shard.Lock());
  Record& record = RecordOf(id);
  if (--record.holders > 0) return;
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
    VMutex::VAutoLock lock(shard.Lock());
    count += shard.used;
  }
  return static_cast<int>(count);
}
