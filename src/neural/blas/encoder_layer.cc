// A transformer encoder layer, whose tokens are the 64 squares of a position.

#include <cmath>

#include "neural/blas/blas_computation.h"

namespace tyxlab {
namespace {

// One head's logits: a row for each querying square, a column for each key square.
constexpr size_t kSquarePairs = kSquareCount * kSquareCount;

// Normalises one row for each sample. With a null skip nothing is added, so the scale of zero is
// not used.
void NormalizeSmolgen(size_t samples, float* data, const LegacyWeights::Vec& gammas,
                      const LegacyWeights::Vec& betas) {
  LayerNorm2DWithSkipConnection(samples, gammas.size(), data, 0.0f, nullptr, gammas.data(),
                                betas.data(), kSmolgenEpsilon);
}

}  // namespace

// Updates the rows in place: attention first, then the feed-forward network on the normalised
// result. The rows must not lie in `first`, `second`, `third` or `logits`, which the layer
// overwrites; the callers keep them in `body` or `head`.
template <bool use_eigen>
void BlasComputation<use_eigen>::MakeEncoderLayer(float* rows, size_t batch_size,
                                                  const LegacyWeights::EncoderLayer& layer,
                                                  size_t embedding_size, size_t heads,
                                                  EncoderActivations activations, float alpha) {
  const size_t count = batch_size * kSquareCount;
  const auto add_and_normalize = [&](const float* term, const Vec& gammas, const Vec& betas) {
    // The running rows are the data here and the sublayer's output is passed as the skip, so 1 /
    // alpha scales the new term and not the rows. An alpha of 2 adds half of it.
    LayerNorm2DWithSkipConnection(count, embedding_size, rows, 1.0f / alpha, term, gammas.data(),
                                  betas.data(), kEncoderEpsilon);
  };

  // These biases stay in work_->logits while SelfAttention runs. It then adds its logits to them
  // in place and does not acquire that buffer itself.
  float* const biases = layer.mha.has_smolgen
                            ? GenerateAttentionBiases(batch_size, rows, embedding_size,
                                                      layer.mha.smolgen, heads, activations.smolgen)
                            : nullptr;
  add_and_normalize(SelfAttention(batch_size, rows, layer.mha, heads, biases), layer.ln1_gammas,
                    layer.ln1_betas);

  const LegacyWeights::FFN& ffn = layer.ffn;
  // The attention output in `second` has been added to the rows by now, so both buffers are free
  // again. The two dense layers need separate ones, since the second reads what the first wrote.
  const float* const hidden =
      Dense(count, rows, ffn.dense1_w, ffn.dense1_b, activations.ffn, work_->first);
  add_and_normalize(
      Dense(count, hidden, ffn.dense2_w, ffn.dense2_b, ACTIVATION_NONE, work_->second),
      layer.ln2_gammas, layer.ln2_betas);
}

// The biases, if not null, are [samples][heads][64][64] and are used up.
template <bool use_eigen>
const float* BlasComputation<use_eigen>::SelfAttention(size_t samples, const float* rows,
                                                       const LegacyWeights::MHA& mha, size_t heads,
                                                       float* biases) {
  const size_t count = samples * kSquareCount;
  // The heads share the columns evenly, so the width must be a multiple of their number.
  const size_t width = mha.q_b.size();
  const size_t depth = width / heads;
  float* const queries = Dense(count, rows, mha.q_w, mha.q_b, ACTIVATION_NONE, work_->first);
  const float* const keys = Dense(count, rows, mha.k_w, mha.k_b, ACTIVATION_NONE, work_->second);
  const float* const values = Dense(count, rows, mha.v_w, mha.v_b, ACTIVATION_NONE, work_->third);

  // A head is a block of columns. It is finished while its logits are in the nearest cache, and its
  // result takes the place of its queries.
  for (size_t head = 0; head < samples * heads; ++head) {
    // Counts heads across all samples, then finds the sample's rows and the head's columns. With 8
    // heads of depth 32, head 19 is head 3 of sample 2: 2 * 64 * 256 + 3 * 32 = 32864.
    const size_t block = head / heads * kSquareCount * width + head % heads * depth;
    // Without biases one matrix serves all heads in turn. With them each head has its own, in the
    // same order as this loop.
    float* const logits =
        biases ? biases + head * kSquarePairs : work_->logits.Acquire(kSquarePairs);
    // The stride is the full width while only `depth` columns are read, which keeps the other
    // heads out of the product. The scale stops the logits from growing with the depth: a depth of
    // 16 gives 1 / 4.
    Multiply<use_eigen>({.rows = kSquareCount,
                         .columns = kSquareCount,
                         .depth = depth,
                         .left = {queries + block, width},
                         .right = {.data = keys + block, .stride = width, .transposed = true},
                         .result = logits,
                         .result_stride = kSquareCount,
                         .scale = 1.0f / std::sqrt(static_cast<float>(depth)),
                         .accumulate = biases != nullptr});
    SoftmaxOverSquares(kSquareCount, logits);
    // Each square's result is the mean of the values weighted by its row of the softmax. Writing
    // over the queries is possible because this head's are spent and the other heads' columns are
    // not touched.
    Multiply<use_eigen>({.rows = kSquareCount,
                         .columns = depth,
                         .depth = kSquareCount,
                         .left = {logits, kSquareCount},
                         .right = {values + block, width},
                         .result = queries + block,
                         .result_stride = width});
  }
  // The output may take the place of the keys, which no head needs any more. It lasts until
  // `second` is next acquired.
  return Dense(count, queries, mha.dense_w, mha.dense_b, ACTIVATION_NONE, work_->second);
}

// Smolgen condenses the whole position into a few values for each head, from which one matrix that
// all layers share makes a bias for each of the head's logits.
template <bool use_eigen>
float* BlasComputation<use_eigen>::GenerateAttentionBiases(size_t samples, const float* rows,
                                                           size_t embedding_size,
                                                           const LegacyWeights::Smolgen& smolgen,
                                                           size_t heads,
                                                           ActivationFunction activation) {
  // The compression has no biases to count, so its output width comes from the weights: 8192
  // weights over an embedding of 256 give 32.
  const size_t channels = smolgen.compress.size() / embedding_size;
  float* const compressed = work_->first.Acquire(samples * kSquareCount * channels);
  FullyConnectedLayer<use_eigen>::Forward1D(samples * kSquareCount, embedding_size, channels, rows,
                                            smolgen.compress.data(), nullptr, ACTIVATION_NONE,
                                            compressed);

  // The batch is now the samples, not the squares: the 64 compressed rows of a sample are read as
  // one input, 64 * 32 = 2048 values long for 32 channels.
  float* const hidden =
      Dense(samples, compressed, smolgen.dense1_w, smolgen.dense1_b, activation, work_->second);
  NormalizeSmolgen(samples, hidden, smolgen.ln1_gammas, smolgen.ln1_betas);
  float* const seeds =
      Dense(samples, hidden, smolgen.dense2_w, smolgen.dense2_b, activation, work_->first);
  NormalizeSmolgen(samples, seeds, smolgen.ln2_gammas, smolgen.ln2_betas);

  float* const biases = work_->logits.Acquire(samples * heads * kSquarePairs);
  // Treats each head's share of the seeds as a row of its own. With 2048 seeds and 8 heads, each
  // row has 256 values and yields the 4096 biases of one head.
  FullyConnectedLayer<use_eigen>::Forward1D(samples * heads, smolgen.dense2_b.size() / heads,
                                            kSquarePairs, seeds, weights_.smolgen_w.data(), nullptr,
                                            ACTIVATION_NONE, biases);
  return biases;
}

template void BlasComputation<false>::MakeEncoderLayer(float*, size_t,
                                                       const LegacyWeights::EncoderLayer&, size_t,
                                                       size_t, EncoderActivations, float);
template void BlasComputation<true>::MakeEncoderLayer(float*, size_t,
                                                      const LegacyWeights::EncoderLayer&, size_t,
                                                      size_t, EncoderActivations, float);

}  // namespace tyxlab
