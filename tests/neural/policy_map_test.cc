/*
 * Checks the constant tables that tie the outputs of convolutional and attention policy heads to
 * move indices, and the table that marks pairs of squares a queen or knight can move between.
 */
#include "neural/policy_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <span>

#include "chess/move.h"

namespace tyxlab {
namespace {

TEST(PolicyMap, EachMapHoldsEveryIndexOnce) {
  std::vector<int16_t> all(kPolicyMoveCount);
  std::iota(all.begin(), all.end(), 0);
  for (const auto map :
       std::initializer_list<std::span<const int16_t>>{kConvPolicyMap, kAttnPolicyMap}) {
    std::vector<int16_t> indices(map.begin(), map.end());
    // Positions that stand for no move hold -1 and may be many; what remains has to be 0 to 1857,
    // each once.
    std::erase(indices, -1);
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, all);
  }
}

TEST(PolicyMap, ConvolutionPlanesGoClockwise) {
  const auto move_at = [](int plane, BoardSquare from) {
    return kIdxToMove.at(kConvPolicyMap[plane * 64 + from.index()]).as_string() + ' ';
  };
  std::string slides, jumps, promotions;
  // Each direction takes seven planes, and the second of them is a distance of two squares: for i
  // = 1, plane 8 is d4f6. Knight moves fill planes 56 to 63 and promotions 64 to 72.
  for (int i = 0; i < 8; ++i) slides += move_at(i * 7 + 1, BoardSquare(kRank4, kFileD));
  for (int i = 0; i < 8; ++i) jumps += move_at(56 + i, BoardSquare(kRank4, kFileD));
  for (int i = 0; i < 9; ++i) promotions += move_at(64 + i, BoardSquare(kRank7, kFileB));
  EXPECT_EQ(slides, "d4d6 d4f6 d4f4 d4f2 d4d2 d4b2 d4b4 d4b6 ");
  EXPECT_EQ(jumps, "d4e6 d4f5 d4f3 d4e2 d4c2 d4b3 d4b5 d4c6 ");
  EXPECT_EQ(promotions, "b7a8r b7a8b b7a8q b7b8r b7b8b b7b8q b7c8r b7c8b b7c8q ");
}

TEST(PolicyMap, AttentionGridIsFollowedByPromotions) {
  // A grid position is 64 * from + to: 8 is a1a2, which follows the seven moves to b1 through h1
  // and so has index 7. From 4096 on, each file of origin has 24 entries, three pieces for each of
  // eight target files. 4102 would go from file a to file c, which no pawn can do.
  const std::pair<int, int> kEntries[] = {{0, -1},      {1, 0},       {8, 7},       {17, 11},
                                          {63, 22},     {4096, 1792}, {4097, 1793}, {4098, 1794},
                                          {4099, 1795}, {4102, -1},   {4287, 1857}};
  for (const auto& [position, index] : kEntries) EXPECT_EQ(kAttnPolicyMap[position], index);
}

TEST(PolicyMap, PositionEncodingMarksQueenAndKnightMoves) {
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      const int ranks = std::abs(a / 8 - b / 8);
      const int files = std::abs(a % 8 - b % 8);
      const bool is_move = ranks == files || ranks * files == 0 || ranks * files == 2;
      // Equal squares are tested first, because they also satisfy `ranks == files`.
      ASSERT_EQ(kPosEncoding[a * 64 + b], a == b ? -1 : is_move) << a << ' ' << b;
    }
  }
}

}  // namespace
}  // namespace tyxlab
