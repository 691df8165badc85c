// The dense layer: every embedding, projection and head layer of a network is one call of it.

#pragma once

#include <cstddef>

#include "neural/activation.h"
#include "neural/blas/layer_functions.h"
#include "neural/blas/product.h"

namespace tyxlab {

template <bool use_eigen>
class FullyConnectedLayer {
 public:
  // output = activation(weights * input + biases) for each of `batch_size` rows, with the weights
  // laid out [output_size][input_size]. Null biases give the bare product, without the activation.
  // The output must not overlap the input.
  static void Forward1D(size_t batch_size, size_t input_size, size_t output_size,
                        const float* input, const float* weights, const float* biases,
                        ActivationFunction activation, float* output) {
    if (batch_size == 0) return;
    Multiply<use_eigen>({.rows = batch_size,
                         .columns = output_size,
                         .depth = input_size,
                         .left = {input, input_size},
                         .right = {.data = weights, .stride = input_size, .transposed = true},
                         .result = output,
                         .result_stride = output_size});
    if (!biases) return;
    for (size_t row = 0; row < batch_size; ++row, output += output_size) {
      Activate(output_size, output, biases, output, activation);
    }
  }
};

}  // namespace tyxlab
