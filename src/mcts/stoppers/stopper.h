// What a search and its stopper tell each other. A search never decides by itself when to stop: it
// asks its stopper after every iteration, and from its watchdog. This header is all that the search
// knows of this folder, and it needs no linking.

#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace tyxlab {

// Stands for "no limit" on visits or playouts, and still fits a node's 32-bit visit count.
inline constexpr int64_t kUnlimitedVisits = 4'000'000'000;

// How far the search has come. Times are in milliseconds.
struct IterationStats {
  enum class TimeUsageHint { kNormal, kNeedMoreTime };

  int64_t time_since_movestart = 0;
  // 0 before the first playout.
  int64_t time_since_first_batch = 0;
  // The playouts of this search plus the visits that the root had before it.
  int64_t total_nodes = 0;
  int64_t nodes_since_movestart = 0;
  int64_t batches_since_movestart = 0;
  int average_depth = 0;
  // The visits of each root edge, in edge order; empty until the root is evaluated.
  std::vector<uint32_t> edge_n{};
  // A visited root child is terminal and a win for the side to move.
  bool win_found = false;
  // Every visited root child is all but lost.
  bool may_resign = false;
  // Visited root children that are terminal and a loss for the side to move.
  int num_losing_edges = 0;
  // kNeedMoreTime when the root child with the best value is not the most visited one.
  TimeUsageHint time_usage_hint = TimeUsageHint::kNormal;
};

// The stoppers' estimate of how much search is left. The asker resets it before each question, and
// each stopper can only lower it.
class StoppersHints {
 public:
  void Reset() { *this = StoppersHints(); }

  void UpdateRemainingTime(int64_t ms) { remaining_time_ms_ = std::min(remaining_time_ms_, ms); }
  void UpdateRemainingPlayouts(int64_t playouts) {
    remaining_playouts_ = std::min(remaining_playouts_, playouts);
  }
  void SetEstimatedNps(float nps) { estimated_nps_ = nps; }

  // Both are negative once a limit has been overrun.
  int64_t remaining_time_ms() const { return remaining_time_ms_; }
  int64_t remaining_playouts() const { return remaining_playouts_; }
  std::optional<float> estimated_nps() const { return estimated_nps_; }

 private:
  static constexpr int64_t kUnlimitedTimeMs = 100'000'000'000;

  int64_t remaining_time_ms_ = kUnlimitedTimeMs;
  int64_t remaining_playouts_ = kUnlimitedVisits;
  std::optional<float> estimated_nps_;
};

// Lives for one search, which owns it and calls it from any of its threads, one at a time.
class SearchStopper {
 public:
  virtual ~SearchStopper() = default;

  virtual bool ShouldStop(const IterationStats& stats, StoppersHints* hints) = 0;

  // Called once, after the best move was sent.
  virtual void OnSearchDone(const IterationStats&) {}
};

}  // namespace tyxlab
