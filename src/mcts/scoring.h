// The terms by which the search compares the children of a node. A child's score is its utility (Q,
// or the first-play urgency while it has no visits, plus the moves-left term) and an exploration
// bonus U that shrinks as it is visited.
//
// Visit counts depend on the last bit of these results, so the order and the precision of every
// operation matter.

#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "mcts/node.h"
#include "mcts/params.h"

namespace tyxlab {

// The natural logarithm of a positive number, to within 0.006: the exponent, plus a parabola
// through the mantissa.
inline float ApproxLn(float x) {
  const auto bits = std::bit_cast<uint32_t>(x);
  const auto biased_exponent = static_cast<float>(bits >> 23);
  const float fraction = std::bit_cast<float>((bits & 0x7FFFFF) | 0x3F800000) - 1.0f;
  const float rest = (fraction * -0.346555233f + 1.34655523f) * fraction - 127.0f;
  return (biased_exponent + rest) * 0.693147182f;
}

inline float EffectiveCpuct(const SearchParams::Exploration& exploration, uint32_t n) {
  const float base = exploration.cpuct_base;
  return exploration.cpuct +
         exploration.cpuct_factor * ApproxLn((static_cast<float>(n) + base) / base);
}

// The factor that the exploration bonuses of all the node's children share.
inline float PuctMultiplier(const SearchParams::Exploration& exploration, const Node& node) {
  const double children_visits = std::max(node.GetChildrenVisits(), 1u);
  return static_cast<float>(EffectiveCpuct(exploration, node.GetN()) * std::sqrt(children_visits));
}

inline float ExplorationBonus(float prior, float puct_multiplier, uint32_t visits_started) {
  return prior * puct_multiplier / static_cast<float>(visits_started + 1);
}

// The Q of the node's unvisited children. The draw score is that of the player who moves there.
inline float FirstPlayUrgency(const SearchParams::Exploration& exploration, const Node& node,
                              float draw_score, float visited_policy) {
  if (exploration.fpu_absolute) return exploration.fpu_value;
  return -node.GetQ(-draw_score) - exploration.fpu_value * std::sqrt(visited_policy);
}

inline float FirstPlayUrgency(const SearchParams::Exploration& exploration, const Node& node,
                              float draw_score) {
  return FirstPlayUrgency(exploration, node, draw_score, node.GetVisitedPolicy());
}

// Favours those children of one node that win sooner or lose later.
class MovesLeftUtility {
 public:
  // `supported` tells whether the network estimates the moves left.
  MovesLeftUtility(const SearchParams::MovesLeft& params, bool supported, const Node& parent)
      : params_(params),
        active_(supported && std::abs(parent.GetWL()) > params.threshold),
        parent_m_(parent.GetM()) {}

  float operator()(const EdgeAndNode& child, float q) const {
    if (!active_ || !child.IsVisited()) return 0.0f;
    const float effect = std::clamp(params_.slope * (child.node->GetM() - parent_m_),
                                    -params_.max_effect, params_.max_effect);
    const float weight = params_.quadratic_factor * q * q +
                         (std::abs(q) * params_.scaled_factor + params_.constant_factor);
    return weight * (std::copysign(1.0f, -q) * effect);
  }

 private:
  const SearchParams::MovesLeft& params_;
  bool active_;
  float parent_m_;
};

}  // namespace tyxlab
