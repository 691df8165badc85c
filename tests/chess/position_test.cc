/*
 * Checks the counters of a position and what a history of positions knows: repetitions, length,
 * result and hash. Most cases build a history by playing moves from a FEN and look at its last
 * position. Several compare two histories that end alike but were reached differently, since that
 * is where repetition and castling data can go wrong.
 */
#include "chess/position.h"

#include <gtest/gtest.h>

#include "support/chess.h"

namespace tyxlab {
namespace {

// Four plies that restore the start position. The blanks at both ends let it be joined to other
// moves.
const std::string kKnightsOutAndBack = " g1f3 g8f6 f3g1 f6g8 ";

PositionHistory FromStart(std::string_view moves) {
  return PlayGame(ChessBoard::kStartposFen, moves);
}

TEST(Position, TakesItsCountersFromTheFen) {
  EXPECT_EQ(Position::FromFen("k7/8/K7 w - - 10 20").GetRule50Ply(), 10);
  // Move 20 with White to move is 2 * (20 - 1) = 38 plies. Black to move adds one, so move 0 gives
  // -1.
  EXPECT_EQ(Position::FromFen("k7/8/K7 w - - 10 20").GetGamePly(), 38);
  EXPECT_EQ(Position::FromFen("k7/8/K7 b - - 0 0").GetGamePly(), -1);
}

TEST(PositionHistory, CountsRepetitions) {
  // The cycle length counts back to the nearest earlier occurrence. In the third case the start
  // position stands at plies 0, 4 and 12, which gives 2 repetitions and a cycle of 8. The last
  // field looks at the whole stretch since the last pawn move or capture, so it stays true after
  // b1c3 and turns false after e2e4.
  const struct {
    std::string moves;
    int repetitions;
    int cycle_length;
    bool any_since_zeroing;
  } kCases[] = {
      {"g1f3 g8f6 f3g1", 0, 0, false},
      {kKnightsOutAndBack, 1, 4, true},
      {kKnightsOutAndBack + "g1f3 g8f6 f3d4 f6d5 d4f3 d5f6 f3g1 f6g8", 2, 8, true},
      {kKnightsOutAndBack + "b1c3", 0, 0, true},
      {kKnightsOutAndBack + "e2e4", 0, 0, false},
      {"e2e4 e7e5" + kKnightsOutAndBack, 1, 4, true},
      // The same pieces on the same squares, but a castling or an en-passant right has gone.
      {"e2e4 e7e5 e1e2 e8e7 e2e1 e7e8", 0, 0, false},
      {"e2e4 a7a6 e4e5 d7d5" + kKnightsOutAndBack, 0, 0, false},
  };
  for (const auto& [moves, repetitions, cycle_length, any_since_zeroing] : kCases) {
    const PositionHistory history = FromStart(moves);
    EXPECT_EQ(history.Last().GetRepetitions(), repetitions) << moves;
    EXPECT_EQ(history.Last().GetCycleLength(), cycle_length) << moves;
    EXPECT_EQ(history.HasRepetitionSinceLastZeroing(), any_since_zeroing) << moves;
  }
}

TEST(PositionHistory, ShortensAndRestarts) {
  PositionHistory history = FromStart(kKnightsOutAndBack);
  // There are five positions, so trimming to nine changes nothing, and Pop leaves four.
  history.Trim(9);
  history.Pop();
  EXPECT_EQ(history.GetLength(), 4);
  history.Trim(2);
  EXPECT_EQ(GetFen(history.Last()), GetFen(FromStart("g1f3").Last()));
  // The arguments are the fifty-move counter and the game ply: ply 7 is Black's turn at move 4.
  history.Reset(ChessBoard("k7/8/K7 b"), 3, 7);
  EXPECT_EQ(history.GetLength(), 1);
  EXPECT_EQ(GetFen(history.Starting()), "k7/8/K7/8/8/8/8/8 b - - 3 4");
}

TEST(PositionHistory, KnowsHowGamesEnd) {
  // The start position counts as the first occurrence, so two round trips make the third and a
  // draw. A quiet move from 99 reaches 100 plies and draws, unless it gives mate, which takes
  // precedence.
  const struct {
    const char* fen;
    std::string moves;
    GameResult result;
  } kCases[] = {
      {ChessBoard::kStartposFen, "f2f3 e7e5 g2g4 d8h4", GameResult::BLACK_WON},
      {ChessBoard::kStartposFen, kKnightsOutAndBack, GameResult::UNDECIDED},
      {ChessBoard::kStartposFen, kKnightsOutAndBack + kKnightsOutAndBack, GameResult::DRAW},
      {"k7/2Q5/K7 b", "", GameResult::DRAW},
      {"k7/8/KB6 w", "", GameResult::DRAW},
      {"k7/7R/K7 w - - 98", "h7g7", GameResult::UNDECIDED},
      {"k7/7R/K7 w - - 99", "h7g7", GameResult::DRAW},
      {"k7/7R/1K6 w - - 99", "h7h8", GameResult::WHITE_WON},
  };
  for (const auto& [fen, moves, result] : kCases) {
    EXPECT_EQ(PlayGame(fen, moves).ComputeGameResult(), result) << fen << ' ' << moves;
  }
}

TEST(PositionHistory, HashesToIndependentlyComputedValues) {
  // Fixed values catch a change in the hash that comparing two hashes would miss. The second call
  // asks for eight positions from a history of two.
  EXPECT_EQ(FromStart("g1f3").HashLast(1), 0x42a8f60290a5380du);
  EXPECT_EQ(FromStart("g1f3").HashLast(8), 0x244ba1e465cabc81u);
}

TEST(PositionHistory, HashesRepetitionsButNotRookFiles) {
  const PositionHistory repeated = FromStart(kKnightsOutAndBack);
  // Both positions have the same FEN, counters included, so only the repetition can tell the
  // hashes apart.
  EXPECT_NE(repeated.HashLast(1), PlayGame(GetFen(repeated.Last())).HashLast(1));

  const PositionHistory played = PlayGame("4k3/8/8/8/8/8/8/4K2R w K", "h1h2");
  const PositionHistory read = PlayGame(GetFen(played.Last()));
  // Makes sure the two boards really remember different rook files. With no castling right left,
  // that difference must reach neither equality nor the hash.
  ASSERT_NE(played.Last().GetBoard().castlings().our_kingside_rook,
            read.Last().GetBoard().castlings().our_kingside_rook);
  EXPECT_EQ(played.Last().GetBoard(), read.Last().GetBoard());
  EXPECT_EQ(played.HashLast(1), read.HashLast(1));
}

}  // namespace
}  // namespace tyxlab
