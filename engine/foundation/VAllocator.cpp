#include "foundation/VAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
constexpr int kMaxChunk = 1 << 20;
}  // namespace

VAllocator::VAllocator(int blockSize) : blockSize_(blockSize > 0 ? (blockSize + 7) & ~7 : blockSize) {}

VAllocator::~VAllocator() { FreePoolBlocks(); }

void* VAllocator::AllocPoolBlock(int size) { return std::malloc(static_cast<size_t>(size)); }

void VAllocator::FreePoolBlock(void* memory, int) { std::free(memory); }

void VAllocator::EntlargePool() {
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
  void* memory = AllocPoolBlock(size);
  if (!memory) throw VOutOfMemory();
  Chunk* chunk = new (std::nothrow) Chunk{chunks_, memory, size};
  if (!chunk) {
    FreePoolBlock(memory, size);
    throw VOutOfMemory();
  }
  chunks_ = chunk;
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
  freeList_ = nullptr;
  fresh_ = freshEnd_ = nullptr;
}
