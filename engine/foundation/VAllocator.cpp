#include "foundation/VAllocator.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {
// The largest chunk is one huge page: a big model's first load would
// otherwise take a page fault for every 4 KB of its blocks.
constexpr int kMaxChunk = 2 << 20;

// Huge chunks are cut from regions of this many, mapped and advised in one
// go: each mapping call changes the address space, which the page faults of
// all other threads wait for, and a big load takes dozens of chunks. The
// chunks of a region not handed out yet are address space only.
constexpr size_t kRegionChunks = 16;

// A chunk of kMaxChunk bytes on a boundary of its size, so the kernel may back
// it with one huge page; null when the mapping fails.
void* MapHugeChunk() {
  constexpr size_t size = kMaxChunk;
  static std::mutex lock;
  static uintptr_t next = 0;
  static uintptr_t end = 0;
  std::lock_guard<std::mutex> guard(lock);
  if (next == end) {
    const size_t span = kRegionChunks * size;
    void* raw = mmap(nullptr, span + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + size - 1) & ~(static_cast<uintptr_t>(size) - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (const uintptr_t tail = start + span + size - (aligned + span)) munmap(reinterpret_cast<void*>(aligned + span), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), span, MADV_HUGEPAGE);
#endif
    next = aligned;
    end = aligned + span;
  }
  void* chunk = reinterpret_cast<void*>(next);
  next += size;
  return chunk;
}
}  // namespace

thread_local VAllocator::VThreadCache* VAllocator::tCache = nullptr;
VAllocator* VAllocator::Pools[VThreadCache::kPools] = {};

