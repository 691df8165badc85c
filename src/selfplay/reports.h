// What a tournament reports, and the lines that stand for it. Other programs parse these lines.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chess/position.h"

namespace tyxlab {

// One finished game. A field at its default is left out of the line, except `play_start_ply`.
struct GameInfo {
  GameResult result = GameResult::UNDECIDED;
  std::string training_file{};
  std::string start_fen{};
  // As White sees the board, those of the opening included.
  MoveList moves{};
  // The plies that came from the opening.
  int play_start_ply = 0;
  int game_id = -1;
  std::optional<bool> player1_black{};
  // Of a game played without resigning: the threshold at which resigning would have been a mistake.
  std::optional<float> resign_fp_threshold{};
};

// The tally of the decided games.
struct TournamentInfo {
  // For player 1.
  enum Outcome { kWin, kDraw, kLoss };

  bool is_finished = false;
  // By outcome, and then by the colour that player 1 had.
  std::array<std::array<int, 2>, 3> outcome_counts{};
  int64_t total_moves = 0;
  uint64_t total_nodes = 0;
};

// The "gameready" line, after a "resign_report" line if there is a threshold.
std::vector<std::string> FormatGameInfo(const GameInfo& info);

// The "tournamentstatus" line.
std::string FormatTournament(const TournamentInfo& info);

}  // namespace tyxlab
