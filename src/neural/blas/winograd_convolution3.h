// The 3x3 convolution of board planes by Winograd's F(2x2, 3x3) algorithm. The board is cut into 16
// overlapping 4x4 tiles d, each of which yields 2x2 squares A' [U .* (B' d B)] A. Summed over the
// input channels, the element-wise product in the middle is one matrix product for each of the 16
// positions in a tile, with 4 multiplications a square where the direct sum has 9.

#pragma once

#include <cstddef>

#include "neural/blas/work_buffer.h"

namespace tyxlab {

// Holds only scratch memory, so it serves any layer, but one thread at a time.
template <bool use_eigen>
class WinogradConvolution3 {
 public:
  // Convolves a plane tensor, with zeros around the board, and adds no bias. U comes from
  // WinogradFilterTransformF. The output must not overlap the input.
  void Forward(size_t batch_size, size_t input_channels, size_t output_channels, const float* input,
               const float* U, float* output);

 private:
  // The transformed tiles V and the products M, each [position][channel][tile].
  WorkBuffer slices_;
};

}  // namespace tyxlab
