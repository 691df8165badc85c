/*
 * Feeds hand-made statistics to single stoppers and to a chain of them, and checks both the
 * verdict and the hints they leave behind. Some stoppers remember earlier calls, so within a test
 * the calls form a sequence, and the first may just set the starting point for the later ones.
 * Limits are probed on both sides, one unit short and exactly met.
 */
#include "mcts/stoppers/stoppers.h"

#include "mcts/stoppers/fixture.h"
#include "support/matchers.h"

namespace tyxlab {
namespace {

TEST(Stoppers, FixedLimitsStopExactlyAtTheLimit) {
  const IterationStats below = {.time_since_movestart = 999,
                                .total_nodes = 499,
                                .nodes_since_movestart = 99,
                                .average_depth = 4};
  const IterationStats at = {.time_since_movestart = 1000,
                             .total_nodes = 500,
                             .nodes_since_movestart = 100,
                             .average_depth = 5};
  // The visit limit counts the whole tree, with what earlier moves left in it, while the playout
  // limit counts this move alone. The flag decides whether the stopper also reports its limit as a
  // hint, which is why playouts leaves the hint unlimited below.
  TimeLimitStopper time(1000);
  VisitsStopper visits(500, true);
  PlayoutsStopper playouts(100, false);
  DepthStopper depth(5);
  for (auto* stopper : std::initializer_list<SearchStopper*>{&time, &visits, &playouts, &depth}) {
    EXPECT_FALSE(Stops(*stopper, below));
    EXPECT_TRUE(Stops(*stopper, at));
  }
  EXPECT_EQ(HintsOf(time, below).remaining_time_ms(), 1);
  EXPECT_EQ(HintsOf(visits, below).remaining_playouts(), 1);
  EXPECT_EQ(HintsOf(playouts, below).remaining_playouts(), kUnlimitedVisits);
}

TEST(Stoppers, AChainAsksNoFurtherThanTheFirstThatStops) {
  ChainedSearchStopper chain;
  // A null stopper is skipped, so the chain is still empty here, and an empty chain does not stop.
  chain.AddStopper(nullptr);
  EXPECT_FALSE(Stops(chain, {}));
  chain.AddStopper(std::make_unique<TimeLimitStopper>(10));
  chain.AddStopper(std::make_unique<TimeLimitStopper>(20));
  chain.AddStopper(std::make_unique<VisitsStopper>(7, true));

  EXPECT_EQ(HintsOf(chain).remaining_time_ms(), 10);
  EXPECT_EQ(HintsOf(chain).remaining_playouts(), 7);
  // The 10 ms limit stops first, so the visit stopper is not asked and its hint of 7 is missing.
  EXPECT_EQ(HintsOf(chain, {.time_since_movestart = 10}).remaining_playouts(), kUnlimitedVisits);
}

TEST(Stoppers, MemoryLimitCountsNodesOrSaysThatItCannotBeKept) {
  const auto limit_for = [](int ram_limit_mb) {
    MemoryWatchingStopper stopper(2'000'000, ram_limit_mb, true);
    return HintsOf(stopper).remaining_playouts();
  };
  // The cache takes 2,000,000 * 296 bytes = 592 MB. The 408 MB left hold 2,217,391 nodes of 184
  // bytes. At 592 MB or less nothing is left for nodes, so the stopper warns and sets no limit.
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(limit_for(1000), 2'217'391); }), "");
  for (const int ram_limit_mb : {592, 1}) {
    EXPECT_THAT(StderrOf([&] { EXPECT_EQ(limit_for(ram_limit_mb), kUnlimitedVisits); }),
                testing::HasSubstr("Cache takes 592MB. The limit cannot be kept"));
  }
}

