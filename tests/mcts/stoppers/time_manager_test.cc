/*
 * Checks how the time managers turn the parameters of a go command into a deadline, and how they
 * carry time over from one move to the next. A test makes a manager with NewGame(), gets a stopper
 * for a move from Go(), and reads the deadline from its hints. Where history matters,
 * OnSearchDone() or the next clock reading tells the manager what the last move used.
 */
#include <limits>

#include "mcts/stoppers/fixture.h"
#include "support/matchers.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// The default hint stands for no deadline. It can be compared directly because the empty
// statistics add no elapsed time.
const int64_t kNoDeadline = StoppersHints().remaining_time_ms();

// The way a value is written decides its type: 7.0 is a floating point number and 7 an integer. A
// correctly named option is therefore still unknown when its value has the other type.
TEST_F(TimeManagerTest, RefusesBadDescriptions) {
  const struct {
    const char* description;
    const char* message;
  } kCases[] = {
      {"", "Exactly one time manager should be specified, 0 specified instead."},
      {"legacy,simple", "Exactly one time manager should be specified, 2 specified instead."},
      {"fast", "Unknown time manager: [fast]"},
      {"legacy(steepnes=7.0)", "Unknown floating point option: legacy.steepnes"},
      {"legacy(steepness=7)", "Unknown integer option: legacy.steepness"},
      {"smooth(force-piggybank-ms=1.0)",
       "Unknown floating point option: smooth.force-piggybank-ms"},
      {"alphazero(alphazero-time-pct=100.5)",
       "alphazero-time-pct value to be in range [0.0, 100.0]"},
      {"simple(ply-pct=2.0,base-pct=0.0)", "base-pct value to be in range [0.0, 100.0]"},
      {"simple(ply-pct=2.0)", "ply-pct value to be in range [0.0, 1.0]"},
      {"simple(time-factor=-1.0)", "time-factor value to be in range [0.0, 100.0]"},
      {"simple(opening-bonus=1001.0)", "opening-bonus value to be in range [0.0, 1000.0]"},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT([&] { NewGame(test.description); }, Raises(test.message));
  }
}

TEST_F(TimeManagerTest, BudgetsTheFirstMove) {
  const struct {
    const char* manager;
    const char* side;
    int move_number;
    GoParams go;
    int64_t deadline;
  } kCases[] = {
      {"legacy", "w", 1, {.wtime = 60000, .winc = -500, .movestogo = 0}, 1161},
      {"legacy", "w", 11, {.wtime = 60000}, 5763},
      {"legacy", "w", 1, {.wtime = 60000, .winc = 1000, .movestogo = 10}, 6880},
      {"legacy", "w", 11, {.wtime = 60000, .movestogo = 2}, 59800},
      {"legacy(slowmover=2.0)", "w", 1, {.wtime = 60000}, 2322},
      {"legacy(slowmover=2.0)", "w", 1, {.wtime = 5000}, 93},
      {"simple", "w", 1, {.wtime = 10200}, 333},
      {"simple", "w", 1, {.wtime = 10200, .winc = 100, .binc = 900}, 445},
      {"alphazero", "b", 1, {.wtime = 1, .btime = 60000}, 7176},
      {"alphazero", "w", 1, {.wtime = 60000, .movetime = 5000}, 4800},
      {"legacy", "b", 1, {.wtime = 60000}, kNoDeadline},
      {"smooth", "w", 1, {.wtime = 60000, .movetime = 5000, .infinite = true}, kNoDeadline},
      {"simple", "w", 1, {.wtime = 60000, .movetime = 5000, .ponder = true}, kNoDeadline},
  };
  // The clock counts less an overhead of 200 ms, so a movetime of 5000 gives 4800, and alphazero
  // takes 12% of 59800, or 7176. A slowmover of 2 doubles 1161 to 2322, but leaves the short
  // budget at 5000 ms unchanged: 93 is the same share of 4800 as 1161 is of 59800. A side without
  // a clock, or an infinite or pondering search, gets no deadline.
  for (const auto& test : kCases) {
    NewGame(test.manager);
    SetPosition(test.side, test.move_number);
    EXPECT_EQ(DeadlineOf(*Go(test.go)), test.deadline) << &test - kCases;
  }
}

