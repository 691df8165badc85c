// The "smooth" time manager. It aims at a tree of the same size for every move, from what it learns
// during the game: the speed, how much of the tree survives a move, and how much of its allocation
// a move really uses. It also saves into a piggybank, on which a move may draw while its choice is
// in doubt.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iomanip>

#include "mcts/stoppers/managers.h"
#include "mcts/stoppers/truncate.h"
#include "mcts/stoppers/visit_trend.h"
#include "utils/logging.h"
#include "utils/mutex.h"

namespace tyxlab {
namespace {

constexpr float kInitialNps = 20000.0f;

using MovesLeftEstimator = std::function<float(const NodeTree&)>;

MovesLeftEstimator CreateMovesLeftEstimator(const OptionsDict& params) {
  const OptionsDict& own =
      params.HasSubdict("mle-legacy") ? params.GetSubdict("mle-legacy") : params;
  const float midpoint = own.GetOrDefault<float>("midpoint", 45.2f);
  const float steepness = own.GetOrDefault<float>("steepness", 5.93f);
  return [midpoint, steepness](const NodeTree& tree) {
    return EstimateMovesLeft(tree.GetPlyCount(), midpoint, steepness);
  };
}

struct SmoothParams {
  float initial_tree_reuse;
  float max_tree_reuse;
  // Half-lives are in moves of average length.
  float tree_reuse_half_life;
  // The seconds over which a drop in speed is blended in.
  float nps_update_period;
  float initial_time_use;
  float min_time_use;
  float time_use_half_life;
  // Shares of the clock.
  float max_move_budget;
  float initial_piggybank;
  // The share of each move's expected time that is saved.
  float per_move_piggybank;
  // The share of the piggybank that one move may draw.
  float max_piggybank_use;
  // The piggybank holds no more than the time of this many moves.
  float max_piggybank_moves;
  // For this long after the first batch the piggybank is always open.
  int64_t force_piggybank_ms;
  VisitTrend::Params trend;
  MovesLeftEstimator moves_left;
};

SmoothParams ReadParams(const OptionsDict& params) {
  return {
      .initial_tree_reuse = params.GetOrDefault<float>("init-tree-reuse", 0.52f),
      .max_tree_reuse = params.GetOrDefault<float>("max-tree-reuse", 0.73f),
      .tree_reuse_half_life = params.GetOrDefault<float>("tree-reuse-update-rate", 3.39f),
      .nps_update_period = params.GetOrDefault<float>("nps-update-period", 20.0f),
      .initial_time_use = params.GetOrDefault<float>("init-timeuse", 0.7f),
      .min_time_use = params.GetOrDefault<float>("min-timeuse", 0.34f),
      .time_use_half_life = params.GetOrDefault<float>("timeuse-update-rate", 5.51f),
      .max_move_budget = params.GetOrDefault<float>("max-move-budget", 0.42f),
      .initial_piggybank = params.GetOrDefault<float>("init-piggybank", 0.09f),
      .per_move_piggybank = params.GetOrDefault<float>("per-move-piggybank", 0.12f),
      .max_piggybank_use = params.GetOrDefault<float>("max-piggybank-use", 0.94f),
      .max_piggybank_moves = params.GetOrDefault<float>("max-piggybank-moves", 36.5f),
      .force_piggybank_ms = params.GetOrDefault<int>("force-piggybank-ms", 1000),
      .trend = {.period_ms = params.GetOrDefault<int>("trend-nps-update-period-ms", 3000),
                .bestmove_optimism = params.GetOrDefault<float>("bestmove-optimism", 0.2f),
                .overtaker_optimism = params.GetOrDefault<float>("overtaker-optimism", 4.0f)},
      .moves_left = CreateMovesLeftEstimator(params),
  };
}

// Moves an average towards a measurement, halving the distance once in every half-life.
float Smooth(float average, float measured, float elapsed, float half_life) {
  return measured - std::pow(0.5f, elapsed / half_life) * (measured - average);
}

// The figures on the way from the clock to a move's allocation. Times are in milliseconds.
struct MovePlan {
  // For the rest of the game, without the piggybank.
  float moves_left = 0.0f;
  float time_left = 0.0f;
  float nodes_left = 0.0f;

