/*
 * Fills and frees tree blocks on three threads at once and checks that none was written over. A
 * block repeats one random byte, so an overlapping block with another mark shows up as a changed
 * byte.
 */
#include "mcts/tree_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "support/threads.h"

namespace tyxlab {
namespace {

// A block that notices when another one overlaps it.
class MarkedBlock {
 public:
  // About one block in eight may reach kMaxTreeBlockSize; the others have 1 to 256 bytes.
  explicit MarkedBlock(std::mt19937& random)
      : size_(1 + random() % (random() % 8 == 0 ? kMaxTreeBlockSize : 256)),
        mark_(random()),
        bytes_(static_cast<uint8_t*>(AllocateTreeBlock(size_))) {
    std::fill_n(bytes_.get(), size_, mark_);
  }

  bool IsIntact() const {
    return std::all_of(bytes_.get(), bytes_.get() + size_, [&](uint8_t b) { return b == mark_; });
  }

 private:
  // Must come before bytes_, whose initializer allocates size_ bytes.
  size_t size_;
  uint8_t mark_;
  std::unique_ptr<uint8_t, TreeBlockDeleter> bytes_;
};

TEST(TreeMemory, BlocksNeverOverlapAsThreadsFillAndEmptyPages) {
  RunOnThreads(3, [](int seed) {
    std::mt19937 random(seed);
    std::vector<MarkedBlock> blocks;
    for (const size_t survivors : {2000, 10, 0, 100}) {
      while (blocks.size() < 4000) blocks.emplace_back(random);
      for (const MarkedBlock& block : blocks) ASSERT_TRUE(block.IsIntact());
      std::shuffle(blocks.begin(), blocks.end(), random);
      // After the shuffle, blocks are freed in another order than they were allocated.
      blocks.erase(blocks.begin() + survivors, blocks.end());
    }
  });
}

}  // namespace
}  // namespace tyxlab
