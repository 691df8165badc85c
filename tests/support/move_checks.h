// Two plain ways to hold the move generator to account, shared by tests, benchmarks and fuzzers.

#pragma once

#include <cstdint>

#include "chess/board.h"

namespace tyxlab {

// The number of legal move sequences of `depth` plies, which is at least 1.
inline uint64_t CountMoveSequences(const ChessBoard& board, int depth) {
  const GeneratedMoves moves = board.GenerateLegalMoves();
  if (depth == 1) return moves.size();
  uint64_t count = 0;
  for (const Move move : moves) {
    ChessBoard next = board;
    next.ApplyMove(move);
    next.Mirror();
    count += CountMoveSequences(next, depth - 1);
  }
  return count;
}

// The legal moves, found without any reasoning about checks and pins.
inline MoveList LegalMovesByTrial(const ChessBoard& board) {
  MoveList moves = board.GeneratePseudolegalMoves().ToList();
  std::erase_if(moves, [&](Move move) {
    ChessBoard next = board;
    next.ApplyMove(move);
    return next.IsUnderCheck();
  });
  return moves;
}

}  // namespace tyxlab
