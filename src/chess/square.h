// A square of the board and the board's eight symmetries.
//
// Squares count from a1 = 0 over h1 = 7 to h8 = 63. On a ChessBoard and in a Move, rank 0 is the
// first rank of the side to move, whatever its colour.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tyxlab {

enum RankIndex { kRank1, kRank2, kRank3, kRank4, kRank5, kRank6, kRank7, kRank8 };
enum FileIndex { kFileA, kFileB, kFileC, kFileD, kFileE, kFileF, kFileG, kFileH };

inline constexpr int kFileCount = 8;
inline constexpr int kSquareCount = 64;

// A transform is any combination of these bits, applied in this order.
inline constexpr int kFlipFilesTransform = 1;
inline constexpr int kFlipRanksTransform = 2;
// Reflects in the a8-h1 diagonal.
inline constexpr int kTransposeTransform = 4;

class BoardSquare {
 public:
  constexpr BoardSquare() = default;
  constexpr explicit BoardSquare(int index) : index_(static_cast<uint8_t>(index)) {}
  constexpr BoardSquare(int rank, int file) : BoardSquare(rank * 8 + file) {}

  static constexpr bool IsOnBoard(int rank, int file) {
    return rank >= kRank1 && rank <= kRank8 && file >= kFileA && file <= kFileH;
  }

  // The square that a letter and a digit name, if they name one.
  static constexpr std::optional<BoardSquare> Parse(char file, char rank) {
    if (!IsOnBoard(rank - '1', file - 'a')) return std::nullopt;
    return BoardSquare(rank - '1', file - 'a');
  }

  constexpr int index() const { return index_; }
  constexpr int rank() const { return index_ / 8; }
  constexpr int file() const { return index_ % 8; }

  // The same square as the other side sees it.
  constexpr BoardSquare Mirrored() const { return BoardSquare(index_ ^ 0x38); }

  constexpr BoardSquare Transformed(int transform) const {
    const int new_file = transform & kFlipFilesTransform ? 7 - file() : file();
    const int new_rank = transform & kFlipRanksTransform ? 7 - rank() : rank();
    return transform & kTransposeTransform ? BoardSquare(7 - new_file, 7 - new_rank)
                                           : BoardSquare(new_rank, new_file);
  }

  // "a1" to "h8".
  std::string as_string() const {
    return {static_cast<char>('a' + file()), static_cast<char>('1' + rank())};
  }

  constexpr bool operator==(const BoardSquare&) const = default;

 private:
  uint8_t index_ = 0;
};

// One value for each square.
template <typename T>
struct SquareTable {
  constexpr T& operator[](BoardSquare square) { return values[square.index()]; }
  constexpr const T& operator[](BoardSquare square) const { return values[square.index()]; }

  std::array<T, kSquareCount> values{};
};

}  // namespace tyxlab
