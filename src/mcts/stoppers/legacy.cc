// The "legacy" time manager: it spreads the clock evenly over the moves that the game is expected
// to last, and spends on the next move what an early stop spared.

#include <algorithm>

#include "mcts/stoppers/managers.h"
#include "mcts/stoppers/stoppers.h"
#include "mcts/stoppers/truncate.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

// An opening book earns the first searched move a bonus for at most this many plies.
constexpr int kMaxBookPlies = 12;
// A shorter move ends before smart pruning could win any of the extra time back.
constexpr float kMinSlowMoveMs = 200.0f;

// Credits its manager with the time that the search leaves, or debits the overrun.
class LegacyStopper : public TimeLimitStopper {
 public:
  LegacyStopper(int64_t deadline_ms, int64_t* spared_time)
      : TimeLimitStopper(deadline_ms), spared_time_(spared_time) {}

  void OnSearchDone(const IterationStats& stats) override {
    *spared_time_ += deadline_ms() - stats.time_since_movestart;
  }

 private:
  int64_t* const spared_time_;
};

class LegacyTimeManager : public TimeManager {
 public:
  LegacyTimeManager(int64_t overhead, const OptionsDict& params)
      : overhead_(overhead),
        slowmover_(params.GetOrDefault<float>("slowmover", 1.0f)),
        midpoint_(params.GetOrDefault<float>("midpoint-move", 51.5f)),
        steepness_(params.GetOrDefault<float>("steepness", 7.0f)),
        immediate_use_(params.GetOrDefault<float>("immediate-use", 1.0f)),
        book_ply_bonus_(params.GetOrDefault<float>("book-ply-bonus", 0.25f)) {}

  std::unique_ptr<SearchStopper> GetStopper(const GoParams& params, const NodeTree& tree) override;

 private:
  const int64_t overhead_;
  // Stretches each budget, in the expectation that the search will stop early.
  const float slowmover_;
  const float midpoint_;
  const float steepness_;
  // The share of the spared time that goes to the very next move.
  const float immediate_use_;
  const float book_ply_bonus_;

  bool first_move_ = true;
  // Written by a search thread when a move is done, and read only after that search has ended.
  int64_t spared_time_ = 0;
};

std::unique_ptr<SearchStopper> LegacyTimeManager::GetStopper(const GoParams& params,
                                                             const NodeTree& tree) {
  const std::optional<PlayerClock> clock = GetPlayerClock(params, tree);
  if (!clock) return nullptr;

  const int ply = tree.GetPlyCount();
  const float moves = clock->MovesToPlanFor(EstimateMovesLeft(ply, midpoint_, steepness_));
  float total = std::max(0.0f, clock->increment * (moves - 1) + clock->time - overhead_);

  int64_t squander = 0;
  if (spared_time_ > 0) {
    total = std::max(0.0f, total - spared_time_);
    squander = Truncate(spared_time_ * immediate_use_);
    spared_time_ -= squander;
  }

  float budget = total / moves;
  if (first_move_) {
    budget *= std::min(ply, kMaxBookPlies) * book_ply_bonus_ + 1;
    first_move_ = false;
  }
  if (slowmover_ < 1 || budget * slowmover_ > kMinSlowMoveMs) {
    spared_time_ = Truncate(spared_time_ - budget * (slowmover_ - 1));
    budget *= slowmover_;
  }

  LOG_FILE << "Budgeted time for the move: " << budget << "ms(+" << squander
           << "ms to squander). Remaining time " << clock->time << "ms(-" << overhead_
           << "ms overhead)";
  const int64_t deadline = std::min(Truncate(budget + squander), clock->time - overhead_);
  return std::make_unique<LegacyStopper>(deadline, &spared_time_);
}

}  // namespace

std::unique_ptr<TimeManager> MakeLegacyTimeManager(int64_t overhead, const OptionsDict& params) {
  return std::make_unique<LegacyTimeManager>(overhead, params);
}

}  // namespace tyxlab
