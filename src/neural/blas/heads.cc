// The policy, value and moves-left heads. Each reads the body's output for one chunk and appends
// its results to those of the earlier chunks.

#include <array>
#include <cmath>

#include "neural/blas/blas_computation.h"
#include "neural/policy_map.h"

namespace tyxlab {
namespace {

// The map gives the policy index of each raw output, and a negative entry drops that output. Moves
// that no output maps to keep a logit of zero. The outputs must be at least as many as the map's
// entries.
std::vector<float> MapPolicy(std::span<const int16_t> map, const float* outputs) {
  std::vector<float> policy(kPolicyOutputs);
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i] >= 0) policy[map[i]] = outputs[i];
  }
  return policy;
}

// Continues the 64 x 64 move logits with those of the promotions: the logit of the pawn's move plus
// the offsets, given as [destination file][4], of its destination.
void AppendPromotions(const float* offsets, float* logits) {
  // The promotions follow in the order [origin file][destination file][piece]. All pairs of files
  // are written, even those no pawn can join, so that a promotion's place follows from its indices
  // alone.
  float* next = logits + kSquareCount * kSquareCount;
  for (size_t from = 0; from < kFileCount; ++from) {
    for (size_t to = 0; to < kFileCount; ++to) {
      const float move = logits[(kSeventhRankStart + from) * kSquareCount + kEighthRankStart + to];
      const float* const offset = offsets + to * kPromotionOffsets;
      // The last offset of a destination is common to its pieces. A move logit of 2, a piece
      // offset of 0.5 and a common one of -1 give 2 + (0.5 - 1) = 1.5.
      for (size_t piece = 0; piece < kPromotionPieces; ++piece) {
        *next++ = move + (offset[piece] + offset[kPromotionPieces]);
      }
    }
  }
}

}  // namespace

