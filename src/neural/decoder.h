// From input planes back to a position, for a backend that needs to know the legal moves.

#pragma once

#include <string>

#include "neural/input_format.h"
#include "neural/network.h"

namespace tyxlab {

// The position as the network sees it, so that its moves have the network's policy indices: in a
// canonical format it is transformed and has White to move. The planes hold no move number; that
// field repeats the fifty-move counter. Throws for an unsupported format.
std::string PlanesToFen(const InputPlanes& planes, InputFormat format);

}  // namespace tyxlab
