/*
 * Fixes the numbers reported for scores, mate distances and win, draw and loss shares.
 */
#include "mcts/uci_score.h"

#include <gmock/gmock.h>

namespace tyxlab {
namespace {

TEST(UciScore, FollowsTheChosenFormula) {
  const std::pair<const char*, int> kScores[] = {
      {"centipawn", 89},       {"centipawn_with_drawscore", -37}, {"centipawn_2019", 147},
      {"centipawn_2018", 284}, {"win_percentage", 7500},          {"Q", -2500},
      {"W-L", 5000},
  };
  for (const auto& [type, score] : kScores) {
    EXPECT_EQ(ComputeScore(type, 0.5f, -0.25f), score) << type;
  }
}

TEST(UciScore, CountsMovesToMate) {
  EXPECT_EQ(ComputeMate(1.0f, 0.0f, false), 1);
  EXPECT_EQ(ComputeMate(1.0f, 3.0f, false), 2);
  // Half the second argument, rounded down, plus one, with the sign of the first: 4 / 2 + 1 = 3.
  // The true in the next case adds 100 to 6.
  EXPECT_EQ(ComputeMate(-1.0f, 4.0f, false), -3);
  EXPECT_EQ(ComputeMate(1.0f, 10.0f, true), 106);
}

TEST(UciScore, WinDrawAndLossAddUpToAThousand) {
  EXPECT_THAT(ComputeWdl(0.2f, 0.7f), testing::FieldsAre(250, 700, 50));
  // The win share is (1 + 1 - 0.2) / 2 = 0.9. The loss would be -0.1, so it becomes 0 and the draw
  // shrinks to 100.
  EXPECT_THAT(ComputeWdl(1.0f, 0.2f), testing::FieldsAre(900, 100, 0));
  EXPECT_THAT(ComputeWdl(0.125f, 0.0f), testing::FieldsAre(563, 0, 437));
}

}  // namespace
}  // namespace tyxlab
