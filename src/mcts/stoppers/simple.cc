// The "simple" time manager: a move takes a share of the clock that grows with the ply and with the
// increment, plus whatever the move before it left of its own budget.

#include <algorithm>

#include "mcts/stoppers/managers.h"
#include "utils/exception.h"

namespace tyxlab {
namespace {

class SimpleTimeManager : public TimeManager {
 public:
  SimpleTimeManager(int64_t overhead, const OptionsDict& params);

  std::unique_ptr<SearchStopper> GetStopper(const GoParams& params, const NodeTree& tree) override;

 private:
  const int64_t overhead_;
  // The percentage of the clock for a move is base_pct_ plus ply_pct_ for each ply played.
  const float base_pct_;
  const float ply_pct_;
  // How strongly the increment, relative to the clock, raises that percentage.
  const float time_factor_;
  // Percent of extra time for the first move searched.
  const float opening_bonus_;

  float previous_budget_ = 0.0f;
  float previous_remaining_ = 0.0f;
  bool opening_bonus_applied_ = false;
};

SimpleTimeManager::SimpleTimeManager(int64_t overhead, const OptionsDict& params)
    : overhead_(overhead),
      base_pct_(params.GetOrDefault<float>("base-pct", 1.83f)),
      ply_pct_(params.GetOrDefault<float>("ply-pct", 0.0454f)),
      time_factor_(params.GetOrDefault<float>("time-factor", 33.4f)),
      opening_bonus_(params.GetOrDefault<float>("opening-bonus", 82.5f)) {
  if (base_pct_ <= 0 || base_pct_ > 100) {
    throw Exception("base-pct value to be in range [0.0, 100.0]");
  }
  if (ply_pct_ < 0 || ply_pct_ > 1) throw Exception("ply-pct value to be in range [0.0, 1.0]");
  if (time_factor_ < 0 || time_factor_ > 100) {
    throw Exception("time-factor value to be in range [0.0, 100.0]");
  }
  if (opening_bonus_ < 0 || opening_bonus_ > 1000) {
    throw Exception("opening-bonus value to be in range [0.0, 1000.0]");
  }
}

std::unique_ptr<SearchStopper> SimpleTimeManager::GetStopper(const GoParams& params,
                                                             const NodeTree& tree) {
  const std::optional<PlayerClock> clock = GetPlayerClock(params, tree);
  if (!clock) return nullptr;

  const float remaining = clock->time - overhead_;
  const float share = (tree.GetPlyCount() * ply_pct_ + base_pct_) * 0.01f;
  const float relative_increment = remaining == 0 ? 0.0f : clock->increment / remaining;
  float budget = (relative_increment * time_factor_ * share + share) * remaining;

  if (previous_budget_ > 0) {
    const float previously_spent = previous_remaining_ - (remaining - clock->increment);
    budget = budget + previous_budget_ - previously_spent;
  }
  if (!opening_bonus_applied_) {
    budget += opening_bonus_ * budget * 0.01f;
    opening_bonus_applied_ = true;
  }

  previous_budget_ = std::min(remaining, budget);
  previous_remaining_ = remaining;
  return MakeBudgetStopper(previous_budget_, *clock, overhead_);
}

}  // namespace

std::unique_ptr<TimeManager> MakeSimpleTimeManager(int64_t overhead, const OptionsDict& params) {
  return std::make_unique<SimpleTimeManager>(overhead, params);
}

}  // namespace tyxlab
