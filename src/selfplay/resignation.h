// Ending a game early by what its searches think. A side resigns when its expected score is too
// low; or, in the "WDL style", the game ends as soon as any one outcome is nearly certain. Games
// that are played out show how far that threshold could be raised without changing a result.

#pragma once

#include <array>

#include "chess/position.h"
#include "selfplay/options.h"

namespace tyxlab {

// What one search expects of the game.
struct Forecast {
  // From the win minus loss and the draw probability of the side to move.
  Forecast(Colour side, float wl, float d);

  Colour side;
  // These are for `side`. A draw scores a half.
  float score;
  float win;
  float draw;
  float loss;
};

// The result with which these options end the game, or UNDECIDED. The game's first move is 1.
GameResult Adjudicate(const Forecast& forecast, int move_number, const OptionsDict& options);

// The most extreme forecasts of one game.
class ForecastExtremes {
 public:
  void Add(const Forecast& forecast);

  // How close the game came to being adjudicated against its real result.
  float FalsePositiveThreshold(GameResult result, bool wdl_style) const;

 private:
  // By colour.
  std::array<float, 2> lowest_eval_{1.0f, 1.0f};
  // The probabilities that White wins, of a draw, and that Black wins.
  std::array<float, 3> highest_outcome_{};
};

}  // namespace tyxlab
