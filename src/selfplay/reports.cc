/*
 * Turns the results of a game and the standing of the tournament into lines of text, without
 * keeping any state. A game gives one line, preceded by a second one if it has a resign threshold
 * to report. For the tournament, player 1's counts are taken by colour and then added up, and only
 * the sum is rated for strength. Optional fields without a value are left out.
 */
#include "selfplay/reports.h"

#include <cmath>
#include <iomanip>
#include <numbers>

#include "selfplay/options.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// An undecided result would come out as "blackwon", so FormatGameReady() checks for it first.
const char* ResultName(GameResult result) {
  if (result == GameResult::DRAW) return "draw";
  return result == GameResult::WHITE_WON ? "whitewon" : "blackwon";
}

std::string FormatGameReady(const GameInfo& info) {
  std::string line = "gameready";
  if (!info.training_file.empty()) line += " trainingfile " + info.training_file;
  if (info.game_id != -1) line += StrCat(" gameid ", info.game_id);
  line += StrCat(" play_start_ply ", info.play_start_ply);
  // The condition asks whether the colour is known, not whether it is Black. The value inside then
  // serves as the index: false is "white", true is "black".
  if (info.player1_black) line += StrCat(" player1 ", kColourNames[*info.player1_black]);
  if (info.result != GameResult::UNDECIDED) line += StrCat(" result ", ResultName(info.result));
  if (!info.moves.empty()) line += " moves";
  for (const Move move : info.moves) line += ' ' + move.as_string();
  if (!info.start_fen.empty() && info.start_fen != ChessBoard::kStartposFen) {
    line += " from_fen " + info.start_fen;
  }
  return line;
}

struct Counts {
  int wins;
  int draws;
  int losses;
};

Counts CountsWith(Colour colour, const TournamentInfo& info) {
  return {.wins = info.outcome_counts[TournamentInfo::kWin][colour],
          .draws = info.outcome_counts[TournamentInfo::kDraw][colour],
          .losses = info.outcome_counts[TournamentInfo::kLoss][colour]};
}

// Losses come before draws here, unlike in Counts: 3 wins, 2 draws and 1 loss give "+3 -1 =2".
std::string FormatCounts(const Counts& counts) {
  return StrCat('+', counts.wins, " -", counts.losses, " =", counts.draws);
}

std::string FormatFigure(float value) {
  return StrCat(std::fixed, std::setprecision(2), std::setw(5), value);
}

// The score, the Elo difference and the likelihood of superiority, each where it is defined.
std::string FormatStrength(const Counts& counts) {
  // The names are bound by position, so they must keep the order of the members of Counts.
  const auto [wins, draws, losses] = counts;
  const int games = wins + draws + losses;
  if (games == 0) return "";

  std::string text;
  // 3 wins, 2 draws and 1 loss score 4 / 6, shown as 66.67%. The Elo difference is then -400 *
  // log10(0.5) = 120.41.
  const float score =
      (static_cast<float>(wins) + 0.5f * static_cast<float>(draws)) / static_cast<float>(games);
  if (score > 0.0f) text += " Win: " + FormatFigure(score * 100.0f) + '%';
  // A score of 0 would divide by zero and a score of 1 would take the logarithm of 0.
  if (score > 0.0f && score < 1.0f) {
    const double elo = -400.0f * std::log(1.0f / score - 1.0f) / std::numbers::ln10;
    text += " Elo: " + FormatFigure(static_cast<float>(elo));
  }
  // Draws do not count here, and with nothing but draws this would be 0 / 0. For 3 wins and 1
  // loss, erf(2 / sqrt(8)) is about 0.683, which gives 84.13%.
  if (wins + losses > 0) {
    const double los = 0.5 + 0.5 * std::erf((wins - losses) / std::sqrt(2.0 * (wins + losses)));
    text += " LOS: " + FormatFigure(static_cast<float>(los) * 100.0f) + '%';
  }
  return text;
}

}  // namespace

std::vector<std::string> FormatGameInfo(const GameInfo& info) {
  if (!info.resign_fp_threshold) return {FormatGameReady(info)};
  return {StrCat("resign_report fp_threshold ", std::fixed, *info.resign_fp_threshold),
          FormatGameReady(info)};
}

std::string FormatTournament(const TournamentInfo& info) {
  const Counts white = CountsWith(kWhite, info);
  const Counts black = CountsWith(kBlack, info);
  const Counts both{.wins = white.wins + black.wins,
                    .draws = white.draws + black.draws,
                    .losses = white.losses + black.losses};
  // The tally may still hold no searched moves, for instance when a game ended within its opening.
  const double nodes_per_move = info.total_moves > 0 ? static_cast<double>(info.total_nodes) /
                                                           static_cast<double>(info.total_moves)
                                                     : 0.0;
  return StrCat("tournamentstatus", info.is_finished ? " final" : "", " P1: ", FormatCounts(both),
                FormatStrength(both), " P1-W: ", FormatCounts(white),
                " P1-B: ", FormatCounts(black), " npm ", std::fixed, nodes_per_move, " nodes ",
                info.total_nodes, " moves ", info.total_moves);
}

}  // namespace tyxlab
