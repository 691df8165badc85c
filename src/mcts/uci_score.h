// The search's values in the units that interfaces show.

#pragma once

#include <optional>
#include <string_view>

#include "chess/callbacks.h"

namespace tyxlab {

// By the formula that a value of the ScoreType option names. `q` is `wl` with the draw score.
std::optional<int> ComputeScore(std::string_view score_type, float wl, float q);

// The moves to mate after a move whose result is proven, with the sign of that result. The tables
// give no distance to mate, which 100 extra moves stand for.
int ComputeMate(float wl, float plies_left, bool from_tablebase);

// The three add up to 1000.
ThinkingInfo::WDL ComputeWdl(float wl, float d);

}  // namespace tyxlab
