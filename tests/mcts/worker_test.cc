// How the workers grow the tree: selection, extension, backup and prefetch.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "mcts/search_fixture.h"
#include "support/chess.h"
#include "support/matchers.h"
#include "support/real_tables.h"
#include "support/temp_dir.h"

namespace tyxlab {
namespace {

using testing::HasSubstr;

// White mates with a2a7, which shuts the king in on the last rank, followed by b1b8.
constexpr char kMateInTwo[] = "7k/8/8/8/8/8/R7/1R2K3 w - - 0 1";
// Only the kings can move, and so positions soon repeat.
constexpr char kBlockedPawns[] = "7k/8/8/p1p1p1p1/P1P1P1P1/8/8/7K w - - 0 1";

struct KnownSearch {
  const char* fen;
  const char* moves;
  const char* flags;
  int batches;
  // Visits by root move. With single visits they add up to one less than the batches, as the first
  // visit goes to the root itself: 15 + 112 + 272 = 399 of 400 in the second case.
  std::map<std::string, int> visits;
  // Seen from the side to move, so it is about -0.69 where a lone king and pawn face a queen and
  // two rooks. The node stores the opposite sign, hence the minus in the test.
  float root_wl;
  int cache_size = 0;
};

class KnownSearchTest : public SearchTest, public testing::WithParamInterface<KnownSearch> {};

// The flags of a case are set after UseSingleVisits, so that a case can still ask for larger
// batches.
TEST_P(KnownSearchTest, GivesTheVisitsThatWereComputedIndependently) {
  UseSingleVisits();
  SetFlags(GetParam().flags);
  SetPosition(GetParam().fen, GetParam().moves);
  cache_.SetCapacity(GetParam().cache_size);
  // A limit on nodes would let the watchdog cut the last batch short.
  Prepare([batches = GetParam().batches](const IterationStats& stats, StoppersHints*) {
    return stats.batches_since_movestart >= batches;
  });
  // One thread only, since with more the visits would depend on how the threads happen to
  // interleave.
  search_->StartThreads(1);
  search_->Wait();
  EXPECT_EQ(RootVisits(), GetParam().visits);
  EXPECT_NEAR(-root().GetWL(), GetParam().root_wl, 1e-5);
}

// The first five cases keep to single visits without a cache. The last three set a batch size and
// a cache of 100,000 entries, and so cover collisions, prefetching and out-of-order backup.
const KnownSearch kKnownSearches[] = {
    {"8/8/8/5K2/5P2/8/p7/4k3 b - - 0 60",
     "e1f2 f5g6 f2e1",
     "",
     600,
     {{"f4f5", 230},
      {"g6f5", 105},
      {"g6g5", 9},
      {"g6h5", 2},
      {"g6f6", 86},
      {"g6h6", 12},
      {"g6f7", 64},
      {"g6g7", 80},
      {"g6h7", 11}},
     -0.00727f},
    {"8/1K6/8/4k3/3R4/p7/1Q3R2/8 b - - 0 60",
     "",
     "cpuct=0.6 cpuct-base=50 cpuct-factor=0.7",
     400,
     {{"e5e6", 15}, {"a3a2", 112}, {"a3b2", 272}},
     -0.02097f},
    {"8/8/3P4/8/4kp2/8/K7/8 b - - 0 60",
     "f4f3 a2b1 e4e5",
     "fpu-strategy=absolute fpu-value=-0.4 policy-softmax-temp=0.7",
     600,
     {{"b1a1", 43}, {"b1c1", 19}, {"b1a2", 140}, {"b1b2", 366}, {"b1c2", 13}, {"d6d7", 18}},
     -0.03723f},
    {"8/3R4/R7/2pQ4/8/K7/8/2k5 b - - 0 60",
     "",
     "draw-score-sidetomove=-30 draw-score-opponent=20 draw-score-white=10 draw-score-black=-25",
     400,
     {{"c5c4", 112}, {"c1c2", 134}, {"c1b1", 153}},
     -0.68606f},
    {"8/K7/8/2k5/1P3p2/8/8/8 b - - 0 60",
     "c5d6 a7b7 d6e6",
     "draw-score-sidetomove=-30 draw-score-opponent=20 draw-score-white=10 draw-score-black=-25",
     600,
     {{"b4b5", 15},
      {"b7a6", 9},
      {"b7b6", 100},
      {"b7c6", 248},
      {"b7a7", 25},
      {"b7c7", 11},
      {"b7a8", 36},
      {"b7b8", 139},
      {"b7c8", 16}},
     0.01318f},
    // Batches that end when their collisions run out.
    {"8/8/3P4/8/4kp2/8/K7/8 w - - 0 60",
     "",
     "minibatch-size=32 max-collision-visits-scaling-end=500 max-collision-visits=200",
     60,
     {{"d6d7", 334}, {"a2b1", 368}, {"a2a3", 198}, {"a2b3", 278}, {"a2b2", 151}, {"a2a1", 48}},
     0.01877f,
     100'000},
    // Proofs, raised collisions and prefetching.
    {"8/3R4/R7/2pQ4/8/K7/8/2k5 b - - 0 60",
     "",
     "minibatch-size=16 out-of-order-eval max-prefetch=32 max-collision-visits-scaling-end=0 "
     "solid-tree-threshold=8",
     40,
     {{"c1c2", 147}, {"c1b1", 445}, {"c5c4", 95}},
     -0.70189f,
     100'000},
    // Mostly cache hits and two-fold draws, backed up out of order.
    {kBlockedPawns,
     "",
     "minibatch-size=256 out-of-order-eval max-prefetch=32",
     20,
     {{"h1g2", 1096}, {"h1g1", 578}, {"h1h2", 756}},
     0.00791f,
     100'000},
};

INSTANTIATE_TEST_SUITE_P(Endgames, KnownSearchTest, testing::ValuesIn(kKnownSearches));

using WorkerTest = SearchTest;

TEST_F(WorkerTest, TasksAndSolidChildrenDoNotChangeTheResult) {
  // Averages of these values are exact, in whatever order they are taken.
  network_.distort = [](float output) { return output > 1.0f ? output : 0.0f; };
  // Runs one search from scratch. Without the trim, the nodes of the previous run would still be
  // in the tree and their visits would mix with the new ones.
  const auto visits_with = [&](const char* flags) {
    SetFlags(flags);
    SetPosition(ChessBoard::kStartposFen);
    tree_.TrimTreeAtHead();
    Go(5000);
    return RootVisits();
  };
  // The reference run has no task workers, and its threshold for solid children is far beyond the
  // 5000 visits of the search.
  const auto plain = visits_with(
      "task-workers=0 solid-tree-threshold=2000000000 no-out-of-order-eval "
      "max-collision-visits-scaling-end=0");
  EXPECT_EQ(visits_with("solid-tree-threshold=2"), plain);
  EXPECT_EQ(visits_with("task-workers=3 minimum-remaining-picking-work=0"), plain);
}

TEST_F(WorkerTest, GathersFullBatchesOnceTheTreeAffordsCollisions) {
  // Prefetching is off, so that no additional positions fill up the batches and the sizes show
  // what was gathered.
  SetFlags("minibatch-size=64 max-prefetch=0");
  std::vector<int> sizes;
  network_.before_batch = [&](int size) { sizes.push_back(size); };
  Go(5000);
  // The tree is empty at first, so there is nothing but the root to evaluate.
  EXPECT_EQ(sizes.front(), 1);
  EXPECT_EQ(sizes.back(), 64);
  EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 64);
}

TEST_F(WorkerTest, PrefetchSavesBatchesAndChangesNothing) {
  UseSingleVisits();
  SetFlags("cache-history-length=7");
  int batches = 0;
  network_.before_batch = [&](int) { ++batches; };
  Go(300);
  const auto plain = RootVisits();
  // Single visits mean one batch per visit. The exchange also resets the counter for the second
  // search.
  ASSERT_EQ(std::exchange(batches, 0), 300);

  SetFlags("max-prefetch=32");
  // Prefetched evaluations need a cache to wait in until a visit asks for them. A visit that finds
  // its position there needs no batch, which is why fewer than 200 batches suffice for the same
  // 300 visits.
  cache_.SetCapacity(100'000);
  SetPosition(ChessBoard::kStartposFen);
  tree_.TrimTreeAtHead();
  Go(300);
  EXPECT_EQ(RootVisits(), plain);
  EXPECT_LT(batches, 200);
}

TEST_F(WorkerTest, ProvesMatesAndTheirDistance) {
  const struct {
    const char* fen;
    const char* moves;
    int mate;
  } kCases[] = {
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "", 1},
      {kMateInTwo, "", 2},
      {kMateInTwo, "a2a7", -1},
  };
  for (const auto& [fen, moves, mate] : kCases) {
    SetPosition(fen, moves);
    // An unvisited move counts as 10, far above any real value between -1 and 1, so the search
    // tries the untried moves first and comes upon the mates.
    SetFlags("fpu-strategy=absolute fpu-value=10");
    Go(5000);
    // The sign is that of the side to move: after a2a7 it is Black's turn, and Black is mated in
    // one, which gives -1.
    EXPECT_EQ(LastLines().at(0).mate, mate) << fen << moves;
    ExpectOneLegalBestMove();
    ExpectConsistentTree();
  }
}

TEST_F(WorkerTest, TheRulesDrawBelowTheRootOnly) {
  // In the last three cases the root itself is already drawn by the rules: two bare kings, a
  // counter that stands at 100, and a position that occurs for the third time. It must be searched
  // all the same, and the draw is expected one move later.
  const struct {
    const char* what;
    const char* fen;
    const char* moves;
    const char* drawing_move;
  } kCases[] = {
      {"stalemate", "7k/8/5K2/8/8/8/8/6R1 w - - 0 1", "g1g2 h8h7 f6f7 h7h8", "g2g7"},
      {"bare kings", "7k/8/8/8/8/8/8/K7 w - - 0 1", "", "a1a2"},
      {"fifty moves", "7k/8/8/8/8/8/P7/K7 w - - 100 90", "", "a1b1"},
      {"third time", kBlockedPawns, "h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8", "h1g1"},
  };
  // The high value for unvisited moves makes sure that the drawing move is among those tried
  // within 100 visits.
  SetFlags("fpu-strategy=absolute fpu-value=10");
  for (const auto& [what, fen, moves, drawing_move] : kCases) {
    SCOPED_TRACE(what);
    SetPosition(fen, moves);
    Go(100);
    ExpectOneLegalBestMove();
    ASSERT_TRUE(Child(drawing_move).IsProven());
    EXPECT_EQ(Child(drawing_move).node->GetD(), 1.0f);
  }
}

TEST_F(WorkerTest, RevertsATwoFoldDrawOnceTheGameHasMovedOn) {
  // Follows the moves down from the root. Edges hold moves from the mover's side, so the colour
  // has to flip with each ply. A move that isn't found leaves node where it was, and the walk then
  // ends on an earlier node.
  const auto node_after = [&](std::string_view moves) {
    const Node* node = &root();
    bool black = tree_.IsBlackToMove();
    for (const Move move : ParseMoves(moves)) {
      for (const EdgeAndNode child : node->Edges()) {
        // The range was taken from the old parent before node changes, so the loop goes on over
        // the same edges.
        if (child.GetMove(black) == move) node = child.node;
      }
      black = !black;
    }
    return node;
  };
  // With every position even, the search goes wide and meets every short line.
  network_.distort = [](float) { return 0.0f; };
  SetFlags("fpu-value=0");
  SetPosition(kBlockedPawns);
  Go(3000);
  // These four moves lead back to the starting position, which thus occurs a second time within
  // the search.
  ASSERT_EQ(node_after("h1g1 h8g8 g1h1 g8h8")->GetTerminalType(), Node::Terminal::TwoFold);

  // The first two moves are now played on the board. The remaining two still reach the old
  // starting position, but its first occurrence lies before the new root, so it no longer counts
  // as a draw inside the search.
  SetPosition(kBlockedPawns, "h1g1 h8g8");
  Go(3000);
  EXPECT_FALSE(node_after("g1h1 g8h8")->IsTerminal());
  // Taking back the draw changes visits that were already counted, and the reported number must
  // still agree with the root.
  EXPECT_EQ(LastLines().at(0).nodes, root().GetN());
  ExpectConsistentTree();
}

TEST_F(WorkerTest, SkipsMovesThatCannotCatchUpUnlessNoOtherIsLeft) {
  UseSingleVisits();
  // One visit is enough to give the root its edges, which the next line reads.
  Go(1);
  const Move last = root().GetEdges().back().GetMove();
  searchmoves_ = {last};
  // The visits go to the single allowed move, so that it leads the race when the others are
  // allowed again.
  Go(8);

  // The only move in the race has the lowest prior, and is not reached before the others are.
  searchmoves_.clear();
  // The hint says that one playout is left, on every check until 200 nodes are reached. A move
  // that trails the leader by more than that can't catch up and is skipped.
  Prepare([](const IterationStats& stats, StoppersHints* hints) {
    hints->UpdateRemainingPlayouts(1);
    return stats.total_nodes >= 200;
  });
  search_->StartThreads(1);
  search_->Wait();
  ExpectOneLegalBestMove();
  // The leader gets nearly all of the 200 visits, although its prior would hardly earn it any.
  EXPECT_GT(Child(best_moves_.at(0).bestmove.as_string()).GetN(), 180u);
  ExpectConsistentTree();
}

TEST_F(WorkerTest, SearchesAPositionWithMoreMovesThanANodeHasEdges) {
  cache_.SetCapacity(1000);
  SetPosition("QQQQQQBk/Q5RB/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1");
  const GeneratedMoves legal = tree_.HeadPosition().GetBoard().GenerateLegalMoves();
  // The test means nothing unless the position has more than 255 moves.
  ASSERT_GT(legal.size(), 255u);
  // The last legal move lies beyond the first 255, so the search must still find it when it is the
  // only one allowed.
  searchmoves_ = {legal[legal.size() - 1]};
  Go(1000, 2);
  ExpectOneLegalBestMove();
  ExpectConsistentTree();

  // Here the many moves come one ply down, where prefetching meets them first.
  searchmoves_.clear();
  SetPosition("QQQQQQBk/Q5RB/Q6Q/Q6Q/Q6Q/Q6Q/Qp5Q/1QQQQQQK b - - 0 1");
  Go(300);
  ExpectConsistentTree();
}

TEST_F(WorkerTest, PlaysALegalMoveWhateverTheBackendSays) {
  using Limits = std::numeric_limits<float>;
  SetFlags("temperature=1 multipv=5 verbose-move-stats noise-epsilon=0.25");
  for (const float bad : {Limits::quiet_NaN(), Limits::infinity(), Limits::lowest()}) {
    // A threshold of -2 spoils any output in the range from -1 to 1, while 0.5 spoils only the
    // larger ones and leaves a mix of good and bad values.
    for (const float above : {-2.0f, 0.5f}) {
      network_.distort = [=](float output) { return output > above ? bad : output; };
      tree_.TrimTreeAtHead();
      EXPECT_THAT(StderrOf([&] { Go(500, 2); }), HasSubstr("as an evaluation"));
      ExpectOneLegalBestMove();
      // A NaN would fail here as well, since it compares false with everything.
      EXPECT_LE(std::abs(root().GetWL()), 1.0f);
      ExpectConsistentTree();
    }
  }
}

TEST_F(WorkerTest, ABackendFailureEndsTheProcessWithItsMessage) {
  // The search starts threads, and a plain fork is unreliable in a process with threads. This
  // style runs the test binary anew for the death test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  network_.before_batch = [](int) { throw Exception("device lost"); };
  EXPECT_DEATH(Go(10), "Unhandled exception in worker thread: device lost");
}

class StressTest : public SearchTest, public testing::WithParamInterface<const char*> {};

TEST_P(StressTest, GamesOfInterruptedSearchesLeaveAConsistentTree) {
  SetFlags("multipv=3 max-collision-visits-scaling-end=500");
  // Set after the common flags, so that the settings under test are applied last.
  SetFlags(GetParam());
  cache_.SetCapacity(2000);
  std::mt19937 random(1);
  for (const char* fen : {ChessBoard::kStartposFen, kMateInTwo, kBlockedPawns}) {
    SetPosition(fen);
    for (int ply = 0; ply < 9; ++ply) {
      // A finished game has no move left to search, and the mate in two gets there within the nine
      // plies.
      if (tree_.GetPositionHistory().ComputeGameResult() != GameResult::UNDECIDED) break;
      SCOPED_TRACE(GetFen(tree_.HeadPosition()));
      Prepare(AtNodes(kUnlimitedVisits), /*infinite=*/true);
      // On plies 0, 4 and 8 the target is zero, so the search is interrupted right after its
      // threads start. Otherwise it may add up to 999 nodes to those kept from earlier searches.
      const int64_t nodes = ply % 4 == 0 ? 0 : root().GetN() + random() % 1000;
      search_->StartThreads(4);
      AwaitNodes(nodes);
      // On plies 2, 5 and 8 there is no Stop or Wait and no move is made, so the next ply goes on
      // with the same position and tree.
      if (ply % 3 == 2) {
        ExpectConsistentTree();
        continue;
      }
      search_->Stop();
      search_->Wait();
      ExpectOneLegalBestMove();
      ExpectConsistentTree();
      // The tree moves along with the game, so the next search starts from the part below the move
      // played.
      tree_.MakeMove(best_moves_.at(0).bestmove);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StressTest,
    testing::Values("minibatch-size=256 log-live-stats",
                    "no-out-of-order-eval solid-tree-threshold=2 max-concurrent-searchers=0",
                    "minibatch-size=1024 thread-idling-threshold=128 max-concurrent-searchers=2 "
                    "minimum-remaining-picking-work=0 minimum-processing-work=2 "
                    "minimum-per-task-processing=1 solid-tree-threshold=10 max-prefetch=200"));

class TablebaseSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    const char* directory = RealTablesDirectory();
    // A skip in SetUp also keeps the test body from running, so the tests need no check of their
    // own.
    if (!directory) GTEST_SKIP() << kNoRealTables;
    ASSERT_TRUE(tables_.init(directory));
    tablebase_ = &tables_;
  }
  // The search must go first: tables_ belongs to the derived class and is destroyed before the
  // members of the base, while search_ may still point to it.
  void TearDown() override { search_.reset(); }

  SyzygyTablebase tables_;
};

TEST_F(TablebaseSearchTest, AtTheRootOnlyTheBestResultIsSearched) {
  SetPosition("8/8/8/8/8/4k3/r7/R3K3 w - - 0 1");
  // Taking the rook is the one move that keeps the best result, so the root has a single child.
  EXPECT_EQ(Go(200), "a1a2");
  EXPECT_EQ(RootVisits().size(), 1u);
  EXPECT_EQ(LastLines().at(0).tb_hits, 1);

  // An explicit list of moves outranks the tables, even when it names a worse move.
  searchmoves_ = ParseMoves("a1b1");
  EXPECT_EQ(Go(300), "a1b1");
}

TEST_F(TablebaseSearchTest, ACaptureIntoTheTablesIsProven) {
  SetFlags("fpu-strategy=absolute fpu-value=10");
  SetPosition("7k/8/8/8/8/8/q6P/R3K3 w - - 0 1");
  EXPECT_EQ(Go(2000, 4), "a1a2");
  // The capture wins by the tables, which do not tell the distance to mate. As in ComputeMate with
  // true as its last argument, 100 is added to the number.
  EXPECT_EQ(LastLines().at(0).mate, 101);
  EXPECT_GT(LastLines().at(0).tb_hits, 0);
  ExpectConsistentTree();
}

TEST_F(WorkerTest, ACorruptTableOnlyFailsItsProbes) {
  const TempDir directory;
  // The file has a valid name but no valid content. Loading the directory still succeeds, and the
  // fault comes to light when a position is probed.
  directory.Write("KRvK.rtbw", std::string(80, 'x'));
  SyzygyTablebase tables;
  ASSERT_TRUE(tables.init(directory.path()));
  tablebase_ = &tables;

  SetFlags("fpu-strategy=absolute fpu-value=10");
  // Taking the knight on a2 leaves king and rook against king, which is the material of the broken
  // table.
  SetPosition("7k/8/8/8/8/8/n7/R3K3 w - - 0 1");
  EXPECT_THAT(StderrOf([&] { Go(500, 2); }), HasSubstr("Corrupted table"));
  ExpectOneLegalBestMove();
  // A failed probe must not count as a hit, and the search goes on with the network's evaluation.
  EXPECT_EQ(LastLines().at(0).tb_hits, 0);
  ExpectConsistentTree();
}

}  // namespace
}  // namespace tyxlab
