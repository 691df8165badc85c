/*
 * Transforms each 3x3 filter in two passes, first down its three columns and then across the four
 * rows that result. The 16 values are scattered so that each position owns one contiguous matrix,
 * and the padding function copies such matrices into larger ones.
 */
#include "neural/blas/winograd_filter.h"

#include <algorithm>
#include <array>

#include "neural/legacy_weights.h"

namespace tyxlab {
namespace {

// The matrix G times one column or row of a filter.
std::array<float, 4> TransformTaps(float a, float b, float c) {
  // Taps 1, 2, 3 become 1, 3, 1, 3.
  return {a, 0.5f * (a + b + c), 0.5f * (a - b + c), c};
}

}  // namespace

std::vector<float> WinogradFilterTransformF(const std::vector<float>& filters, size_t outputs,
                                            size_t channels) {
  std::vector<float> U(kWinogradPositions * channels * outputs);
  for (size_t channel = 0; channel < channels; ++channel) {
    for (size_t output = 0; output < outputs; ++output) {
      const float* g = &filters[(output * channels + channel) * kTaps3x3];
      const auto left = TransformTaps(g[0], g[3], g[6]);
      const auto middle = TransformTaps(g[1], g[4], g[7]);
      const auto right = TransformTaps(g[2], g[5], g[8]);
      size_t position = 0;
      for (size_t row = 0; row < left.size(); ++row) {
        for (const float value : TransformTaps(left[row], middle[row], right[row])) {
          // The filters have the outputs outermost, but here they are innermost. With 2 channels
          // and 3 outputs, position 1, channel 1, output 2 lands at (1 * 2 + 1) * 3 + 2 = 11.
          U[(position++ * channels + channel) * outputs + output] = value;
        }
      }
    }
  }
  return U;
}

std::vector<float> WinogradFilterZeropadU(const std::vector<float>& U, size_t outputs,
                                          size_t channels, size_t outputs_pad,
                                          size_t channels_pad) {
  // The vector starts out zeroed, so only the old values need copying.
  std::vector<float> padded(kWinogradPositions * channels_pad * outputs_pad);
  for (size_t position = 0; position < kWinogradPositions; ++position) {
    for (size_t channel = 0; channel < channels; ++channel) {
      std::copy_n(U.data() + (position * channels + channel) * outputs, outputs,
                  padded.data() + (position * channels_pad + channel) * outputs_pad);
    }
  }
  return padded;
}

}  // namespace tyxlab
