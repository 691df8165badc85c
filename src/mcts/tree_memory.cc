// One scheme is applied twice: huge pages are cut into slabs, and each slab into blocks of one
// size. So a slab that falls empty can serve any other size, as the number of moves changes in a
// game.

#include "mcts/tree_memory.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "utils/mutex.h"

namespace tyxlab {
namespace {

// The address sanitizer can tell a freed or leaked node only if it came from the general heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUseGeneralHeap = true;
#elif defined(__has_feature)
constexpr bool kUseGeneralHeap = __has_feature(address_sanitizer);
#else
constexpr bool kUseGeneralHeap = false;
#endif

constexpr size_t kCacheLineSize = 64;
// Block sizes are rounded up to a multiple of this.
constexpr size_t kSizeStep = 16;

// Hands out blocks of one size, cut from chunks that it takes from the Source. A chunk is aligned
// to its size and begins with a header, which a block's address therefore leads to.
template <typename Source>
class alignas(kCacheLineSize) BlockPool {
 public:
  void* Allocate(size_t block_size) {
    const std::lock_guard lock(mutex_);
    if (!open_chunks_) Open(new (Source::Take()) Chunk(this, block_size));
    Chunk* chunk = open_chunks_;
    void* block = chunk->TakeBlock();
    if (chunk->IsFull()) Close(chunk);
    return block;
  }

  static void Free(void* block) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    auto* chunk = reinterpret_cast<Chunk*>(address - address % Source::kChunkSize);
    if (chunk->pool->PutBack(chunk, block)) Source::GiveBack(chunk);
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  // The blocks end where the chunk does, which aligns them as far as their size allows.
  struct Chunk {
    Chunk(BlockPool* pool, size_t block_size)
        : pool(pool),
          block_size(block_size),
          capacity((Source::kChunkSize - sizeof(Chunk)) / block_size) {}

    bool IsFull() const { return blocks_in_use == capacity; }

    void* TakeBlock() {
      const size_t blocks_from_end = capacity - blocks_in_use++;
      if (freed) return std::exchange(freed, freed->next);
      return reinterpret_cast<std::byte*>(this) + Source::kChunkSize - blocks_from_end * block_size;
    }

    BlockPool* const pool;
    const size_t block_size;
    const size_t capacity;
    size_t blocks_in_use = 0;
    // While this is empty, the blocks in use are the first ones.
    FreeBlock* freed = nullptr;
    Chunk* previous = nullptr;
    Chunk* next = nullptr;
  };

  // Tells whether the chunk has left the pool.
  bool PutBack(Chunk* chunk, void* block) {
    const std::lock_guard lock(mutex_);
    if (chunk->IsFull()) Open(chunk);
    chunk->freed = new (block) FreeBlock{chunk->freed};
    if (--chunk->blocks_in_use > 0) return false;
    if (Source::kKeepLastChunk && !chunk->previous && !chunk->next) return false;
    Close(chunk);
    return true;
  }

  void Open(Chunk* chunk) {
    chunk->previous = nullptr;
    chunk->next = std::exchange(open_chunks_, chunk);
    if (chunk->next) chunk->next->previous = chunk;
  }

  void Close(Chunk* chunk) {
    (chunk->previous ? chunk->previous->next : open_chunks_) = chunk->next;
    if (chunk->next) chunk->next->previous = chunk->previous;
  }

  // Guards the list and the headers of the pool's chunks.
  SpinMutex mutex_;
  // Those that have room.
  Chunk* open_chunks_ = nullptr;
};

struct HugePages {
  static constexpr size_t kChunkSize = 2 << 20;
  // Otherwise a run of small searches would map and clear a page for each.
  static constexpr bool kKeepLastChunk = true;

  // Maps twice the size, and keeps the part that is aligned.
  static void* Take() {
    void* mapping = mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, /*fd=*/-1, /*offset=*/0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    const size_t spare_after = reinterpret_cast<uintptr_t>(mapping) % kChunkSize;
    std::byte* page = static_cast<std::byte*>(mapping) + kChunkSize - spare_after;
    munmap(mapping, kChunkSize - spare_after);
    if (spare_after > 0) munmap(page + kChunkSize, spare_after);
#ifdef MADV_HUGEPAGE
    madvise(page, kChunkSize, MADV_HUGEPAGE);
#endif
    return page;
  }

  static void GiveBack(void* page) { munmap(page, kChunkSize); }
};

// The pools have no destructor to run, so trees may be freed at any time during exit.
constinit BlockPool<HugePages> slab_pool;

struct Slabs {
  static constexpr size_t kChunkSize = 32 << 10;
  static constexpr bool kKeepLastChunk = false;

  static void* Take() { return slab_pool.Allocate(kChunkSize); }
  static void GiveBack(void* slab) { BlockPool<HugePages>::Free(slab); }
};

constinit std::array<BlockPool<Slabs>, kMaxTreeBlockSize / kSizeStep + 1> block_pools;

}  // namespace

void* AllocateTreeBlock(size_t size) {
  if (kUseGeneralHeap) return ::operator new(size);
  const size_t steps = (size + kSizeStep - 1) / kSizeStep;
  return block_pools[steps].Allocate(steps * kSizeStep);
}

void FreeTreeBlock(void* block) {
  if (kUseGeneralHeap) return ::operator delete(block);
  BlockPool<Slabs>::Free(block);
}

}  // namespace tyxlab