  // An average move adds nodes_per_move to its tree, which then holds nodes_with_reuse.
  float nodes_per_move = 0.0f;
  float nodes_with_reuse = 0.0f;
  int64_t reused_nodes = 0;
  float new_nodes = 0.0f;

  // The time for the new nodes, before and after the deposit into the piggybank.
  float gross_time = 0.0f;
  float net_time = 0.0f;
  float deposit = 0.0f;
  float piggybank_cap = 0.0f;
  // What this move may draw from the piggybank.
  int64_t longthink = 0;
};

class SmoothTimeManager : public TimeManager {
 public:
  SmoothTimeManager(int64_t overhead, const OptionsDict& params)
      : overhead_(overhead), params_(ReadParams(params)) {}

  std::unique_ptr<SearchStopper> GetStopper(const GoParams& params, const NodeTree& tree) override;

  // Learns from the running search, and returns the speed to plan with.
  float UpdateNps(const IterationStats& stats);
  void UpdateEndOfMove(const IterationStats& stats, int64_t deadline, bool used_piggybank);

 private:
  // These need mutex_.
  void UpdateTreeReuse(int64_t reused_nodes);
  void PlanGame(const PlayerClock& clock, const NodeTree& tree, MovePlan* plan);
  void PlanMove(const PlayerClock& clock, MovePlan* plan);
  void LogPlan(const MovePlan& plan) const;
  float InAverageMoves(int64_t ms) const;

  const int64_t overhead_;
  const SmoothParams params_;

  // Guards the members below. It is never held while another lock is taken, except the log's.
  Mutex mutex_;
  bool first_move_ = true;
  float tree_reuse_ = params_.initial_tree_reuse;
  float nps_ = kInitialNps;
  bool nps_measured_ = false;
  // The share of its allocation that a move uses.
  float time_use_ = params_.initial_time_use;
  float average_move_time_ = 0.0f;
  float allocated_move_time_ = 0.0f;
  int64_t last_move_nodes_ = 0;
  // The time from the first batch to the latest update of the speed.
  int64_t last_move_time_ = 0;
  int64_t piggybank_ = 0;
};

class SmoothStopper : public SearchStopper {
 public:
  SmoothStopper(int64_t deadline, int64_t longthink, const SmoothParams& params,
                SmoothTimeManager* manager)
      : deadline_(deadline),
        extended_deadline_(deadline + longthink),
        force_piggybank_ms_(params.force_piggybank_ms),
        manager_(manager),
        trend_(params.trend) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

  void OnSearchDone(const IterationStats& stats) override {
    manager_->UpdateEndOfMove(stats, deadline_, used_piggybank_.exchange(true));
  }

 private:
  // Why the move may run until the extended deadline, or null.
  const char* PiggybankReason(const IterationStats& stats) const;

