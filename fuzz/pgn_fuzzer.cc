// Reads the input as an opening book. Every game that is stored must replay with legal moves. Run
// with -close_fd_mask=2 to hide the reader's complaints.

#include "chess/pgn.h"
#include "chess/position.h"
#include "fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tyxlab::PgnReader reader;
  tyxlab::MayRefuse([&] { reader.AddPgnText(tyxlab::AsText(data, size)); });
  // The games before a bad one are kept.
  for (const tyxlab::Opening& game : reader.GetGames()) {
    tyxlab::PositionHistory history(tyxlab::Position::FromFen(game.start_fen));
    for (const tyxlab::Move move : game.moves) {
      history.Append(history.Last().GetBoard().ParseLegalMove(move.as_string()));
    }
  }
  return 0;
}
