// Reads the input as a FEN. From a position that is accepted, the generated moves must be the legal
// ones, and each must lead to a position that is accepted too.

#include <cstdlib>
#include <optional>

#include "chess/position.h"
#include "fuzzer.h"
#include "support/move_checks.h"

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

}  // namespace
}  // namespace tyxlab

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<tyxlab::Position> position;
  tyxlab::MayRefuse([&] { position = tyxlab::Position::FromFen(tyxlab::AsText(data, size)); });
  if (position) tyxlab::CheckMoves(*position);
  return 0;
}
