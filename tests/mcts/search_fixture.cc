/*
 * Runs real searches on small trees with the random backend, letting a test bend the network's
 * values and choose when to stop. Settings and position come first; Prepare then builds a Search
 * whose callbacks store best moves and info lines in the fixture, and Go runs it to the end. The
 * remaining methods read those records and the tree. The stopper shares its node count with
 * AwaitNodes under a mutex.
 */
#include "mcts/search_fixture.h"

#include <algorithm>
#include <utility>

#include "neural/factory.h"
#include "support/chess.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// Keeps a reference to its network, which therefore has to outlive it. Values are read from the
// random computation and pass through distort at each reading, so a test can bend Q, D, M and the
// policy alike.
class FakeComputation : public NetworkComputation {
 public:
  FakeComputation(const FakeNetwork& network, std::unique_ptr<NetworkComputation> random)
      : network_(network), random_(std::move(random)) {}

  void AddInput(InputPlanes&& input) override { random_->AddInput(std::move(input)); }
  // Just the hook runs here, with the size of the batch, which gives a test a point to act at
  // while a batch is under way.
  void ComputeBlocking() override { network_.before_batch(GetBatchSize()); }
  int GetBatchSize() const override { return random_->GetBatchSize(); }
  float GetQVal(int sample) const override { return network_.distort(random_->GetQVal(sample)); }
  float GetDVal(int sample) const override { return network_.distort(random_->GetDVal(sample)); }
  float GetMVal(int sample) const override { return network_.distort(random_->GetMVal(sample)); }
  float GetPVal(int sample, int index) const override {
    return network_.distort(random_->GetPVal(sample, index));
  }

 private:
  const FakeNetwork& network_;
  const std::unique_ptr<NetworkComputation> random_;
};

class RuleStopper : public SearchStopper {
 public:
  explicit RuleStopper(std::function<bool(const IterationStats&, StoppersHints*)> rule)
      : rule_(std::move(rule)) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override {
    return rule_(stats, hints);
  }

 private:
  const std::function<bool(const IterationStats&, StoppersHints*)> rule_;
};

// Once a node is proven, its further visits stop there.
testing::AssertionResult IsConsistent(const Node& node) {
  // Meant for a tree at rest: a count left in flight is a visit that was neither finished nor
  // cancelled.
  if (node.GetNInFlight() != 0) return testing::AssertionFailure() << "a visit is in flight";
  uint32_t children_visits = 0;
  for (const EdgeAndNode child : node.Edges()) {
    if (!child.node) continue;
    children_visits += child.GetN();
    if (child.node->GetParent() != &node) return testing::AssertionFailure() << "wrong parent";
    // Each level adds its own move as the failure travels up, so the message lists the path from
    // the faulty node back to the root.
    if (testing::AssertionResult result = IsConsistent(*child.node); !result) {
      return result << " below " << child.GetMove().as_string();
    }
  }
  // A terminal node may count visits that did not reach its children, so they may have fewer. In
  // other nodes the two sums must agree exactly.
  if (node.IsTerminal() ? children_visits > node.GetChildrenVisits()
                        : children_visits != node.GetChildrenVisits()) {
    return testing::AssertionFailure() << node.GetN() << " visits, children " << children_visits;
  }
  return testing::AssertionSuccess();
}

}  // namespace

FakeNetwork::FakeNetwork()
    : random_(NetworkFactory::Get()->Create("random", std::nullopt, OptionsDict())) {
  // Starts from the backend's own capabilities, so a test has to set just those that it wants to
  // differ.
  capabilities = random_->GetCapabilities();
}

std::unique_ptr<NetworkComputation> FakeNetwork::NewComputation() {
  return std::make_unique<FakeComputation>(*this, random_->NewComputation());
}

SearchTest::SearchTest() {
  // The options must be registered before SetFlags can parse any.
  SearchParams::Populate(&options_);
  SetPosition(ChessBoard::kStartposFen);
}

SearchTest::StopRule SearchTest::AtNodes(int64_t nodes) {
  // The limit is captured by value, because the rule is used long after this call has returned.
  return
      [nodes](const IterationStats& stats, StoppersHints*) { return stats.total_nodes >= nodes; };
}

// Flags are written without their dashes and parted by white space. They are applied one at a
// time, so a failure names the flag that was refused.
void SearchTest::SetFlags(std::string_view flags) {
  for (const std::string& flag : StrSplitAtWhitespace(flags)) {
    ASSERT_EQ(options_.ProcessFlags({"--" + flag}), FlagsOutcome::kApplied) << flag;
  }
}

// Removes batching, prefetching and helper threads, so that with one search thread the visits
// follow one another.
void SearchTest::UseSingleVisits() {
  SetFlags("minibatch-size=1 no-out-of-order-eval max-prefetch=0 task-workers=0");
}

