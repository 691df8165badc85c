/*
 * Plays moves on boards and compares the outcome as FEN text, converts castling between its two
 * notations, and checks which sets of pieces are enough to mate. The move cases travel from a FEN
 * through PlayGame and back out through GetFen, so a failure there can also come from reading or
 * printing rather than from ApplyMove.
 */
#include "chess/board.h"

#include <gtest/gtest.h>

#include "support/chess.h"

namespace tyxlab {
namespace {

TEST(ApplyMove, UpdatesPiecesRightsAndCounters) {
  // Starts with 5 quiet plies at move 9, so two quiet plies give "7 10": the move number rises
  // only after Black's ply. The capture h1h8 resets the first counter to 0 and takes K and k away
  // together, which leaves Qq.
  const char* const kRooks = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 9";
  const struct {
    const char* fen;
    const char* moves;
    const char* result;
  } kCases[] = {
      {ChessBoard::kStartposFen, "e2e4",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"4k3/3p4/8/4P3/8/8/8/4K3 b", "d7d5", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2"},
      {"4k3/3p4/8/4P3/8/8/8/4K3 b", "d7d5 e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 2"},
      {"4k3/3p4/8/4P3/8/8/8/4K2R b K", "d7d5 e1g1", "4k3/8/8/3pP3/8/8/8/5RK1 b - - 1 2"},
      {kRooks, "e1h1 e8a8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 7 10"},
      {kRooks, "a1a2 h8h7", "r3k3/7r/8/8/8/8/R7/4K2R w Kq - 7 10"},
      {kRooks, "e1e2", "r3k2r/8/8/8/8/8/4K3/R6R b kq - 6 9"},
      {kRooks, "h1h8", "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 9"},
      {"4k2r/6K1/8/8/8/8/8/8 w k", "g7h8", "4k2K/8/8/8/8/8/8/8 b - - 0 1"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w q", "b7a8n", "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"k7/8/8/8/8/8/8/5KR1 w G", "f1g1", "k7/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"k7/8/8/8/8/8/8/3R2K1 w D", "g1d1", "k7/8/8/8/8/8/8/2KR4 b - - 1 1"},
  };
  for (const auto& [fen, moves, result] : kCases) {
    EXPECT_EQ(GetFen(PlayGame(fen, moves).Last()), result) << moves;
  }
}

TEST(Castling, ConvertsAndPlaysInEitherNotation) {
  const ChessBoard board("4k3/8/8/8/8/8/8/R3K2R w KQ");
  for (const auto& [two_squares, onto_rook] :
       {std::pair(Move("e1g1"), Move("e1h1")), std::pair(Move("e1c1"), Move("e1a1"))}) {
    EXPECT_EQ(board.ToRookSquareCastling(two_squares), onto_rook);
    EXPECT_EQ(board.ToTwoSquareCastling(onto_rook), two_squares);
    ChessBoard first = board;
    ChessBoard second = board;
    first.ApplyMove(two_squares);
    second.ApplyMove(onto_rook);
    EXPECT_EQ(first, second);
  }
}

TEST(Castling, LeavesLookalikesUnconverted) {
  // In turn: a rook, not the king, goes from e1 to h1; the king castles from f1, which has no
  // two-square form; and e1c1 already names the rook's own square.
  EXPECT_EQ(ChessBoard("k7/8/8/8/8/8/K7/4R3 w").ToTwoSquareCastling(Move("e1h1")), Move("e1h1"));
  EXPECT_EQ(ChessBoard("k7/8/8/8/8/8/8/5K1R w H").ToTwoSquareCastling(Move("f1h1")), Move("f1h1"));
  EXPECT_EQ(ChessBoard("k7/8/8/8/8/8/8/2R1K3 w C").ToRookSquareCastling(Move("e1c1")),
            Move("e1c1"));
}

TEST(MatingMaterial, TakesMoreThanOneMinorPieceOrOneColourOfBishops) {
  // Rows left out at the end are empty. The bishops on b8, b6 and d6 share one colour and cannot
  // mate, while b8 and c6 differ in colour and count as enough.
  for (const char* fen : {"k7/8/K7", "k7/8/KN6", "kb6/8/K7", "kb6/8/KB1B4"}) {
    EXPECT_FALSE(ChessBoard(fen).HasMatingMaterial()) << fen;
  }
  for (const char* fen :
       {"k7/8/KP6", "k7/8/KR6", "kq6/8/K7", "k7/8/KNN5", "kb6/8/KN6", "kb6/8/K1B5"}) {
    EXPECT_TRUE(ChessBoard(fen).HasMatingMaterial()) << fen;
  }
}

}  // namespace
}  // namespace tyxlab
