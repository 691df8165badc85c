// Statistics for a tree that no search has grown.

#pragma once

#include "mcts/node.h"

namespace tyxlab {

// Completes that many visits, which all found these values.
inline void Visit(Node* node, int visits, float wl = 0.0f, float d = 0.0f, float m = 0.0f) {
  node->AddVisitsInFlight(visits);
  node->FinishVisits(wl, d, m, visits);
}

}  // namespace tyxlab
