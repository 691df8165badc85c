/*
 * Reads FEN text into boards and positions and checks the bits, the text written back, and the
 * exact message for text that is refused. Well-formed FENs must come back letter for letter, while
 * loose ones must come back in their full form. ChessBoard checks the text and the placement, and
 * Position::FromFen also refuses a position in which the side to move could take the king.
 */
#include <gtest/gtest.h>

#include "chess/position.h"
#include "support/matchers.h"

namespace tyxlab {
namespace {

TEST(Fen, ReadsTheStartPositionFromEitherSide) {
  const ChessBoard& white = ChessBoard::kStartposBoard;
  // Bit 0 is a1 and bit 63 is h8, so the low 16 bits are ranks 1 and 2. The knights on b1 and g1
  // are bits 1 and 6, which make 0x42.
  EXPECT_EQ(white.ours().bits(), 0xffffu);
  EXPECT_EQ(white.theirs().bits(), 0xffff000000000000u);
  EXPECT_EQ(white.knights().bits(), 0x4200000000000042u);
  EXPECT_EQ(white.their_king().as_string(), "e8");
  EXPECT_FALSE(white.flipped());

  ChessBoard black("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  // A board is stored from the mover's side, so Black's king on e8 reads as e1. The piece sets
  // match White's, yet the boards stay unequal until Mirror turns one round.
  EXPECT_EQ(black.ours(), white.ours());
  EXPECT_EQ(black.our_king().as_string(), "e1");
  EXPECT_NE(black, white);
  black.Mirror();
  EXPECT_EQ(black, white);
}

TEST(Fen, IsWrittenBackAsItWasRead) {
  // The en passant square is kept even where no enemy pawn could capture on it, as with e3 here.
  // File letters are written back where KQkq would not describe the rooks, and counters may be
  // huge or negative.
  for (const char* fen : {
           ChessBoard::kStartposFen,
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 10 20",
           "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
           "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 0",
           "4k3/8/8/pP6/8/8/8/4K3 w - a6 0 0",
           "4k3/8/8/8/8/8/8/4K3 b - - 1000000000 1000000000",
           "4k3/8/8/8/8/8/8/4K3 b - - -3 -7",
       }) {
    EXPECT_EQ(GetFen(Position::FromFen(fen)), fen);
  }
}

TEST(Fen, AcceptsLooseText) {
  // Empty squares may run past the eighth column, as in "k9", but a piece there is refused further
  // down. K and Q pick the outermost rook on their side, so with rooks on b, c, f and g they mean
  // G and B. One right with an unusual rook makes the others print as file letters too.
  const std::pair<const char*, const char*> kCases[] = {
      {" k7//2K\tB \r\n", "k7/8/2K5/8/8/8/8/8 b - - 0 1"},
      {"k9/8/11K", "k7/8/2K5/8/8/8/8/8 w - - 0 1"},
      {"k7/8/2K5 W - - +7", "k7/8/2K5/8/8/8/8/8 w - - 7 1"},
      {"k7/8/2K5 w - - 7 9 moves c6c7", "k7/8/2K5/8/8/8/8/8 w - - 7 9"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w ahAH", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/4K1R1 w Gkq", "r3k2r/8/8/8/8/8/8/4K1R1 w Gha - 0 1"},
      {"4k3/8/8/8/8/8/8/QRR1KRR1 w KQ", "4k3/8/8/8/8/8/8/QRR1KRR1 w GB - 0 1"},
  };
  for (const auto& [loose, full] : kCases) EXPECT_EQ(GetFen(Position::FromFen(loose)), full);
}

TEST(Fen, IgnoresAnEnPassantSquareThatNoPawnJustPassed) {
  // In turn: d5 is empty, holds a knight, holds a white pawn; d6 is occupied; d7 is occupied; and
  // Black is to move. None of these can follow d7d5, so the square is dropped and the board equals
  // the one with "-".
  for (const std::string start : {"4k3/8/8/4P3/8/8/8/4K3 w - ", "4k3/8/8/3nP3/8/8/8/4K3 w - ",
                                  "4k3/8/8/3PP3/8/8/8/4K3 w - ", "4k3/8/3n4/3pP3/8/8/8/4K3 w - ",
                                  "4k3/3p4/8/3pP3/8/8/8/4K3 w - ", "4k3/8/8/3pP3/8/8/8/4K3 b - "}) {
    EXPECT_EQ(ChessBoard(start + "d6"), ChessBoard(start + "-")) << start;
  }
}

TEST(Fen, RefusesMalformedTextAndBrokenBoards) {
  // The second string is the reason that the message adds in brackets, empty where there is none.
  // Move number 1073741825 is refused: doubling the 1073741824 moves before it gives 2147483648
  // plies, one more than a 32-bit int holds.
  const std::pair<std::string, std::string> kCases[] = {
      {"", ""},
      {"k7/8/K6x", ""},
      {"k7/8/K7 w - - x", ""},
      {"k7/8/K7 w - - 0 1x", ""},
      {"k7/8/K7 w - - 2147483647 1", ""},
      {"k7/8/K7 w - - 0 1073741825", ""},
      {"k7/8/K7 w - - 0 -1073741825", ""},
      {"k7/8/K7 w - - 0 99999999999", ""},
      {"k7/8/K7 w - i3", ""},
      {"k7/8/8", ""},
      {"8/8/K7", ""},
      {"k7/8/KK6", ""},
      {"kk6/8/K7", ""},
      {"8/8/8/8/8/8/8/8/8 w", " (too many rows)"},
      {"k7/8p/K7", " (too many columns)"},
      {"P3k3/8/8/8/8/8/8/4K3", " (pawn in first/last row)"},
      {"4k3/8/8/8/8/8/8/p3K3", " (pawn in first/last row)"},
      {"k7/8/K7 white", " (side to move)"},
      {"4k3/8/8/8/8/8/8/4K2R w K-", " (unexpected casting symbol)"},
      {"4k3/8/8/8/8/8/8/R3K2Q w K", " (missing rook)"},
      {"4k3/8/8/8/8/8/8/R6K w K", " (missing rook)"},
      {"4k3/8/8/8/8/8/8/4K3 w H", " (missing rook)"},
      {"4k3/8/8/8/8/8/8/4K3 w E", " (missing rook)"},
      {"R3k3/8/8/8/8/8/8/4K3 b a", " (missing rook)"},
      {"4k3/8/8/8/8/8/4K3/7R w K", " (missing rook)"},
      {"r7/4k3/8/8/8/8/8/4K3 w q", " (missing rook)"},
  };
  for (const auto& bad : kCases) {
    // The blank and newline added here must not show up in the message.
    EXPECT_THAT([&] { ChessBoard().SetFromFen(bad.first + " \n"); },
                Raises("Bad fen string" + bad.second + ": " + bad.first));
  }
  for (const std::string fen : {"k7/8/K7 w - e4", "k7/8/K7 w - e"}) {
    EXPECT_THAT([&] { ChessBoard().SetFromFen(fen); },
                Raises("Bad fen string: " + fen + " wrong en passant rank"));
  }
}

TEST(Fen, IsNoPositionIfTheKingCanBeCaptured) {
  for (const std::string fen : {"4k3/4R3/8/8/8/8/8/4K3 w", "k7/K7 b", "k7/1P6/8/K7 w"}) {
    EXPECT_THAT([&] { Position::FromFen(fen + " \n"); }, Raises("Bad fen string: " + fen));
  }
  // The same rook gives a plain check once Black is to move, and that is a legal position.
  EXPECT_NO_THROW(Position::FromFen("4k3/4R3/8/8/8/8/8/4K3 b"));
}

}  // namespace
}  // namespace tyxlab
