/*
 * Gathers samples, runs them through a borrowed buffer set in chunks, and finishes the value and
 * moves-left heads on the host. Policies are written straight to their final place, while values
 * and moves are appended in sample order. The calls therefore go in a fixed order: AddInput for
 * the samples, ComputeBlocking once, and then the getters, which index the results by sample.
 */
#include "neural/opencl/computation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// This is both the order of the value head's output rows and the layout of a sample's three
// entries in `values_`; kOutcomes is their count.
enum Outcome { kWin, kDraw, kLoss, kOutcomes };

}  // namespace

OpenCLComputation::OpenCLComputation(OpenCL_Network& opencl_net, const OpenCLHeadWeights* weights,
                                     bool wdl, bool moves_left)
    : opencl_net_(opencl_net),
      weights_(weights),
      buffers_(opencl_net.acquire_buffers()),
      wdl_(wdl),
      moves_left_(moves_left) {}

// The set goes back to the network, which must therefore outlive the computation.
OpenCLComputation::~OpenCLComputation() { opencl_net_.release_buffers(std::move(buffers_)); }

void OpenCLComputation::AddInput(InputPlanes&& input) {
  if (input.size() != kInputPlanes) {
    throw Exception(
        StrCat("A sample has ", input.size(), " input planes, not ", kInputPlanes, '.'));
  }
  inputs_.push_back(std::move(input));
}

void OpenCLComputation::ComputeBlocking() {
  const size_t value_width = weights_->num_value_channels;
  const size_t moves_width = weights_->num_moves_channels;
  // With 10 samples and a maximum of 4, the chunks start at 0, 4 and 8 and hold 4, 4 and 2.
  // Without samples this is 0, but the loop is then never entered, so a step of 0 does no harm.
  const size_t largest = std::min(inputs_.size(), opencl_net_.get_max_batch_size());
  std::vector<float> input(largest * kInputPlanes * kSquareCount);
  std::vector<float> value_hidden(largest * value_width);
  std::vector<float> moves_hidden(largest * moves_width);
  policies_.resize(inputs_.size() * weights_->num_output_policies);

  for (size_t first = 0; first < inputs_.size(); first += largest) {
    const size_t count = std::min(largest, inputs_.size() - first);
    ExpandPlanes(std::span(inputs_).subspan(first, count), input.data());
    buffers_->forward(input.data(), &policies_[first * weights_->num_output_policies],
                      value_hidden.data(), moves_hidden.data(), static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
      AppendValue(std::span(value_hidden).subspan(i * value_width, value_width));
      if (moves_left_) {
        AppendMovesLeft(std::span(moves_hidden).subspan(i * moves_width, moves_width));
      }
    }
  }
}

float OpenCLComputation::GetQVal(int sample) const {
  if (!wdl_) return values_[sample];
  // Sample 2 has its entries at 6, 7 and 8, so its Q is entry 6 minus entry 8.
  return values_[sample * kOutcomes + kWin] - values_[sample * kOutcomes + kLoss];
}

float OpenCLComputation::GetDVal(int sample) const {
  return wdl_ ? values_[sample * kOutcomes + kDraw] : 0.0f;
}

float OpenCLComputation::GetPVal(int sample, int policy_index) const {
  return policies_[sample * weights_->num_output_policies + policy_index];
}

float OpenCLComputation::GetMVal(int sample) const { return moves_left_ ? moves_[sample] : 0.0f; }

void OpenCLComputation::AppendValue(std::span<const float> hidden) {
  const auto logit = [&](size_t output) {
    const float* row = &weights_->value_dense2_w[output * hidden.size()];
    return weights_->value_dense2_b[output] +
           std::inner_product(hidden.begin(), hidden.end(), row, 0.0f);
  };
  if (!wdl_) return values_.push_back(std::tanh(logit(0)));

  std::array<float, kOutcomes> odds = {logit(kWin), logit(kDraw), logit(kLoss)};
  const float largest = *std::max_element(odds.begin(), odds.end());
  // Subtracting the largest logit leaves the ratios unchanged and makes the largest power 1, so
  // nothing overflows and the total is at least 1. Logits 100, 99 and 98 become 1, 0.368 and
  // 0.135, and the win share is 1 / 1.503 = 0.665.
  for (float& value : odds) value = std::exp(value - largest);
  const float total = odds[kWin] + odds[kDraw] + odds[kLoss];
  for (const float value : odds) values_.push_back(value / total);
}

void OpenCLComputation::AppendMovesLeft(std::span<const float> hidden) {
  float sum = 0.0f;
  for (size_t i = 0; i < hidden.size(); ++i) {
    // The device delivers this hidden layer before ReLU, unlike the value head's, so it is applied
    // here.
    sum += std::max(hidden[i], 0.0f) * weights_->mlh_dense2_w[i];
  }
  const float plies = weights_->mlh_dense2_b[0] + sum;
  // The comparison also turns NaN into 0.
  moves_.push_back(plies > 0.0f ? plies : 0.0f);
}

}  // namespace tyxlab
