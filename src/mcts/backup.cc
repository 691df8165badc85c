// Folds evaluations into the averages from their leaves up to the root. With sticky endgames, a
// proven result travels up as well, as far as it decides or bounds the nodes above.

#include <algorithm>

#include "mcts/worker.h"

namespace tyxlab {
namespace {

// What a playout carries up, for the player who moved into the node that it has reached.
struct Playout {
  void FlipToParent() {
    wl = -wl;
    m += 1.0f;
    wl_change = -wl_change;
  }

  float wl;
  float d;
  float m;

  // The earlier visits of a node that has just been proven found only estimates. Its ancestors'
  // averages are shifted to what those visits should have found.
  uint32_t visits_to_correct = 0;
  float wl_change = 0.0f;
  float d_change = 0.0f;
  float m_change = 0.0f;
};

// What the children of a node prove for the player who moves there.
struct Proof {
  GameResult lower = GameResult::BLACK_WON;
  GameResult upper = GameResult::BLACK_WON;
  Node::Terminal type = Node::Terminal::EndOfGame;
  float longest_loss = 0.0f;
};

Proof ProveFromChildren(const Node& node) {
  Proof proof;
  for (const EdgeAndNode child : node.Edges()) {
    if (!child.node) {
      proof.upper = GameResult::WHITE_WON;
      continue;
    }
    const GameResult lower = child.node->GetLowerBound();
    const GameResult upper = child.node->GetUpperBound();
    if (child.node->IsTablebaseTerminal()) {
      proof.type = Node::Terminal::Tablebase;
    } else if (lower == GameResult::WHITE_WON) {
      return {.lower = lower, .upper = lower, .type = Node::Terminal::EndOfGame};
    }
    proof.lower = std::max(proof.lower, lower);
    proof.upper = std::max(proof.upper, upper);
    if (upper == GameResult::BLACK_WON) {
      proof.longest_loss = std::max(proof.longest_loss, child.GetM(0.0f));
    }
  }
  return proof;
}

// The playout is still at one of the parent's children. Tells whether anything is proven.
bool UpdateBounds(Node* parent, Playout* playout) {
  const Proof proof = ProveFromChildren(*parent);
  if (proof.lower == GameResult::BLACK_WON && proof.upper == GameResult::WHITE_WON) return false;
  if (proof.lower != proof.upper) {
    parent->SetBounds(OppositeResult(proof.upper), OppositeResult(proof.lower));
    return true;
  }

  const float old_wl = parent->GetWL();
  const float old_d = parent->GetD();
  const float old_m = parent->GetM();
  const bool all_moves_lose = proof.upper == GameResult::BLACK_WON;
  const float plies = all_moves_lose ? std::max(playout->m, proof.longest_loss) : playout->m;
  parent->SetTerminal(OppositeResult(proof.upper), plies + 1.0f, proof.type);

  playout->visits_to_correct = parent->GetN();
  playout->wl_change = -(parent->GetWL() - old_wl);
  playout->d_change = parent->GetD() - old_d;
  playout->m_change = parent->GetM() - old_m;
  return true;
}

// From a terminal node on, its proven values travel up in place of the leaf's.
void AddToAverages(Node* node, int visits, Playout* playout) {
  if (node->IsTerminal()) {
    playout->wl = node->GetWL();
    playout->d = node->GetD();
    playout->m = node->GetM();
  }
  node->FinishVisits(playout->wl, playout->d, playout->m, visits);
  if (playout->visits_to_correct > 0 && !node->IsTerminal()) {
    node->CorrectVisits(playout->wl_change, playout->d_change, playout->m_change,
                        playout->visits_to_correct);
  }
}

}  // namespace

void SearchWorker::BackUp() {
  made_progress_ = out_of_order_count_ > 0;
  const std::lock_guard lock(search_->tree_lock_);
  for (const NodeToProcess& entry : minibatch_) {
    if (entry.collision) continue;
    DoBackupUpdateSingleNode(entry);
    made_progress_ = true;
  }
  if (!made_progress_) return;
  search_->CancelPendingCollisions();
  ++search_->batches_;
}

void SearchWorker::DoBackupUpdateSingleNode(const NodeToProcess& entry) {
  Node* const root = search_->root_;
  Playout playout{.wl = entry.wl, .d = entry.d, .m = entry.m};
  // The node that the playout has reached has new bounds, which may bear on its parent.
  bool proving = params_.sticky_endgames && entry.node->IsTerminal() && entry.node->GetN() == 0;

  for (Node* node = entry.node;; node = node->GetParent()) {
    AddToAverages(node, entry.visits, &playout);
    const bool children_moved = node->GetN() >= params_.solid_tree_threshold && node->MakeSolid();
    if (node == root) {
      if (children_moved) RecomputeBestRootEdge();
      break;
    }

    Node* const parent = node->GetParent();
    if (parent->IsTerminal()) playout.visits_to_correct = 0;
    if (parent == root) {
      const EdgeAndNode& best = search_->best_root_edge_;
      const bool caught_up = node != best.node && node->GetN() >= best.GetN();
      if (caught_up || (proving && node->IsTerminal())) RecomputeBestRootEdge();
    } else {
      proving = proving && !parent->IsTerminal() && UpdateBounds(parent, &playout);
    }
    playout.FlipToParent();
  }

  search_->playouts_ += entry.visits;
  search_->depth_sum_ += int64_t{entry.visits} * entry.depth;
  search_->deepest_playout_ = std::max(search_->deepest_playout_, entry.depth);
}

void SearchWorker::RecomputeBestRootEdge() {
  search_->best_root_edge_ = search_->GetBestChildNoTemperature(search_->root_, 0);
}

}  // namespace tyxlab
