// Picks the leaves of a batch. Visits do not walk down one at a time: a node shares out all those
// that reach it among its children, and each child that got some does the same.

#include <algorithm>
#include <span>
#include <utility>

#include "mcts/contest.h"
#include "mcts/worker.h"

namespace tyxlab {
namespace {

// No visit goes beyond such a node.
bool IsLeaf(const Node& node) { return node.GetN() == 0 || node.IsTerminal(); }

}  // namespace

// Spends one budget of visits below one node, depth first and in edge order.
class SearchWorker::Descent {
 public:
  Descent(SearchWorker* worker, int budget, Minibatch* receiver, TaskWorkspace* workspace)
      : worker_(*worker),
        search_(*worker->search_),
        params_(worker->params_),
        receiver_(*receiver),
        pending_(workspace->pending_branches),
        path_(workspace->path_moves),
        budget_(budget),
        unspent_(budget) {}

  void Run(Node* start, const MoveList& moves_to_start) {
    path_ = moves_to_start;
    if (start == search_.root_) {
      EnterRoot();
    } else {
      ShareOut({start, budget_, static_cast<int>(path_.size())});
    }
    while (!pending_.empty()) {
      const Branch branch = pending_.back();
      pending_.pop_back();
      if (IsLeaf(*branch.node)) {
        AddCollision(branch);
      } else {
        path_.resize(branch.plies - 1);
        path_.push_back(branch.node->GetOwnEdge().GetMove());
        ShareOut(branch);
      }
    }
  }

 private:
  using Contender = Contest::Contender;

  // Does for the root what a parent does for any other node.
  void EnterRoot() {
    from_root_ = true;
    Node* root = search_.root_;
    if (!IsLeaf(*root)) {
      root->AddVisitsInFlight(budget_);
      best_root_visits_ = search_.best_root_edge_.GetN();
      return ShareOut({root, budget_, 0});
    }
    if (root->TryStartVisit()) AddLeaf(root, {});
    if (unspent_ > 0) AddCollision({root, unspent_, 0});
  }

  void ShareOut(const Branch& branch) {
    const Node& node = *branch.node;
    const bool at_root = branch.plies == 0;
    Contest contest(node, CountReachableEdges(branch), params_.GetExploration(at_root),
                    MovesLeftUtility(params_.moves_left, search_.moves_left_supported_, node),
                    search_.DrawScore(branch.plies % 2 == 1));

    for (int left = branch.visits; left > 0;) {
      const Contest::Lead lead = at_root ? FindLeadAtRoot(&contest) : contest.FindLead();
      shortest_lead_ = std::min(shortest_lead_, lead.visits);
      left -= Award(branch, &contest, lead, left);
    }

    const std::span<Contender> contenders = contest.contenders();
    if (params_.tasks.workers > 0) {
      for (Contender& contender : contenders) MaybeHandToTask(&contender);
    }
    for (auto last = contenders.rbegin(); last != contenders.rend(); ++last) {
      if (last->visits_won > 0) {
        pending_.push_back({last->child.node, last->visits_won, branch.plies + 1});
      }
    }
  }

  // Each visit starts at most one more child, unless the root skips some.
  int CountReachableEdges(const Branch& branch) const {
    const int edges = branch.node->GetNumEdges();
    if (branch.plies == 0 && !search_.allowed_root_moves_.empty()) return edges;
    const int64_t reach = int64_t{branch.node->GetNStarted()} + branch.visits + 2;
    return static_cast<int>(std::min<int64_t>(edges, reach));
  }

  // Leaves out the moves that can no longer catch up with the best one, unless that leaves none.
  Contest::Lead FindLeadAtRoot(Contest* contest) const {
    const int64_t remaining = std::max<int64_t>(worker_.stopper_hints_.remaining_playouts(), 1);
    if (search_.allowed_root_moves_.empty() && best_root_visits_ <= remaining) {
      return contest->FindLead();
    }
    const auto is_allowed = [&](const EdgeAndNode& child) {
      return search_.IsAllowedAtRoot(child.GetMove());
    };
    const auto is_in_the_race = [&](const EdgeAndNode& child) {
      return is_allowed(child) && (child.edge == search_.best_root_edge_.edge ||
                                   best_root_visits_ - child.GetN() <= remaining);
    };
    const Contest::Lead lead = contest->FindLeadAmong(is_in_the_race);
    return lead.leader ? lead : contest->FindLeadAmong(is_allowed);
  }

