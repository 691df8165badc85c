/*
 * Runs positions through a CachingComputation in front of the spy backend and checks what reaches
 * the backend, what the cache keeps and what can be read afterwards. The spy logs the id and size
 * of each batch, and TakeSpiedBatches returns that log and empties it. Expected results come from
 * a separate spy that computes the position alone.
 */
#include "neural/cache.h"

#include <gmock/gmock.h>

#include <numeric>

#include "neural/spy_backend.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The indices are not in ascending order, so reading a kept policy must not assume that they are.
constexpr uint16_t kIndices[] = {322, 0, 1857};

class CachingComputationTest : public testing::Test {
 protected:
  // Each position is its own hash.
  CachingComputation Compute(std::initializer_list<int> positions,
                             std::span<const uint16_t> indices = kIndices) {
    // Batches logged earlier, including those from ExpectResultOf, are dropped here so that the
    // test sees this computation's alone.
    TakeSpiedBatches();
    CachingComputation computation(network_->NewComputation(), &cache_);
    for (const int position : positions) {
      computation.AddInput(position, NumberedPlanes(position), indices);
    }
    computation.ComputeBlocking();
    return computation;
  }

  void ExpectResultOf(int position, const CachingComputation& computation, int sample) {
    // The policy is not read in the order in which it was stored.
    const std::vector<float> results = {
        computation.GetQVal(sample),      computation.GetDVal(sample),
        computation.GetMVal(sample),      computation.GetPVal(sample, 0),
        computation.GetPVal(sample, 322), computation.GetPVal(sample, 1857)};
    EXPECT_EQ(results, ReadResults(*ComputeBatch(*LoadBackend("spy"), 1, position))) << position;
  }

  const std::unique_ptr<Network> network_ = LoadBackend("spy");
  NNCache cache_{10};
};

TEST_F(CachingComputationTest, SendsOnlyMissesToTheBackend) {
  // Position 2 is sent twice, because the cache is filled after the computation and the second
  // copy cannot find the first. It still takes up one entry.
  Compute({1, 2, 2});
  EXPECT_THAT(TakeSpiedBatches(), ElementsAre(SpiedBatch{0, 3}));
  EXPECT_EQ(cache_.GetSize(), 2);

  const CachingComputation mixed = Compute({3, 2, 4, 1});
  // Positions 3 and 4 are the misses; 2 and 1 are already held.
  EXPECT_THAT(TakeSpiedBatches(), ElementsAre(SpiedBatch{0, 2}));
  EXPECT_EQ(mixed.GetCacheMisses(), 2);

  const CachingComputation hits = Compute({3, 2, 4, 1});
  EXPECT_THAT(TakeSpiedBatches(), IsEmpty());

  // Results must stay readable from both computations after their entries have left the cache.
  cache_.Clear();
  for (int sample = 0; const int position : {3, 2, 4, 1}) {
    ExpectResultOf(position, mixed, sample);
    ExpectResultOf(position, hits, sample++);
  }
}

TEST_F(CachingComputationTest, AnswersFromAPinWithZeroForMovesNotKept) {
  Compute({1});
  Compute({2}, {});
  CachingComputation computation(network_->NewComputation(), &cache_);
  computation.AddInputFromCache(1, cache_.Lookup(1));
  computation.AddInputFromCache(2, cache_.Lookup(2));
  computation.ComputeBlocking();

  // Move 5 is not in kIndices, and position 2 was stored without any moves.
  EXPECT_EQ(computation.GetPVal(0, 5), 0.0f);
  EXPECT_EQ(computation.GetPVal(1, 322), 0.0f);
  ExpectResultOf(1, computation, 0);
}

TEST_F(CachingComputationTest, NeverKeepsPartOfAPolicy) {
  std::vector<uint16_t> indices(255);
  std::iota(indices.begin(), indices.end(), 0);
  Compute({1}, indices);
  EXPECT_EQ(cache_.Lookup(1)->p.size(), 255);

  // 255 moves still fit in an entry, 256 do not. The position is then not stored at all, yet its
  // results are complete, even for move 1857, which was not among the indices.
  indices.push_back(322);
  Compute({2}, indices);
  EXPECT_FALSE(cache_.ContainsKey(2));
  ExpectResultOf(2, Compute({2}, indices), 0);
}

}  // namespace
}  // namespace tyxlab
