#pragma once

#include <sys/single_threaded.h>

#include <cstddef>

#include "foundation/VMutex.h"

// A pool of fixed-size blocks with its own lock. The first chunk holds 64
// blocks (16 KB to 64 KB, in whole 4 KB pages); each further chunk is twice
// the one before, up to 2 MB, so a big model takes few chunks; chunks of
// 2 MB are mapped on a 2 MB boundary and may be backed by huge pages. A new chunk is
// handed out from its end down, block by block, and only freed blocks go
// through the free list, so its pages are touched when they are used. Blocks
// are rounded up to a multiple of 8 bytes so that the free-list link in a free
// block is aligned.
class VAllocator {
public:
  explicit VAllocator(int blockSize);
  virtual ~VAllocator();
  VAllocator(const VAllocator&) = delete;
  VAllocator& operator=(const VAllocator&) = delete;

  // Inline, as the string pools call them for every buffer. While the process
  // has one thread there is nobody to lock out.
  void* Alloc() {
    VMutex::VAutoLock lock(__libc_single_threaded ? nullptr : &lock_);
    void* block = freeList_;
    if (block) {
      freeList_ = *static_cast<void**>(block);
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
    VMutex::VAutoLock lock(__libc_single_threaded ? nullptr : &lock_);
    *static_cast<void**>(block) = freeList_;
    freeList_ = block;
    --usedBlocks_;
  }

  int GetBlockSize() const { return blockSize_; }
  int GetCreatedBlocks() const { return createdBlocks_; }
  int GetUsedBlocks() const { return usedBlocks_; }

protected:
  virtual void* AllocPoolBlock(int size);
  virtual void FreePoolBlock(void* memory, int size);
  void EntlargePool();
  void FreePoolBlocks();

private:
  struct Chunk {
    Chunk* next;
    void* memory;
    int size;
  };

  int blockSize_;
  int createdBlocks_ = 0;
  int usedBlocks_ = 0;
  void* freeList_ = nullptr;
  // The blocks of the newest chunk never handed out: [freshEnd_, fresh_).
  char* fresh_ = nullptr;
  char* freshEnd_ = nullptr;
  int chunkSize_ = 0;
  Chunk* chunks_ = nullptr;
  VMutex lock_;
};
