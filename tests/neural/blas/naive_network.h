// A whole network computed from the naive layers, one position at a time.

#pragma once

#include <vector>

#include "neural/network.h"
#include "neural/shape_check.h"

namespace tyxlab::naive {

struct Evaluation {
  double q = 0;
  double d = 0;
  double m = 0;
  std::vector<double> policy;
};

Evaluation Evaluate(const CheckedNetwork& network, const InputPlanes& input);

}  // namespace tyxlab::naive
