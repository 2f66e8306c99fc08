#pragma once

#include <sys/single_threaded.h>

#include <cstddef>

#include "foundation/VMutex.h"

// A pool of fixed-size blocks with its own lock. The first chunk holds 64
// blocks (16 KB to 64 KB, in whole 4 KB pages); each further chunk is twice
// the one before, up to 2 MB, so a big model takes few chunks; chunks of
// 2 MB are mapped on a 2 MB boundary and may be backed by huge pages. A new chunk is
// handed out from its end down, block by block (to a thread cache, a run of
// blocks at a time), and only freed blocks go through the free list, so its
// pages are touched when they are used. Blocks
// are rounded up to a multiple of 8 bytes so that the free-list link in a free
// block is aligned.
class VAllocator {
public:
  explicit VAllocator(int blockSize);
  virtual ~VAllocator();
  VAllocator(const VAllocator&) = delete;
  VAllocator& operator=(const VAllocator&) = delete;

  // While a scope lives, its thread takes and gives back the blocks of every
  // pool through a cache of its own and locks a pool once per batch of
  // blocks, so that threads that build trees side by side do not queue for
  // the lock. The end of the scope hands the cached blocks back.
  class VThreadCache {
  public:
    VThreadCache();
    ~VThreadCache();
    VThreadCache(const VThreadCache&) = delete;
    VThreadCache& operator=(const VThreadCache&) = delete;

  private:
    friend class VAllocator;
    static constexpr int kPools = 32;
    static constexpr int kBatch = 256;
    // The blocks of one pool, linked as in its free list.
    struct Slot {
      void* head = nullptr;
      int count = 0;
      // A run of never used blocks, [freshEnd, fresh), handed out from its
      // end down without being linked first.
      char* fresh = nullptr;
      char* freshEnd = nullptr;
    };
    VThreadCache* outer_;
    Slot slots_[kPools];
  };

  // Inline, as the string pools call them for every buffer. While the process
  // has one thread there is nobody to lock out.
  void* Alloc() {
    if (tCache && slot_ < VThreadCache::kPools) {
      VThreadCache::Slot& slot = tCache->slots_[slot_];
      if (slot.count == 0) {
        if (slot.fresh == slot.freshEnd) return CachedAlloc(slot);
        slot.fresh -= blockSize_;
        return slot.fresh;
      }
      void* block = slot.head;
      slot.head = Next(block);
      --slot.count;
      // The next block is asked for soon: its link is read then.
      __builtin_prefetch(slot.head, 1);
      return block;
    }
    VMutex::VAutoLock lock(__libc_single_threaded ? nullptr : &lock_);
    if (!freeList_ && batches_) OpenBatch();
    void* block = freeList_;
    if (block) {
      freeList_ = Next(block);
      --freeCount_;
      // The next block is asked for soon: its link is read then.
      __builtin_prefetch(freeList_, 1);
    } else {
      if (fresh_ == freshEnd_) EntlargePool();
      fresh_ -= blockSize_;
      block = fresh_;
    }
    ++usedBlocks_;
    return block;
  }
  void Free(void* block) {
    if (tCache && slot_ < VThreadCache::kPools) {
      VThreadCache::Slot& slot = tCache->slots_[slot_];
      Next(block) = slot.head;
      slot.head = block;
      if (++slot.count == VThreadCache::kBatch) GiveBatch(slot);
      return;
    }
    VMutex::VAutoLock lock(__libc_single_threaded ? nullptr : &lock_);
    Push(block);
  }

  // Gives the pages of the pools' newest 2 MB chunks that no block was
  // handed out from back to the system, and the chunks made ready ahead: a
  // huge page is resident whole once touched, and a big pool's newest chunk
  // is often barely used. The pages come back, zeroed, when their blocks
  // are handed out.
  static void ReleaseUntouchedPages();

  // For a program's first lines, before it starts threads: each thread's
  // heap then grows and shrinks in steps of a megabyte, not of a page or
  // two. A load reads units on many threads at once, and each growth is a
  // change of the address space that the page faults of the other threads
  // wait behind. The setting is the whole process's (with glibc it also
  // fixes the size above which a block is mapped on its own), so a program
  // chooses it, not a library.
  static void SetUpHeap();

