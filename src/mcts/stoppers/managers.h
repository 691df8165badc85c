// The four time managers that the TimeManager option can name, and the arithmetic they share. Each
// looks only at the clock; MakeTimeManager adds the limits that hold under all of them. Times are
// in milliseconds.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "mcts/stoppers/time_manager.h"

namespace tyxlab {

// Each reads its parameters at once, and throws for one that is out of range.
std::unique_ptr<TimeManager> MakeLegacyTimeManager(int64_t overhead, const OptionsDict& params);
std::unique_ptr<TimeManager> MakeSmoothTimeManager(int64_t overhead, const OptionsDict& params);
std::unique_ptr<TimeManager> MakeSimpleTimeManager(int64_t overhead, const OptionsDict& params);
std::unique_ptr<TimeManager> MakeAlphazeroTimeManager(int64_t overhead, const OptionsDict& params);

// The clock of the side to move.
struct PlayerClock {
  int64_t time = 0;
  // Never negative.
  int increment = 0;
  // Moves until the next time control, at least 1.
  std::optional<int> moves_to_go{};

  // The number of moves that the time must last for, in a game with `moves_left` still to play.
  float MovesToPlanFor(float moves_left) const;
};

// Nothing when the move has no clock to respect.
std::optional<PlayerClock> GetPlayerClock(const GoParams& params, const NodeTree& tree);

// The median number of moves still to play, when game lengths follow a log-logistic distribution
// whose median is `midpoint` moves.
float EstimateMovesLeft(int ply, float midpoint, float steepness);

// A stopper for a budget that is never exceeded and never paid back.
std::unique_ptr<SearchStopper> MakeBudgetStopper(float budget, const PlayerClock& clock,
                                                 int64_t overhead);

}  // namespace tyxlab
