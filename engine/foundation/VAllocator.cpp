#include "foundation/VAllocator.h"

#include <cstdlib>
#include <new>

VAllocator::VAllocator(int blockSize) : blockSize_(blockSize > 0 ? (blockSize + 7) & ~7 : blockSize) {}

VAllocator::~VAllocator() { FreePoolBlocks(); }

void* VAllocator::AllocPoolBlock(int size) { return std::malloc(static_cast<size_t>(size)); }

void VAllocator::FreePoolBlock(void* memory, int) { std::free(memory); }

void VAllocator::EntlargePool() {
  int size = blockSize_ * 64;
  if (size < 16384) size = 16384;
  if (size > 65536) size = 65536;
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
  // Pushed in address order, so the last block of the chunk is handed out first.
  int count = size / blockSize_;
  char* block = static_cast<char*>(memory);
  for (int i = 0; i < count; ++i, block += blockSize_) {
    *reinterpret_cast<void**>(block) = freeList_;
    freeList_ = block;
  }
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
}
