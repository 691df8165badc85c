// Tournaments that run inside the test, set up by the flags that a user would give.

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "selfplay/tournament.h"
#include "support/temp_dir.h"

namespace tyxlab {

// Unless the flags say otherwise: one short game on the random backend, and no noise.
class MatchOptions {
 public:
  // `flags` stand between blanks. `book` is the text of a PGN file, if there is to be one.
  explicit MatchOptions(std::string_view flags, std::string_view book = "");

  const OptionsDict& dict() { return parser_.GetOptionsDict(); }

 private:
  TempDir directory_;
  OptionsParser parser_;
};

// All that a tournament reported.
struct MatchReports {
  // By game number.
  std::vector<GameInfo> games;
  std::vector<TournamentInfo> tallies;
  std::vector<BestMoveInfo> best_moves;
  std::vector<std::vector<ThinkingInfo>> info_batches;
};

MatchReports PlayMatch(std::string_view flags, std::string_view book = "");

// A book of one line.
std::string BookFrom(std::string_view fen, std::string_view moves = "");

// With these flags, whoever is to move after the third ply resigns.
inline const std::string kThreePlies = " --resign-percentage=100 --resign-earliest-move=3";

}  // namespace tyxlab
