// Turns the tree into a move. One order of a node's children serves the best move, the ponder move
// and the principal variations; a temperature replaces it at the root by a weighted draw.

#include <algorithm>
#include <cmath>

#include "mcts/scoring.h"
#include "mcts/search.h"
#include "utils/random.h"

namespace tyxlab {
namespace {

// A proven draw counts as undecided.
enum class ChildOutcomeRank { kProvenLoss, kTablebaseLoss, kUndecided, kTablebaseWin, kProvenWin };

ChildOutcomeRank RankOf(const EdgeAndNode& child) {
  if (!child.IsProven() || child.node->GetWL() == 0.0f) return ChildOutcomeRank::kUndecided;
  const bool wins = child.node->GetWL() > 0.0f;
  if (child.node->IsTablebaseTerminal()) {
    return wins ? ChildOutcomeRank::kTablebaseWin : ChildOutcomeRank::kTablebaseLoss;
  }
  return wins ? ChildOutcomeRank::kProvenWin : ChildOutcomeRank::kProvenLoss;
}

bool IsBetterDraw(const Node& a, const Node& b) {
  if (a.IsTablebaseTerminal() != b.IsTablebaseTerminal()) return b.IsTablebaseTerminal();
  return a.GetM() < b.GetM();
}

// Two proven draws are compared unlike any other pair, so this order can have cycles. A scan or a
// heap copes with that, whereas std::sort may leave its range.
bool IsBetterChild(const EdgeAndNode& a, const EdgeAndNode& b, float draw_score) {
  const ChildOutcomeRank rank = RankOf(a);
  if (const ChildOutcomeRank other = RankOf(b); rank != other) return rank > other;
  if (rank > ChildOutcomeRank::kUndecided) return a.node->GetM() < b.node->GetM();
  if (rank < ChildOutcomeRank::kUndecided) return a.node->GetM() > b.node->GetM();
  if (a.IsProven() && b.IsProven()) return IsBetterDraw(*a.node, *b.node);

  if (a.GetN() != b.GetN()) return a.GetN() > b.GetN();
  const float a_q = a.GetQ(0.0f, draw_score);
  const float b_q = b.GetQ(0.0f, draw_score);
  return a_q != b_q ? a_q > b_q : a.GetP() > b.GetP();
}

}  // namespace

// A node without visits offers none, since its edges may still be in the making.
std::vector<EdgeAndNode> Search::GetPlayableChildren(const Node* parent) const {
  std::vector<EdgeAndNode> children;
  if (parent->GetN() == 0) return children;
  children.reserve(parent->GetNumEdges());
  for (const EdgeAndNode child : parent->Edges()) {
    if (parent != root_ || IsAllowedAtRoot(child.GetMove())) children.push_back(child);
  }
  return children;
}

std::vector<EdgeAndNode> Search::GetBestChildrenNoTemperature(const Node* parent, int count,
                                                              int plies) const {
  std::vector<EdgeAndNode> children = GetPlayableChildren(parent);
  const float draw_score = DrawScore(plies % 2 == 1);
  const auto end = children.begin() + std::min<size_t>(count, children.size());
  std::partial_sort(children.begin(), end, children.end(),
                    [&](const auto& a, const auto& b) { return IsBetterChild(a, b, draw_score); });
  children.erase(end, children.end());
  return children;
}

EdgeAndNode Search::GetBestChildNoTemperature(const Node* parent, int plies) const {
  const std::vector<EdgeAndNode> best = GetBestChildrenNoTemperature(parent, 1, plies);
  return best.empty() ? EdgeAndNode() : best.front();
}

// Draws by visits among the moves whose Q is close enough to that of the most visited one. It is
// empty when there is no such move.
EdgeAndNode Search::DrawRootChild(float temperature) const {
  const float draw_score = DrawScore(false);
  const float fpu = FirstPlayUrgency(params_.root_exploration, *root_, draw_score);
  const auto visits_of = [&](const EdgeAndNode& child) {
    return static_cast<float>(child.GetN()) + params_.temperature.visit_offset;
  };

  const std::vector<EdgeAndNode> children = GetPlayableChildren(root_);
  float most_visits = 0.0f;
  float reference_q = -1.0f;
  for (const EdgeAndNode& child : children) {
    if (visits_of(child) <= most_visits) continue;
    most_visits = visits_of(child);
    reference_q = child.GetQ(fpu, draw_score);
  }
  // The cutoff is in percent of winning chance, of which 50 make a whole unit of Q.
  const float lowest_q = reference_q - params_.temperature.value_cutoff / 50.0f;

  std::vector<EdgeAndNode> lots;
  std::vector<float> running_sums;
  float sum = 0.0f;
  for (const EdgeAndNode& child : children) {
    const float share = most_visits > 0.0f ? visits_of(child) / most_visits : child.GetP();
    const float weight = std::pow(std::max(0.0f, share), 1.0f / temperature);
    if (weight == 0.0f || child.GetQ(fpu, draw_score) < lowest_q) continue;
    sum += weight;
    lots.push_back(child);
    running_sums.push_back(sum);
  }
  if (lots.empty()) return {};

  const float toss = Random::Get().GetFloat(sum);
  const auto drawn = std::lower_bound(running_sums.begin(), running_sums.end() - 1, toss);
  return lots[drawn - running_sums.begin()];
}

float Search::MoveTemperature() const {
  return params_.temperature.At(game_history_.Last().GetGamePly() / 2);
}

bool Search::ChoosesAtRandom() const { return MoveTemperature() != 0.0f; }

void Search::ChooseBestMove() {
  if (root_->GetN() == 0 || !root_->HasEdges()) return;
  const float temperature = MoveTemperature();
  EdgeAndNode chosen = temperature != 0.0f ? DrawRootChild(temperature) : EdgeAndNode();
  if (!chosen) chosen = GetBestChildNoTemperature(root_, 0);
  const EdgeAndNode reply = chosen.node ? GetBestChildNoTemperature(chosen.node, 1) : EdgeAndNode();

  const bool black_to_move = game_history_.IsBlackToMove();
  final_move_ = chosen.GetMove(black_to_move);
  final_ponder_ = reply ? reply.GetMove(!black_to_move) : Move();
}

void Search::EnsureBestMoveKnown() {
  if (!reply_sent_) ChooseBestMove();
}

Move Search::GetBestMove() {
  const std::lock_guard tree_lock(tree_lock_);
  const std::lock_guard lock(counters_lock_);
  EnsureBestMoveKnown();
  return final_move_;
}

void Search::ResetBestMove() {
  const std::lock_guard tree_lock(tree_lock_);
  const std::lock_guard lock(counters_lock_);
  ChooseBestMove();
}

Search::BestEval Search::GetBestEval(Move* move, bool* is_terminal) const {
  const std::shared_lock lock(tree_lock_);
  const BestEval root{.wl = -root_->GetWL(), .d = root_->GetD(), .m = root_->GetM()};
  const EdgeAndNode best = GetBestChildNoTemperature(root_, 0);
  if (!best) return root;

  if (move) *move = best.GetMove(game_history_.IsBlackToMove());
  if (is_terminal) *is_terminal = best.IsTerminal();
  return {.wl = best.GetWL(root.wl), .d = best.GetD(root.d), .m = best.GetM(root.m - 1.0f) + 1.0f};
}

}  // namespace tyxlab
