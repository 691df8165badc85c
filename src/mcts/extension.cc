// Takes a picked leaf through to its values and priors: the rules or the tablebase may decide it,
// the cache may know it, and otherwise it is encoded for the backend.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "mcts/policy.h"
#include "mcts/worker.h"
#include "neural/encoder.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

// A position recurs after four plies at the earliest.
constexpr int kMinTwoFoldDepth = 5;
// Far beyond what a working network gives, and small enough that no sum of outputs overflows.
constexpr float kMaxSaneOutput = 1e5f;

// The policy indices of some moves, of which a cached result keeps no more than a node has edges.
class PolicyIndices {
 public:
  PolicyIndices(const Node& node, int transform) {
    for (const Edge& edge : node.GetEdges()) Add(edge.GetMove(), transform);
  }
  PolicyIndices(std::span<const Move> moves, int transform) {
    for (const Move move : moves.first(std::min(moves.size(), indices_.size()))) {
      Add(move, transform);
    }
  }

  operator std::span<const uint16_t>() const { return {indices_.data(), size_}; }

 private:
  void Add(Move move, int transform) {
    indices_[size_++] = static_cast<uint16_t>(move.as_nn_index(transform));
  }

  std::array<uint16_t, Node::kMaxEdges> indices_;
  size_t size_ = 0;
};

}  // namespace

void SearchWorker::ProcessPickedTask(std::span<NodeToProcess> entries, TaskWorkspace* workspace) {
  const PositionHistory& history = workspace->history.positions();
  for (NodeToProcess& entry : entries) {
    if (entry.collision) continue;
    if (entry.needs_evaluation) {
      workspace->history.SetLine(entry.moves_from_root);
      ExtendLeaf(&entry, history.Last());
    }
    if (entry.needs_evaluation) PrepareEvaluation(&entry, history);

    entry.done_out_of_order =
        params_.out_of_order_eval && (entry.cache_pin || !entry.needs_evaluation);
    if (entry.done_out_of_order && entry.cache_pin) FetchCachedResult(&entry);
  }
}

// Either gives the leaf its edges or finds its verdict, which has to wait for the tree lock.
void SearchWorker::ExtendLeaf(NodeToProcess* entry, const Position& position) {
  const ChessBoard& board = position.GetBoard();
  const GeneratedMoves moves = board.GenerateLegalMoves();
  if (moves.empty()) {
    entry->verdict = {.result = board.IsUnderCheck() ? GameResult::WHITE_WON : GameResult::DRAW};
  } else if (entry->node != search_->root_) {
    entry->verdict = JudgeBelowRoot(position, entry->depth);
  }
  entry->needs_evaluation = !entry->verdict;
  if (entry->needs_evaluation) entry->node->CreateEdges(moves);
}

// The root is spared these rules, since a move has to be played there whatever they say.
std::optional<TerminalVerdict> SearchWorker::JudgeBelowRoot(const Position& position,
                                                            int depth) const {
  if (position.IsDrawnByRule()) return TerminalVerdict{.result = GameResult::DRAW};
  if (params_.two_fold_draws && position.GetRepetitions() == 1 && depth >= kMinTwoFoldDepth &&
      position.GetCycleLength() < depth) {
    return TerminalVerdict{.result = GameResult::DRAW,
                           .type = Node::Terminal::TwoFold,
                           .plies_left = static_cast<float>(position.GetCycleLength())};
  }
  return ProbeTablebase(position);
}

// The WDL tables take the fifty-move counter to be zero.
std::optional<TerminalVerdict> SearchWorker::ProbeTablebase(const Position& position) const {
  if (search_->root_dtz_ranked_ || position.GetRule50Ply() != 0 ||
      !search_->CanProbeTablebase(position.GetBoard())) {
    return std::nullopt;
  }
  ProbeState state = ProbeState::OK;
  const WDLScore score = search_->tablebase_->probe_wdl(position, &state);
  if (state == ProbeState::FAIL) return std::nullopt;

  TerminalVerdict verdict{.result = GameResult::DRAW, .type = Node::Terminal::Tablebase};
  if (score == WDL_LOSS) verdict.result = GameResult::WHITE_WON;
  if (score == WDL_WIN) verdict.result = GameResult::BLACK_WON;
  return verdict;
}

