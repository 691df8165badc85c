// The place of a position in a table.
//
// The pieces are split into groups: a leading group, the other side's pawns, then each run of equal
// pieces. The board is reflected until the leading group stands in its canonical part. Each group's
// placement on the squares that earlier groups left free is then one digit of a mixed-radix number,
// and the table file says in which order the digits come.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "chess/board.h"
#include "syzygy/material.h"

namespace tyxlab::syzygy {

// A table with pawns is split by the file of its leading pawn, reflected onto files a to d.
inline constexpr int kPawnFiles = 4;

// How one sub-table numbers its positions. The arrays run parallel to the list of pieces.
struct EncInfo {
  std::array<uint8_t, kMaxPieces> pieces{};
  // The length of a group and the weight of its digit, at the place where the group starts.
  std::array<uint8_t, kMaxPieces> norm{};
  std::array<uint64_t, kMaxPieces> factor{};
  // The number of indices.
  uint64_t size = 0;
};

// The squares of EncInfo::pieces, with the first side's pawns moving up.
using Squares = std::array<BoardSquare, kMaxPieces>;

// The length in bytes of the record that init_enc_info() reads.
size_t EncodingRecordSize(const Material& material);

// Reads the half of an encoding record that describes `side`, 0 or 1, for the sub-table of
// `pawn_file`. Throws if the record does not describe this material.
EncInfo init_enc_info(const Material& material, std::span<const uint8_t> record, int side,
                      int pawn_file);

// The file, 0 to 3, of the sub-table for these pawns of the leading side.
int LeadingPawnFile(BitBoard pawns);

// Lists the squares of a board that holds exactly the material of `info`.
Squares fill_squares(const ChessBoard& board, bool second_side_to_move, const EncInfo& info);

// The index, below `info.size`. Some tables have none for a position whose kings touch.
std::optional<uint64_t> encode(Squares squares, const EncInfo& info, const Material& material);

}  // namespace tyxlab::syzygy
