// One batch on a CPU backend. It is evaluated in chunks, each of which goes through the body and
// then the heads. A tower passes plane tensors, [samples][channels][64], from stage to stage; an
// attention body passes row tensors, [samples * 64][width]. All sizes are read off the weights,
// which have passed the shape check.

#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "neural/blas/fully_connected_layer.h"
#include "neural/blas/winograd_convolution3.h"
#include "neural/blas/winograd_filter.h"
#include "neural/blas/work_buffer.h"
#include "neural/legacy_weights.h"
#include "neural/network.h"
#include "neural/shape_check.h"

namespace tyxlab {

// Brings the 3x3 filters and the input gates into the form that BlasComputation reads.
void PrepareWeights(const NetworkLayout& layout, LegacyWeights* weights);

template <bool use_eigen>
class BlasComputation final : public NetworkComputation {
 public:
  // The weights have been through PrepareWeights and must outlive the computation.
  BlasComputation(const LegacyWeights& weights, const NetworkLayout& layout, size_t max_batch_size)
      : weights_(weights), layout_(layout), max_batch_size_(max_batch_size) {}

  void AddInput(InputPlanes&& input) override { planes_.push_back(std::move(input)); }
  void ComputeBlocking() override;
  int GetBatchSize() const override { return static_cast<int>(planes_.size()); }

  float GetQVal(int sample) const override {
    return layout_.wdl ? q_values_[3 * sample] - q_values_[3 * sample + 2] : q_values_[sample];
  }
  float GetDVal(int sample) const override {
    return layout_.wdl ? q_values_[3 * sample + 1] : 0.0f;
  }
  float GetPVal(int sample, int policy_index) const override {
    return policies_[sample][policy_index];
  }
  float GetMVal(int sample) const override { return layout_.moves_left ? m_values_[sample] : 0.0f; }

 private:
  using Vec = LegacyWeights::Vec;
  using ConvBlock = LegacyWeights::ConvBlock;

  // Each thread has one, which serves all of its computations, so nothing is locked or allocated
  // for a batch.
  struct Workspace {
    // The output of the body's latest stage.
    WorkBuffer body;
    // The first stage of a head.
    WorkBuffer head;
    // These hold values only within one block, layer or head.
    WorkBuffer first, second, third, logits;
    WinogradConvolution3<use_eigen> convolution;
  };

  // A dense layer whose result is put in `output`, which must not hold the input.
  static float* Dense(size_t rows, const float* input, const Vec& weights, const Vec& biases,
                      ActivationFunction activation, WorkBuffer& output) {
    float* const result = output.Acquire(rows * biases.size());
    FullyConnectedLayer<use_eigen>::Forward1D(rows, weights.size() / biases.size(), biases.size(),
                                              input, weights.data(), biases.data(), activation,
                                              result);
    return result;
  }

  // Likewise a 3x3 convolution, without its biases.
  float* Convolve3(size_t samples, const float* input, const ConvBlock& conv, WorkBuffer& output) {
    const size_t outputs = conv.biases.size();
    float* const result = output.Acquire(samples * outputs * kSquareCount);
    work_->convolution.Forward(samples, conv.weights.size() / (kWinogradPositions * outputs),
                               outputs, input, conv.weights.data(), result);
    return result;
  }

  // The tower's output as a row for each square.
  const float* TowerAsRows(size_t samples) {
    const size_t channels = weights_.input_conv.biases.size();
    float* const rows = work_->first.Acquire(samples * kSquareCount * channels);
    PlanesToRows(samples, channels, work_->body.data(), channels, rows);
    return rows;
  }

  // In body.cc.
  void RunBody(std::span<const InputPlanes> chunk);
  void RunTower(size_t samples, const float* input);
  void RunResidualBlock(size_t samples, const LegacyWeights::Residual& block);
  void SqueezeAndExcite(size_t samples, const LegacyWeights::Residual& block, float* planes);
  void RunAttentionBody(size_t samples, const float* rows);

  // In encoder_layer.cc.
  // Transforms the rows in place. They must not lie in the buffers that a layer uses.
  void MakeEncoderLayer(float* rows, size_t batch_size, const LegacyWeights::EncoderLayer& layer,
                        size_t embedding_size, size_t heads, EncoderActivations activations,
                        float alpha);
  const float* SelfAttention(size_t samples, const float* rows, const LegacyWeights::MHA& mha,
                             size_t heads, float* biases);
  float* GenerateAttentionBiases(size_t samples, const float* rows, size_t embedding_size,
                                 const LegacyWeights::Smolgen& smolgen, size_t heads,
                                 ActivationFunction activation);

  // In heads.cc.
  void RunHeads(size_t samples);
  void RunClassicalPolicy(size_t samples);
  void RunConvolutionPolicy(size_t samples);
  void RunAttentionPolicy(size_t samples);
  void RunValueHead(size_t samples);
  void RunMovesLeftHead(size_t samples);
  const float* Convolve1(size_t samples, const ConvBlock& conv);
  const float* ProjectSquares(size_t samples, const ConvBlock& conv, const Vec& embed_w,
                              const Vec& embed_b);

  const LegacyWeights& weights_;
  const NetworkLayout layout_;
  const size_t max_batch_size_;
  // That of the thread which runs ComputeBlocking.
  Workspace* work_ = nullptr;

  std::vector<InputPlanes> planes_;
  std::vector<std::vector<float>> policies_;
  // For each sample the probabilities of win, draw and loss, or else its one value.
  std::vector<float> q_values_;
  // Empty without a moves-left head.
  std::vector<float> m_values_;
};

}  // namespace tyxlab
