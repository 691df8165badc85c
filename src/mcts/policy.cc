/*
 * Writes edge priors, first as a softmax of the logits and then, if asked, mixed with noise.
 * Neither step sorts the edges.
 */
#include "mcts/policy.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <vector>

#include "utils/random.h"

namespace tyxlab {

void SetPriorsFromLogits(Node* node, std::span<float> logits, float temperature) {
  float highest = -std::numeric_limits<float>::infinity();
  for (const float logit : logits) highest = std::max(highest, logit);

  const std::span<float> weights = logits;
  for (float& value : weights) {
    // With the highest logit subtracted, a positive temperature keeps exponents at or below 0,
    // within ApproxExp2's range.
    value = ApproxExp2((value - highest) / temperature * std::numbers::log2e_v<float>);
  }
  float total = 0.0f;
  for (const float weight : weights) total += weight;

  const float scale = total > 0.0f ? 1.0f / total : 1.0f;
  const std::span<Edge> edges = node->GetEdges();
  for (size_t i = 0; i < edges.size(); ++i) edges[i].SetP(weights[i] * scale);
}

void ApplyDirichletNoise(Node* node, float epsilon, double alpha) {
  // There is no gamma distribution of shape 0; its draws would all be 0.
  if (alpha <= 0.0) return;

  const std::span<Edge> edges = node->GetEdges();
  std::vector<float> noise(edges.size());
  float total = 0.0f;
  for (float& draw : noise) {
    draw = static_cast<float>(Random::Get().GetGamma(alpha, 1.0));
    total += draw;
  }
  // A tiny alpha can make every draw vanish; the priors then stay unchanged.
  if (total < std::numeric_limits<float>::min()) return;

  for (size_t i = 0; i < edges.size(); ++i) {
    // With epsilon 0.25, a noise share of 0.2 and a prior of 0.4 give 0.05 + 0.3 = 0.35.
    edges[i].SetP(noise[i] * epsilon / total + edges[i].GetP() * (1.0f - epsilon));
  }
}

}  // namespace tyxlab
