/*
 * Turns a searched position into a training record and later enters the outcome of the game.
 * MakeRecord encodes the position first, since that yields the board transform under which later
 * steps compute move indices, and then stores visit shares and values. CompleteRecords runs once
 * the result is known and tells the side to move from what MakeRecord stored. The search's q and d
 * pass through DriftCorrect, so that they fit together.
 */
#include "trainingdata/trainingdata.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "utils/exception.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

constexpr float kRoundingDrift = 0.000001f;

float ClampDrift(const char* name, float value, float lowest, float highest) {
  if (value < lowest - kRoundingDrift || value > highest + kRoundingDrift) {
    LOG_STDERR << "Unexpectedly large drift in " << name << ' ' << value;
  }
  return std::clamp(value, lowest, highest);
}

// A terminal move is proven best unless another move might still do better.
bool IsBestMoveProven(const Node& head, const SearchOutcome& outcome) {
  if (!outcome.best_is_terminal) return false;
  if (outcome.best.eval.wl >= 1.0f) return true;
  const GameResult best = outcome.best.eval.wl == 0.0f ? GameResult::DRAW : GameResult::BLACK_WON;
  for (const EdgeAndNode child : head.Edges()) {
    // An edge without a node has no bound yet, so it may still be better. The comparison relies on
    // GameResult rising from Black's win over the draw to White's.
    if (!child.node || child.node->GetUpperBound() > best) return false;
  }
  return true;
}

void StorePlanes(const InputPlanes& planes, V6TrainingData* record) {
  for (int i = 0; i < V6TrainingData::kStoredPlanes; ++i) {
    record->plane_masks[i] = BitBoard(planes[i].mask).Transformed(kFlipFilesTransform).bits();
  }
}

void StoreCastlings(const ChessBoard::Castlings& castlings, InputFormat format,
                    V6TrainingData* record) {
  const auto encode = [&](bool allowed, int rook_file) -> uint8_t {
    if (!allowed) return 0;
    // A right whose rook stands on file 7 becomes 128, and one on file 0 becomes 1. The test
    // relies on the order of the InputFormat values.
    return format < InputFormat::INPUT_112_WITH_CASTLING_PLANE ? 1 : 1 << rook_file;
  };
  record->our_queenside_castling =
      encode(castlings.we_can_castle_queenside(), castlings.our_queenside_rook);
  record->our_kingside_castling =
      encode(castlings.we_can_castle_kingside(), castlings.our_kingside_rook);
  record->their_queenside_castling =
      encode(castlings.they_can_castle_queenside(), castlings.their_queenside_rook);
  record->their_kingside_castling =
      encode(castlings.they_can_castle_kingside(), castlings.their_kingside_rook);
}

void StoreOrientation(const ChessBoard& board, InputFormat format, int transform,
                      V6TrainingData* record) {
  if (!IsCanonicalFormat(format)) {
    record->side_or_en_passant = board.flipped();
    return;
  }
  // Only the file matters here, so other parts of the transform are left out; the shift then moves
  // the eighth rank into the low byte.
  const BitBoard markers = board.en_passant().Transformed(transform & kFlipFilesTransform);
  record->side_or_en_passant = markers.bits() >> 8 * kRank8;
  // This overwrites the flags, so it must come before any other bit is added.
  record->invariance_flags = transform | (board.flipped() ? V6TrainingData::kBlackToMove : 0);
}

bool IsBlackToMove(const V6TrainingData& record) {
  return IsCanonicalFormat(static_cast<InputFormat>(record.input_format))
             ? record.invariance_flags & V6TrainingData::kBlackToMove
             : record.side_or_en_passant;
}

void StoreVisitShares(const Node& head, int transform, V6TrainingData* record) {
  const auto total = static_cast<float>(head.GetChildrenVisits());
  // A single move needs no visits and gets the whole share of 1. Otherwise 30 of 120 visits give
  // 0.25, and an unvisited legal move gets 0, not -1.
  if (total == 0.0f && head.GetNumEdges() != 1) throw Exception("Search generated invalid data!");

  std::ranges::fill(record->move_probabilities, -1.0f);
  for (const EdgeAndNode child : head.Edges()) {
    record->move_probabilities[child.GetMove().as_nn_index(transform)] =
        total > 0.0f ? static_cast<float>(child.GetN()) / total : 1.0f;
  }
  record->visits = head.GetN();
}

