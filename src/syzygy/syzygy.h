// The questions that the engine asks of the Syzygy endgame tablebases.
//
// A table may hold any convenient value for a position whose best move is a capture, and knows
// nothing of en passant. So every probe first plays the captures out and only then trusts the
// table. All values are seen from the side to move.

#pragma once

#include <memory>
#include <string>

#include "chess/position.h"

namespace tyxlab {

// The result under best play. A blessed loss and a cursed win are drawn by the fifty-move rule.
enum WDLScore : int {
  WDL_LOSS = -2,
  WDL_BLESSED_LOSS = -1,
  WDL_DRAW = 0,
  WDL_CURSED_WIN = 1,
  WDL_WIN = 2,
};

// How a probe ended. Every state but FAIL comes with a valid value.
enum class ProbeState {
  OTHER_SIDE_TABLE = -1,  // The DTZ table holds the other side to move.
  FAIL = 0,               // A table is missing or unusable.
  OK = 1,
  BEST_MOVE_ZEROES = 2,  // A best move resets the fifty-move counter.
};

class SyzygyTablebaseImpl;

// Once init() has returned, any number of threads may probe at once. The probed position must have
// no castling rights. A probe never throws over a damaged table: that is reported once on standard
// error, and the probes that need it fail.
class SyzygyTablebase {
 public:
  SyzygyTablebase();
  ~SyzygyTablebase();

  // Looks for tables in a colon-separated list of directories and tells whether there are any. No
  // table is read before a probe needs it.
  bool init(const std::string& paths);

  // The largest number of pieces in any table, kings included.
  int max_cardinality() const { return max_cardinality_; }

  // The result of the position, as if its fifty-move counter were zero.
  WDLScore probe_wdl(const Position& position, ProbeState* state) const;

  // The plies to the next capture or pawn move under best play: positive for a win, negative for a
  // loss, zero for a draw, and 100 further from zero when the fifty-move rule draws the game.
  int probe_dtz(const Position& position, ProbeState* state) const;

  // Appends the moves that keep the best result, given the position's fifty-move counter. When
  // `has_repeated` is set, only the fastest wins count as best, which ensures progress. Returns
  // false, and leaves the list alone, if any probe fails.
  bool root_probe(const Position& position, bool has_repeated, MoveList* best_moves) const;

  // The same from the WDL tables alone, which cannot tell whether a move makes progress.
  bool root_probe_wdl(const Position& position, MoveList* best_moves) const;

 private:
  // The moves that search() plays out before it asks the table.
  enum class Resolve { kCaptures, kZeroingMoves };

  WDLScore search(const ChessBoard& board, Resolve resolve, ProbeState* state) const;
  int ProbeDtz(const ChessBoard& board, ProbeState* state) const;
  int DtzFromMoves(const ChessBoard& board, WDLScore wdl, ProbeState* state) const;

  // The value of playing a move, as seen and counted from the position before it.
  WDLScore WdlOfMove(const ChessBoard& board, Move move, ProbeState* state) const;
  int DtzOfMove(const ChessBoard& board, Move move, ProbeState* state) const;

  int max_cardinality_ = 0;
  std::unique_ptr<SyzygyTablebaseImpl> impl_;
};

// The tables in these directories, announced on standard error. Null when there are none.
std::unique_ptr<SyzygyTablebase> LoadTablebase(const std::string& paths);

}  // namespace tyxlab
