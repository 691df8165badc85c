/*
 * Checks how moves are read from text, written back and numbered for the network. The numbering is
 * tested in both directions, from move to index and from kIdxToMove back to the index, and then
 * under the eight board symmetries.
 */
#include "chess/move.h"

#include <gtest/gtest.h>

#include "support/chess.h"
#include "support/matchers.h"

namespace tyxlab {
namespace {

TEST(Move, ReadsAndWritesText) {
  // Squares count from a1 along the ranks, so e2 is 1 * 8 + 4 = 12. The black flag flips the
  // ranks, which turns e2 into e7, or 52.
  EXPECT_EQ(Move("e2e4"), Move(BoardSquare(12), BoardSquare(28)));
  EXPECT_EQ(Move("e2e4", /*black=*/true), Move(BoardSquare(52), BoardSquare(36)));
  EXPECT_EQ(Move("b2a1R", /*black=*/true).as_string(), "b7a8r");
  EXPECT_EQ(Move("e7e8q").promotion(), Move::Promotion::Queen);
  EXPECT_EQ(Move("e7e8b").promotion(), Move::Promotion::Bishop);
  EXPECT_EQ(Move("e7e8n").promotion(), Move::Promotion::Knight);
  EXPECT_EQ(Move().as_string(), "a1a1");
  EXPECT_EQ(Move({}, {}, static_cast<Move::Promotion>(5)).as_string(), "Error!");
}

TEST(Move, RefusesMalformedText) {
  for (const std::string text : {"", "e2e", "e2e4qq", "e7e8k", "i2e4", "e2e9", "e0e4", "E2E4"}) {
    EXPECT_THAT([&] { return Move(text); }, Raises("Bad move: " + text));
  }
}

TEST(PolicyIndex, FollowsTheNetworksOrder) {
  // Indices run by starting square, then by target square, with promotions to queen, rook and
  // bishop at the end from 1792. Moves from a7 fill 6 of those, and from b7, c7 and d7 9 each, so
  // e7d8 starts at 1825 and e7e8q is 1828.
  const std::pair<const char*, int> kCases[] = {
      {"a1b1", 0},     {"a1h1", 6},     {"a1a2", 7},     {"a1h8", 22},    {"b1a1", 23},
      {"b1c3", 36},    {"e1a1", 97},    {"e1h1", 103},   {"g1f3", 159},   {"e2e4", 322},
      {"h8g8", 1791},  {"a7a8q", 1792}, {"a7a8r", 1793}, {"a7a8b", 1794}, {"a7b8q", 1795},
      {"e7e8q", 1828}, {"h7h8b", 1857}};
  for (const auto& [text, index] : kCases) EXPECT_EQ(Move(text).as_nn_index(0), index) << text;
  // A knight promotion has no index of its own and shares that of the plain move.
  EXPECT_EQ(Move("a7a8n").as_nn_index(0), Move("a7a8").as_nn_index(0));
  for (int i = 0; i < kPolicyMoveCount; ++i) ASSERT_EQ(kIdxToMove[i].as_nn_index(0), i);
}

TEST(PolicyIndex, AppliesFilesThenRanksThenTheDiagonal) {
  // Bit 1 flips files, bit 2 flips ranks and bit 4 mirrors on the diagonal from a8 to h1. For
  // transform 5, b1 becomes g1 and then h2.
  const char* const kImages[] = {"b1c3", "g1f3", "b8c6", "g8f6", "h7f6", "h2f3", "a7c6", "a2c3"};
  for (int transform = 0; transform < 8; ++transform) {
    EXPECT_EQ(kIdxToMove[Move("b1c3").as_nn_index(transform)], Move(kImages[transform]));
  }
  EXPECT_EQ(kIdxToMove[Move("a7b8r").as_nn_index(kFlipFilesTransform)], Move("h7g8r"));
}

}  // namespace
}  // namespace tyxlab
