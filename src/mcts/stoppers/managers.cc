/*
 * Reads the clock of the side to move from the `go` parameters, estimates how many moves it must
 * last for, and wraps a finished budget in a time limit.
 */
#include "mcts/stoppers/managers.h"

#include <algorithm>
#include <cmath>

#include "mcts/stoppers/stoppers.h"
#include "mcts/stoppers/truncate.h"
#include "utils/logging.h"

namespace tyxlab {

float PlayerClock::MovesToPlanFor(float moves_left) const {
  return moves_to_go ? std::min(static_cast<float>(*moves_to_go), moves_left) : moves_left;
}

std::optional<PlayerClock> GetPlayerClock(const GoParams& params, const NodeTree& tree) {
  const bool black = tree.IsBlackToMove();
  const std::optional<int64_t>& time = black ? params.btime : params.wtime;
  if (params.IsInfinite() || !time) return std::nullopt;

  const int increment = static_cast<int>((black ? params.binc : params.winc).value_or(0));
  // An empty optional compares less than 0, so a missing movestogo ends up as nullopt just like a
  // zero or negative one. MovesToPlanFor then falls back on the estimate.
  return PlayerClock{.time = *time,
                     .increment = std::max(increment, 0),
                     .moves_to_go = params.movestogo > 0 ? params.movestogo : std::nullopt};
}

float EstimateMovesLeft(int ply, float midpoint, float steepness) {
  const float move = ply * 0.5f;
  // A FEN with the move number 0 has a negative ply, of which there is no fractional power.
  const float progress = std::max(move, 0.0f) / midpoint;
  // At ply 0 this gives the midpoint itself. With midpoint 51.5 and steepness 7, ply 103 has
  // progress 1 and gives 51.5 * 3^(1/7) - 51.5, about 8.7 moves.
  return midpoint * std::pow(1 + 2 * std::pow(progress, steepness), 1 / steepness) - move;
}

std::unique_ptr<SearchStopper> MakeBudgetStopper(float budget, const PlayerClock& clock,
                                                 int64_t overhead) {
  LOG_FILE << "Budgeted time for the move: " << budget << "msRemaining time " << clock.time
           << "ms(-" << overhead << "ms overhead)";
  return std::make_unique<TimeLimitStopper>(Truncate(budget));
}

}  // namespace tyxlab
