// Turns the network's policy output into the priors of a node's edges.

#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "mcts/node.h"

namespace tyxlab {

// Two to the power of x, for x below 128, to within 0.3%: a parabola through the fraction, with the
// whole part added to its exponent. What is too small for a float, or not a number, gives 0.
inline float ApproxExp2(float x) {
  if (!(x >= -126.0f)) return 0.0f;
  const auto whole = static_cast<int32_t>(x >= 0.0f ? x : x - 1.0f);
  const float fraction = x - static_cast<float>(whole);
  const float mantissa = (0.33976606f * fraction + 0.66023391f) * fraction + 1.0f;
  return std::bit_cast<float>(std::bit_cast<int32_t>(mantissa) + whole * (1 << 23));
}

// Sets the priors to the softmax of one logit for each edge. It overwrites the logits.
void SetPriorsFromLogits(Node* node, std::span<float> logits, float temperature);

// Replaces the share `epsilon` of the priors by a draw from a Dirichlet distribution.
void ApplyDirichletNoise(Node* node, float epsilon, double alpha);

}  // namespace tyxlab
