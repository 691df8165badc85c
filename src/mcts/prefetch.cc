// Fills a small batch up with positions that the search is likely to pick soon. Their results only
// go into the cache; no node changes.

#include <algorithm>
#include <shared_mutex>
#include <vector>

#include "mcts/scoring.h"
#include "mcts/worker.h"

namespace tyxlab {
namespace {

struct Candidate {
  EdgeAndNode child;
  float score;
};

// How much of the budget a child with this Q takes before its score falls to the next one's.
int ShareUntilScore(const EdgeAndNode& child, float q, float puct, float next_score, int budget) {
  if (next_score <= q) return budget;
  const float visits =
      child.GetP() * puct / (next_score - q) - static_cast<float>(child.GetNStarted());
  const float bounded = std::clamp(visits, -1.0f, static_cast<float>(budget));
  return std::min(budget, static_cast<int>(bounded) + 1);
}

// Most budgets are spent on the first few candidates, so they are sorted one place at a time.
void BringBestToFront(std::span<Candidate> candidates) {
  const auto best =
      std::max_element(candidates.begin(), candidates.end(),
                       [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  std::iter_swap(candidates.begin(), best);
}

}  // namespace

void SearchWorker::MaybePrefetch() {
  const int misses = computation_->GetCacheMisses();
  if (search_->stop_requested_ || misses == 0 || misses >= params_.max_prefetch) return;
  main_workspace()->history.SetLine({});
  const std::shared_lock lock(search_->tree_lock_);
  PrefetchIntoCache(search_->root_, params_.max_prefetch - misses, false);
}

// Returns how much of the budget was spent. The node is null if it was never made, and the main
// workspace's history ends at its position.
int SearchWorker::PrefetchIntoCache(const Node* node, int budget, bool odd) {
  LineHistory& history = main_workspace()->history;
  if (budget <= 0) return 0;
  if (!node || node->GetNStarted() == 0) {
    AddNodeToComputation(node, history.positions());
    return 1;
  }
  if (node->GetN() == 0 || node->IsTerminal()) return 0;

  const SearchParams::Exploration& exploration = params_.GetExploration(node == search_->root_);
  const float draw_score = search_->DrawScore(odd);
  const float puct = PuctMultiplier(exploration, *node);
  const float fpu = FirstPlayUrgency(exploration, *node, draw_score);
  std::vector<Candidate> candidates;
  candidates.reserve(node->GetNumEdges());
  for (const EdgeAndNode child : node->Edges()) {
    const float bonus = ExplorationBonus(child.GetP(), puct, child.GetNStarted());
    candidates.push_back({child, bonus + child.GetQ(fpu, draw_score)});
  }
  BringBestToFront(candidates);

  int spent = 0;
  // The last candidate has no rival to be measured against, and gets what the one before it got.
  int share = budget;
  for (size_t i = 0; i < candidates.size() && spent < budget && !search_->stop_requested_; ++i) {
    const EdgeAndNode child = candidates[i].child;
    if (i + 1 < candidates.size()) {
      BringBestToFront(std::span(candidates).subspan(i + 1));
      share = ShareUntilScore(child, child.GetQ(-fpu, draw_score), puct, candidates[i + 1].score,
                              budget - spent);
    }
    history.Push(child.GetMove());
    spent += PrefetchIntoCache(child.node, share, !odd);
    history.Pop();
  }
  return spent;
}

}  // namespace tyxlab