  int GetBlockSize() const { return blockSize_; }
  int GetCreatedBlocks() const { return createdBlocks_; }
  int GetUsedBlocks() const { return usedBlocks_; }

protected:
  virtual void* AllocPoolBlock(int size);
  virtual void FreePoolBlock(void* memory, int size);
  void EntlargePool();
  void FreePoolBlocks();

private:
  // Freed blocks wait in batches of kBatch / 2, so that a thread cache takes
  // or gives back a batch with the lock held for two links, not for a walk
  // along the list. A block's first word links it to the next of its batch,
  // the second word of a batch's first block to the next batch. The open
  // batch is freeList_ with freeCount_ blocks; blocks of less than two words
  // stay in one open list.
  static void*& Next(void* block) { return static_cast<void**>(block)[0]; }
  static void*& NextBatch(void* block) { return static_cast<void**>(block)[1]; }
  bool Batched() const { return blockSize_ >= 2 * static_cast<int>(sizeof(void*)); }
  void OpenBatch() {
    freeList_ = batches_;
    batches_ = NextBatch(freeList_);
    freeCount_ = VThreadCache::kBatch / 2;
  }
  void Push(void* block) {
    if (freeCount_ == VThreadCache::kBatch / 2 && Batched()) {
      NextBatch(freeList_) = batches_;
      batches_ = freeList_;
      freeList_ = nullptr;
      freeCount_ = 0;
    }
    Next(block) = freeList_;
    freeList_ = block;
    ++freeCount_;
    if (--usedBlocks_ == 0) Recycle();
  }
  // Every block is back: the chunks are handed out again from the oldest on,
  // block after block, as they were the first time. A free list in the
  // order the last tree was freed scatters the next tree over the chunks;
  // a tree built from fresh runs lies in memory in the order it is walked.
  void Recycle();
  // Fills an empty slot and takes a block from it.
  void* CachedAlloc(VThreadCache::Slot& slot);
  // Takes back what a thread cache still holds; the pool is locked.
  void TakeBack(VThreadCache::Slot& slot);
  // Gives the half of a full slot that was freed last back to the pool.
  void GiveBatch(VThreadCache::Slot& slot);
  // Maps and touches the next 2 MB chunk outside the lock: threads that
  // take blocks of a new chunk at once would each fault in (and zero) its
  // huge page, and all but one of them in vain.
  void PrepareSpare();
  // The cache of this thread; null outside a scope.
  static thread_local VThreadCache* tCache __attribute__((tls_model("initial-exec")));
  // Every pool has a slot in the thread caches; those made after the first
  // kPools have none and always lock.
  static VAllocator* Pools[VThreadCache::kPools];

  struct Chunk {
    Chunk* next;
    void* memory;
    int size;
    // The chunk made after this one; null for the newest.
    Chunk* newer = nullptr;
    // The lowest block ever handed out: the pages below it were never touched.
    char* low = nullptr;
    // Where low was when the pages below it were last given back.
    char* released = nullptr;
  };

  // Read by every Alloc and Free on every thread, and written only once:
  // they keep a cache line of their own, apart from what the lock guards,
  // which other threads write while they take or give back blocks.
  int blockSize_;
  int slot_;
  alignas(64) int createdBlocks_ = 0;
  int usedBlocks_ = 0;
  void* freeList_ = nullptr;
  int freeCount_ = 0;
  void* batches_ = nullptr;
  // The blocks of the newest chunk never handed out: [freshEnd_, fresh_).
  char* fresh_ = nullptr;
  char* freshEnd_ = nullptr;
  int chunkSize_ = 0;
  Chunk* chunks_ = nullptr;
  Chunk* oldest_ = nullptr;
  // The chunk fresh_ lies in, and the next older chunk to be handed out
  // again after a recycle (null when the newest is reached).
  Chunk* carving_ = nullptr;
  Chunk* recarve_ = nullptr;
  // The next 2 MB chunk, made ready ahead; preparing_ while a thread does so.
  void* spare_ = nullptr;
  bool preparing_ = false;
  VMutex lock_;
};