// Works on logarithms, since the softmax of a very low logit underflows.
float PolicyDivergence(const Node& head, int transform, const CachedNNRequest& network_eval,
                       const V6TrainingData& record) {
  struct Choice {
    double logit;
    double share;
  };
  std::vector<Choice> choices;
  double highest_logit = -std::numeric_limits<double>::infinity();
  int cursor = 0;
  for (const Edge& edge : head.GetEdges()) {
    const int index = edge.GetMove().as_nn_index(transform);
    // The shares are read back from the record, so StoreVisitShares must have run with the same
    // transform.
    choices.push_back({network_eval.FindPolicy(index, &cursor), record.move_probabilities[index]});
    highest_logit = std::max(highest_logit, choices.back().logit);
  }

  double weight_sum = 0.0;
  double divergence = 0.0;
  for (const auto& [logit, share] : choices) {
    // Relative to the highest logit no weight exceeds 1 and the sum is at least 1, so exp cannot
    // overflow and the final log is never negative.
    const double log_weight = logit - highest_logit;
    weight_sum += std::exp(log_weight);
    // A zero share adds nothing, but its logarithm would spoil the sum. The softmax's denominator
    // enters once at the end, as the shares sum to 1: equal logits with shares 1 and 0 give log 2,
    // about 0.69.
    if (share > 0.0) divergence += share * (std::log(share) - log_weight);
  }
  // A record keeps 0 for "unknown".
  return static_cast<float>(std::max(0.0, divergence + std::log(weight_sum))) +
         std::numeric_limits<float>::min();
}

void StoreValues(const Node& head, const SearchOutcome& outcome,
                 const CachedNNRequest* network_eval, V6TrainingData* record) {
  const Search::BestEval& best = outcome.best.eval;
  const Search::BestEval& played = outcome.played.eval;
  std::tie(record->best_q, record->best_d) = DriftCorrect(best.wl, best.d);
  // The node's value has the opposite point of view to the record's, hence the sign; d is the same
  // for both sides.
  std::tie(record->root_q, record->root_d) = DriftCorrect(-head.GetWL(), head.GetD());
  std::tie(record->played_q, record->played_d) = DriftCorrect(played.wl, played.d);
  record->best_m = best.m;
  record->root_m = head.GetM();
  record->played_m = played.m;

  constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
  record->net_q = network_eval ? network_eval->q : kUnknown;
  record->net_d = network_eval ? network_eval->d : kUnknown;
  record->net_m = network_eval ? network_eval->m : kUnknown;
}

}  // namespace

V6TrainingData MakeRecord(const NodeTree& tree, const SearchOutcome& outcome,
                          const CachedNNRequest* network_eval, InputFormat format,
                          FillEmptyHistory fill) {
  const Node& head = *tree.GetCurrentHead();
  const ChessBoard& board = tree.HeadPosition().GetBoard();
  V6TrainingData record{};
  record.version = V6TrainingData::kVersion;
  record.input_format = format;
  record.result_d = 1.0f;

  int transform = 0;
  StorePlanes(
      EncodePositionForNN(format, tree.GetPositionHistory(), kMoveHistory, fill, &transform),
      &record);
  StoreCastlings(board.castlings(), format, &record);
  StoreOrientation(board, format, transform, &record);
  record.rule50_plies = static_cast<uint8_t>(tree.HeadPosition().GetRule50Ply());

  StoreVisitShares(head, transform, &record);
  if (network_eval) {
    record.policy_divergence = PolicyDivergence(head, transform, *network_eval, record);
  }
  StoreValues(head, outcome, network_eval, &record);
  // The outcome's moves are as White sees them, so Black's are mirrored before they get an index.
  record.played_move_index = outcome.played.move.MirroredIf(board.flipped()).as_nn_index(transform);
  record.best_move_index = outcome.best.move.MirroredIf(board.flipped()).as_nn_index(transform);
  if (IsBestMoveProven(head, outcome)) record.invariance_flags |= V6TrainingData::kBestMoveProven;
  return record;
}

void CompleteRecords(std::span<V6TrainingData> records, GameResult result, bool adjudicated) {
  if (records.empty()) return;
  // A game that was cut short would have gone on for as long as its last search expected.
  float plies_remaining = static_cast<float>(records.size()) + records.back().best_m - 1.0f;
  // Three records whose last best_m is 5 get 7, 6 and 5.
  for (V6TrainingData& record : records) {
    const bool drawn = result == GameResult::DRAW;
    // When White won and is to move, both comparisons are false and therefore equal, which counts
    // as won too.
    const bool won = (result == GameResult::BLACK_WON) == IsBlackToMove(record);
    record.result_q = drawn ? 0.0f : won ? 1.0f : -1.0f;
    record.result_d = drawn ? 1.0f : 0.0f;
    if (adjudicated) record.invariance_flags |= V6TrainingData::kAdjudicated;
    record.plies_remaining = plies_remaining;
    plies_remaining -= 1.0f;
  }
}

std::pair<float, float> DriftCorrect(float q, float d) {
  q = ClampDrift("q", q, -1.0f, 1.0f);
  d = ClampDrift("d", d, 0.0f, 1.0f);
  const float win = (1.0f - d + q) / 2.0f;
  const float loss = win - q;
  // Moving d by some amount moves win and loss by half of it the other way, hence the factor 2.
  // For q 0.8 and d 0.3, loss is -0.05, so d drops to 0.2 and q stays.
  if (win < 0.0f || loss < 0.0f) {
    const float drift = 2.0f * std::min(loss, win);
    if (drift < -kRoundingDrift) {
      LOG_STDERR << "Unexpectedly large drift correction for d based on q. " << drift;
    }
    d = std::max(0.0f, d + drift);
  }
  return {q, d};
}

}  // namespace tyxlab
