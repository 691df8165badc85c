// The way of a chunk from its input planes through the residual tower and the attention body.

#include <algorithm>
#include <cmath>
#include <utility>

#include "neural/blas/blas_computation.h"
#include "neural/blas/flush_denormals.h"
#include "neural/policy_map.h"

namespace tyxlab {
namespace {

// Enough samples to repay a pass over the weights, and few enough that a stage's output is still in
// the cache when the next stage reads it.
constexpr size_t kChunkSamples = 16;

bool HasInputGates(const LegacyWeights& weights) {
  return !weights.ip_mul_gate.empty() && !weights.ip_add_gate.empty();
}

// Replaces the raw 3x3 taps with their Winograd form, so it may run once for each block. The input
// count is derived: 64512 weights and 64 biases give 64512 / (64 * 9) = 112.
void TransformFilters(LegacyWeights::ConvBlock* conv) {
  const size_t outputs = conv->biases.size();
  conv->weights =
      WinogradFilterTransformF(conv->weights, outputs, conv->weights.size() / (outputs * kTaps3x3));
}

void MakeSquareMajor(LegacyWeights::Vec* gate) {
  const size_t width = gate->size() / kSquareCount;
  // The copy is needed because the gate is both source and destination. With a width of 3, the
  // value of plane 2 at square 1 moves from index 2 * 64 + 1 = 129 to 1 * 3 + 2 = 5.
  const LegacyWeights::Vec planes = *gate;
  PlanesToRows(1, width, planes.data(), width, gate->data());
}

// A row for each square: its value in each input plane, then its positional encoding.
const float* EncodeSquares(size_t samples, const float* planes, WorkBuffer& output) {
  constexpr size_t kWidth = kInputPlanes + kSquareCount;
  float* const rows = output.Acquire(samples * kSquareCount * kWidth);
  PlanesToRows(samples, kInputPlanes, planes, kWidth, rows);
  for (size_t row = 0; row < samples * kSquareCount; ++row) {
    // Fills the gap that PlanesToRows leaves at the end of each row. The encoding depends on the
    // square alone: row 70 is square 6 of the second sample and copies from 6 * 64 = 384.
    std::copy_n(&kPosEncoding[row % kSquareCount * kSquareCount], kSquareCount,
                rows + row * kWidth + kInputPlanes);
  }
  return rows;
}

// A gate has a value for each square and embedding column, so it spans a whole sample and shares
// its index with the rows. This relies on the order set by MakeSquareMajor.
void ApplyInputGates(size_t samples, const LegacyWeights& weights, float* rows) {
  const size_t size = weights.ip_mul_gate.size();
  for (size_t sample = 0; sample < samples; ++sample, rows += size) {
    for (size_t i = 0; i < size; ++i) {
      rows[i] = rows[i] * weights.ip_mul_gate[i] + weights.ip_add_gate[i];
    }
  }
}

}  // namespace

void PrepareWeights(const NetworkLayout& layout, LegacyWeights* weights) {
  if (layout.has_tower) {
    TransformFilters(&weights->input_conv);
    for (LegacyWeights::Residual& block : weights->residual) {
      TransformFilters(&block.conv1);
      TransformFilters(&block.conv2);
    }
  }
  // The classical head also uses pol_conv, but Convolve1 multiplies by its raw weights, so they
  // must stay untransformed there.
  if (layout.policy == PolicyHead::kConvolution) {
    TransformFilters(&weights->pol_conv1);
    TransformFilters(&weights->pol_conv);
  }
  if (layout.has_attention_body && HasInputGates(*weights)) {
    MakeSquareMajor(&weights->ip_mul_gate);
    MakeSquareMajor(&weights->ip_add_gate);
  }
}

template <bool use_eigen>
void BlasComputation<use_eigen>::ComputeBlocking() {
  // The buffers stay with the thread from call to call. Each chunk overwrites them, which is why
  // the heads copy their results out.
  thread_local Workspace workspace;
  work_ = &workspace;
  const ScopedFlushDenormals flush_denormals;
  const size_t limit = std::min(max_batch_size_, kChunkSamples);
  // The limit is also the step, so it must not be zero. With a limit of 16, 40 positions run as
  // 16, 16 and 8.
  for (size_t first = 0; first < planes_.size(); first += limit) {
    const size_t samples = std::min(limit, planes_.size() - first);
    RunBody(std::span(planes_).subspan(first, samples));
    RunHeads(samples);
  }
}

// Leaves its result in work_->body for the heads: planes after a tower alone, rows of squares
// after an attention body.
template <bool use_eigen>
void BlasComputation<use_eigen>::RunBody(std::span<const InputPlanes> chunk) {
  const size_t samples = chunk.size();
  float* const input = work_->first.Acquire(samples * kInputPlanes * kSquareCount);
  ExpandPlanes(chunk, input);
  if (layout_.has_tower) RunTower(samples, input);
  if (layout_.has_attention_body) {
    // The encoded rows go to `second` because the planes are still being read from `first` and the
    // embedding will be written to `body`.
    RunAttentionBody(samples, layout_.has_tower ? TowerAsRows(samples)
                                                : EncodeSquares(samples, input, work_->second));
  }
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunTower(size_t samples, const float* input) {
  const ConvBlock& conv = weights_.input_conv;
  BiasActivate(samples, conv.biases.size(), Convolve3(samples, input, conv, work_->body),
               conv.biases.data(), layout_.default_activation);
  for (const LegacyWeights::Residual& block : weights_.residual) RunResidualBlock(samples, block);
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunResidualBlock(size_t samples,
                                                  const LegacyWeights::Residual& block) {
  // The block's input must survive both convolutions, since it is added to their result. They
  // therefore write to `first` and `second`.
  const float* const input = work_->body.data();
  float* const middle = Convolve3(samples, input, block.conv1, work_->first);
  BiasActivate(samples, block.conv1.biases.size(), middle, block.conv1.biases.data(),
               layout_.default_activation);
  float* const output = Convolve3(samples, middle, block.conv2, work_->second);
  if (block.has_se) {
    SqueezeAndExcite(samples, block, output);
  } else {
    BiasResidual(samples, block.conv2.biases.size(), output, block.conv2.biases.data(), input,
                 layout_.default_activation);
  }
  // Restores the rule that `body` holds the tower's current planes, without copying them. The old
  // input becomes scratch space for the next block.
  std::swap(work_->body, work_->second);
}

// The planes still lack the second convolution's biases, which enter through the pooled means and
// through each channel's shift.
template <bool use_eigen>
void BlasComputation<use_eigen>::SqueezeAndExcite(size_t samples,
                                                  const LegacyWeights::Residual& block,
                                                  float* planes) {
  const ActivationFunction activation = layout_.default_activation;
  const Vec& biases = block.conv2.biases;
  const size_t channels = biases.size();
  float* const means = work_->first.Acquire(samples * channels);
  global_avg_pooling(samples, channels, planes, biases.data(), means);
  const float* hidden = Dense(samples, means, block.se.w1, block.se.b1, activation, work_->third);
  // The means are spent by now, so the gates may overwrite them. Each sample gets 2 * channels
  // values: first the scales, before their sigmoid, then the shifts.
  const float* gates =
      Dense(samples, hidden, block.se.w2, block.se.b2, ACTIVATION_NONE, work_->first);

  const float* skip = work_->body.data();
  for (size_t sample = 0; sample < samples; ++sample, gates += 2 * channels) {
    for (size_t channel = 0; channel < channels;
         ++channel, planes += kSquareCount, skip += kSquareCount) {
      const float gamma = Activate(gates[channel], ACTIVATION_SIGMOID);
      // Folds the missing bias into the shift, as gamma * (x + bias) + shift = gamma * x + beta.
      // With gamma 0.5, bias 2 and shift 1, beta is 2, and x = 4 gives 4 either way.
      const float beta = gamma * biases[channel] + gates[channels + channel];
      Activate(kSquareCount, gamma, planes, skip, beta, planes, activation);
    }
  }
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunAttentionBody(size_t samples, const float* rows) {
  float* const body = Dense(samples * kSquareCount, rows, weights_.attn_body_w,
                            weights_.attn_body_b, layout_.default_activation, work_->body);
  if (HasInputGates(weights_)) ApplyInputGates(samples, weights_, body);
  // The encoder layers divide what they add to the rows by alpha, so deeper bodies take smaller
  // steps. Eight layers give 16^0.25 = 2, which halves each term.
  const auto alpha = static_cast<float>(std::pow(2.0 * weights_.encoder.size(), 0.25));
  for (const LegacyWeights::EncoderLayer& layer : weights_.encoder) {
    MakeEncoderLayer(body, samples, layer, weights_.attn_body_b.size(), weights_.encoder_heads,
                     layout_.body_encoder, alpha);
  }
}

template void BlasComputation<false>::ComputeBlocking();
template void BlasComputation<true>::ComputeBlocking();

}  // namespace tyxlab
