/*
 * Pins the exact text of the status lines that describe single games and running tallies. Each
 * test fills some fields of a report struct, leaves the others at their defaults and compares what
 * the formatter returns. The tests share no state.
 */
#include "selfplay/reports.h"

#include <gmock/gmock.h>

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(Reports, AGameLineHasOnlyWhatIsKnown) {
  EXPECT_THAT(FormatGameInfo({}), ElementsAre("gameready play_start_ply 0"));
  EXPECT_THAT(FormatGameInfo({.result = GameResult::WHITE_WON,
                              .start_fen = ChessBoard::kStartposFen,
                              .moves = {Move("e2e4"), Move("e7e5")},
                              .game_id = 3,
                              .player1_black = false}),
              ElementsAre("gameready gameid 3 play_start_ply 0 player1 white result whitewon "
                          "moves e2e4 e7e5"));
  // A game_id of 0 is printed, so zero does not count as unset. The threshold gets a line of its
  // own ahead of the game's line.
  EXPECT_THAT(FormatGameInfo({.result = GameResult::DRAW,
                              .training_file = "a/b.gz",
                              .start_fen = "k7/8/8/8/8/8/8/K7 w - - 0 1",
                              .play_start_ply = 2,
                              .game_id = 0,
                              .player1_black = true,
                              .resign_fp_threshold = 2.5f}),
              ElementsAre("resign_report fp_threshold 2.500000",
                          "gameready trainingfile a/b.gz gameid 0 play_start_ply 2 player1 black "
                          "result draw from_fen k7/8/8/8/8/8/8/K7 w - - 0 1"));
}

TEST(Reports, ATallyLineHasBothColoursAndTheTotals) {
  // The rows are wins, draws and losses; the columns are player 1 as White and as Black. Here 3
  // wins and 2 draws in 6 games score 4/6, so Elo is 400 * log10(2) = 120.41.
  EXPECT_EQ(FormatTournament({.outcome_counts = {{{2, 1}, {1, 1}, {0, 1}}},
                              .total_moves = 300,
                              .total_nodes = 123456}),
            "tournamentstatus P1: +3 -1 =2 Win: 66.67% Elo: 120.41 LOS: 84.13% P1-W: +2 -0 =1 "
            "P1-B: +1 -1 =1 npm 411.520000 nodes 123456 moves 300");
  EXPECT_EQ(FormatTournament({.is_finished = true}),
            "tournamentstatus final P1: +0 -0 =0 P1-W: +0 -0 =0 P1-B: +0 -0 =0 npm 0.000000 "
            "nodes 0 moves 0");
}

// Elo is finite only for a score strictly between 0 and 1, and LOS needs a decisive game. One draw
// in 10 games scores 0.05, which gives -400 * log10(19) = -511.50.
TEST(Reports, ATallyLineLeavesOutUndefinedFigures) {
  const struct {
    int wins, draws, losses;
    const char* text;
  } kCases[] = {
      {0, 1, 0, "=1 Win: 50.00% Elo: -0.00 P1-W"},
      {0, 0, 1, "=0 LOS: 15.87% P1-W"},
      {1, 0, 0, "=0 Win: 100.00% LOS: 84.13% P1-W"},
      {0, 1, 9, "=1 Win:  5.00% Elo: -511.50 LOS:  0.13% P1-W"},
  };
  for (const auto& [wins, draws, losses, text] : kCases) {
    EXPECT_THAT(FormatTournament({.outcome_counts = {{{wins, 0}, {draws, 0}, {losses, 0}}}}),
                HasSubstr(text));
  }
}

}  // namespace
}  // namespace tyxlab