// The heads run one after another and reuse the same scratch buffers, so each must store its
// results before the next begins. They must leave `body` as it is, since the later heads read it
// too.
template <bool use_eigen>
void BlasComputation<use_eigen>::RunHeads(size_t samples) {
  switch (layout_.policy) {
    case PolicyHead::kClassical:
      RunClassicalPolicy(samples);
      break;
    case PolicyHead::kConvolution:
      RunConvolutionPolicy(samples);
      break;
    case PolicyHead::kAttention:
      RunAttentionPolicy(samples);
      break;
  }
  RunValueHead(samples);
  if (layout_.moves_left) RunMovesLeftHead(samples);
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunClassicalPolicy(size_t samples) {
  // The dense layer takes all planes of a sample as one row. Its outputs are already in policy
  // order, so no map is needed, and there must be kPolicyOutputs of them for the pointer below to
  // keep in step.
  const float* policy = Dense(samples, Convolve1(samples, weights_.pol_conv), weights_.pol_dense_w,
                              weights_.pol_dense_b, ACTIVATION_NONE, work_->first);
  for (size_t sample = 0; sample < samples; ++sample, policy += kPolicyOutputs) {
    policies_.emplace_back(policy, policy + kPolicyOutputs);
  }
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunConvolutionPolicy(size_t samples) {
  const ConvBlock& conv1 = weights_.pol_conv1;
  float* const hidden = Convolve3(samples, work_->body.data(), conv1, work_->head);
  BiasActivate(samples, conv1.biases.size(), hidden, conv1.biases.data(),
               layout_.default_activation);

  const ConvBlock& conv2 = weights_.pol_conv;
  const size_t channels = conv2.biases.size();
  float* const planes = Convolve3(samples, hidden, conv2, work_->first);
  BiasActivate(samples, channels, planes, conv2.biases.data(), ACTIVATION_NONE);
  for (size_t sample = 0; sample < samples; ++sample) {
    // The raw outputs are indexed as plane * 64 + square, so output 130 is square 2 of plane 2.
    // The map turns that into a policy index.
    policies_.push_back(MapPolicy(kConvPolicyMap, planes + sample * channels * kSquareCount));
  }
}

// The logit of a move is the product of its origin's query and its destination's key.
template <bool use_eigen>
void BlasComputation<use_eigen>::RunAttentionPolicy(size_t samples) {
  const LegacyWeights& w = weights_;
  const size_t count = samples * kSquareCount;
  // The dense layers below need a row for each square. An attention body already has that layout,
  // while a tower's output is in planes.
  const float* const body = layout_.has_attention_body ? work_->body.data() : TowerAsRows(samples);
  // The embedding is kept in `head` because the encoder layers overwrite the other scratch buffers
  // while they update it.
  float* const rows =
      Dense(count, body, w.pol_dense_w, w.pol_dense_b, layout_.policy_embedding, work_->head);
  for (const LegacyWeights::EncoderLayer& layer : w.pol_encoder) {
    MakeEncoderLayer(rows, samples, layer, w.pol_dense_b.size(), w.pol_encoder_heads,
                     layout_.policy_encoder, 1.0f);
  }

  const size_t width = w.pol_q_b.size();
  const float* queries = Dense(count, rows, w.pol_q_w, w.pol_q_b, ACTIVATION_NONE, work_->first);
  const float* keys = Dense(count, rows, w.pol_k_w, w.pol_k_b, ACTIVATION_NONE, work_->second);
  // Acquired after the encoder layers, which use the same buffer. It holds one sample at a time,
  // with room for the 4096 moves and the promotions behind them.
  float* const logits = work_->logits.Acquire(kAttnPolicyMap.size());
  for (size_t sample = 0; sample < samples; ++sample) {
    Multiply<use_eigen>({.rows = kSquareCount,
                         .columns = kSquareCount,
                         .depth = width,
                         .left = {queries, width},
                         .right = {.data = keys, .stride = width, .transposed = true},
                         .result = logits,
                         .result_stride = kSquareCount,
                         .scale = 1.0f / std::sqrt(static_cast<float>(width))});
    std::array<float, kFileCount * kPromotionOffsets> offsets;
    // The offsets depend on the destination alone, so they are computed from the keys of the eight
    // squares of the last rank.
    FullyConnectedLayer<use_eigen>::Forward1D(
        kFileCount, width, kPromotionOffsets, keys + kEighthRankStart * width,
        w.pol_promotion_w.data(), nullptr, ACTIVATION_NONE, offsets.data());
    AppendPromotions(offsets.data(), logits);
    policies_.push_back(MapPolicy(kAttnPolicyMap, logits));
    queries += kSquareCount * width;
    keys += kSquareCount * width;
  }
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunValueHead(size_t samples) {
  const LegacyWeights& w = weights_;
  const float* const squares =
      ProjectSquares(samples, w.value_conv, w.value_embed_w, w.value_embed_b);
  const float* const hidden = Dense(samples, squares, w.value_dense1_w, w.value_dense1_b,
                                    layout_.default_activation, work_->first);
  float* outputs =
      Dense(samples, hidden, w.value_dense2_w, w.value_dense2_b, ACTIVATION_NONE, work_->second);
  const size_t width = w.value_dense2_b.size();
  for (size_t sample = 0; sample < samples; ++sample, outputs += width) {
    // With wdl the outputs become probabilities that add up to 1. Otherwise tanh brings the value
    // between -1 and 1, and as it is applied to the first output alone, the head should have just
    // one.
    if (layout_.wdl) {
      SoftmaxActivation(width, outputs, outputs);
    } else {
      *outputs = static_cast<float>(std::tanh(static_cast<double>(*outputs)));
    }
    q_values_.insert(q_values_.end(), outputs, outputs + width);
  }
}

template <bool use_eigen>
void BlasComputation<use_eigen>::RunMovesLeftHead(size_t samples) {
  const LegacyWeights& w = weights_;
  const float* const squares = ProjectSquares(samples, w.mlh_conv, w.mlh_embed_w, w.mlh_embed_b);
  const float* const hidden = Dense(samples, squares, w.mlh_dense1_w, w.mlh_dense1_b,
                                    layout_.default_activation, work_->first);
  // The ReLU keeps the estimate from falling below zero. The head must have a single output,
  // because one value for each sample is copied.
  const float* const plies =
      Dense(samples, hidden, w.mlh_dense2_w, w.mlh_dense2_b, ACTIVATION_RELU, work_->second);
  m_values_.insert(m_values_.end(), plies, plies + samples);
}

// A 1x1 convolution of the tower's output, with its biases and the default activation.
template <bool use_eigen>
const float* BlasComputation<use_eigen>::Convolve1(size_t samples, const ConvBlock& conv) {
  // A 1x1 convolution mixes channels at each square separately, so for one sample it is the
  // product of an [outputs][inputs] matrix and the [inputs][64] planes. The weights must be raw,
  // not in Winograd form.
  const size_t outputs = conv.biases.size();
  const size_t inputs = conv.weights.size() / outputs;
  float* const planes = work_->head.Acquire(samples * outputs * kSquareCount);
  for (size_t sample = 0; sample < samples; ++sample) {
    Multiply<use_eigen>(
        {.rows = outputs,
         .columns = kSquareCount,
         .depth = inputs,
         .left = {conv.weights.data(), inputs},
         .right = {work_->body.data() + sample * inputs * kSquareCount, kSquareCount},
         .result = planes + sample * outputs * kSquareCount,
         .result_stride = kSquareCount});
  }
  BiasActivate(samples, outputs, planes, conv.biases.data(), layout_.default_activation);
  return planes;
}

// Narrows the body's output to a few values for each square, keeping its layout: by the embedding
// on an attention body, by the convolution on a tower.
template <bool use_eigen>
const float* BlasComputation<use_eigen>::ProjectSquares(size_t samples, const ConvBlock& conv,
                                                        const Vec& embed_w, const Vec& embed_b) {
  // Both ways leave the result in work_->head, which frees `first` and `second` for the caller's
  // dense layers. The value order within a sample differs, so those layers' weights must match the
  // kind of body.
  if (!layout_.has_attention_body) return Convolve1(samples, conv);
  return Dense(samples * kSquareCount, work_->body.data(), embed_w, embed_b,
               layout_.default_activation, work_->head);
}

// ComputeBlocking calls RunHeads from another source file, so both variants must be instantiated
// here, where the definition is.
template void BlasComputation<false>::RunHeads(size_t);
template void BlasComputation<true>::RunHeads(size_t);

}  // namespace tyxlab