namespace {
// Guards the table of pools with a slot in the thread caches and the list of
// all pools.
std::mutex& PoolsLock() {
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

// Built once and never destroyed: static pools may die at exit in any order.
std::vector<VAllocator*>& AllPools() {
  static auto* const pools = new std::vector<VAllocator*>();
  return *pools;
}
}  // namespace

VAllocator::VAllocator(int blockSize)
    : blockSize_(blockSize > 0 ? (blockSize + 7) & ~7 : blockSize), slot_(VThreadCache::kPools) {
  std::lock_guard<std::mutex> lock(PoolsLock());
  AllPools().push_back(this);
  for (int i = 0; i < VThreadCache::kPools; ++i)
    if (!Pools[i]) {
      Pools[i] = this;
      slot_ = i;
      break;
    }
}

VAllocator::~VAllocator() {
  {
    std::lock_guard<std::mutex> lock(PoolsLock());
    std::vector<VAllocator*>& all = AllPools();
    all.erase(std::find(all.begin(), all.end(), this));
    if (slot_ < VThreadCache::kPools) Pools[slot_] = nullptr;
  }
  FreePoolBlocks();
}

void* VAllocator::CachedAlloc(VThreadCache::Slot& slot) {
  constexpr int kHalf = VThreadCache::kBatch / 2;
  bool prepare = false;
  {
    VMutex::VAutoLock lock(&lock_);
    if (batches_) {
      slot.head = batches_;
      batches_ = NextBatch(slot.head);
      slot.count = kHalf;
      usedBlocks_ += kHalf;
    } else {
      // Blocks out of the open batch, then a run of the newest chunk.
      for (; slot.count < kHalf && freeList_; ++slot.count, ++usedBlocks_) {
        void* block = freeList_;
        freeList_ = Next(block);
        --freeCount_;
        Next(block) = slot.head;
        slot.head = block;
      }
      if (slot.count < kHalf) {
        if (fresh_ == freshEnd_) EntlargePool();
        // The run is not linked: its pages are first touched by the thread
        // that builds in them, block after block, and not under the lock.
        const int freshCount =
            std::min<int>(kHalf - slot.count, static_cast<int>((fresh_ - freshEnd_) / blockSize_));
        slot.fresh = fresh_;
        fresh_ -= static_cast<size_t>(freshCount) * static_cast<size_t>(blockSize_);
        slot.freshEnd = fresh_;
        usedBlocks_ += freshCount;
        // Half of the newest chunk is handed out and the next is a 2 MB
        // one: that is made ready now, by this thread alone. A chunk handed
        // out again makes none while its blocks were handed out before: the
        // tree that needs them fitted before.
        prepare = chunkSize_ >= kMaxChunk / 2 && !recarve_ && !spare_ && !preparing_ && fresh_ < carving_->low &&
                  fresh_ - freshEnd_ < carving_->size / 2;
        preparing_ = preparing_ || prepare;
      }
    }
  }
  if (prepare) PrepareSpare();
  if (slot.count == 0) {
    slot.fresh -= blockSize_;
    return slot.fresh;
  }
  void* block = slot.head;
  slot.head = Next(block);
  --slot.count;
  return block;
}

void VAllocator::PrepareSpare() {
  void* memory = nullptr;
  try {
    memory = AllocPoolBlock(kMaxChunk);
  } catch (...) {
  }
  // The first touch maps the chunk's huge page, where the kernel gives one.
  if (memory) static_cast<volatile char*>(memory)[kMaxChunk - 1] = 0;
  VMutex::VAutoLock lock(&lock_);
  preparing_ = false;
  spare_ = memory;
}

void VAllocator::GiveBatch(VThreadCache::Slot& slot) {
  constexpr int kHalf = VThreadCache::kBatch / 2;
  void* batch = slot.head;
  void* last = batch;
  for (int i = 1; i < kHalf; ++i) last = Next(last);
  slot.head = Next(last);
  slot.count -= kHalf;
  VMutex::VAutoLock lock(&lock_);
  if (Batched()) {
    Next(last) = nullptr;
    NextBatch(batch) = batches_;
    batches_ = batch;
    if ((usedBlocks_ -= kHalf) == 0) Recycle();
    return;
  }
  for (int i = 0; i < kHalf; ++i) {
    void* next = Next(batch);
    Push(batch);
    batch = next;
  }
}

VAllocator::VThreadCache::VThreadCache() : outer_(tCache) { tCache = this; }

VAllocator::VThreadCache::~VThreadCache() {
  tCache = outer_;
  std::lock_guard<std::mutex> lock(PoolsLock());
  for (int i = 0; i < kPools; ++i) {
    Slot& slot = slots_[i];
    if ((slot.count == 0 && slot.fresh == slot.freshEnd) || !Pools[i]) continue;
    VAllocator& pool = *Pools[i];
    VMutex::VAutoLock poolLock(&pool.lock_);
    pool.TakeBack(slot);
  }
}

void VAllocator::TakeBack(VThreadCache::Slot& slot) {
  for (; slot.count > 0; --slot.count) {
    void* block = slot.head;
    slot.head = Next(block);
    Push(block);
  }
  if (slot.fresh == slot.freshEnd) return;
  // A run that still ends where the pool's fresh blocks begin goes back
  // untouched; else block by block.
  if (slot.freshEnd == fresh_) {
    const auto n = static_cast<int>((slot.fresh - slot.freshEnd) / blockSize_);
    fresh_ = slot.fresh;
    slot.fresh = slot.freshEnd = nullptr;
    if ((usedBlocks_ -= n) == 0) Recycle();
    return;
  }
  while (slot.fresh != slot.freshEnd) {
    slot.fresh -= blockSize_;
    Push(slot.fresh);
  }
  slot.fresh = slot.freshEnd = nullptr;
}

void VAllocator::ReleaseUntouchedPages() {
  constexpr uintptr_t kPage = 4096;
  std::lock_guard<std::mutex> lock(PoolsLock());
  for (VAllocator* pool : AllPools()) {
    VMutex::VAutoLock poolLock(&pool->lock_);
    if (pool->spare_) pool->FreePoolBlock(std::exchange(pool->spare_, nullptr), kMaxChunk);
    Chunk* chunk = pool->carving_;
    if (!chunk || chunk->size != kMaxChunk) continue;
    // Pages an earlier tree used stay: a tree as big as that needs them again.
    chunk->low = std::min(chunk->low, pool->fresh_);
    if (chunk->released == chunk->low) continue;
    chunk->released = chunk->low;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(chunk->memory) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(chunk->low) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
}

void VAllocator::SetUpHeap() {
#ifdef M_TOP_PAD
  mallopt(M_TOP_PAD, 1 << 20);
#endif
}

void* VAllocator::AllocPoolBlock(int size) {
  if (size == kMaxChunk) return MapHugeChunk();
  return std::malloc(static_cast<size_t>(size));
}

void VAllocator::FreePoolBlock(void* memory, int size) {
  if (size == kMaxChunk)
    munmap(memory, static_cast<size_t>(size));
  else
    std::free(memory);
}

void VAllocator::Recycle() {
  if (!oldest_) return;
  if (carving_) carving_->low = std::min(carving_->low, fresh_);
  freeList_ = batches_ = nullptr;
  freeCount_ = 0;
  fresh_ = freshEnd_ = nullptr;
  carving_ = nullptr;
  recarve_ = oldest_;
}

void VAllocator::EntlargePool() {
  if (carving_) carving_->low = std::min(carving_->low, fresh_);
  if (Chunk* chunk = recarve_) {
    recarve_ = chunk->newer;
    carving_ = chunk;
    freshEnd_ = static_cast<char*>(chunk->memory);
    fresh_ = freshEnd_ + static_cast<size_t>(chunk->size / blockSize_) * static_cast<size_t>(blockSize_);
    return;
  }
  int size;
  if (chunkSize_ == 0) {
    size = blockSize_ * 64;
    if (size < 16384) size = 16384;
    if (size > 65536) size = 65536;
  } else {
    size = chunkSize_ < kMaxChunk / 2 ? chunkSize_ * 2 : std::max(chunkSize_, kMaxChunk);
  }
  // A block beyond the chunk limit still needs a chunk that holds it.
  if (size < blockSize_) size = blockSize_;
  size = (size + 4095) & ~4095;
  void* memory = size == kMaxChunk && spare_ ? std::exchange(spare_, nullptr) : AllocPoolBlock(size);
  if (!memory) throw VOutOfMemory();
  Chunk* chunk = new (std::nothrow) Chunk{chunks_, memory, size};
  if (!chunk) {
    FreePoolBlock(memory, size);
    throw VOutOfMemory();
  }
  chunk->low = static_cast<char*>(memory) + size;
  if (chunks_) chunks_->newer = chunk;
  else oldest_ = chunk;
  chunks_ = chunk;
  carving_ = chunk;
  chunkSize_ = size;
  // The last block of the chunk is handed out first.
  int count = size / blockSize_;
  freshEnd_ = static_cast<char*>(memory);
  fresh_ = freshEnd_ + static_cast<size_t>(count) * static_cast<size_t>(blockSize_);
  createdBlocks_ += count;
}

void VAllocator::FreePoolBlocks() {
  while (chunks_) {
    Chunk* chunk = chunks_;
    chunks_ = chunk->next;
    FreePoolBlock(chunk->memory, chunk->size);
    delete chunk;
  }
  if (spare_) FreePoolBlock(std::exchange(spare_, nullptr), kMaxChunk);
  freeList_ = batches_ = nullptr;
  freeCount_ = 0;
  fresh_ = freshEnd_ = nullptr;
  oldest_ = carving_ = recarve_ = nullptr;
}
