/*
 * Checks how raw network outputs become the priors on a node's edges. PriorsFor follows the path
 * of a real node: logits to priors, then noise, then reading back what the edges kept. Results are
 * compared with a tolerance, since both the fast exponential and the edges' rounding are inexact.
 */
#include "mcts/policy.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace tyxlab {
namespace {

using testing::FloatNear;
using testing::Pointwise;

std::vector<float> PriorsFor(std::vector<float> logits, float temperature, float noise = 0.0f,
                             double alpha = 0.0) {
  Node node;
  node.CreateEdges(std::span(kIdxToMove).first(logits.size()));
  SetPriorsFromLogits(&node, logits, temperature);
  ApplyDirichletNoise(&node, noise, alpha);
  std::vector<float> priors;
  for (const Edge& edge : node.GetEdges()) priors.push_back(edge.GetP());
  return priors;
}

TEST(ApproxExp2, StaysCloseToThePower) {
  // A step of 1/32 is exact in binary, so the loop does not drift and also meets the whole
  // numbers.
  for (float x = -125.0f; x < 4.0f; x += 1.0f / 32) {
    ASSERT_NEAR(ApproxExp2(x) / std::exp2(x), 1.0f, 0.003f) << x;
  }
}

// At temperature 2, ln 9 is halved to ln 3, which gives 1 : 3. Logits of 1000 would overflow a
// plain exponential, and a NaN logit must leave its move with almost nothing.
TEST(Policy, PriorsAreTheSoftmax) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> logits;
    float temperature;
    std::vector<float> priors;
  } kCases[] = {
      {{-7.0f}, 1.0f, {1.0f}},
      {{0.0f, std::log(9.0f)}, 1.0f, {0.1f, 0.9f}},
      {{0.0f, std::log(9.0f)}, 2.0f, {0.25f, 0.75f}},
      {{1000.0f, 0.0f, 1000.0f}, 1.0f, {0.5f, 0.0f, 0.5f}},
      {{nan, 3.0f, nan}, 1.0f, {0.0f, 1.0f, 0.0f}},
  };
  for (const auto& [logits, temperature, priors] : kCases) {
    EXPECT_THAT(PriorsFor(logits, temperature), Pointwise(FloatNear(0.002f), priors));
  }
}

TEST(Policy, NoiseReplacesItsShareOfThePriors) {
  const std::vector<float> logits = {100.0f, 0.0f, 0.0f, 0.0f};
  // So large an alpha makes the noise all but uniform.
  const std::vector<float> mixed = {0.7f, 0.1f, 0.1f, 0.1f};
  // The first prior becomes 0.6 * 1 + 0.4 / 4 = 0.7, and the others get 0.4 / 4 = 0.1. An alpha of
  // zero leaves the priors as they were.
  EXPECT_THAT(PriorsFor(logits, 1.0f, 0.4f, 1e7), Pointwise(FloatNear(0.002f), mixed));
  EXPECT_EQ(PriorsFor(logits, 1.0f, 0.4f, 0.0), PriorsFor(logits, 1.0f));
}

}  // namespace
}  // namespace tyxlab
