// A search as its owner sees it: when it ends, what it chooses and what it reports.

#include "mcts/search.h"

#include <gmock/gmock.h>

#include <ctime>
#include <future>
#include <set>
#include <thread>

#include "mcts/search_fixture.h"
#include "support/matchers.h"
#include "support/visits.h"

namespace tyxlab {
namespace {

using testing::AnyOf;
using testing::ElementsAre;
using testing::IsEmpty;

// The rule is met at 100 nodes, yet an infinite search holds its move until Stop(). AwaitNodes()
// lets the search get that far before the pause, so the pause measures threads that have nothing
// left to do.
TEST_F(SearchTest, AnInfiniteSearchHoldsItsMoveAndRestsUntilStopped) {
  Prepare(AtNodes(100), /*infinite=*/true);
  search_->StartThreads(2);
  AwaitNodes(100);
  // A spinning thread would use the processor for all of this pause.
  const std::clock_t start = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // std::clock() adds up the processor time of the process, so a single thread spinning through
  // the 400 ms would cost about 0.4 s, twice what is allowed here.
  EXPECT_LT(std::clock() - start, CLOCKS_PER_SEC / 5);
  EXPECT_THAT(best_moves_, IsEmpty());

  search_->Stop();
  search_->Wait();
  ExpectOneLegalBestMove();
}

TEST_F(SearchTest, AStopBeforeTheFirstEvaluationWaitsForIt) {
  std::promise<void> stopped;
  // share() makes the future copyable, which std::function needs, and lets several search threads
  // wait at the same gate.
  network_.before_batch = [gate = stopped.get_future().share()](int) { gate.wait(); };
  Prepare(AtNodes(kUnlimitedVisits));
  search_->StartThreads(3);
  search_->Stop();
  // The move is due from here on, which not even an abort changes.
  search_->Abort();
  // Has to come before Wait(), because threads held at the gate cannot end.
  stopped.set_value();
  search_->Wait();
  ExpectOneLegalBestMove();
}

// Go(50) leaves a tree with visited moves to answer from, since the second search gets no
// evaluation back in time. The rule itself opens the gate, so the test ends only if the rule is
// asked while the one search thread is stuck in before_batch.
TEST_F(SearchTest, TheWatchdogAnswersWhileTheBackendHangs) {
  Go(50);
  std::promise<void> answered;
  network_.before_batch = [gate = answered.get_future().share()](int) { gate.wait(); };
  Prepare([&](const IterationStats& stats, StoppersHints* hints) {
    // Tells the asker how soon the rule will want to stop: 13 ms into the move, 7 ms remain. Once
    // it has returned true the rule must not be asked again, as a second set_value() would throw.
    hints->UpdateRemainingTime(20 - stats.time_since_movestart);
    if (stats.time_since_movestart < 20) return false;
    answered.set_value();
    return true;
  });
  search_->StartThreads(1);
  search_->Wait();
  ExpectOneLegalBestMove();
  // The difference is the visits that the tree brought along from Go(50), so the reported line
  // must date from before the held batch was counted.
  EXPECT_EQ(LastLines().at(0).nodes, root().GetN() - search_->GetTotalPlayouts());
}

TEST_F(SearchTest, AnAbortedSearchSendsNoMove) {
  // With limit 10 the search is infinite and already holds a finished move; without a limit it is
  // still running. In both states the Stop() after the abort must not release a move.
  for (const int64_t limit : {int64_t{10}, kUnlimitedVisits}) {
    Prepare(AtNodes(limit), /*infinite=*/limit == 10);
    search_->StartThreads(2);
    AwaitNodes(10);
    search_->Abort();
    search_->Stop();
    search_->Wait();
    EXPECT_THAT(best_moves_, IsEmpty());
  }
}

TEST_F(SearchTest, RefusesAnUnknownInputFormatBeforeAnyThreadStarts) {
  network_.capabilities.input_format = static_cast<InputFormat>(77);
  EXPECT_THAT([&] { Prepare(AtNodes(1)); }, Raises("Unsupported input plane encoding 77"));
}

TEST_F(SearchTest, OptionsChangedDuringASearchWaitForTheNext) {
  Prepare(AtNodes(2000));
  search_->StartThreads(2);
  SetFlags("multipv=3 max-prefetch=1 temperature=5 verbose-move-stats score-type=Q");
  search_->Wait();
  EXPECT_EQ(LastLines().size(), 1u);
  EXPECT_THAT(Comments(), IsEmpty());
  // The tree carries over, so this search needs few visits, if any. It is the new Prepare() inside
  // Go() that picks up the changed flags.
  Go(2001);
  EXPECT_EQ(LastLines().size(), 3u);
}

TEST_F(SearchTest, KeepsToTheRateLimit) {
  UseSingleVisits();
  SetFlags("nps-limit=1000");
  // The clock is read before the search exists, so the time measured here is never shorter than
  // the search's own.
  Prepare([start = Search::Clock::now()](const IterationStats& stats, StoppersHints* hints) {
    EXPECT_EQ(hints->estimated_nps(), 1000.0f);
    // A slow machine can only lower the rate.
    const int64_t allowed = (Search::Clock::now() - start) / std::chrono::milliseconds(1) + 1;
    // The division drops the fraction: after 12.7 ms it gives 12, and 13 nodes are allowed. The
    // one added is for the node that may come at time zero.
    EXPECT_LE(stats.nodes_since_movestart, allowed);
    return stats.nodes_since_movestart >= 30;
  });
  search_->StartThreads(1);
  search_->Wait();
}

TEST_F(SearchTest, TellsTheStopperAboutTheRoot) {
  // An unvisited move counts as 10, far above the 1 of a win, which drives the search to try a
  // position's untested moves before it returns to a tested one.
  SetFlags("fpu-strategy=absolute fpu-value=10");
  // White mates on the back rank in three plies.
  SetPosition("6k1/1r3ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
  IterationStats last;
  Prepare([&](const IterationStats& stats, StoppersHints*) {
    last = stats;
    return stats.total_nodes >= 1000;
  });
  search_->StartThreads(1);
  search_->Wait();
  EXPECT_TRUE(last.win_found);
  EXPECT_FALSE(last.may_resign);
  EXPECT_EQ(last.edge_n.size(), tree_.HeadPosition().GetBoard().GenerateLegalMoves().size());

  Move best;
  bool proven = false;
  // A certain win, three plies away: a1a8, the forced b7b8, then a8b8 mate.
  EXPECT_THAT(search_->GetBestEval(&best, &proven), testing::FieldsAre(1.0f, 0.0f, 3.0f));
  EXPECT_EQ(best, Move("a1a8"));
  EXPECT_TRUE(proven);
}

TEST_F(SearchTest, APositionWithoutMovesGetsTheNullMove) {
  SetPosition(ChessBoard::kStartposFen, "f2f3 e7e5 g2g4 d8h4");
  // White is already mated, so there is no legal move to send, no line to report, and the value
  // for the side to move is -1.
  EXPECT_EQ(Go(10, 2), "a1a1");
  EXPECT_THAT(LastLines(), IsEmpty());
  EXPECT_EQ(search_->GetBestEval().wl, -1.0f);
  ExpectConsistentTree();
}

// The table is in the expected order. Quicker mates come first, even with 1 visit against 9, then
// tablebase wins, undecided moves and draws, and last the losses, with the slowest mate ahead of
// the quickest. The mate count includes the root's move: 4 plies left after a2a3 make 5 plies, or
// mate in 3.
TEST_F(SearchTest, RanksProvenResultsAboveAndBelowVisits) {
  using enum Node::Terminal;
  const struct {
    const char* move;
    int visits;
    GameResult result;
    Node::Terminal type;
    float plies_left;
    std::optional<int> mate;
  } kBestFirst[] = {
      {"h2h4", 1, GameResult::WHITE_WON, EndOfGame, 2, 2},
      {"a2a3", 9, GameResult::WHITE_WON, EndOfGame, 4, 3},
      {"g2g4", 9, GameResult::WHITE_WON, Tablebase, 0, 101},
      {"b2b3", 8, GameResult::UNDECIDED, NonTerminal, 0, {}},
      {"f2f4", 2, GameResult::DRAW, EndOfGame, 6, {}},
      {"c2c3", 3, GameResult::DRAW, Tablebase, 1, {}},
      {"e2e4", 9, GameResult::BLACK_WON, Tablebase, 0, -101},
      {"d2d3", 1, GameResult::BLACK_WON, EndOfGame, 5, -3},
      {"d2d4", 9, GameResult::BLACK_WON, EndOfGame, 1, -1},
  };
  // Inserting at the front reverses the table, and the loop below walks the edges from the back to
  // match. The expected order is thus the opposite of the edge order and cannot come about by
  // leaving the moves unsorted.
  for (const auto& row : kBestFirst) searchmoves_.insert(searchmoves_.begin(), Move(row.move));
  Node* head = tree_.GetCurrentHead();
  head->CreateEdges(searchmoves_);
  // The rows add up to 51 visits, and the root's own evaluation makes 52.
  Visit(head, 52);
  int index = head->GetNumEdges();
  for (const auto& row : kBestFirst) {
    Node* child = head->GetOrSpawnNode(--index);
    Visit(child, row.visits);
    if (row.type != NonTerminal) child->SetTerminal(row.result, row.plies_left, row.type);
  }

  SetFlags("multipv=20 per-pv-counters");
  Prepare(AtNodes(1));
  // Stopped before it starts, the search must leave the visit counts as set above, which the check
  // of line.nodes relies on.
  search_->Stop();
  search_->StartThreads(1);
  search_->Wait();
  ASSERT_EQ(LastLines().size(), std::size(kBestFirst));
  for (size_t i = 0; i < LastLines().size(); ++i) {
    const ThinkingInfo& line = LastLines()[i];
    EXPECT_THAT(line.pv, ElementsAre(Move(kBestFirst[i].move)));
    EXPECT_EQ(line.mate, kBestFirst[i].mate);
    EXPECT_NE(line.mate.has_value(), line.score.has_value());
    EXPECT_EQ(line.nodes, kBestFirst[i].visits);
    EXPECT_EQ(line.multipv, static_cast<int>(i) + 1);
  }
}

TEST_F(SearchTest, ATemperatureDrawsAmongTheVisitedAllowedMoves) {
  const auto moves_drawn = [&](const char* flags) {
    SetFlags(flags);
    Go(200);
    std::set<std::string> drawn;
    for (int i = 0; i < 2000; ++i) {
      // Drops the choice already made; otherwise the 2000 calls would repeat one draw.
      search_->ResetBestMove();
      drawn.insert(search_->GetBestMove().as_string());
    }
    return drawn;
  };
  UseSingleVisits();
  SetPosition(ChessBoard::kStartposFen, "e2e4");
  for (const char* move : {"e7e5", "c7c5", "g8f6"}) searchmoves_.emplace_back(move, /*black=*/true);

  const std::set<std::string> best = moves_drawn("temperature=0");
  EXPECT_EQ(best.size(), 1u);
  // std::set iterates in sorted order, so the moves are listed alphabetically, not by strength.
  EXPECT_THAT(moves_drawn("temperature=50"), ElementsAre("c7c5", "e7e5", "g8f6"));
  EXPECT_EQ(moves_drawn("temperature=0.001"), best);
}

TEST_F(SearchTest, AnEmptyTemperatureDrawFallsBackToTheBestMove) {
  // The offset takes 1000 from a move's visits, far more than this search makes, so no move is
  // left with a positive weight to draw by.
  SetFlags("temperature=1 temp-visit-offset=-1000 temp-value-cutoff=0");
  SetFlags("fpu-strategy=absolute fpu-value=-50");
  UseSingleVisits();
  Go(1);
  ExpectOneLegalBestMove();
}

TEST_F(SearchTest, ReportsALegalLineWithItsCounters) {
  UseSingleVisits();
  // With the earlier positions in the cache key, the same position reached by another order of
  // moves gets its own entry. So 400 visits fill 400 of the 1000 entries, and hashfull, in
  // thousandths, is 400.
  SetFlags("display-cache-usage cache-history-length=7");
  cache_.SetCapacity(1000);
  network_.capabilities.moves_left = pbtyxlab::NetworkFormat::MOVES_LEFT_V1;
  SetPosition(ChessBoard::kStartposFen, "e2e4");
  Go(400);

  const ThinkingInfo& info = LastLines().at(0);
  EXPECT_EQ(info.nodes, 400);
  EXPECT_EQ(info.hashfull, 400);
  EXPECT_GT(info.seldepth, info.depth);
  EXPECT_EQ(info.multipv, -1);
  EXPECT_TRUE(info.moves_left && info.wdl && info.score);
  ASSERT_GT(info.pv.size(), 2u);
  EXPECT_EQ(info.pv[0], best_moves_[0].bestmove);
  EXPECT_EQ(info.pv[1], best_moves_[0].ponder);
  // The line starts after e2e4, so that move goes in front before the whole game is replayed for
  // legality.
  EXPECT_NO_THROW(PlayGame(ChessBoard::kStartposFen, "e2e4 " + MovesText(info.pv)));
}

TEST_F(SearchTest, PrintsTheMoveTable) {
  UseSingleVisits();
  SetFlags("verbose-move-stats cpuct=2 cpuct-factor=0 fpu-strategy=absolute fpu-value=-0.5");
  cache_.SetCapacity(10);
  network_.distort = [](float) { return 0.25f; };
  // Black's king can take the bishop, which leaves bare kings, or step to the side.
  SetPosition("k7/1B6/8/2K5/8/8/8/8 b - - 0 1");
  // Just the capture may be searched, but the table still lists the other two moves, and they keep
  // their third of P.
  searchmoves_ = {Move("a8b7", /*black=*/true)};
  Go(2);
  // U is cpuct * P * sqrt(1) / (1 + N): 2 * 0.33337 gives 0.66675 for an unvisited move and half
  // of that after one visit. S adds Q, here -0.5 + 0.66675 = 0.16675. The root's Q averages its
  // own 0.25 with the drawn capture's 0, giving 0.125.
  const std::string unvisited =
      "N:       0 (+ 0) (P: 33.34%) (WL:  -.-----) (D: -.---) (M:  -.-) (Q: -0.50000) "
      "(U: 0.66675) (S:  0.16675) (V:  -.----) ";
  const auto stepping_aside = AnyOf("a8b8  (0   ) " + unvisited, "a8a7  (7   ) " + unvisited);
  EXPECT_THAT(Comments(),
              ElementsAre(stepping_aside, stepping_aside,
                          "a8b7  (8   ) N:       1 (+ 0) (P: 33.34%) (WL:  0.00000) (D: 1.000) "
                          "(M:  0.0) (Q:  0.00000) (U: 0.33337) (S:  0.33337) (V:  0.0000) (T) ",
                          "node  (   3) N:       2 (+ 0) (P: 33.34%) (WL:  0.12500) (D: 0.625) "
                          "(M:  0.6) (Q:  0.12500) (V:  0.2500) "));
}

}  // namespace
}  // namespace tyxlab
