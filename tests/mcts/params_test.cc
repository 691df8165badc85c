/*
 * Checks how search settings follow from command-line flags, including limits and values computed
 * from several flags. Each test gets its settings through ParamsFor, which registers the options,
 * parses the flags and builds SearchParams from the result, so options that are not named keep
 * their defaults.
 */
#include "mcts/params.h"

#include <gmock/gmock.h>

#include "support/matchers.h"

namespace tyxlab {
namespace {

SearchParams ParamsFor(const std::vector<std::string>& flags) {
  OptionsParser parser;
  SearchParams::Populate(&parser);
  // An ASSERT macro cannot be used here, because it returns without a value and this function has
  // one to return.
  EXPECT_EQ(parser.ProcessFlags(flags), FlagsOutcome::kApplied);
  return SearchParams(parser.GetOptionsDict());
}

TEST(SearchParams, RootValuesApplyOnlyWhenAskedFor) {
  std::vector<std::string> flags = {"--cpuct=2", "--cpuct-at-root=3", "--fpu-strategy=absolute",
                                    "--fpu-value=0.25", "--fpu-value-at-root=0.75"};
  // The root values are given but not switched on, so the root still follows the general ones.
  const SearchParams::Exploration same = ParamsFor(flags).root_exploration;
  EXPECT_EQ(same.cpuct, 2.0f);
  EXPECT_TRUE(same.fpu_absolute);
  EXPECT_EQ(same.fpu_value, 0.25f);

  flags.insert(flags.end(), {"--root-has-own-cpuct-params", "--fpu-strategy-at-root=reduction"});
  const SearchParams own = ParamsFor(flags);
  EXPECT_EQ(own.root_exploration.cpuct, 3.0f);
  EXPECT_FALSE(own.root_exploration.fpu_absolute);
  EXPECT_EQ(own.root_exploration.fpu_value, 0.75f);
  EXPECT_EQ(own.exploration.cpuct, 2.0f);
}

TEST(SearchParams, ADrawIsWorthNoMoreThanAWin) {
  EXPECT_NO_THROW(ParamsFor({"--draw-score-sidetomove=60", "--draw-score-white=40"}));
  EXPECT_NO_THROW(ParamsFor({"--draw-score-sidetomove=60", "--draw-score-opponent=-60"}));
  // 60 and 40 just reach the limit. Here -60 and 41 are refused although their plain sum is -19,
  // so a minus sign does not make room for more.
  const auto too_much = [] { ParamsFor({"--draw-score-opponent=-60", "--draw-score-black=41"}); };
  EXPECT_THAT(too_much, Raises(testing::EndsWith("draw score must be <= 100")));
}

TEST(SearchParams, AllowsAtLeastOneOutOfOrderEvaluation) {
  EXPECT_EQ(ParamsFor({}).max_out_of_order_evals, 614);
  EXPECT_EQ(ParamsFor({"--max-out-of-order-evals-factor=0"}).max_out_of_order_evals, 1);
}

TEST(SearchParams, CollisionBudgetGrowsWithTheTree) {
  const std::pair<int64_t, int> kBudgets[] = {{0, 1},        {28, 1},         {1000, 154},
                                              {10000, 2819}, {100000, 50273}, {145000, 80000}};
  const SearchParams::Collisions collisions = ParamsFor({}).collisions;
  for (const auto& [size, budget] : kBudgets) EXPECT_EQ(collisions.BudgetFor(size), budget) << size;
  // With the scaling end at zero, even an empty tree gets the full budget of 80000.
  EXPECT_EQ(ParamsFor({"--max-collision-visits-scaling-end=0"}).collisions.BudgetFor(0), 80000);
}

TEST(SearchParams, TemperatureCoolsAsTheGameGoesOn) {
  SearchParams::Temperature temperature =
      ParamsFor({"--temperature=1", "--tempdecay-moves=10", "--tempdecay-delay-moves=5"})
          .temperature;
  // The temperature holds for 5 moves, then falls by a tenth of its start per move: 0.9 at 6, 0.1
  // at 14, and 0 from 15 on.
  const std::pair<int, float> kSchedule[] = {{0, 1},     {5, 1},  {6, 0.9f},
                                             {14, 0.1f}, {15, 0}, {99, 0}};
  for (const auto& [moves, expected] : kSchedule) {
    EXPECT_EQ(temperature.At(moves), expected) << moves;
  }

  // The endgame value is a lower bound while cooling, so 0.25 replaces the 0.1 of move 14.
  temperature.endgame = 0.25f;
  EXPECT_EQ(temperature.At(14), 0.25f);
  // A start of zero is not raised to the endgame value before the cutoff. Moves are counted from
  // zero, so a cutoff at move 10 takes effect at 9.
  temperature.initial = 0.0f;
  temperature.cutoff_move = 10;
  EXPECT_EQ(temperature.At(8), 0.0f);
  EXPECT_EQ(temperature.At(9), 0.25f);
}

}  // namespace
}  // namespace tyxlab