  const int64_t deadline_;
  const int64_t extended_deadline_;
  const int64_t force_piggybank_ms_;
  SmoothTimeManager* const manager_;
  VisitTrend trend_;
  std::atomic<bool> used_piggybank_ = false;
};

std::unique_ptr<SearchStopper> SmoothTimeManager::GetStopper(const GoParams& params,
                                                             const NodeTree& tree) {
  const std::optional<PlayerClock> clock = GetPlayerClock(params, tree);
  if (!clock) return nullptr;

  const std::lock_guard lock(mutex_);
  if (first_move_) {
    piggybank_ = Truncate(clock->time * params_.initial_piggybank);
    first_move_ = false;
  }
  MovePlan plan{.reused_nodes = tree.GetCurrentHead()->GetN()};
  UpdateTreeReuse(plan.reused_nodes);
  last_move_time_ = 0;
  PlanGame(*clock, tree, &plan);
  PlanMove(*clock, &plan);
  LogPlan(plan);
  return std::make_unique<SmoothStopper>(Truncate(allocated_move_time_), plan.longthink, params_,
                                         this);
}

float SmoothTimeManager::InAverageMoves(int64_t ms) const {
  return average_move_time_ > 0 ? ms / average_move_time_ : 0.0f;
}

void SmoothTimeManager::UpdateTreeReuse(int64_t reused_nodes) {
  if (last_move_nodes_ == 0 || last_move_time_ == 0 || average_move_time_ < 0) return;
  const float rate = InAverageMoves(last_move_time_);
  const float reuse = static_cast<float>(reused_nodes) / last_move_nodes_;
  tree_reuse_ = std::min(params_.max_tree_reuse,
                         Smooth(tree_reuse_, reuse, rate, params_.tree_reuse_half_life));
  LOG_FILE << std::fixed << "TMGR: Updating tree reuse. last_move_nodes=" << last_move_nodes_
           << ", this_move_nodes=" << reused_nodes << " (tree_reuse=" << reuse
           << "). avg_tree_reuse=" << tree_reuse_ << ", update_rate=" << rate
           << " (avg_move_time=" << average_move_time_ << "ms, actual_move_time=" << last_move_time_
           << "ms)";
}

void SmoothTimeManager::PlanGame(const PlayerClock& clock, const NodeTree& tree, MovePlan* plan) {
  plan->moves_left = clock.MovesToPlanFor(params_.moves_left(tree));
  const float increments = clock.increment * (plan->moves_left - 1);

  const float total_time = std::max(0.0f, clock.time + increments - overhead_);
  plan->piggybank_cap = total_time * params_.max_piggybank_moves / plan->moves_left;
  if (piggybank_ > plan->piggybank_cap) piggybank_ = Truncate(plan->piggybank_cap);

  plan->time_left = std::max(0.0f, increments + (clock.time - piggybank_) - overhead_);
  plan->nodes_left = nps_ * plan->time_left / 1000;
  average_move_time_ = plan->time_left / plan->moves_left;
}

void SmoothTimeManager::PlanMove(const PlayerClock& clock, MovePlan* plan) {
  plan->nodes_per_move = plan->nodes_left / plan->moves_left;
  plan->nodes_with_reuse = plan->nodes_per_move / (1 - tree_reuse_);
  plan->new_nodes = std::max(0.0f, plan->nodes_with_reuse - plan->reused_nodes);
  plan->gross_time = plan->new_nodes / nps_ * 1000;
  plan->deposit =
      std::min(params_.per_move_piggybank * plan->gross_time, plan->piggybank_cap - piggybank_);
  plan->net_time = plan->gross_time - plan->deposit;

  const float usable_time = clock.time - overhead_;
  allocated_move_time_ = std::min(plan->net_time / time_use_, clock.time * params_.max_move_budget);
  if (allocated_move_time_ > usable_time) allocated_move_time_ = std::max(0.0f, usable_time);

  plan->longthink = std::min(Truncate(params_.max_piggybank_use * piggybank_),
                             Truncate(usable_time - allocated_move_time_));
  piggybank_ = Truncate(piggybank_ + plan->deposit);
}

void SmoothTimeManager::LogPlan(const MovePlan& plan) const {
  LOG_FILE << std::fixed << std::setprecision(1)
           << "TMGR: MOVE TIME: allocated()=" << allocated_move_time_
           << "ms, expected(brutto)=" << plan.gross_time << "ms, expected(netto)=" << plan.net_time
           << "ms, timeuse=" << std::setprecision(5) << time_use_;
  LOG_FILE << std::fixed << std::setprecision(1)
           << "TMGR: MOVE NODES: avg_total_with_reuse(brutto)=" << plan.nodes_with_reuse
           << ", avg_total_without_reuse(brutto)=" << plan.nodes_per_move
           << ", reused=" << plan.reused_nodes << ", expected_new(brutto)=" << plan.new_nodes
           << ", tree_reuse=" << std::setprecision(5) << tree_reuse_;
  LOG_FILE << std::fixed << std::setprecision(1) << "TMGR: PIGGYBANK: total=" << piggybank_
           << "ms, increment=" << plan.deposit << "ms, longthink=" << plan.longthink
           << "ms, max=" << plan.piggybank_cap << "ms";
  LOG_FILE << std::fixed << std::setprecision(1)
           << "TMGR: REMAINING GAME: nodes=" << plan.nodes_left << ", moves=" << plan.moves_left
           << ", time=" << plan.time_left << "ms, nps=" << nps_;
}

float SmoothTimeManager::UpdateNps(const IterationStats& stats) {
  const std::lock_guard lock(mutex_);
  const int64_t time = stats.time_since_first_batch;
  if (time <= 0) return nps_;

  const float current = stats.nodes_since_movestart * 1000.0f / time;
  const float period = 1000 * params_.nps_update_period;
  if (nps_measured_ && time > last_move_time_ && current < nps_ && time < period) {
    // Follows the line through the previous estimate that meets the current speed at the end of the
    // period, since a search starts slower than it goes on.
    const float previous = last_move_time_ / period;
    const float at_start = (current * previous - nps_) / (previous - 1);
    nps_ = at_start + time / period * (current - at_start);
  } else {
    nps_ = current;
  }
  last_move_time_ = time;
  return nps_;
}

void SmoothTimeManager::UpdateEndOfMove(const IterationStats& stats, int64_t deadline,
                                        bool used_piggybank) {
  const std::lock_guard lock(mutex_);
  const int64_t actual = stats.time_since_movestart;
  const float rate = InAverageMoves(actual);
  const float ratio = allocated_move_time_ > 0 ? actual / allocated_move_time_ : 1.0f;
  const float expected = allocated_move_time_ * time_use_;
  const int64_t drawn = used_piggybank ? std::max<int64_t>(0, actual - deadline) : 0;

  nps_measured_ = true;
  piggybank_ -= drawn;
  time_use_ = std::max(params_.min_time_use, Smooth(time_use_, used_piggybank ? 1.0f : ratio, rate,
                                                    params_.time_use_half_life));
  last_move_nodes_ = stats.total_nodes;
  LOG_FILE << std::fixed << "TMGR: Updating endmove stats. actual_move_time=" << actual
           << "ms, allocated_move_time=" << allocated_move_time_ << "ms (ratio=" << ratio
           << "), expected_move_time=" << expected << "ms. New time_use=" << time_use_
           << ", update_rate=" << rate << " (avg_move_time=" << average_move_time_
           << "ms). piggybank_used=" << drawn << "ms";
}

const char* SmoothStopper::PiggybankReason(const IterationStats& stats) const {
  if (stats.time_usage_hint == IterationStats::TimeUsageHint::kNeedMoreTime) {
    return "requested by search.";
  }
  if (stats.time_since_first_batch <= force_piggybank_ms_) {
    return "forced used in the beginning of the move.";
  }
  if (trend_.CanBestMoveBeOvertaken(extended_deadline_)) return "bestmove can be overtaken.";
  return nullptr;
}

bool SmoothStopper::ShouldStop(const IterationStats& stats, StoppersHints* hints) {
  const int64_t elapsed = stats.time_since_movestart;
  hints->SetEstimatedNps(manager_->UpdateNps(stats));
  trend_.Update(elapsed, stats.edge_n);

  const char* const piggybank_reason = PiggybankReason(stats);
  const int64_t limit = piggybank_reason ? extended_deadline_ : deadline_;
  hints->UpdateRemainingTime(limit - elapsed);
  if (piggybank_reason && elapsed >= deadline_ && !used_piggybank_.exchange(true)) {
    LOG_FILE << "Entering piggybank, reason: " << piggybank_reason;
  }

  if (elapsed < limit) return false;
  LOG_FILE << "Stopping search: Ran out of time. elapsed=" << elapsed << " limit=" << limit
           << " piggy=" << (piggybank_reason != nullptr);
  return true;
}

}  // namespace

std::unique_ptr<TimeManager> MakeSmoothTimeManager(int64_t overhead, const OptionsDict& params) {
  return std::make_unique<SmoothTimeManager>(overhead, params);
}

}  // namespace tyxlab
