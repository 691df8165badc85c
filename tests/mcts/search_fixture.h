// Runs searches on a stand-in network, and records what they report.

#pragma once

#include <gmock/gmock.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mcts/search.h"
#include "support/chess.h"
#include "utils/mutex.h"

namespace tyxlab {

// Answers as the "random" backend does, except where a test says otherwise.
class FakeNetwork : public Network {
 public:
  FakeNetwork();

  const NetworkCapabilities& GetCapabilities() const override { return capabilities; }
  std::unique_ptr<NetworkComputation> NewComputation() override;

  NetworkCapabilities capabilities;
  // Runs on the search thread before each batch, with the size of that.
  std::function<void(int)> before_batch = [](int) {};
  // Each output passes through it.
  std::function<float(float)> distort = [](float output) { return output; };

 private:
  std::unique_ptr<Network> random_;
};

class SearchTest : public testing::Test {
 protected:
  using StopRule = std::function<bool(const IterationStats&, StoppersHints*)>;

  SearchTest();

  static StopRule AtNodes(int64_t nodes);

  // Words such as "multipv=3 no-two-fold-draws".
  void SetFlags(std::string_view flags);
  // One visit at a time, which makes a search on one thread repeatable.
  void UseSingleVisits();
  void SetPosition(std::string_view fen, std::string_view moves = "");

  // Replaces the search, and forgets what the last one reported.
  void Prepare(StopRule rule, bool infinite = false);
  // Runs a search until the root has that many visits, and returns the move that it sent.
  std::string Go(int64_t nodes, int threads = 1);
  // Returns once the stopper has seen that many nodes.
  void AwaitNodes(int64_t nodes);

  const Node& root() const { return *tree_.GetCurrentHead(); }
  // The root's child, by its move as White sees the board.
  EdgeAndNode Child(std::string_view move) const;
  // The visits of the root's moves that have any.
  std::map<std::string, int> RootVisits() const;
  // The last batch that is not of comments.
  const std::vector<ThinkingInfo>& LastLines() const;
  std::vector<std::string> Comments() const;

  // Ends the search, and checks that it left no visit in flight and that all visits add up.
  void ExpectConsistentTree();
  void ExpectOneLegalBestMove() const;

  OptionsParser options_;
  FakeNetwork network_;
  NNCache cache_{0};
  SyzygyTablebase* tablebase_ = nullptr;
  NodeTree tree_;
  MoveList searchmoves_;

  // Written by the search's threads; read them after Wait().
  std::vector<BestMoveInfo> best_moves_;
  std::vector<std::vector<ThinkingInfo>> info_batches_;

 private:
  Mutex mutex_;
  std::condition_variable stopper_asked_;
  int64_t nodes_seen_ = 0;

 protected:
  // Last, so that it ends before what it uses.
  std::unique_ptr<Search> search_;
};

}  // namespace tyxlab
