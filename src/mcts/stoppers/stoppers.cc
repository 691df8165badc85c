/*
 * Turns the progress of a running search into a decision to end it. The chain asks its stoppers in
 * turn, and the limits on time, visits and playouts lower the shared hints as they are asked.
 * Smart pruning reads those hints, converts them into the playouts still possible and weighs these
 * against the lead of the most visited root edge, so limits placed after it in the chain don't
 * count. KldGainStopper and SmartPruningStopper keep state between calls, each under its own
 * mutex.
 */
#include "mcts/stoppers/stoppers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "mcts/stoppers/truncate.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr int64_t kBytesPerMegabyte = 1'000'000;
// Both assume 30 moves a position.
constexpr int64_t kBytesPerCacheEntry = 296;
constexpr int64_t kBytesPerNode = 184;

// Smart pruning trusts no measured speed until this long after the first evaluation, and then errs
// on the fast side by this many nodes.
constexpr int64_t kSpeedToleranceMs = 200;
constexpr int64_t kSpeedToleranceNodes = 300;

int64_t NodesThatFit(int cache_size, int ram_limit_mb) {
  const int64_t cache_bytes = cache_size * kBytesPerCacheEntry;
  // With a 1000 MB limit and 1,000,000 cache entries, the cache takes 296,000,000 bytes, and the
  // other 704,000,000 hold 3,826,086 nodes.
  const int64_t nodes = (ram_limit_mb * kBytesPerMegabyte - cache_bytes) / kBytesPerNode;

  const std::string sizes = StrCat("RAM limit ", ram_limit_mb, "MB. Cache takes ",
                                   cache_bytes / kBytesPerMegabyte, "MB. ");
  // Also covers a cache larger than the limit, where the quotient is negative and would stop the
  // search at its first check.
  if (nodes <= 0) {
    LOG_STDERR << sizes << "The limit cannot be kept: lower NNCacheSize or raise RamLimitMb.";
    return kUnlimitedVisits;
  }
  LOG_FILE << sizes << "Remaining memory is enough for " << nodes << " nodes.";
  return nodes;
}

bool ReachedLimit(const char* unit, int64_t count, int64_t limit) {
  if (count < limit) return false;
  LOG_FILE << "Stopped search: Reached " << unit << " limit: " << count << ">=" << limit;
  return true;
}

// The Kullback-Leibler divergence of the root's earlier visit distribution from its later one.
double Divergence(const std::vector<uint32_t>& earlier, double earlier_total,
                  const std::vector<uint32_t>& later, double later_total) {
  double divergence = 0.0;
  for (size_t i = 0; i < std::min(earlier.size(), later.size()); ++i) {
    // The term tends to 0 with p, but computing it at p = 0 would give NaN and spoil the whole
    // sum.
    if (earlier[i] == 0) continue;
    const double p = earlier[i] / earlier_total;
    const double q = later[i] / later_total;
    divergence += p * std::log(p / q);
  }
  return divergence;
}

// Why there is nothing to choose at the root, or null.
const char* ForcedChoiceReason(const IterationStats& stats) {
  const int edges = static_cast<int>(stats.edge_n.size());
  if (edges == 1) return "Only one possible move. Moving immediately.";
  // With 5 edges of which 4 lose, 5 <= 4 + 1 stops the search. If may_resign is set, the remaining
  // move looks lost too, so the search goes on unless all 5 lose.
  if (edges <= stats.num_losing_edges + (stats.may_resign ? 0 : 1)) {
    return "At most one non losing move, stopping search.";
  }
  if (stats.win_found) return "Terminal win found, stopping search.";
  return nullptr;
}

// `searched_ms` counts from the first evaluation.
double EstimateNps(const IterationStats& stats, const StoppersHints& hints, int64_t searched_ms) {
  if (hints.estimated_nps()) return *hints.estimated_nps();
  // 700 nodes in 500 ms give 1000 * 1000 / 500 + 1 = 2001. The division is in integers, and the
  // caller's warm-up check keeps searched_ms above zero.
  return 1000 * (stats.nodes_since_movestart + kSpeedToleranceNodes) / searched_ms + 1;
}

bool LeadIsSafe(const IterationStats& stats, double remaining_playouts) {
  uint32_t best = 0;
  uint32_t second = 0;
  for (const uint32_t visits : stats.edge_n) {
    // Must run before best changes, so that a dethroned leader becomes second: visits 50, 80, 60
    // end with best 80 and second 60.
    second = std::max(second, std::min(best, visits));
    best = std::max(best, visits);
  }
  if (best - second <= remaining_playouts) return false;
  LOG_FILE << std::fixed << remaining_playouts << " playouts remaining. Best move has " << best
           << " visits, second best -- " << second << ". Difference is " << best - second
           << ", so stopping the search after " << stats.batches_since_movestart << " batches.";
  return true;
}

}  // namespace

