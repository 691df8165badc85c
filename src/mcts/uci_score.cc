/*
 * Converts the search's win, draw and length estimates into the integers of a chosen score type, a
 * mate distance and per-mille chances.
 */
#include "mcts/uci_score.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tyxlab {
namespace {

constexpr int kPerMille = 1000;

// A draw score can take Q to the pole of a formula. The bounds are symmetric, so that a score can
// be negated.
int ToScore(double score) {
  constexpr double kLargest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(score, -kLargest, kLargest));
}

// The factor lies just below half of pi, so the tangent stays finite at a value of 1, where the
// result is about 12780.
double Centipawns(float value) { return 90 * std::tan(1.5637541897 * value); }

int ToPerMille(double twice_the_probability) {
  return std::max(0, static_cast<int>(std::round(kPerMille / 2 * twice_the_probability)));
}

}  // namespace

std::optional<int> ComputeScore(std::string_view score_type, float wl, float q) {
  if (score_type == "centipawn") return ToScore(Centipawns(wl));
  if (score_type == "centipawn_with_drawscore") return ToScore(Centipawns(q));
  if (score_type == "centipawn_2019") {
    // At a wl of 1 the denominator is still about 0.023, which gives a score near 12800.
    return ToScore(295.0f * wl / (1 - 0.976953126 * std::pow(double{wl}, 14)));
  }
  if (score_type == "centipawn_2018") return ToScore(290.680623072 * std::tan(1.548090806 * wl));
  if (score_type == "win_percentage") return ToScore(wl * 5000.0f + 5000.0f);
  if (score_type == "Q") return ToScore(q * 10000.0f);
  if (score_type == "W-L") return ToScore(wl * 10000.0f);
  return std::nullopt;
}

int ComputeMate(float wl, float plies_left, bool from_tablebase) {
  // Five plies left give 2.5 + 1 = 3.5, which the cast cuts to 3, or to -3 for a loss.
  const float moves = std::round(plies_left) * 0.5f + (from_tablebase ? 101.0f : 1.0f);
  return static_cast<int>(std::copysign(moves, wl));
}

ThinkingInfo::WDL ComputeWdl(float wl, float d) {
  const int wins = ToPerMille(1.0 + wl - d);
  const int losses = ToPerMille(1.0 - wl - d);
  const int draws = kPerMille - wins - losses;
  // With wl 0.125 and d 0, the sides round up from 562.5 and 437.5 to 563 and 438, so draws is -1.
  // The result is then 563 wins, no draws and 437 losses.
  if (draws >= 0) return {.w = wins, .d = draws, .l = losses};

  // Rounding made too many, which both sides give back.
  const int fewer_wins = std::clamp(wins + draws / 2, 0, kPerMille);
  return {.w = fewer_wins, .d = 0, .l = kPerMille - fewer_wins};
}

}  // namespace tyxlab
