// The squares that each kind of piece attacks.
//
// Rooks and bishops are looked up by magic multiplication: the occupied squares on their lines,
// times a number chosen for the square, leave a table index in the top bits. Those tables are
// empty until SetUpMagicBitboards() has run, and read without a lock afterwards.

#pragma once

#include <cstdint>
#include <span>

#include "chess/bitboard.h"

namespace tyxlab {

struct Direction {
  int ranks;
  int files;
};

inline constexpr Direction kKingMoves[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                           {0, 1},   {1, -1}, {1, 0},  {1, 1}};
inline constexpr Direction kKnightMoves[] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                             {1, -2},  {1, 2},  {2, -1},  {2, 1}};
inline constexpr Direction kPawnCaptures[] = {{1, -1}, {1, 1}};
inline constexpr Direction kRookDirections[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
inline constexpr Direction kBishopDirections[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// The squares reached from `from` in each direction, up to and including the first occupied one.
// This is the slow way, which the tables are built by.
constexpr BitBoard WalkRays(BoardSquare from, std::span<const Direction> directions,
                            BitBoard occupied) {
  BitBoard reached;
  for (const Direction step : directions) {
    for (int rank = from.rank() + step.ranks, file = from.file() + step.files;
         BoardSquare::IsOnBoard(rank, file); rank += step.ranks, file += step.files) {
      reached.set(BoardSquare(rank, file));
      if (occupied.test(BoardSquare(rank, file))) break;
    }
  }
  return reached;
}

// WalkRays() from every square. A full board stops each ray after one step, as for a king.
constexpr SquareTable<BitBoard> TabulateRays(std::span<const Direction> directions,
                                             BitBoard occupied, BitBoard targets = kAllSquares) {
  SquareTable<BitBoard> table;
  for (const BoardSquare from : kAllSquares) {
    table[from] = WalkRays(from, directions, occupied) & targets;
  }
  return table;
}

inline constexpr auto kKingAttacks = TabulateRays(kKingMoves, kAllSquares);
inline constexpr auto kKnightAttacks = TabulateRays(kKnightMoves, kAllSquares);
inline constexpr auto kRookAttacks = TabulateRays(kRookDirections, BitBoard());
inline constexpr auto kBishopAttacks = TabulateRays(kBishopDirections, BitBoard());

// Also the squares from which an opposing pawn attacks a square. It never reaches the last rank,
// where the board keeps en-passant markers among the pawns.
inline constexpr auto kPawnAttacks =
    TabulateRays(kPawnCaptures, kAllSquares, ~BitBoard::OfRank(kRank8));

// On an empty board. Every move of any piece is among these.
constexpr BitBoard QueenAndKnightAttacks(BoardSquare from) {
  return kRookAttacks[from] | kBishopAttacks[from] | kKnightAttacks[from];
}

// How the attacks of a rook or a bishop on one square are looked up.
struct MagicParams {
  uint64_t IndexOf(BitBoard occupied) const {
    return (occupied & mask).bits() * magic_number >> shift;
  }
  BitBoard Attacks(BitBoard occupied) const { return attacks_table[IndexOf(occupied)]; }

  // The squares that can block the piece: its rays without the last square of each.
  BitBoard mask;
  // This square's block of the table, with one entry for each subset of the mask.
  const BitBoard* attacks_table = nullptr;
  uint64_t magic_number = 0;
  uint8_t shift = 0;
};

extern SquareTable<MagicParams> rook_magic_params;
extern SquareTable<MagicParams> bishop_magic_params;

// Builds the tables of rooks and bishops. Call it before any move is generated or attack tested,
// and before other threads start.
void SetUpMagicBitboards();

// Completes `params`, whose magic numbers are in place, and fills `table` for one kind of piece.
// Throws if a magic number sends two different attack sets to one entry.
void BuildAttacksTable(SquareTable<MagicParams>& params, std::span<BitBoard> table,
                       std::span<const Direction> directions);

// The attacks include the first occupied square of each ray.
inline BitBoard RookAttacks(BoardSquare from, BitBoard occupied) {
  return rook_magic_params[from].Attacks(occupied);
}
inline BitBoard BishopAttacks(BoardSquare from, BitBoard occupied) {
  return bishop_magic_params[from].Attacks(occupied);
}

}  // namespace tyxlab
