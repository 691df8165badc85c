/*
 * Checks both halves of resigning: when a forecast ends a game, and which threshold would have
 * spared a finished game from a wrong call. A forecast holds a side, its expected score from -1 to
 * 1 and the chance of a draw. Both halves are tried with the plain rule, which looks at the score,
 * and with the WDL rule, which looks at each outcome's chance.
 */
#include "selfplay/resignation.h"

#include <gtest/gtest.h>

#include "selfplay/match.h"

namespace tyxlab {
namespace {

TEST(Resignation, EndsAGameBeyondTheThreshold) {
  using enum GameResult;
  const struct {
    const char* flags;
    Forecast forecast;
    GameResult result;
  } kCases[] = {
      {"", {kWhite, -1.0f, 0.0f}, UNDECIDED},
      {"--resign-wdlstyle", {kWhite, 0.0f, 1.0f}, UNDECIDED},
      {"--resign-percentage=10", {kWhite, -0.75f, 0.0f}, UNDECIDED},
      {"--resign-percentage=10", {kWhite, -0.85f, 0.0f}, BLACK_WON},
      {"--resign-percentage=10", {kBlack, -0.85f, 0.0f}, WHITE_WON},
      {"--resign-percentage=10", {kBlack, 1.0f, 0.0f}, UNDECIDED},
      {"--resign-percentage=10 --resign-earliest-move=20", {kWhite, -1.0f, 0.0f}, BLACK_WON},
      {"--resign-percentage=10 --resign-earliest-move=21", {kWhite, -1.0f, 0.0f}, UNDECIDED},
      {"--resign-percentage=10 --resign-wdlstyle", {kBlack, 0.95f, 0.05f}, BLACK_WON},
      {"--resign-percentage=10 --resign-wdlstyle", {kBlack, -0.95f, 0.05f}, WHITE_WON},
      {"--resign-percentage=10 --resign-wdlstyle", {kBlack, -0.85f, 0.15f}, UNDECIDED},
      {"--resign-percentage=10 --resign-wdlstyle", {kWhite, 0.0f, 0.95f}, DRAW},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(Adjudicate(test.forecast, 20, MatchOptions(test.flags).dict()), test.result)
        << "case " << &test - kCases;
  }
}

TEST(Resignation, TheThresholdComesFromTheForecastsThatWereWrong) {
  // White's chances of win, draw and loss: 70, 10, 20; then 30, 25, 45; then 80, 15, 5.
  ForecastExtremes extremes;
  extremes.Add({kWhite, 0.5f, 0.1f});
  extremes.Add({kWhite, -0.15f, 0.25f});
  extremes.Add({kBlack, -0.75f, 0.15f});
  const struct {
    GameResult result;
    float by_score;
    float by_outcome;
  } kCases[] = {
      {GameResult::WHITE_WON, 0.425f, 0.45f},
      {GameResult::BLACK_WON, 0.125f, 0.8f},
      {GameResult::DRAW, 0.125f, 0.8f},
  };
  // By score, the result is the lowest expected score of a side that did not lose: White's were
  // 0.75, 0.425 and 0.875. By outcome, it is the highest chance given to a result that did not
  // happen.
  for (const auto& [result, by_score, by_outcome] : kCases) {
    EXPECT_FLOAT_EQ(extremes.FalsePositiveThreshold(result, false), by_score);
    EXPECT_FLOAT_EQ(extremes.FalsePositiveThreshold(result, true), by_outcome);
  }
  extremes.Add({kBlack, 0.0f, 0.9f});
  EXPECT_FLOAT_EQ(extremes.FalsePositiveThreshold(GameResult::WHITE_WON, true), 0.9f);
  // A draw makes the 90% draw forecast right, so White's 80% chance of winning stays the worst
  // error.
  EXPECT_FLOAT_EQ(extremes.FalsePositiveThreshold(GameResult::DRAW, true), 0.8f);
}

}  // namespace
}  // namespace tyxlab
