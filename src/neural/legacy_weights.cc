#include "neural/legacy_weights.h"

#include <cmath>
#include <span>

#include "neural/invalid_weights.h"
#include "utils/little_endian.h"

namespace tyxlab {
namespace {

using pbtyxlab::Weights;
using Vec = LegacyWeights::Vec;

constexpr float kMaxCode = 65535.0f;
constexpr float kBatchNormEpsilon = 1e-5f;

Vec Decode(const Weights::Layer& layer) { return LayerAdapter(layer).as_vector(); }

// Supplies the vectors that a file may leave out.
void CompleteBatchNorm(LegacyWeights::ConvBlock& block) {
  const size_t outputs = block.bn_means.size();
  if (block.biases.empty()) block.biases.resize(outputs, 0.0f);
  if (block.bn_betas.empty()) {
    block.bn_betas.resize(outputs, 0.0f);
    if (block.bn_gammas.empty()) block.bn_gammas.resize(outputs, 1.0f);
  }
  for (const Vec* vector :
       {&block.biases, &block.bn_gammas, &block.bn_betas, &block.bn_variances}) {
    if (vector->size() != outputs) {
      RefuseWeights("a batch normalisation does not fit its convolution");
    }
  }
}

// Normalising is an affine map of each output, which the convolution can do at no cost.
void FoldBatchNorm(LegacyWeights::ConvBlock& block) {
  const size_t inputs = block.weights.size() / block.biases.size();
  for (size_t o = 0; o < block.biases.size(); ++o) {
    const float scale =
        1.0f / std::sqrt(block.bn_variances[o] + kBatchNormEpsilon) * block.bn_gammas[o];
    for (float& weight : std::span(block.weights).subspan(o * inputs, inputs)) weight *= scale;
    block.biases[o] = block.bn_betas[o] - scale * (block.bn_means[o] - block.biases[o]);
  }
  block.bn_gammas = block.bn_betas = block.bn_means = block.bn_variances = {};
}

}  // namespace

LayerAdapter::LayerAdapter(const Weights::Layer& layer)
    : data_(layer.params().data()),
      size_(layer.params().size() / 2),
      min_(layer.min_value()),
      range_(layer.max_value() - layer.min_value()) {}

std::vector<float> LayerAdapter::as_vector() const {
  std::vector<float> values(size_);
  for (size_t i = 0; i < size_; ++i) {
    const uint16_t code = LoadLittleEndian<uint16_t>(data_ + 2 * i);
    values[i] = static_cast<float>(code) / kMaxCode * range_ + min_;
  }
  return values;
}

// The sum is the value of the highest code, and is not finite unless both of its terms are.
bool LayerAdapter::IsFinite() const { return std::isfinite(range_ + min_); }

LegacyWeights::ConvBlock::ConvBlock(const Weights::ConvBlock& block)
    : weights(Decode(block.weights())),
      biases(Decode(block.biases())),
      bn_gammas(Decode(block.bn_gammas())),
      bn_betas(Decode(block.bn_betas())),
      bn_means(Decode(block.bn_means())),
      bn_variances(Decode(block.bn_variances())) {
  if (weights.empty() || bn_means.empty()) return;
  CompleteBatchNorm(*this);
  FoldBatchNorm(*this);
}

LegacyWeights::SEunit::SEunit(const Weights::SEunit& se)
    : w1(Decode(se.w1())), b1(Decode(se.b1())), w2(Decode(se.w2())), b2(Decode(se.b2())) {}

LegacyWeights::Residual::Residual(const Weights::Residual& residual)
    : conv1(residual.conv1()),
      conv2(residual.conv2()),
      se(residual.se()),
      has_se(residual.has_se()) {}

LegacyWeights::Smolgen::Smolgen(const Weights::Smolgen& smolgen)
    : compress(Decode(smolgen.compress())),
      dense1_w(Decode(smolgen.dense1_w())),
      dense1_b(Decode(smolgen.dense1_b())),
      ln1_gammas(Decode(smolgen.ln1_gammas())),
      ln1_betas(Decode(smolgen.ln1_betas())),
      dense2_w(Decode(smolgen.dense2_w())),
      dense2_b(Decode(smolgen.dense2_b())),
      ln2_gammas(Decode(smolgen.ln2_gammas())),
      ln2_betas(Decode(smolgen.ln2_betas())) {}

LegacyWeights::MHA::MHA(const Weights::MHA& mha)
    : q_w(Decode(mha.q_w())),
      q_b(Decode(mha.q_b())),
      k_w(Decode(mha.k_w())),
      k_b(Decode(mha.k_b())),
      v_w(Decode(mha.v_w())),
      v_b(Decode(mha.v_b())),
      dense_w(Decode(mha.dense_w())),
      dense_b(Decode(mha.dense_b())),
      smolgen(mha.smolgen()),
      has_smolgen(mha.has_smolgen()) {}

LegacyWeights::FFN::FFN(const Weights::FFN& ffn)
    : dense1_w(Decode(ffn.dense1_w())),
      dense1_b(Decode(ffn.dense1_b())),
      dense2_w(Decode(ffn.dense2_w())),
      dense2_b(Decode(ffn.dense2_b())) {}

LegacyWeights::EncoderLayer::EncoderLayer(const Weights::EncoderLayer& layer)
    : mha(layer.mha()),
      ln1_gammas(Decode(layer.ln1_gammas())),
      ln1_betas(Decode(layer.ln1_betas())),
      ffn(layer.ffn()),
      ln2_gammas(Decode(layer.ln2_gammas())),
      ln2_betas(Decode(layer.ln2_betas())) {}

LegacyWeights::LegacyWeights(const Weights& weights)
    : input_conv(weights.input_conv()),
      attn_body_w(Decode(weights.attn_body_w())),
      attn_body_b(Decode(weights.attn_body_b())),
      ip_mul_gate(Decode(weights.ip_mul_gate())),
      ip_add_gate(Decode(weights.ip_add_gate())),
      encoder(weights.encoder().begin(), weights.encoder().end()),
      encoder_heads(static_cast<int>(weights.encoder_heads())),
      residual(weights.residual().begin(), weights.residual().end()),
      pol_conv1(weights.pol_conv1()),
      pol_conv(weights.pol_conv()),
      pol_dense_w(Decode(weights.pol_dense_w())),
      pol_dense_b(Decode(weights.pol_dense_b())),
      pol_q_w(Decode(weights.pol_q_w())),
      pol_q_b(Decode(weights.pol_q_b())),
      pol_k_w(Decode(weights.pol_k_w())),
      pol_k_b(Decode(weights.pol_k_b())),
      pol_promotion_w(Decode(weights.pol_promotion_w())),
      pol_encoder_heads(static_cast<int>(weights.pol_encoder_heads())),
      pol_encoder(weights.pol_encoder().begin(), weights.pol_encoder().end()),
      value_conv(weights.value_conv()),
      value_embed_w(Decode(weights.value_embed_w())),
      value_embed_b(Decode(weights.value_embed_b())),
      value_dense1_w(Decode(weights.value_dense1_w())),
      value_dense1_b(Decode(weights.value_dense1_b())),
      value_dense2_w(Decode(weights.value_dense2_w())),
      value_dense2_b(Decode(weights.value_dense2_b())),
      mlh_conv(weights.mlh_conv()),
      mlh_embed_w(Decode(weights.mlh_embed_w())),
      mlh_embed_b(Decode(weights.mlh_embed_b())),
      mlh_dense1_w(Decode(weights.mlh_dense1_w())),
      mlh_dense1_b(Decode(weights.mlh_dense1_b())),
      mlh_dense2_w(Decode(weights.mlh_dense2_w())),
      mlh_dense2_b(Decode(weights.mlh_dense2_b())),
      smolgen_w(Decode(weights.smolgen_w())),
      has_smolgen(weights.has_smolgen_w()) {}

}  // namespace tyxlab
