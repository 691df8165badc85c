// What a worker carries from picking a leaf to backing it up.

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mcts/node.h"
#include "neural/cache.h"

namespace tyxlab {

// Why a new leaf needs no evaluation. The result is for the player who moved into it.
struct TerminalVerdict {
  GameResult result = GameResult::DRAW;
  Node::Terminal type = Node::Terminal::EndOfGame;
  float plies_left = 0.0f;
};

// Either one visit to a leaf, or a collision: visits that ran into a leaf which another visit is
// evaluating or which is terminal. A collision is in flight on the node's ancestors only, and is
// taken back rather than backed up.
struct NodeToProcess {
  // Set by selection.
  Node* node = nullptr;
  bool collision = false;
  int visits = 1;
  // Up to how many visits would have collided here too, had the budget been larger. 0 if unknown.
  int visit_limit = 0;
  // The root has depth 1.
  int depth = 0;
  MoveList moves_from_root{};
  // False for a collision and for a terminal leaf; extension clears it when it finds a verdict.
  bool needs_evaluation = false;

  // Set by extension. A cache hit has the pin, and a miss the planes.
  std::optional<TerminalVerdict> verdict{};
  uint64_t hash = 0;
  NNCachePin cache_pin{};
  InputPlanes input_planes{};
  int transform = 0;
  // The result is known already, and is backed up without waiting for the batch.
  bool done_out_of_order = false;

  // The evaluation, for the player who moved into the node. A terminal node has its own.
  float wl = 0.0f;
  float d = 0.0f;
  float m = 0.0f;
};

using Minibatch = std::vector<NodeToProcess>;

}  // namespace tyxlab
