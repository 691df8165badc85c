// Makes training records. A record is filled in two stages: from the tree when a move has been
// searched, and with the result when the game is over.

#pragma once

#include <span>
#include <utility>

#include "mcts/node.h"
#include "mcts/search.h"
#include "neural/cache.h"
#include "neural/encoder.h"
#include "trainingdata/record.h"

namespace tyxlab {

struct EvaluatedMove {
  // As White sees the board.
  Move move;
  Search::BestEval eval;
};

// What came of the search for one move.
struct SearchOutcome {
  // The choice without temperature.
  EvaluatedMove best{};
  bool best_is_terminal = false;
  EvaluatedMove played{};
};

// The record of the tree's head, whose result is a draw until it is completed. `network_eval` may
// be null. Throws when the head has several moves and no visits to share among them.
V6TrainingData MakeRecord(const NodeTree& tree, const SearchOutcome& outcome,
                          const CachedNNRequest* network_eval, InputFormat format,
                          FillEmptyHistory fill);

// Enters how the game ended into its records, which are in the order of the moves.
void CompleteRecords(std::span<V6TrainingData> records, GameResult result, bool adjudicated);

// Running averages drift. Returns the q and d nearby that make win, draw and loss probabilities,
// and warns if rounding cannot explain the distance.
std::pair<float, float> DriftCorrect(float q, float d);

}  // namespace tyxlab
