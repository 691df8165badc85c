/*
 * Computes single network layers on one row of features or on a board of 64 such rows. Dense forms
 * the weighted sums, and Convolve builds on it by gathering the neighbourhood of a square into one
 * row and passing that to Dense. The board overloads apply the row versions square by square.
 * FromPlanes and ToPlanes convert between values stored feature by feature and boards stored
 * square by square.
 */
#include "neural/blas/naive_layers.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace tyxlab::naive {

double Activate(double x, ActivationFunction activation) {
  switch (activation) {
    case ACTIVATION_MISH:
      return x * std::tanh(std::log1p(std::exp(x)));
    case ACTIVATION_RELU:
      return std::max(x, 0.0);
    case ACTIVATION_NONE:
      return x;
    case ACTIVATION_TANH:
      return std::tanh(x);
    case ACTIVATION_SIGMOID:
      return 1 / (1 + std::exp(-x));
    case ACTIVATION_SELU:
      return 1.0507009873554805 * (x > 0 ? x : 1.6732632423543772 * std::expm1(x));
    case ACTIVATION_SWISH:
      return x / (1 + std::exp(-x));
    case ACTIVATION_SQRRELU:
      return x > 0 ? x * x : 0;
    default:
      throw std::invalid_argument("not an activation");
  }
}

Row Activate(Row row, ActivationFunction activation) {
  for (double& x : row) x = Activate(x, activation);
  return row;
}

Board Activate(Board board, ActivationFunction activation) {
  for (Row& row : board) row = Activate(row, activation);
  return board;
}

Row Dense(const Row& input, const Floats& weights, const Floats& biases) {
  // The weights hold one run of input.size() values per output, so 12 weights on 4 inputs give 3
  // outputs. The input must not be empty.
  Row output(weights.size() / input.size());
  for (size_t i = 0; i < output.size(); ++i) {
    output[i] = std::inner_product(input.begin(), input.end(), &weights[i * input.size()],
                                   biases.empty() ? 0.0 : biases[i]);
  }
  return output;
}

Board Dense(const Board& input, const Floats& weights, const Floats& biases) {
  Board output;
  for (const Row& row : input) output.push_back(Dense(row, weights, biases));
  return output;
}

Board Convolve(const Board& input, const Floats& filters, const Floats& biases, int side) {
  Board output;
  for (int square = 0; square < 64; ++square) {
    Row patch;
    for (size_t channel = 0; channel < input[0].size(); ++channel) {
      // Channels form the outer loop, so the filters are laid out as [output][channel][tap]. With
      // side 3, tap 5 reads the next file on the same rank. Squares off the board count as 0.
      for (int tap = 0; tap < side * side; ++tap) {
        const int rank = square / 8 + tap / side - side / 2;
        const int file = square % 8 + tap % side - side / 2;
        const bool on_board = rank >= 0 && rank < 8 && file >= 0 && file < 8;
        patch.push_back(on_board ? input[rank * 8 + file][channel] : 0.0);
      }
    }
    output.push_back(Dense(patch, filters, biases));
  }
  return output;
}

Row Softmax(Row row) {
  const double largest = *std::max_element(row.begin(), row.end());
  // Subtracting the largest value keeps std::exp at or below 1: logits of 1000 and 1000 give 0.5
  // each instead of overflowing.
  for (double& x : row) x = std::exp(x - largest);
  const double sum = std::accumulate(row.begin(), row.end(), 0.0);
  for (double& x : row) x /= sum;
  return row;
}

Row Normalize(Row row, const Floats& gammas, const Floats& betas, double epsilon) {
  const double mean = std::accumulate(row.begin(), row.end(), 0.0) / row.size();
  for (double& x : row) x -= mean;
  const double variance = std::inner_product(row.begin(), row.end(), row.begin(), 0.0) / row.size();
  for (size_t i = 0; i < row.size(); ++i) {
    // A constant row has variance 0. A positive epsilon keeps the division defined, and the row
    // becomes the betas.
    row[i] = row[i] / std::sqrt(variance + epsilon) * gammas[i] + betas[i];
  }
  return row;
}

Board FromPlanes(const float* planes, size_t features) {
  Board board(64);
  for (size_t i = 0; i < features * 64; ++i) board[i % 64].push_back(planes[i]);
  return board;
}

Row ToPlanes(const Board& board) {
  Row planes;
  // Index 130 reads feature 2 of square 2.
  for (size_t i = 0; i < board[0].size() * 64; ++i) planes.push_back(board[i % 64][i / 64]);
  return planes;
}

}  // namespace tyxlab::naive