TEST_F(TimeManagerTest, LegacySpendsWhatEarlierMovesSpared) {
  NewGame("legacy");
  // OnSearchDone() reports the time used before the deadline is read, which does not move the
  // deadline of the stopper already made.
  const auto play = [this](int64_t time_used) {
    const auto stopper = Go({.wtime = 60000});
    stopper->OnSearchDone({.time_since_movestart = time_used});
    return DeadlineOf(*stopper);
  };
  EXPECT_EQ(play(161), 1161);
  // The first move spared 1161 - 161 = 1000 ms. They are set aside from the clock, which lowers
  // the regular share from 1161 to 1141, and then added to this move.
  EXPECT_EQ(play(2641), 1141 + 1000);
  // That overrun of 500 ms is paid back before anything is spared again.
  EXPECT_EQ(play(561), 1161);
  // The third move spared 600 ms, of which 500 went to the overrun, so 100 remain.
  EXPECT_EQ(play(0), 1159 + 100);
}

TEST_F(TimeManagerTest, SimpleCarriesOverWhatIsLeftOfTheBudget) {
  NewGame("simple");
  EXPECT_EQ(DeadlineOf(*Go({.wtime = 10200})), 333);
  // The manager sees the time used from the clock alone, which fell by 100 ms. About 234 ms of the
  // first budget are left and join the new share of 181.
  EXPECT_EQ(DeadlineOf(*Go({.wtime = 10100})), 181 + 234);
}

TEST_F(TimeManagerTest, KeepsTheOtherLimitsOfGo) {
  NewGame("legacy");
  // The tree holds 100 nodes but just 10 are from this move, which tells the two ways of counting
  // apart.
  const IterationStats reused = {.total_nodes = 100, .nodes_since_movestart = 10};
  EXPECT_TRUE(Stops(*Go({.nodes = 100, .infinite = true}), reused));
  EXPECT_TRUE(Stops(*Go({.nodes = -1}), reused));
  EXPECT_FALSE(Stops(*Go({.nodes = 0}), reused));
  EXPECT_TRUE(Stops(*Go({.depth = 3}), {.average_depth = 3}));

  // The manager is not remade, so options changed after NewGame() must reach the next stopper.
  options_.SetUciOption("NodesAsPlayouts", "true");
  EXPECT_FALSE(Stops(*Go({.nodes = 100}), reused));
  EXPECT_TRUE(Stops(*Go({.nodes = 0}), reused));

  options_.SetUciOption("RamLimitMb", "1000");
  options_.SetUciOption("SmartPruningFactor", "1");
  EXPECT_EQ(HintsOf(*Go({})).remaining_playouts(), 2'217'391);
  EXPECT_TRUE(Stops(*Go({}), {.edge_n = {0}}));
  // An infinite search must go on even with a single legal move, so pruning does not apply to it.
  EXPECT_FALSE(Stops(*Go({.infinite = true}), {.edge_n = {0}}));
}

// The sanitizer build also traps each conversion of a float that does not fit its integer.
TEST_F(TimeManagerTest, NoClockOrParameterGivesADeadlineInsideTheOverhead) {
  constexpr int64_t kOverhead = 200;
  constexpr int64_t kHuge = std::numeric_limits<int>::max();
  for (const char* manager :
       {"legacy", "simple", "alphazero", "smooth", "legacy(steepness=0.0)",
        "legacy(midpoint-move=0.0)", "legacy(slowmover=-3.0e38,immediate-use=3.0e38)",
        "smooth(init-timeuse=0.0,min-timeuse=0.0,timeuse-update-rate=0.0)",
        "smooth(init-tree-reuse=1.0,init-piggybank=3.0e38,midpoint=-1.0)"}) {
    NewGame(manager);
    // One manager goes through the whole sequence, so each clock also meets the state that the one
    // before left behind. The final huge clock checks recovery after a negative one.
    for (const int64_t time : {kHuge, kOverhead + 1, kOverhead, int64_t{0}, -kHuge, kHuge}) {
      for (const int64_t increment : {int64_t{0}, kHuge}) {
        SCOPED_TRACE(StrCat(manager, " with ", time, '+', increment));
        const auto stopper = Go({.wtime = time, .winc = increment});
        const IterationStats stats = {.time_since_movestart = 5,
                                      .time_since_first_batch = 4,
                                      .total_nodes = 9,
                                      .nodes_since_movestart = 9};
        // A clock of 201 ms allows a deadline of 1 ms at most, and 200 or less allows none above
        // 0. A negative deadline just means stopping at once, but the lower bound keeps it far
        // from the end of int64_t, where further sums could overflow.
        EXPECT_THAT(DeadlineOf(*stopper, stats),
                    testing::AllOf(testing::Le(std::max<int64_t>(time - kOverhead, 0)),
                                   testing::Ge(-1'000'000'000'000'000)));
        stopper->OnSearchDone(stats);
      }
    }
  }
}

}  // namespace
}  // namespace tyxlab
