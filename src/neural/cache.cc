/*
 * Splits a batch into hits, which keep a pin on their cache entry, and misses, which are forwarded
 * to the parent computation and remember their place in it. ComputeBlocking runs the parent and
 * then stores each miss, so results can be read only after it unless every sample was a hit.
 */
#include "neural/cache.h"

#include <string>
#include <utility>

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr int kTypicalMoveCount = 40;

}  // namespace

CachedNNRequest::PolicyEntries::PolicyEntries(size_t size) {
  // The length is kept in eight bits, where 256 would turn into 0, so this test must precede the
  // cast.
  if (size > kMaxSize) throw Exception(StrCat("Too many moves to cache: ", size));
  entries_.reset(new PolicyEntry[size]);
  size_ = static_cast<uint8_t>(size);
}

CachingComputation::CachingComputation(std::unique_ptr<NetworkComputation> parent, NNCache* cache)
    : parent_(std::move(parent)), cache_(cache) {}

void CachingComputation::Reserve(int samples) {
  batch_.reserve(samples);
  policy_indices_.reserve(static_cast<size_t>(samples) * kTypicalMoveCount);
}

void CachingComputation::AddInput(uint64_t hash, InputPlanes&& input,
                                  std::span<const uint16_t> probabilities_to_cache) {
  if (NNCachePin pin = cache_->Lookup(hash)) {
    AddInputFromCache(hash, std::move(pin));
    return;
  }
  // Both positions are read before the parent and policy_indices_ grow. If the first two misses
  // have 30 and 25 moves, their ranges are {0, 30} and {30, 25}.
  batch_.push_back(
      {.hash = hash,
       .idx_in_parent = parent_->GetBatchSize(),
       .probabilities_to_cache = {policy_indices_.size(), probabilities_to_cache.size()}});
  policy_indices_.insert(policy_indices_.end(), probabilities_to_cache.begin(),
                         probabilities_to_cache.end());
  parent_->AddInput(std::move(input));
}

void CachingComputation::AddInputFromCache(uint64_t hash, NNCachePin&& pin) {
  batch_.push_back({.hash = hash, .pin = std::move(pin)});
}

void CachingComputation::ComputeBlocking() {
  if (GetCacheMisses() == 0) return;
  parent_->ComputeBlocking();
  for (const WorkItem& item : batch_) {
    // A hit has no place in the parent to read from.
    if (!item.pin) StoreResult(item);
  }
}

void CachingComputation::StoreResult(const WorkItem& item) {
  const auto [first, count] = item.probabilities_to_cache;
  // Only a composed position has so many moves. Part of its policy would make later hits wrong.
  if (count > CachedNNRequest::PolicyEntries::kMaxSize) return;

  auto request = std::make_unique<CachedNNRequest>();
  request->q = parent_->GetQVal(item.idx_in_parent);
  request->d = parent_->GetDVal(item.idx_in_parent);
  request->m = parent_->GetMVal(item.idx_in_parent);
  request->p = CachedNNRequest::PolicyEntries(count);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t index = policy_indices_[first + i];
    // Entries keep the order given to AddInput, which lets FindPolicy's cursor avoid scanning when
    // reads follow that order.
    request->p[i] = {index, parent_->GetPVal(item.idx_in_parent, index)};
  }
  cache_->Insert(item.hash, std::move(request));
}

}  // namespace tyxlab
