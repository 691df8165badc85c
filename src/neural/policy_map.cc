/*
 * Builds three lookup tables during static initialization: two that lead from a policy head's
 * outputs to move indices, and one that describes which squares are linked by a move. The move
 * tables share PolicyIndex, which tells real moves from impossible ones. The builders fill their
 * arrays purely in sequence, so the nesting and order of the loops are the layout.
 */
#include "neural/policy_map.h"

#include <cstdlib>

#include "chess/attacks.h"
#include "chess/move.h"

namespace tyxlab {
namespace {

using Promotion = Move::Promotion;

// Marks an output that stands for no move, such as a step off the board.
constexpr int16_t kNoMove = -1;

// Both go clockwise from straight ahead.
constexpr Direction kSlides[] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                 {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr Direction kJumps[] = {{2, 1},   {1, 2},   {-1, 2}, {-2, 1},
                                {-2, -1}, {-1, -2}, {1, -2}, {2, -1}};

int16_t PolicyIndex(BoardSquare from, BoardSquare to, Promotion promotion) {
  // Promotions are seen from the side whose pawns move up the board: one step from the seventh
  // rank, straight or to a neighbouring file.
  const bool may_promote =
      from.rank() == kRank7 && to.rank() == kRank8 && std::abs(to.file() - from.file()) <= 1;
  const bool exists =
      promotion == Promotion::None ? QueenAndKnightAttacks(from).test(to) : may_promote;
  return exists ? static_cast<int16_t>(Move(from, to, promotion).as_nn_index(0)) : kNoMove;
}

// The planes are 8 * 7 slides, 8 jumps and 9 promotions, 73 in all, with 64 entries each: 4672.
// The iterator is not checked, so the array must have exactly that size.
auto BuildConvPolicyMap() {
  std::array<int16_t, kConvPolicyMap.size()> map;
  auto next = map.begin();
  const auto add_plane = [&](Direction step, Promotion promotion) {
    // Squares without a move get an entry too, which keeps every plane at 64.
    for (const BoardSquare from : kAllSquares) {
      const int rank = from.rank() + step.ranks;
      const int file = from.file() + step.files;
      *next++ = BoardSquare::IsOnBoard(rank, file)
                    ? PolicyIndex(from, BoardSquare(rank, file), promotion)
                    : kNoMove;
    }
  };
  for (const Direction slide : kSlides) {
    for (int distance = 1; distance <= 7; ++distance) {
      add_plane({slide.ranks * distance, slide.files * distance}, Promotion::None);
    }
  }
  for (const Direction jump : kJumps) add_plane(jump, Promotion::None);
  for (const int files : {-1, 0, 1}) {
    // The order of the pieces differs from that in BuildAttnPolicyMap. Each belongs to its own
    // table's layout, so they must not be made alike.
    for (const Promotion piece : {Promotion::Rook, Promotion::Bishop, Promotion::Queen}) {
      add_plane({1, files}, piece);
    }
  }
  return map;
}

// Holds 64 * 64 plain moves and then 8 * 8 * 3 promotions, 4288 entries.
auto BuildAttnPolicyMap() {
  std::array<int16_t, kAttnPolicyMap.size()> map;
  auto next = map.begin();
  for (const BoardSquare from : kAllSquares) {
    for (const BoardSquare to : kAllSquares) *next++ = PolicyIndex(from, to, Promotion::None);
  }
  for (const BoardSquare from : BitBoard::OfRank(kRank7)) {
    for (const BoardSquare to : BitBoard::OfRank(kRank8)) {
      for (const Promotion piece : {Promotion::Queen, Promotion::Rook, Promotion::Bishop}) {
        *next++ = PolicyIndex(from, to, piece);
      }
    }
  }
  return map;
}

// One row of 64 for each square: -1 for the square itself, 1 where a queen or knight could go, 0
// elsewhere.
auto BuildPosEncoding() {
  std::array<float, kPosEncoding.size()> encoding;
  auto next = encoding.begin();
  for (const BoardSquare square : kAllSquares) {
    for (const BoardSquare other : kAllSquares) {
      *next++ = other == square ? -1.0f : QueenAndKnightAttacks(square).test(other) ? 1.0f : 0.0f;
    }
  }
  return encoding;
}

}  // namespace

// The builders run at startup, so static initializers in other files cannot rely on these tables
// being filled.
decltype(kConvPolicyMap) kConvPolicyMap = BuildConvPolicyMap();
decltype(kAttnPolicyMap) kAttnPolicyMap = BuildAttnPolicyMap();
decltype(kPosEncoding) kPosEncoding = BuildPosEncoding();

}  // namespace tyxlab
