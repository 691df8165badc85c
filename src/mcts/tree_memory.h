// The memory of nodes and edges. A search makes millions of these small blocks and then walks them
// at random, so page faults and address translation would take a large part of its time. Here they
// lie back to back in huge pages, without headers, and a node fills exactly one cache line.
//
// Any thread may allocate and free, under any lock. Pages that fall empty go back to the system.

#pragma once

#include <cstddef>

namespace tyxlab {

// Enough for the children of a node with the most edges.
inline constexpr size_t kMaxTreeBlockSize = 255 * 64;

// For 1 to kMaxTreeBlockSize bytes. Throws std::bad_alloc.
void* AllocateTreeBlock(size_t size);
void FreeTreeBlock(void* block);

struct TreeBlockDeleter {
  void operator()(void* block) const { FreeTreeBlock(block); }
};

}  // namespace tyxlab
