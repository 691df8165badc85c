/*
 * Checks two parts of move scoring: the fast logarithm, against std::log, and the bonus for the
 * expected game length, on a parent with a single child.
 */
#include "mcts/scoring.h"

#include <gmock/gmock.h>

#include <cmath>

#include "support/visits.h"

namespace tyxlab {
namespace {

TEST(ApproxLn, StaysCloseToTheLogarithm) {
  // Growing by 1% covers nine decades evenly in few steps.
  for (float x = 1.0f; x < 1e9f; x *= 1.01f) ASSERT_NEAR(ApproxLn(x), std::log(x), 0.006f) << x;
}

TEST(MovesLeftUtility, PrefersShortWinsAndLongLosses) {
  const SearchParams::MovesLeft params{.max_effect = 0.05f,
                                       .threshold = 0.2f,
                                       .slope = 0.01f,
                                       .constant_factor = 0.25f,
                                       .scaled_factor = 1.0f,
                                       .quadratic_factor = 1.0f};
  // With Q at a half, the three factors add up to 1.
  const struct {
    bool supported;
    float parent_wl;
    float child_q;
    float child_m;
    float utility;
  } kCases[] = {
      {true, -0.5f, 0.5f, 38, 0.02f}, {true, -0.5f, 0.5f, 42, -0.02f},
      {true, 0.5f, -0.5f, 42, 0.02f}, {true, -0.5f, 0.5f, 10, 0.05f},
      {true, -0.1f, 0.5f, 38, 0.0f},  {false, -0.5f, 0.5f, 38, 0.0f},
  };
  for (const auto& [supported, parent_wl, child_q, child_m, utility] : kCases) {
    Node parent;
    Visit(&parent, 1, parent_wl, 0.0f, 40.0f);
    Visit(parent.CreateSingleChildNode(Move("e2e4")), 1, child_q, 0.0f, child_m);
    EXPECT_FLOAT_EQ(MovesLeftUtility(params, supported, parent)(*parent.Edges().begin(), child_q),
                    utility);
  }
}

}  // namespace
}  // namespace tyxlab
