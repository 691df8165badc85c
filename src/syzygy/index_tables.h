// The numberings of squares, and the counts of placements, from which an index is put together.
//
// "The diagonal" is a1-h8, and "the triangle" is a1-d1-d4, into which the eight symmetries of a
// board without pawns can bring any square.

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "chess/bitboard.h"
#include "syzygy/index.h"

namespace tyxlab::syzygy {

constexpr int FilesFromEdge(BoardSquare square) {
  return std::min(square.file(), kFileH - square.file());
}
constexpr bool IsOnDiagonal(BoardSquare square) { return square.rank() == square.file(); }
constexpr bool IsBelowDiagonal(BoardSquare square) { return square.rank() < square.file(); }

template <typename Rule>
constexpr SquareTable<int8_t> NumberSquares(Rule rule) {
  SquareTable<int8_t> table;
  for (const BoardSquare square : kAllSquares) table[square] = rule(square);
  return table;
}

// Binomial[k][n] is the number of ways to put k equal pieces on n squares.
inline constexpr auto Binomial = [] {
  std::array<std::array<uint64_t, kSquareCount>, kMaxPieces> table{};
  table[0].fill(1);
  for (int k = 1; k < kMaxPieces; ++k) {
    for (int n = 1; n < kSquareCount; ++n) table[k][n] = table[k - 1][n - 1] + table[k][n - 1];
  }
  return table;
}();

// The squares of the triangle: first those below the diagonal, then those on it.
inline constexpr auto kTriangleSquares = [] {
  std::array<BoardSquare, 10> squares;
  auto next = squares.begin();
  for (const auto is_wanted : {IsBelowDiagonal, IsOnDiagonal}) {
    for (const BoardSquare square : kAllSquares) {
      if (square.file() <= kFileD && is_wanted(square)) *next++ = square;
    }
  }
  return squares;
}();

// The number of a square of the triangle.
inline constexpr auto kTriangle = NumberSquares([](BoardSquare square) {
  return std::find(kTriangleSquares.begin(), kTriangleSquares.end(), square) -
         kTriangleSquares.begin();
});

// The number, 0 to 27, of a square below the diagonal.
inline constexpr auto kLower = NumberSquares([](BoardSquare square) {
  int earlier = 0;
  for (int i = 0; i < square.index(); ++i) earlier += IsBelowDiagonal(BoardSquare(i));
  return earlier;
});

inline constexpr int kKingPairs = 462;

// The number of a pair of kings, by the first one's number in the triangle and the second one's
// square. It is -1 if they touch, or if reflecting the board in the diagonal is still due.
inline constexpr auto kKKIdx = [] {
  std::array<std::array<int16_t, kSquareCount>, kTriangleSquares.size()> table{};
  for (auto& row : table) row.fill(-1);
  int16_t next = 0;
  const auto number_pairs = [&](auto is_wanted) {
    for (const BoardSquare first : kTriangleSquares) {
      for (const BoardSquare second : kAllSquares) {
        const int ranks = first.rank() - second.rank();
        const int files = first.file() - second.file();
        const bool touch = ranks * ranks + files * files <= 2;
        if (!touch && is_wanted(first, second)) table[kTriangle[first]][second.index()] = next++;
      }
    }
  };
  number_pairs([](BoardSquare a, BoardSquare b) { return !IsOnDiagonal(a) || IsBelowDiagonal(b); });
  number_pairs([](BoardSquare a, BoardSquare b) { return IsOnDiagonal(a) && IsOnDiagonal(b); });
  return table;
}();

inline constexpr int kPawnRanks = 6;
inline constexpr int kPawnSquares = 8 * kPawnRanks;

// Numbers the squares of pawns a2 to a7, b2 to b7 and so on to d7, and their mirror images alike.
// The pawn with the lowest number leads.
inline constexpr auto kFlap = NumberSquares(
    [](BoardSquare square) { return kPawnRanks * FilesFromEdge(square) + square.rank() - kRank2; });

// Numbers the squares of pawns from 47 down in the same order: a2, h2, a3, h3 and so on. So the
// number of a leading pawn's square is also the count of the squares open to its fellows.
inline constexpr auto kPawnTwist = NumberSquares([](BoardSquare square) {
  return kPawnSquares - 1 - 2 * kFlap[square] - (square.file() > kFileD);
});

// The placements of a leading pawn on `file`, on any of its first `ranks` squares, together with
// `fellows` more pawns of its side.
constexpr uint64_t CountPawnPlacements(int fellows, int file, int ranks) {
  uint64_t count = 0;
  for (int rank = kRank2; rank < kRank2 + ranks; ++rank) {
    count += Binomial[fellows][kPawnTwist[BoardSquare(rank, file)]];
  }
  return count;
}

// The first index of the leading group, by the number of fellows and the leading pawn's kFlap.
inline constexpr auto PawnIdx = [] {
  std::array<std::array<uint64_t, kPawnFiles * kPawnRanks>, kMaxPieces - 2> table{};
  for (size_t fellows = 0; fellows < table.size(); ++fellows) {
    for (int flap = 0; flap < kPawnFiles * kPawnRanks; ++flap) {
      table[fellows][flap] = CountPawnPlacements(fellows, flap / kPawnRanks, flap % kPawnRanks);
    }
  }
  return table;
}();

// The number of indices of the leading group in the sub-table of one file.
constexpr uint64_t PawnFactorFile(int fellows, int file) {
  return CountPawnPlacements(fellows, file, kPawnRanks);
}

}  // namespace tyxlab::syzygy
