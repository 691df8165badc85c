// The sets of pieces that tables exist for.
//
// A table is named after its material, as in "KRPvKR", and serves both colourings of it. So the
// prober speaks of the first and the second side of a name, never of White and Black.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace tyxlab::syzygy {

inline constexpr int kMaxPieces = 7;

// Table files name a piece by its type, plus kSecondSide for a piece of the second side.
enum PieceType { kPawn = 1, kKnight, kBishop, kRook, kQueen, kKing };
inline constexpr int kSecondSide = 8;
inline constexpr std::string_view kPieceToChar = " PNBRQK  pnbrqk";

constexpr int TypeOf(int code) { return code & ~kSecondSide; }

// The number of pieces, by piece code.
using PieceCounts = std::array<uint8_t, 2 * kSecondSide>;

struct Material {
  explicit Material(std::string_view name);

  bool symmetric() const { return key == mirrored_key; }
  bool has_pawns() const { return pawns[0] > 0; }
  bool has_opposing_pawns() const { return pawns[1] > 0; }

  PieceCounts counts{};
  // MaterialKey() of a board with the first side to move, and with the second.
  uint64_t key = 0;
  uint64_t mirrored_key = 0;
  // The number of pieces, kings included.
  int num = 0;
  // The pawns of the leading side, then of the other. Of the sides with pawns, the one with fewer
  // leads.
  std::array<int, 2> pawns{};
  // There are no pawns, and the kings are the only pieces without a twin.
  bool kk_enc = false;
};

// The names of all tables of three to kMaxPieces pieces.
std::vector<std::string> AllTableNames();

// Identifies the material on a board, with the side to move taken as the first.
uint64_t MaterialKey(const ChessBoard& board);

// The squares of the pieces with the given code, as the side to move sees them.
BitBoard PiecesOf(const ChessBoard& board, int code, bool second_side_to_move);

}  // namespace tyxlab::syzygy
