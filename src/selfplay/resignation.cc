/*
 * Turns a search's values into outcome probabilities and decides from them whether a game ends
 * early. A Forecast is for the side to move, so Adjudicate() and ForecastExtremes::Add() translate
 * it into White's and Black's terms. FalsePositiveThreshold() then weighs the gathered extremes
 * against the game's result.
 */
#include "selfplay/resignation.h"

#include <algorithm>

namespace tyxlab {
namespace {

Colour Opponent(Colour side) { return side == kWhite ? kBlack : kWhite; }

GameResult WinFor(Colour side) {
  return side == kWhite ? GameResult::WHITE_WON : GameResult::BLACK_WON;
}

}  // namespace

// With wl 0.2 and d 0.5 the score is 0.6, and win, draw and loss are 0.35, 0.5 and 0.15, which add
// up to 1.
Forecast::Forecast(Colour side, float wl, float d)
    : side(side),
      score((1.0f + wl) / 2.0f),
      win((1.0f + wl - d) / 2.0f),
      draw(d),
      loss((1.0f - wl - d) / 2.0f) {}

GameResult Adjudicate(const Forecast& forecast, int move_number, const OptionsDict& options) {
  if (move_number < options.Get(kResignEarliestMoveId)) return GameResult::UNDECIDED;

  const float threshold = options.Get(kResignPercentageId) / 100.0f;
  const GameResult defeat = WinFor(Opponent(forecast.side));
  if (!options.Get(kResignWDLStyleId)) {
    return forecast.score < threshold ? defeat : GameResult::UNDECIDED;
  }
  // At 5 percent, an outcome must exceed 0.95.
  const float certain = 1.0f - threshold;
  if (forecast.win > certain) return WinFor(forecast.side);
  if (forecast.loss > certain) return defeat;
  return forecast.draw > certain ? GameResult::DRAW : GameResult::UNDECIDED;
}

void ForecastExtremes::Add(const Forecast& forecast) {
  lowest_eval_[forecast.side] = std::min(lowest_eval_[forecast.side], forecast.score);
  std::array outcome{forecast.win, forecast.draw, forecast.loss};
  // Swaps win and loss, so that index 0 is White's win.
  if (forecast.side == kBlack) std::ranges::reverse(outcome);
  for (size_t i = 0; i < outcome.size(); ++i) {
    highest_outcome_[i] = std::max(highest_outcome_[i], outcome[i]);
  }
}

float ForecastExtremes::FalsePositiveThreshold(GameResult result, bool wdl_style) const {
  const auto [white_wins, draw, black_wins] = highest_outcome_;
  switch (result) {
    case GameResult::WHITE_WON:
      // The WDL style yields the highest probability of a wrong outcome, which compares with 1
      // minus the threshold; the other yields the winner's lowest score.
      return wdl_style ? std::max(draw, black_wins) : lowest_eval_[kWhite];
    case GameResult::BLACK_WON:
      return wdl_style ? std::max(white_wins, draw) : lowest_eval_[kBlack];
    default:
      return wdl_style ? std::max(white_wins, black_wins) : std::ranges::min(lowest_eval_);
  }
}

}  // namespace tyxlab
