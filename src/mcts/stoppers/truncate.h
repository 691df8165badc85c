// The one way in which this folder turns a float into an integer. Clocks and parameters come from
// the user, so any formula here can overflow or yield a not-a-number.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tyxlab {

// The integer part of a time or a node count. A not-a-number gives 0, so that a budget that makes
// no sense never loses on time.
inline int64_t Truncate(double value) {
  // Beyond any clock or tree, and still small enough to be summed over any game.
  constexpr double kLimit = 1e12;
  return std::isnan(value) ? 0 : static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace tyxlab
