// The evaluation cache, and the batch through which the search uses it: positions that were
// evaluated before are answered from the cache, and only the others reach the backend.

#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "neural/hash_keyed_cache.h"
#include "neural/network.h"

namespace tyxlab {

// What the network said about one position, with the policy of the legal moves only.
struct CachedNNRequest {
  struct PolicyEntry {
    uint16_t index;
    // The logit, as the backend gave it.
    float value;
  };

  // An array whose length is fixed when it is made.
  class PolicyEntries {
   public:
    static constexpr size_t kMaxSize = std::numeric_limits<uint8_t>::max();

    PolicyEntries() = default;
    // Throws above kMaxSize. The entries are left for the caller to set.
    explicit PolicyEntries(size_t size);

    int size() const { return size_; }
    PolicyEntry& operator[](size_t i) { return entries_[i]; }
    const PolicyEntry& operator[](size_t i) const { return entries_[i]; }

   private:
    std::unique_ptr<PolicyEntry[]> entries_;
    uint8_t size_ = 0;
  };

  // The logit of a policy index, or 0 if it was not kept. The search for it starts at `*cursor`
  // (at first 0) and leaves that just past it, so reading in the stored order never has to scan.
  float FindPolicy(int index, int* cursor) const {
    for (int examined = 0; examined < p.size(); ++examined) {
      const PolicyEntry& entry = p[*cursor];
      if (++*cursor == p.size()) *cursor = 0;
      if (entry.index == index) return entry.value;
    }
    return 0.0f;
  }

  float q = 0.0f;
  float d = 0.0f;
  float m = 0.0f;
  PolicyEntries p;
};

using NNCache = HashKeyedCache<CachedNNRequest>;
using NNCachePin = HashKeyedCachePin<CachedNNRequest>;

// Used like a NetworkComputation, by one thread. Samples count from 0 in the order they were added,
// whichever way they are answered.
class CachingComputation {
 public:
  // The cache must outlive the computation.
  CachingComputation(std::unique_ptr<NetworkComputation> parent, NNCache* cache);

  void Reserve(int samples);

  // Unless the cache holds `hash`, the sample goes to the backend, and its result will be cached
  // with the policy of the given indices (which are copied).
  void AddInput(uint64_t hash, InputPlanes&& input,
                std::span<const uint16_t> probabilities_to_cache);
  // Adds a sample that the caller found in the cache. The pin must not be empty.
  void AddInputFromCache(uint64_t hash, NNCachePin&& pin);

  int GetBatchSize() const { return static_cast<int>(batch_.size()); }
  // The number of samples that need the backend.
  int GetCacheMisses() const { return parent_->GetBatchSize(); }

  // Evaluates the misses and stores their results in the cache.
  void ComputeBlocking();

  float GetQVal(int sample) const {
    const WorkItem& item = batch_[sample];
    return item.pin ? item.pin->q : parent_->GetQVal(item.idx_in_parent);
  }
  float GetDVal(int sample) const {
    const WorkItem& item = batch_[sample];
    return item.pin ? item.pin->d : parent_->GetDVal(item.idx_in_parent);
  }
  float GetMVal(int sample) const {
    const WorkItem& item = batch_[sample];
    return item.pin ? item.pin->m : parent_->GetMVal(item.idx_in_parent);
  }
  float GetPVal(int sample, uint16_t policy_index) const {
    const WorkItem& item = batch_[sample];
    return item.pin ? item.pin->FindPolicy(policy_index, &item.last_idx)
                    : parent_->GetPVal(item.idx_in_parent, policy_index);
  }

 private:
  struct IndexRange {
    size_t first = 0;
    size_t count = 0;
  };

  // A hit has a pin; a miss has a place in the parent.
  struct WorkItem {
    uint64_t hash = 0;
    NNCachePin pin = {};
    int idx_in_parent = -1;
    // A stretch of policy_indices_.
    IndexRange probabilities_to_cache = {};
    // The cursor of a hit's FindPolicy, which each read of the policy moves on.
    mutable int last_idx = 0;
  };

  void StoreResult(const WorkItem& item);

  std::unique_ptr<NetworkComputation> parent_;
  NNCache* cache_;
  std::vector<WorkItem> batch_;
  // The indices to cache of all misses, back to back, which saves an allocation for each.
  std::vector<uint16_t> policy_indices_;
};

}  // namespace tyxlab
