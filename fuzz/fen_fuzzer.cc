// Reads the input as a FEN. From a position that is accepted, the generated moves must be the legal
// ones, and each must lead to a position that is accepted too.

#include <cstdlib>

#include "chess/attacks.h"
#include "chess/position.h"
#include "support/move_checks.h"
#include "utils/exception.h"

namespace tyxlab {
namespace {

void CheckMoves(const Position& position) {
  const MoveList moves = position.GetBoard().GenerateLegalMoves().ToList();
  if (moves != LegalMovesByTrial(position.GetBoard())) std::abort();
  for (const Move move : moves) {
    if (kIdxToMove[move.as_nn_index(0)].policy_key() != move.policy_key()) std::abort();
    // The counters start afresh, as a move may take them past what a FEN can hold.
    const Position next(Position(position, move).GetBoard(), 0, 0);
    if (Position::FromFen(GetFen(next)).GetBoard() != next.GetBoard()) std::abort();
  }
}

std::optional<Position> TryToRead(std::string_view fen) {
  try {
    return Position::FromFen(fen);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace
}  // namespace tyxlab

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tyxlab::SetUpMagicBitboards();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
  if (const auto position = tyxlab::TryToRead({data, size})) tyxlab::CheckMoves(*position);
  return 0;
}
