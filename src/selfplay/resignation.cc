#include "selfplay/resignation.h"

#include <algorithm>

namespace tyxlab {
namespace {

Colour Opponent(Colour side) { return side == kWhite ? kBlack : kWhite; }

GameResult WinFor(Colour side) {
  return side == kWhite ? GameResult::WHITE_WON : GameResult::BLACK_WON;
}

}  // namespace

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
  const float certain = 1.0f - threshold;
  if (forecast.win > certain) return WinFor(forecast.side);
  if (forecast.loss > certain) return defeat;
  return forecast.draw > certain ? GameResult::DRAW : GameResult::UNDECIDED;
}

void ForecastExtremes::Add(const Forecast& forecast) {
  const Colour us = forecast.side;
  const Colour them = Opponent(us);
  lowest_eval_[us] = std::min(lowest_eval_[us], forecast.score);
  highest_win_[us] = std::max(highest_win_[us], forecast.win);
  highest_win_[them] = std::max(highest_win_[them], forecast.loss);
  highest_draw_ = std::max(highest_draw_, forecast.draw);
}

float ForecastExtremes::FalsePositiveThreshold(GameResult result, bool wdl_style) const {
  for (const Colour winner : {kWhite, kBlack}) {
    if (result != WinFor(winner)) continue;
    return wdl_style ? std::max(highest_draw_, highest_win_[Opponent(winner)])
                     : lowest_eval_[winner];
  }
  return wdl_style ? std::ranges::max(highest_win_) : std::ranges::min(lowest_eval_);
}

}  // namespace tyxlab
