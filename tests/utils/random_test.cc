/*
 * Samples the shared generator to check the bounds of its integers and the averages of its other
 * draws.
 */
#include "utils/random.h"

#include <gmock/gmock.h>

#include <set>

namespace tyxlab {
namespace {

TEST(Random, IntegersReachBothEnds) {
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(Random::Get().GetInt(-1, 1));
  EXPECT_THAT(seen, testing::ElementsAre(-1, 0, 1));
}

TEST(Random, DrawsHaveTheirMeans) {
  constexpr int kDraws = 20000;
  double uniform = 0.0;
  double gamma = 0.0;
  for (int i = 0; i < kDraws; ++i) {
    uniform += Random::Get().GetFloat(10.0f);
    gamma += Random::Get().GetGamma(0.3, 2.0);
  }
  // Each margin is about ten standard errors.
  EXPECT_NEAR(uniform / kDraws, 5.0, 0.2);
  // A gamma distribution's mean is shape times scale, here 0.3 * 2.0 = 0.6.
  EXPECT_NEAR(gamma / kDraws, 0.6, 0.08);
}

}  // namespace
}  // namespace tyxlab
