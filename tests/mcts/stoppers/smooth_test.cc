#include "mcts/stoppers/fixture.h"

namespace tyxlab {
namespace {

// With a minute on the clock the piggybank starts at 5400 ms, and an average move has 1203.5 ms.
// Tree reuse of 0.52, a deposit of 12% and time use of 0.7 make an allocation of 3152 ms.
constexpr int64_t kDeadline = 3152;
constexpr int64_t kExtendedDeadline = kDeadline + 5076;

IterationStats At(int64_t time, std::vector<uint32_t> visits = {}, int64_t nps = 10'000) {
  return {.time_since_movestart = time,
          .time_since_first_batch = time,
          .total_nodes = time * nps / 1000,
          .nodes_since_movestart = time * nps / 1000,
          .edge_n = std::move(visits)};
}

class SmoothTest : public TimeManagerTest {
 protected:
  SmoothTest() { NewGame("smooth"); }

  std::unique_ptr<SearchStopper> GoWithAMinute() { return Go({.wtime = 60000}); }
};

TEST_F(SmoothTest, OpensThePiggybankEarlyInAMoveAndOnRequest) {
  const auto stopper = GoWithAMinute();
  EXPECT_EQ(DeadlineOf(*stopper, At(1000)), kExtendedDeadline);
  EXPECT_EQ(DeadlineOf(*stopper, At(1001)), kDeadline);
  EXPECT_FALSE(Stops(*stopper, At(kDeadline - 1)));

  IterationStats stats = At(kDeadline);
  EXPECT_TRUE(Stops(*stopper, stats));
  stats.time_usage_hint = IterationStats::TimeUsageHint::kNeedMoreTime;
  EXPECT_FALSE(Stops(*stopper, stats));
  stats.time_since_movestart = kExtendedDeadline;
  EXPECT_TRUE(Stops(*stopper, stats));
}

TEST_F(SmoothTest, OpensThePiggybankWhileTheBestMoveCanBeOvertaken) {
  // With 5228 ms to go, the leader is forecast at 3000 + 0.2 * 5228 visits, and a move that gained
  // n visits in the last second at 100 + n + 4 * 5.228 * n, which is more from n = 181 on.
  for (const uint32_t gain : {180, 181}) {
    NewGame("smooth");
    const auto stopper = GoWithAMinute();
    Stops(*stopper, At(1500, {0, 1900}));
    Stops(*stopper, At(2000, {100, 2000}));
    EXPECT_EQ(DeadlineOf(*stopper, At(3000, {100 + gain, 3000})),
              gain == 181 ? kExtendedDeadline : kDeadline);
  }
}

TEST_F(SmoothTest, PlansTheNextMoveFromWhatTheLastOneShowed) {
  auto stopper = GoWithAMinute();
  IterationStats overrun = At(kDeadline + 1000);
  overrun.time_usage_hint = IterationStats::TimeUsageHint::kNeedMoreTime;
  Stops(*stopper, overrun);
  stopper->OnSearchDone(overrun);

  // The piggybank holds 5400 + 300 - 1000 ms. After 3.45 average moves, time use has risen to 0.806
  // and tree reuse, with nothing reused, has fallen to 0.257.
  stopper = Go({.wtime = 55000});
  EXPECT_EQ(DeadlineOf(*stopper, At(500)), 1629 + 4418);
  EXPECT_EQ(DeadlineOf(*stopper, At(1500)), 1629);
}

TEST_F(SmoothTest, AdoptsARiseInSpeedAtOnceAndADropOverThePeriod) {
  const auto nps_of = [](SearchStopper& stopper, int64_t time, int64_t nps) {
    return HintsOf(stopper, At(time, {}, nps)).estimated_nps().value_or(0);
  };
  auto stopper = GoWithAMinute();
  EXPECT_EQ(nps_of(*stopper, 0, 0), 20'000);
  EXPECT_EQ(nps_of(*stopper, 1000, 9000), 9000);
  stopper->OnSearchDone(At(1000));

  stopper = GoWithAMinute();
  EXPECT_FLOAT_EQ(nps_of(*stopper, 5000, 1000), 7000);
  EXPECT_FLOAT_EQ(nps_of(*stopper, 10'000, 1000), 5000);
  EXPECT_FLOAT_EQ(nps_of(*stopper, 11'000, 6000), 6000);
  EXPECT_FLOAT_EQ(nps_of(*stopper, 20'000, 1000), 1000);
}

TEST_F(SmoothTest, KeepsWithinItsShareOfTheClockAndTheOverhead) {
  const auto stopper = Go({.wtime = 10'001, .winc = 1'000'000});
  EXPECT_EQ(DeadlineOf(*stopper, At(2000)), 4200);
  NewGame("smooth");
  EXPECT_EQ(DeadlineOf(*Go({.wtime = 300, .winc = 1'000'000})), 100);
}

TEST_F(SmoothTest, EstimatesTheMovesLeft) {
  NewGame("smooth(mle-legacy(midpoint=90.4))");
  EXPECT_EQ(DeadlineOf(*GoWithAMinute(), At(1001)), kDeadline / 2);

  // Some programs number the first move 0, which leaves one more move to play.
  NewGame("smooth");
  SetPosition("w", 0);
  EXPECT_EQ(DeadlineOf(*GoWithAMinute(), At(1001)), 3083);
}

}  // namespace
}  // namespace tyxlab
