// Reads the input as an opening book. Every game that is stored must replay with legal moves. Run
// with -close_fd_mask=2 to hide the reader's complaints.

#include "chess/attacks.h"
#include "chess/pgn.h"
#include "chess/position.h"
#include "utils/exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tyxlab::SetUpMagicBitboards();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
  tyxlab::PgnReader reader;
  try {
    reader.AddPgnText({data, size});
  } catch (const tyxlab::Exception&) {
    // The games before the bad one are still to be checked.
  }
  for (const tyxlab::Opening& game : reader.GetGames()) {
    tyxlab::PositionHistory history(tyxlab::Position::FromFen(game.start_fen));
    for (const tyxlab::Move move : game.moves) {
      history.Append(history.Last().GetBoard().ParseLegalMove(move.as_string()));
    }
  }
  return 0;
}
