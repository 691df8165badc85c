/*
 * Tests the move generator against known counts, fixed move lists, and a slower method that tries
 * moves out on random boards. It also checks the two routes to legal moves, direct generation and
 * filtering pseudolegal moves, against each other. The last tests cover the step from a typed move
 * to the generator's own form, which is seen from the mover's side and writes castling as king
 * onto rook.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/chess.h"
#include "support/matchers.h"
#include "support/move_checks.h"

namespace tyxlab {
namespace {

TEST(MoveGeneration, MatchesPublishedCounts) {
  const struct {
    const char* fen;
    int depth;
    uint64_t count;
  } kCases[] = {
      {ChessBoard::kStartposFen, 5, 4865609},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w", 6, 11030083},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq", 4, 422333},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ", 4, 2103487},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf", 5, 8146062},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe", 4, 667366},
      {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE", 4, 273318},
  };
  for (const auto& [fen, depth, count] : kCases) {
    EXPECT_EQ(CountMoveSequences(ChessBoard(fen), depth), count) << fen;
  }
}

TEST(MoveGeneration, KeepsItsOrder) {
  // Moves come by starting square, a1 first. A pawn's pushes precede its captures, and an en
  // passant capture takes its place by target square: e5d6 stands before e5f6 whichever of the two
  // it is. Castling follows the king's ordinary steps, and promotions run queen, rook, bishop,
  // knight.
  const struct {
    const char* fen;
    const char* moves;
  } kCases[] = {
      {ChessBoard::kStartposFen,
       "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
       "h2h3 h2h4"},
      {"k2n1n2/4P3/8/8/8/8/8/7K w",
       "h1g1 h1g2 h1h2 e7e8q e7e8r e7e8b e7e8n e7d8q e7d8r e7d8b e7d8n e7f8q e7f8r e7f8b e7f8n"},
      {"4k3/8/8/8/8/p6p/P6P/R3K2R w KQ",
       "a1b1 a1c1 a1d1 e1d1 e1f1 e1d2 e1e2 e1f2 e1a1 e1h1 h1f1 h1g1"},
      {"7k/8/8/8/8/2p5/p7/Q1K5 w", "a1b1 a1a2 a1b2 a1c3 c1d1 c1c2"},
      {"k7/8/5n2/3pP3/8/8/8/7K w - d6", "h1g1 h1g2 h1h2 e5e6 e5d6 e5f6"},
      {"k7/8/3n4/4Pp2/8/8/8/7K w - f6", "h1g1 h1g2 h1h2 e5e6 e5d6 e5f6"},
  };
  for (const auto& [fen, moves] : kCases) {
    EXPECT_EQ(MovesText(ChessBoard(fen).GenerateLegalMoves()), moves) << fen;
  }
}

TEST(MoveGeneration, TellsPseudolegalFromLegal) {
  // The pseudolegal list already leaves out steps onto attacked squares and castling out of or
  // through check. What remains for the legality test is, for example, a retreat along a checking
  // line, where the king itself hid f4 from the rook on a4, or an en passant capture that removes
  // both pawns between a rook and the king.
  const struct {
    const char* why;
    const char* fen;
    const char* move;
    bool pseudolegal;
    bool legal;
  } kCases[] = {
      {"castling into check", "k5r1/8/8/8/8/8/8/4K2R w K", "e1h1", true, false},
      {"castling through check", "k4r2/8/8/8/8/8/8/4K2R w K", "e1h1", false, false},
      {"castling out of check", "k3r3/8/8/8/8/8/8/4K2R w K", "e1h1", false, false},
      {"only the rook passes an attack", "kr6/8/8/8/8/8/8/R3K3 w Q", "e1a1", true, true},
      {"the king castles towards the centre", "k7/8/8/8/8/8/8/RK6 w A", "b1a1", true, true},
      {"the rook's destination is taken", "k7/8/8/8/8/8/8/RK1N4 w A", "b1a1", false, false},
      {"the castling rook was a shield", "k7/8/8/8/8/8/8/rRK5 w B", "c1b1", true, false},
      {"king and rook change places", "k7/8/8/8/8/8/8/5KR1 w G", "f1g1", true, true},
      {"retreat along the check", "k7/8/8/8/r3K3/8/8/8 w", "e4f4", true, false},
      {"step to an attacked square", "k7/8/8/r7/4K3/8/8/8 w", "e4e5", false, false},
      {"en passant opens the rank", "k7/8/8/r2pP2K/8/8/8/8 w - d6", "e5d6", true, false},
      {"en passant takes the checker", "k7/8/8/3pP3/4K3/8/8/8 w - d6", "e5d6", true, true},
      {"two knights give check", "k7/8/8/8/8/3n1n1R/8/4K3 w", "h3f3", true, false},
  };
  for (const auto& [why, fen, move, pseudolegal, legal] : kCases) {
    const ChessBoard board(fen);
    EXPECT_EQ(board.GeneratePseudolegalMoves().contains(Move(move)), pseudolegal) << why;
    EXPECT_EQ(board.GenerateLegalMoves().contains(Move(move)), legal) << why;
  }
}

// From nearly empty to nearly full, and mostly boards that no game reaches.
std::string RandomPlacement(std::mt19937& random) {
  // The remaining squares start as 0, which stands for empty. At most 61 letters are added to the
  // two kings, so at least one square stays free.
  std::array<char, kSquareCount> letters{'K', 'k'};
  std::generate_n(letters.begin() + 2, random() % 62, [&] { return "PNBRQpnbrq"[random() % 10]; });
  std::shuffle(letters.begin(), letters.end(), random);
  for (const BoardSquare square : BitBoard::OfRank(kRank1) | BitBoard::OfRank(kRank8)) {
    char& letter = letters[square.index()];
    // ChessBoard refuses pawns on the first and last rank, so they are taken off after the
    // shuffle.
    if (letter == 'P' || letter == 'p') letter = 0;
  }
  return FenPlacement(letters);
}

TEST(MoveGeneration, AgreesWithTryingEachMoveOnRandomBoards) {
  // The fixed seed repeats the same sequence of numbers in each run, and a failure prints the FEN.
  std::mt19937 random(1);
  for (int i = 0; i < 20000; ++i) {
    const std::string fen = RandomPlacement(random);
    const ChessBoard board(fen);
    // With the enemy king open to capture, the position is not one that legal play can reach, so
    // legality has no meaning to compare.
    if (board.CanCaptureKing()) continue;
    const MoveList legal = LegalMovesByTrial(board);
    ASSERT_EQ(board.GenerateLegalMoves().ToList(), legal) << fen;

    // The attack info belongs to this board and is worked out once, then shared by the checks of
    // all its pseudolegal moves.
    const KingAttackInfo info = board.GenerateKingAttackInfo();
    MoveList filtered = board.GeneratePseudolegalMoves().ToList();
    std::erase_if(filtered, [&](Move move) { return !board.IsLegalMove(move, info); });
    ASSERT_EQ(filtered, legal) << fen;
  }
}

TEST(MoveGeneration, HoldsMoreThan255Moves) {
  // A move count kept in eight bits would wrap on this board. Going through Position::FromFen also
  // shows that the white pieces do not already attack the black king.
  const Position position = Position::FromFen("QQQQQQBk/Q5RB/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w");
  EXPECT_GT(position.GetBoard().GenerateLegalMoves().size(), 255u);
}

TEST(ParseLegalMove, GivesTheMoversMoveWithCastlingOntoTheRook) {
  // The expected move is from the mover's side, so Black's e8c8 becomes e1a1 and a2a1N becomes
  // a7a8n. The text e1g1 stays as it is when the king already lands on its rook, or when a rook
  // makes the move.
  const struct {
    const char* fen;
    const char* text;
    const char* move;
  } kCases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1g1", "e1h1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1h1", "e1h1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "e8c8", "e1a1"},
      {"4k3/8/8/8/8/8/8/4K1R1 w G", "e1g1", "e1g1"},
      {"k7/8/8/8/8/8/8/1K2R3 w", "e1g1", "e1g1"},
      {"4k3/8/8/8/8/8/p7/4K3 b", "a2a1N", "a7a8n"},
  };
  for (const auto& [fen, text, move] : kCases) {
    EXPECT_EQ(ChessBoard(fen).ParseLegalMove(text), Move(move)) << fen << ' ' << text;
  }
}

TEST(ParseLegalMove, RefusesEverythingElse) {
  // Only the K right is given, so both spellings of queenside castling fail although the rook
  // stands on a1. The promotion a7a8 fails for want of a piece letter, and e2e4q for having one.
  const ChessBoard board("4k3/P7/8/8/8/8/4P3/R3K2R w K");
  for (const std::string text :
       {"e2e5", "e1c1", "e1a1", "e1g1q", "e2e4q", "a7a8", "e8e7", "d4d5", "a1a1", "z9z9", ""}) {
    EXPECT_THAT([&] { board.ParseLegalMove(text); }, Raises("Bad move: " + text));
  }
}

}  // namespace
}  // namespace tyxlab