void ChainedSearchStopper::AddStopper(std::unique_ptr<SearchStopper> stopper) {
  if (stopper) stoppers_.push_back(std::move(stopper));
}

bool ChainedSearchStopper::ShouldStop(const IterationStats& stats, StoppersHints* hints) {
  for (const auto& stopper : stoppers_) {
    // Members after the one that stops are not asked, so their hints and state stay as they were;
    // OnSearchDone still reaches them.
    if (stopper->ShouldStop(stats, hints)) return true;
  }
  return false;
}

void ChainedSearchStopper::OnSearchDone(const IterationStats& stats) {
  for (const auto& stopper : stoppers_) stopper->OnSearchDone(stats);
}

bool TimeLimitStopper::ShouldStop(const IterationStats& stats, StoppersHints* hints) {
  hints->UpdateRemainingTime(deadline_ms_ - stats.time_since_movestart);
  if (stats.time_since_movestart < deadline_ms_) return false;
  LOG_FILE << "Stopping search: Ran out of time.";
  return true;
}

bool VisitsStopper::ShouldStop(const IterationStats& stats, StoppersHints* hints) {
  // Without populate_hints the limit still holds, but smart pruning does not see it coming.
  if (populate_hints_) hints->UpdateRemainingPlayouts(limit_ - stats.total_nodes);
  return ReachedLimit("visits", stats.total_nodes, limit_);
}

MemoryWatchingStopper::MemoryWatchingStopper(int cache_size, int ram_limit_mb, bool populate_hints)
    : VisitsStopper(NodesThatFit(cache_size, ram_limit_mb), populate_hints) {}

bool PlayoutsStopper::ShouldStop(const IterationStats& stats, StoppersHints* hints) {
  if (populate_hints_) hints->UpdateRemainingPlayouts(limit_ - stats.nodes_since_movestart);
  return ReachedLimit("playouts", stats.nodes_since_movestart, limit_);
}

bool DepthStopper::ShouldStop(const IterationStats& stats, StoppersHints*) {
  if (stats.average_depth < depth_) return false;
  LOG_FILE << "Stopped search: Reached depth.";
  return true;
}

bool KldGainStopper::ShouldStop(const IterationStats& stats, StoppersHints*) {
  const std::lock_guard lock(mutex_);
  // Leaves out the root's own visit, which belongs to no edge.
  const double child_nodes = stats.total_nodes - 1.0;
  if (previous_child_nodes_ + interval_ > child_nodes) return false;

  if (!previous_visits_.empty()) {
    // Edge visits going from {50, 50} to {150, 50} diverge by about 0.144, or 0.00144 for each of
    // the 100 new nodes.
    const double gain =
        Divergence(previous_visits_, previous_child_nodes_, stats.edge_n, child_nodes) /
        (child_nodes - previous_child_nodes_);
    if (gain < min_gain_) {
      LOG_FILE << "Stopping search: KLDGain per node too small.";
      return true;
    }
  }
  previous_visits_ = stats.edge_n;
  previous_child_nodes_ = child_nodes;
  return false;
}

bool SmartPruningStopper::ShouldStop(const IterationStats& stats, StoppersHints* hints) {
  // A factor of 0 or less also turns off the forced-choice checks.
  if (factor_ <= 0.0) return false;
  const std::lock_guard lock(mutex_);
  if (const char* reason = ForcedChoiceReason(stats)) {
    LOG_FILE << reason;
    return true;
  }

  if (!first_evaluation_time_ && stats.nodes_since_movestart > 0) {
    first_evaluation_time_ = stats.time_since_movestart;
  }
  if (!first_evaluation_time_ || stats.edge_n.empty()) return false;
  const int64_t searched_ms = stats.time_since_movestart - *first_evaluation_time_;
  if (searched_ms < kSpeedToleranceMs) return false;

  const double by_limit = std::max<int64_t>(hints->remaining_playouts(), 1);
  const double by_time =
      hints->remaining_time_ms() / 1000.0 * EstimateNps(stats, *hints, searched_ms);
  // With 1000 playouts left by limit, 750 by time and a factor of 1.5, 500 remain: a lead of 501
  // stops the search, 500 does not.
  const double remaining = std::min(by_limit, by_time) / factor_;
  // Lowered before the batch check, so the asker gets the estimate even while too few batches have
  // run to stop.
  hints->UpdateRemainingPlayouts(Truncate(remaining));
  return stats.batches_since_movestart >= minimum_batches_ && LeadIsSafe(stats, remaining);
}

}  // namespace tyxlab
