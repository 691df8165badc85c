// The layers of a network by their definitions, in double precision and with plain loops. They
// share no code with the backends.

#pragma once

#include <cstddef>
#include <vector>

#include "neural/activation.h"

namespace tyxlab::naive {

using Floats = std::vector<float>;
using Row = std::vector<double>;
// A row of features for each of the 64 squares.
using Board = std::vector<Row>;

double Activate(double x, ActivationFunction activation);
Row Activate(Row row, ActivationFunction activation);
Board Activate(Board board, ActivationFunction activation);

// Empty biases count as zeros.
Row Dense(const Row& input, const Floats& weights, const Floats& biases);
Board Dense(const Board& input, const Floats& weights, const Floats& biases);

// The filters are `side` squares wide, 1 or 3.
Board Convolve(const Board& input, const Floats& filters, const Floats& biases, int side);

Row Softmax(Row row);
Row Normalize(Row row, const Floats& gammas, const Floats& betas, double epsilon);

// From and to [feature][square].
Board FromPlanes(const float* planes, size_t features);
Row ToPlanes(const Board& board);

}  // namespace tyxlab::naive