void SearchWorker::ApplyVerdict(Node* leaf, const TerminalVerdict& verdict) {
  float plies_left = verdict.plies_left;
  if (verdict.type == Node::Terminal::Tablebase) {
    // The tables do not tell how long the game will last, so the parent's estimate stands.
    plies_left = std::max(0.0f, leaf->GetParent()->GetM() - 1.0f);
    ++search_->tablebase_hits_;
  }
  leaf->SetTerminal(verdict.result, plies_left, verdict.type);
}

void SearchWorker::PrepareEvaluation(NodeToProcess* entry, const PositionHistory& history) {
  entry->hash = search_->CacheKey(history);
  entry->cache_pin = search_->nn_cache_->Lookup(entry->hash);
  if (entry->cache_pin) {
    entry->transform = TransformForFormat(search_->input_format_, history.Last().GetBoard());
  } else {
    entry->input_planes = Encode(history, &entry->transform);
  }
}

InputPlanes SearchWorker::Encode(const PositionHistory& history, int* transform) const {
  return EncodePositionForNN(search_->input_format_, history, kMoveHistory, params_.history_fill,
                             transform);
}

void SearchWorker::QueueEvaluations(std::span<NodeToProcess> entries) {
  for (NodeToProcess& entry : entries) {
    if (!entry.needs_evaluation) continue;
    if (entry.cache_pin) {
      computation_->AddInputFromCache(entry.hash, std::move(entry.cache_pin));
    } else {
      computation_->AddInput(entry.hash, std::exchange(entry.input_planes, {}),
                             PolicyIndices(*entry.node, entry.transform));
    }
  }
}

// The node may be null. Without edges, the pseudo-legal moves are sure to cover the legal ones.
void SearchWorker::AddNodeToComputation(const Node* node, const PositionHistory& history) {
  const uint64_t hash = search_->CacheKey(history);
  if (search_->nn_cache_->ContainsKey(hash)) return;
  int transform = 0;
  InputPlanes planes = Encode(history, &transform);
  const PolicyIndices indices =
      node && node->HasEdges()
          ? PolicyIndices(*node, transform)
          : PolicyIndices(history.Last().GetBoard().GeneratePseudolegalMoves(), transform);
  computation_->AddInput(hash, std::move(planes), indices);
}

// `q`, `d` and `m` are for the side to move at the leaf.
template <typename LogitOfIndex>
void SearchWorker::ApplyNodeEvaluation(NodeToProcess* entry, float q, float d, float m,
                                       LogitOfIndex logit_of) {
  entry->wl = -Sanitize(q);
  entry->d = Sanitize(d);
  entry->m = Sanitize(m);

  Node* node = entry->node;
  std::array<float, Node::kMaxEdges> logits;
  size_t count = 0;
  for (const Edge& edge : node->GetEdges()) {
    logits[count++] = logit_of(edge.GetMove().as_nn_index(entry->transform));
  }
  SetPriorsFromLogits(node, std::span(logits).first(count), params_.policy_temperature);
  if (params_.noise_epsilon != 0.0f && node == search_->root_) {
    ApplyDirichletNoise(node, params_.noise_epsilon, params_.noise_alpha);
  }
  node->SortEdges();
}

// A single value that is not a number would spoil every average above it for the rest of the game.
float SearchWorker::Sanitize(float output) const {
  if (std::abs(output) <= kMaxSaneOutput) return output;
  if (!search_->bad_output_reported_.exchange(true)) {
    LOG_STDERR << "The backend gave " << output << " as an evaluation; such values count as 0.";
  }
  return 0.0f;
}

void SearchWorker::FetchCachedResult(NodeToProcess* entry) {
  const CachedNNRequest& result = *entry->cache_pin;
  int cursor = 0;
  ApplyNodeEvaluation(entry, result.q, result.d, result.m,
                      [&](int index) { return result.FindPolicy(index, &cursor); });
}

void SearchWorker::FetchResults() {
  const CachingComputation& results = *computation_;
  int sample = 0;
  for (NodeToProcess& entry : minibatch_) {
    if (!entry.needs_evaluation) continue;
    const float q = results.GetQVal(sample);
    const float d = results.GetDVal(sample);
    const float m = results.GetMVal(sample);
    ApplyNodeEvaluation(&entry, q, d, m, [&](int index) { return results.GetPVal(sample, index); });
    ++sample;
  }
}

}  // namespace tyxlab
