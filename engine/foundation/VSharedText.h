#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/VString.h"

// A string held through a 32-bit number. Holders of the same string value
// (the same buffer, length and capacity) share one record that counts them,
// so the million nodes of a project, which repeat a few thousand shared
// names, hold four bytes each instead of a string. A holder reads back
// exactly the string it was given. Records live in sixteen shards, each
// with a lock that lookups share and changes take alone, skipped while the
// process has one thread; a holder goes without the lock unless it is the
// last one, so threads that build nodes of the same names do not queue.
// Each thread keeps the strings it took lately with their records, so that
// taking one again needs no lock: a record changes its string only after
// its last holder went and under a new generation. A pinned string's record
// is held for good and counts no holders: the names that most nodes of every
// thread carry are taken and dropped without a write to a shared line, and
// are found by the address of their text in a small table of their own.
class VSharedText {
public:
  VSharedText() noexcept = default;
  explicit VSharedText(const VString& text) : id_(Acquire(text)) {}
  VSharedText(const VSharedText& other) : id_(other.id_) {
    if (id_) Hold(id_);
  }
  VSharedText& operator=(const VSharedText& other);
  ~VSharedText() {
    if (id_) Drop(id_);
  }

  // Inline: tree walks read node names all the time.
  const VString& Get() const { return id_ ? RecordOf(id_).text : VString::Empty; }
  // Whether both hold one record, and so the same string, without reading it.
  bool SameRecord(const VSharedText& other) const { return id_ == other.id_; }
  void Set(const VString& text);
  // As Set, for a string that no other holder will be given, as the name of
  // a running object: its record stays out of the table by which holders of
  // one string find each other, so taking and dropping it searches nothing.
  // Copies of this holder share the record as usual.
  void SetUnlisted(VString text);
  // Hints that the record, and then its text, are soon read: two steps, the
  // second reading only what the first fetched.
  void FetchRecord() const {
    if (id_) __builtin_prefetch(&RecordOf(id_));
  }
  void FetchText() const {
    if (id_) RecordOf(id_).text.FetchCount();
  }

  // How many records are held, over all shards.
  static int CountRecords();
  // Holds the string's record for the rest of the process; the string's
  // text must live as long.
  static void Pin(const VString& text);

  // While a batch lives, its thread adds itself to a record it takes again
  // several holders at a time and hands the spare ones out without a write
  // to the record; the end of the outermost batch gives back what is left.
  // Lives on the stack of one thread.
  class VBatch {
  public:
    VBatch();
    ~VBatch();
    VBatch(const VBatch&) = delete;
    VBatch& operator=(const VBatch&) = delete;
  };

private:
  struct Record {
    VString text;
    // The record's hash while it is held, the next free record while not.
    uint32_t hash;
    // The generation in the high half, the holders in the low one: a thread
    // may add itself without the lock only while both are as it saw them.
    // The top bit of the low half marks a pinned record, the next one a
    // record that is not in its shard's table.
    std::atomic<uint64_t> state;
  };
  struct Shard;

  static constexpr int kShardBits = 4;
  static constexpr uint32_t kShards = 1u << kShardBits;
  // Records come in chunks of 4096, up to 1024 chunks a shard.
  static constexpr int kChunkBits = 12;
  static constexpr uint32_t kChunks = 1024;

  // A chunk is published before any number in it is handed out. The first
  // chunks of all shards share the first row.
  static std::atomic<Record*> chunks_[kChunks][kShards];

  static Record& RecordOf(uint32_t id) {
    const uint32_t local = id >> kShardBits;
    Record* chunk = chunks_[local >> kChunkBits][id & (kShards - 1)].load(std::memory_order_acquire);
    return chunk[local & ((1u << kChunkBits) - 1)];
  }
  static Shard& ShardOf(uint32_t index);
  static uint32_t Acquire(const VString& text);
  // Adds n holders while the record holds the same string.
  static bool TakeAgain(uint32_t id, uint32_t generation, uint32_t n);
  static uint32_t AcquireShared(const VString& text, uint64_t full);
  // A record of the shard for the string, held once; the shard is locked.
  static uint32_t NewRecord(Shard& shard, uint32_t index, VString text, uint32_t hash, uint64_t flags);
  static uint32_t AcquireUnlisted(VString text);
  static void Hold(uint32_t id);
  static void Drop(uint32_t id, uint32_t n = 1);
  // Gives back the spare holders of this thread's batch.
  static void GiveBackSpares();

  // 0 for the empty string, which has no record.
  uint32_t id_ = 0;
};