void SearchTest::SetPosition(std::string_view fen, std::string_view moves) {
  // The old search works on this tree, so it has to be gone before the tree changes.
  search_.reset();
  tree_.ResetToPosition(std::string(fen), ParseMoves(moves));
}

void SearchTest::Prepare(StopRule rule, bool infinite) {
  // The old search goes first, as its callbacks write to the records that are cleared next. The
  // tree and the cache are kept, so a later search can build on an earlier one.
  search_.reset();
  best_moves_.clear();
  info_batches_.clear();
  nodes_seen_ = 0;
  auto responder = std::make_unique<CallbackUciResponder>(
      [this](const BestMoveInfo& info) { best_moves_.push_back(info); },
      [this](const std::vector<ThinkingInfo>& infos) { info_batches_.push_back(infos); });
  auto stopper = std::make_unique<RuleStopper>([this, rule](const auto& stats, auto* hints) {
    // The lock is held while the rule runs, so calls of a rule do not overlap, and a rule must not
    // call AwaitNodes. Taking the maximum keeps the count from falling if threads report out of
    // order.
    const std::lock_guard lock(mutex_);
    nodes_seen_ = std::max(nodes_seen_, stats.total_nodes);
    stopper_asked_.notify_all();
    return rule(stats, hints);
  });
  search_ = std::make_unique<Search>(tree_, &network_, std::move(responder), searchmoves_,
                                     Search::Clock::now(), std::move(stopper), infinite,
                                     options_.GetOptionsDict(), &cache_, tablebase_);
}

std::string SearchTest::Go(int64_t nodes, int threads) {
  Prepare(AtNodes(nodes));
  search_->StartThreads(threads);
  search_->Wait();
  EXPECT_EQ(best_moves_.size(), 1u);
  // With no best move, at() throws instead of reading past the end, as the check above does not
  // stop the function.
  return best_moves_.at(0).bestmove.as_string();
}

// Blocks until the stopper has been shown this many nodes. The search must be running and able to
// get that far, or the wait does not end.
void SearchTest::AwaitNodes(int64_t nodes) {
  std::unique_lock lock(mutex_);
  stopper_asked_.wait(lock, [&] { return nodes_seen_ >= nodes; });
}

// Moves are stored from the mover's side, so they are turned round for Black before the
// comparison. A move without an edge gives an empty result.
EdgeAndNode SearchTest::Child(std::string_view move) const {
  for (const EdgeAndNode child : root().Edges()) {
    if (child.GetMove(tree_.IsBlackToMove()) == Move(move)) return child;
  }
  return {};
}

std::map<std::string, int> SearchTest::RootVisits() const {
  std::map<std::string, int> visits;
  for (const EdgeAndNode child : root().Edges()) {
    if (child.IsVisited()) visits[child.GetMove(tree_.IsBlackToMove()).as_string()] = child.GetN();
  }
  return visits;
}

// Searches from the newest batch back for one that is not a comment; an empty batch counts too. At
// least one such batch must have arrived.
const std::vector<ThinkingInfo>& SearchTest::LastLines() const {
  return *std::find_if(info_batches_.rbegin(), info_batches_.rend(), [](const auto& batch) {
    return batch.empty() || batch.front().comment.empty();
  });
}

std::vector<std::string> SearchTest::Comments() const {
  std::vector<std::string> comments;
  for (const std::vector<ThinkingInfo>& batch : info_batches_) {
    for (const ThinkingInfo& info : batch) {
      if (!info.comment.empty()) comments.push_back(info.comment);
    }
  }
  return comments;
}

void SearchTest::ExpectConsistentTree() {
  // The search is dropped before the check, which expects no visit in flight. The tree belongs to
  // the fixture and stays.
  search_.reset();
  EXPECT_TRUE(IsConsistent(root()));
}

void SearchTest::ExpectOneLegalBestMove() const {
  ASSERT_EQ(best_moves_.size(), 1u);
  const Position& position = tree_.HeadPosition();
  // Reported moves use real squares, while the board is seen from the side to move, so Black's
  // move is mirrored before the lookup.
  const Move best = best_moves_[0].bestmove.MirroredIf(position.IsBlackToMove());
  ASSERT_TRUE(position.GetBoard().GenerateLegalMoves().contains(best)) << best.as_string();

  // The ponder move answers the best move, so it is tested one position later and mirrored for the
  // other side. Having none is allowed.
  const Position next(position, best);
  const Move ponder = best_moves_[0].ponder;
  if (ponder.is_null()) return;
  EXPECT_TRUE(
      next.GetBoard().GenerateLegalMoves().contains(ponder.MirroredIf(next.IsBlackToMove())));
}

}  // namespace tyxlab
