// Turns the end of a game into the planes that a network reads. Every plane shows the board as the
// side to move in the last position sees it; the canonical formats then apply one of the board's
// eight symmetries, under which the policy must be read as well.

#pragma once

#include "chess/position.h"
#include "neural/input_format.h"
#include "neural/network.h"

namespace tyxlab {

// The number of positions that the planes have room for.
inline constexpr int kMoveHistory = 8;

// Whether the game's first position is repeated in the slots that the game is too short for.
enum class FillEmptyHistory {
  NO,
  // Unless it is the standard start position.
  FEN_ONLY,
  ALWAYS,
};

// Shows at most `history_length` positions. Unless it is null, `transform_out` receives the
// symmetry that was applied, for Move::as_nn_index. Throws for an unsupported format.
InputPlanes EncodePositionForNN(InputFormat format, const PositionHistory& history,
                                int history_length, FillEmptyHistory fill, int* transform_out);

// The symmetry that the canonical formats apply to this board.
int ChooseTransform(const ChessBoard& board);

// The symmetry that EncodePositionForNN would report for a game that ends on this board.
inline int TransformForFormat(InputFormat format, const ChessBoard& board) {
  return IsCanonicalFormat(format) ? ChooseTransform(board) : 0;
}

}  // namespace tyxlab