  // Gives the leader some of the visits that are left, and returns how many.
  int Award(const Branch& parent, Contest* contest, const Contest::Lead& lead, int left) {
    Contender* winner = lead.leader;
    Node*& child = winner->child.node;
    if (!child) child = parent.node->GetOrSpawnNode(contest->IndexOf(*winner));
    worker_.RevertStaleTwoFold(child, parent.plies + 1);

    if (!child->TryStartVisit()) {
      // Colliding changes no score, so the same child would win all the rest.
      winner->visits_won += left;
      return left;
    }
    const int visits = std::min(lead.visits, left);
    if (IsLeaf(*child)) {
      AddLeaf(child, PathTo(*winner));
      contest->StartVisits(winner, 1);
      winner->visits_won += visits - 1;
    } else {
      child->WarmUpChildren();
      child->AddVisitsInFlight(visits - 1);
      contest->StartVisits(winner, visits);
      winner->visits_won += visits;
    }
    return visits;
  }

  // A branch is worth a task if it is large, and yet leaves this thread enough to do.
  void MaybeHandToTask(Contender* contender) {
    const int visits = contender->visits_won;
    if (visits <= params_.tasks.minimum_picking_work || visits >= unspent_ * 2 / 3 ||
        visits >= unspent_ - params_.tasks.minimum_remaining_picking_work ||
        IsLeaf(*contender->child.node)) {
      return;
    }
    if (worker_.tasks_.TryPublish({.kind = PickTask::Kind::kGather,
                                   .start_node = contender->child.node,
                                   .moves_to_start = PathTo(*contender),
                                   .visit_budget = visits})) {
      unspent_ -= visits;
      contender->visits_won = 0;
    }
  }

  MoveList PathTo(const Contender& contender) const {
    MoveList moves(path_.size() + 1, contender.child.GetMove());
    std::copy(path_.begin(), path_.end(), moves.begin());
    return moves;
  }

  void AddLeaf(Node* leaf, MoveList moves_from_root) {
    NodeToProcess& entry = receiver_.emplace_back();
    entry.node = leaf;
    entry.depth = static_cast<int>(moves_from_root.size()) + 1;
    entry.moves_from_root = std::move(moves_from_root);
    entry.needs_evaluation = !leaf->IsTerminal();
    --unspent_;
  }

  void AddCollision(const Branch& branch) {
    NodeToProcess& entry = receiver_.emplace_back();
    entry.node = branch.node;
    entry.collision = true;
    entry.visits = branch.visits;
    entry.depth = branch.plies + 1;
    if (from_root_ && branch.visits == budget_ && shortest_lead_ > budget_) {
      entry.visit_limit = shortest_lead_;
    }
    unspent_ -= branch.visits;
  }

  SearchWorker& worker_;
  const Search& search_;
  const SearchParams& params_;
  Minibatch& receiver_;
  // A stack of the branches that won visits and have not been entered yet.
  std::vector<Branch>& pending_;
  // The moves from the root to the node that is sharing out its visits.
  MoveList& path_;

  const int budget_;
  // What has become neither an entry nor a task yet.
  int unspent_;
  bool from_root_ = false;
  int64_t best_root_visits_ = 0;
  // This many visits would all have made the same choices.
  int shortest_lead_ = Contest::kNoLimit;
};

void SearchWorker::PickNodesToExtendTask(Node* start, const MoveList& moves_to_start, int budget,
                                         Minibatch* receiver, TaskWorkspace* workspace) {
  Descent(this, budget, receiver, workspace).Run(start, moves_to_start);
}

// A two-fold draw holds only while the position that it repeats lies within the search. Its `m` is
// the distance to that position, which the game may since have left behind.
void SearchWorker::RevertStaleTwoFold(Node* child, int plies) {
  if (child->GetTerminalType() != Node::Terminal::TwoFold || child->GetM() <= plies) return;

  const std::lock_guard lock(revert_mutex_);
  const float wl = child->GetWL();
  const float d = child->GetD();
  const float m = child->GetM();
  const uint32_t visits = child->GetN();
  Node* node = child;
  for (int height = 0; height <= plies; ++height, node = node->GetParent()) {
    node->UndoTerminalVisits(wl, d, m + height, visits);
  }
  child->MakeNotTerminal();
  search_->root_visits_at_start_ -= visits;
}

}  // namespace tyxlab