TEST(Stoppers, KldGainComparesOnceInEachInterval) {
  // From (0.5, 0.5) to (0.75, 0.25) over 100 nodes is ln(4/3) / 2 / 100 = 0.001438 a node.
  for (const double min_gain : {0.00143, 0.00144}) {
    KldGainStopper stopper(min_gain, 100);
    // The root's own visit does not count: 100 nodes are 99 visits to moves, one short of the
    // interval. At 101 the shares are stored, at 200 the next interval is again one short, and at
    // 201 they are compared. The third move stays at zero, and its term must not spoil the sum.
    EXPECT_FALSE(Stops(stopper, {.total_nodes = 100, .edge_n = {99, 0, 0}}));
    EXPECT_FALSE(Stops(stopper, {.total_nodes = 101, .edge_n = {50, 50, 0}}));
    EXPECT_FALSE(Stops(stopper, {.total_nodes = 200, .edge_n = {100, 99, 0}}));
    EXPECT_EQ(Stops(stopper, {.total_nodes = 201, .edge_n = {150, 50, 0}}), min_gain > 0.001438);
  }
}

TEST(SmartPruning, StopsAtOnceWhenThereIsNoChoice) {
  const struct {
    IterationStats stats;
    bool stops;
  } kCases[] = {
      {{.edge_n = {0}}, true},
      {{.edge_n = {1, 1}, .win_found = true}, true},
      {{.edge_n = {1, 1, 1}, .num_losing_edges = 1}, false},
      {{.edge_n = {1, 1, 1}, .num_losing_edges = 2}, true},
      {{.edge_n = {1, 1, 1}, .may_resign = true, .num_losing_edges = 2}, false},
      {{.edge_n = {}, .may_resign = true}, true},
  };
  // A single move left to choose ends the search, whether the others are absent or known to lose.
  // With may_resign set, known losses no longer suffice, but having no moves at all still does.
  for (const auto& test : kCases) {
    SmartPruningStopper stopper(1.0, 0);
    EXPECT_EQ(Stops(stopper, test.stats), test.stops) << &test - kCases;
  }
}

TEST(SmartPruning, StopsWhenTheLeadExceedsThePlayoutsLeft) {
  // The first call, at 50 ms, starts the measurement of speed, and no verdict comes until 200 ms
  // later, at 250. The calls share this stopper, so their order matters.
  SmartPruningStopper stopper(2.0, /*minimum_batches=*/5);
  StoppersHints hints;
  const auto stops = [&](int64_t time, int64_t batches, std::vector<uint32_t> visits) {
    hints.Reset();
    hints.UpdateRemainingTime(100);
    return stopper.ShouldStop({.time_since_movestart = time,
                               .nodes_since_movestart = 300,
                               .batches_since_movestart = batches,
                               .edge_n = std::move(visits)},
                              &hints);
  };
  EXPECT_FALSE(stops(50, 5, {300, 0}));
  EXPECT_FALSE(stops(249, 5, {300, 0}));
  // 300 + 300 nodes in 200 ms leave 300 for the last 100 ms, which the factor halves.
  EXPECT_FALSE(stops(250, 4, {300, 0}));
  // The estimate is passed on even while too few batches forbid stopping.
  EXPECT_EQ(hints.remaining_playouts(), 150);
  // The lead is taken between the two most visited moves: 250 - 100 = 150 does not exceed the 150
  // playouts left, two equal leaders have no lead, and 151 is enough.
  EXPECT_FALSE(stops(250, 5, {100, 250, 0}));
  EXPECT_FALSE(stops(250, 5, {300, 0, 300}));
  EXPECT_TRUE(stops(250, 5, {100, 251, 0}));
}

TEST(SmartPruning, ATinyFactorDoesNotOverflowTheHint) {
  SmartPruningStopper stopper(1e-30, 0);
  IterationStats stats = {.nodes_since_movestart = 1, .edge_n = {9, 0}};
  Stops(stopper, stats);
  stats.time_since_movestart = 1000;
  // Dividing by 1e-30 gives a number far beyond int64_t, so it has to be capped before the
  // conversion.
  EXPECT_EQ(HintsOf(stopper, stats).remaining_playouts(), kUnlimitedVisits);
}

}  // namespace
}  // namespace tyxlab
