// The table of what the search knows of each move. Tools parse its rows, so their layout is fixed:
//
//   e2e4  (322 ) N:     207 (+ 1) (P: 14.21%) (WL:  0.03125) (D: 0.412) (M: 98.5) (Q:  0.03125) ...

#include <algorithm>
#include <iomanip>
#include <string_view>
#include <tuple>

#include "mcts/scoring.h"
#include "mcts/search.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

std::string Field(std::string_view name, float value, int width, int decimals,
                  std::string_view unit = "") {
  return StrCat("(", name, ": ", std::fixed, std::setprecision(decimals), std::setw(width), value,
                unit, ") ");
}

std::string DescribeVisits(uint32_t visits, uint32_t in_flight, float policy) {
  // From here on, two decimals would round to 100 and widen the column.
  constexpr float kNearlyAll = 0.99995f;
  return StrCat("N: ", std::setw(7), visits, " (+", std::setw(2), in_flight, ") ",
                Field("P", policy * 100.0f, 5, policy >= kNearlyAll ? 1 : 2, "%"));
}

// In these functions, a `sign` of -1 shows the node as the player who moves there sees it.
float SignedQ(const Node& node, float sign, float draw_score) {
  return sign * node.GetQ(sign * draw_score);
}

std::string DescribeAverages(const Node& node, float sign, float draw_score) {
  return Field("WL", sign * node.GetWL(), 8, 5) + Field("D", node.GetD(), 5, 3) +
         Field("M", node.GetM(), 4, 1) + Field("Q", SignedQ(node, sign, draw_score), 8, 5);
}

// Marks a result as proven, as at least a draw, or as at most a draw.
std::string_view DescribeBounds(const Node& node, float sign) {
  const GameResult lower = sign > 0 ? node.GetLowerBound() : OppositeResult(node.GetUpperBound());
  const GameResult upper = sign > 0 ? node.GetUpperBound() : OppositeResult(node.GetLowerBound());
  if (lower == upper) return "(T) ";
  if (lower == GameResult::DRAW) return "(W) ";
  return upper == GameResult::DRAW ? "(L) " : "";
}

void LogRows(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) LOG_FILE << row;
}

}  // namespace

void Search::SendMovesStats() const {
  const std::vector<std::string> rows = GetVerboseStats(root_);
  if (params_.verbose_move_stats) {
    SendComments(rows);
  } else {
    LOG_FILE << "=== Move stats:";
    LogRows(rows);
  }
  for (const EdgeAndNode child : root_->Edges()) {
    if (!child.node || child.GetMove(game_history_.IsBlackToMove()) != final_move_) continue;
    LOG_FILE << "--- Opponent moves after: " << final_move_.as_string();
    LogRows(GetVerboseStats(child.node));
  }
}

// For the root or one of its children: a row for each move, and then the node's own.
std::vector<std::string> Search::GetVerboseStats(const Node* node) const {
  // The edges of a node without visits may still be in the making.
  std::vector<std::string> rows;
  if (node->GetN() > 0) rows = DescribeMoves(node);

  const float draw_score = DrawScore(node != root_);
  rows.push_back(StrCat(
      "node  (", std::setw(4), rows.size(), ") ",
      DescribeVisits(node->GetN(), node->GetNInFlight(), node->GetVisitedPolicy()),
      DescribeAverages(*node, -1.0f, draw_score), DescribeEvaluation(node, -1.0f, draw_score)));
  return rows;
}

// The most visited move comes last.
std::vector<std::string> Search::DescribeMoves(const Node* node) const {
  const bool at_root = node == root_;
  const bool black_to_move = game_history_.IsBlackToMove() == at_root;
  const float draw_score = DrawScore(!at_root);
  const float fpu = FirstPlayUrgency(params_.GetExploration(at_root), *node, draw_score);
  const float puct = PuctMultiplier(params_.GetExploration(at_root), *node);
  const MovesLeftUtility moves_left(params_.moves_left, moves_left_supported_, *node);
  const auto q_of = [&](const EdgeAndNode& child) { return child.GetQ(fpu, draw_score); };
  const auto u_of = [&](const EdgeAndNode& child) {
    return ExplorationBonus(child.GetP(), puct, child.GetNStarted());
  };

  std::vector<EdgeAndNode> children;
  for (const EdgeAndNode child : node->Edges()) children.push_back(child);
  std::sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
    return std::tuple(a.GetN(), q_of(a) + u_of(a)) < std::tuple(b.GetN(), q_of(b) + u_of(b));
  });

  std::vector<std::string> rows;
  for (const EdgeAndNode& child : children) {
    const float q = q_of(child);
    const float u = u_of(child);
    rows.push_back(StrCat(std::left, std::setw(5), child.GetMove(black_to_move).as_string(), " (",
                          std::setw(4), child.GetMove().as_nn_index(0), ") ",
                          DescribeVisits(child.GetN(), child.GetNInFlight(), child.GetP()),
                          child.node
                              ? DescribeAverages(*child.node, 1.0f, draw_score)
                              : "(WL:  -.-----) (D: -.---) (M:  -.-) " + Field("Q", fpu, 8, 5),
                          Field("U", u, 6, 5), Field("S", q + u + moves_left(child, q), 8, 5),
                          DescribeEvaluation(child.node, 1.0f, draw_score)));
  }
  return rows;
}

// What the rules or the network said of the node itself, which may be null.
std::string Search::DescribeEvaluation(const Node* node, float sign, float draw_score) const {
  std::string text = "(V:  -.----) ";
  if (!node) return text;
  if (node->IsTerminal()) {
    text = Field("V", SignedQ(*node, sign, draw_score), 7, 4);
  } else if (const NNCachePin cached = GetCachedNNEval(node)) {
    text = Field("V", sign * -cached->q, 7, 4);
  }
  return text.append(DescribeBounds(*node, sign));
}

NNCachePin Search::GetCachedNNEval(const Node* node) const {
  if (!node) return {};
  MoveList moves;
  for (; node != root_; node = node->GetParent()) moves.push_back(node->GetOwnEdge().GetMove());
  PositionHistory history = game_history_;
  std::for_each(moves.rbegin(), moves.rend(), [&](Move move) { history.Append(move); });
  return nn_cache_->Lookup(CacheKey(history));
}

}  // namespace tyxlab
