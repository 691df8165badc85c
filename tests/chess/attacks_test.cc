/*
 * Checks the attack tables against hand-written squares and against WalkRays, which follows the
 * rays step by step, and checks that building a table fails on a bad magic number. Squares and
 * Square turn names such as "a1 b2" into boards, so that expectations can be read as text.
 */
#include "chess/attacks.h"

#include <gtest/gtest.h>

#include <random>

#include "support/matchers.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

BitBoard Squares(std::string_view names) {
  BitBoard squares;
  for (const std::string& name : StrSplitAtWhitespace(names)) {
    // An unparsable name throws from value() and so fails the test rather than being skipped.
    squares.set(BoardSquare::Parse(name[0], name[1]).value());
  }
  return squares;
}

BoardSquare Square(std::string_view name) { return Squares(name).lowest(); }

TEST(BitBoard, TransformsAsEachOfItsSquaresDoes) {
  for (int transform = 0; transform < 8; ++transform) {
    for (const BoardSquare square : kAllSquares) {
      ASSERT_EQ(BitBoard(square).Transformed(transform), BitBoard(square.Transformed(transform)));
    }
  }
}

TEST(Attacks, MatchWorkedExamples) {
  // The blocker's own square, a4, is attacked, but a5 and those behind it are not.
  EXPECT_EQ(RookAttacks(Square("a1"), Squares("a4")), Squares("a2 a3 a4 b1 c1 d1 e1 f1 g1 h1"));
  EXPECT_EQ(BishopAttacks(Square("d4"), Squares("f6 b2")),
            Squares("c3 b2 e5 f6 e3 f2 g1 c5 b6 a7"));
  EXPECT_EQ(kPawnAttacks[Square("e2")], Squares("d3 f3"));
  EXPECT_EQ(kPawnAttacks[Square("a2")], Squares("b3"));
  // The table holds no captures onto the last rank.
  EXPECT_EQ(kPawnAttacks[Square("e7")], BitBoard());
}

TEST(Attacks, LookUpWhatWalkingFinds) {
  // The fixed seed repeats the same boards in each run.
  std::mt19937_64 random(1);
  for (int i = 0; i < 500; ++i) {
    // Combining two random boards with & leaves each square occupied one time in four, about 16 of
    // the 64, so that rays of various lengths occur.
    const BitBoard occupied = BitBoard(random()) & BitBoard(random());
    for (const BoardSquare from : kAllSquares) {
      ASSERT_EQ(RookAttacks(from, occupied), WalkRays(from, kRookDirections, occupied));
      ASSERT_EQ(BishopAttacks(from, occupied), WalkRays(from, kBishopDirections, occupied));
    }
  }
}

TEST(Attacks, RefuseAMagicNumberThatCollides) {
  // A copy, so spoiling d4 leaves the parameters that other code uses intact.
  SquareTable<MagicParams> params = bishop_magic_params;
  params[Square("d4")].magic_number = 1;
  std::vector<BitBoard> table(5248);
  EXPECT_THAT([&] { BuildAttacksTable(params, table, kBishopDirections); },
              Raises("Invalid magic number!"));
}

}  // namespace
}  // namespace tyxlab
