// The attention body, and the encoder layer that it shares with the attention policy head.

#include <cmath>
#include <utility>

#include "neural/network.h"
#include "neural/onnx/converter_internal.h"
#include "neural/policy_map.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using Name = OnnxBuilder::Name;

}  // namespace

// Turns the planes, or the tower's output where there is one, into one token for each square and
// runs them through the encoder layers. Between steps the tokens are a flat list, [B * 64, width].
// Steps that need to know which squares belong to one position, such as the gates and the
// attention, reshape to get the batch axis back and flatten again when done.
Name Converter::MakeAttentionBody(const Name& planes) {
  // Only the side effect matters here: the shared matrix is added ahead of the body's nodes, and
  // later calls just get its name.
  if (!weights_.smolgen_w.empty()) SmolgenGenerator();

  // Channels go last, so that the reshape below keeps the values of one square together instead of
  // mixing squares.
  Name x = builder_.Transpose("/attn_body/transpose", planes, {0, 2, 3, 1});
  const Name shape = layout_.has_tower
                         ? MakeShape("/att_body_shape", {kAny, TowerFilters()})
                         : MakeShape("/att_body_shape", {kAny, kSquareCount, kInputPlanes});
  x = builder_.Reshape("/attn_body/reshape", x, shape);
  // Without a tower the squares are still [B, 64, 112] here, and this step also flattens them, so
  // both layouts reach the dense layer as a flat list.
  if (!layout_.has_tower) x = MakePositionalEncoding(x);

  x = MakeDense(weights_.attn_body_w, weights_.attn_body_b, x, "/attn_body");
  x = MakeActivation(x, "/attn_body", default_activation_);
  if (!weights_.ip_mul_gate.empty() || !weights_.ip_add_gate.empty()) x = MakeGates(x);

  // The skip weight grows with the number of skips, two in each layer: 8 layers give 16^0.25 = 2.
  const EncoderSettings settings = {.heads = weights_.encoder_heads,
                                    .activations = layout_.body_encoder,
                                    .alpha = std::pow(2.0f * weights_.encoder.size(), 0.25f)};
  for (size_t i = 0; i < weights_.encoder.size(); ++i) {
    x = MakeEncoderLayer(weights_.encoder[i], settings, x, StrCat("/encoder", i));
  }
  return x;
}

// From [B, 64, 112] to tokens, each of which ends in the 64 values that say where its square is.
Name Converter::MakePositionalEncoding(const Name& squares) {
  Name shape;
  // A negative batch size leaves the batch open until the model runs, so the shape is computed in
  // the graph: the first entry of the input's shape, [B], is joined to [64, 64].
  if (options_.batch_size < 0) {
    const Name input_shape = builder_.Apply("Shape", "/attn_body/shape", {squares});
    const Name batch = builder_.Slice("/attn_body/batch", input_shape, {0}, {1});
    const Name table_shape = MakeShape("/pos_encoding_shape", {kSquareCount, kSquareCount});
    shape = builder_.Concat("/attn_body/pos_encoding_shape", {batch, table_shape}, 0);
  } else {
    shape = MakeShape("/pos_encoding_shape", {options_.batch_size, kSquareCount, kSquareCount});
  }
  const Name table = builder_.AddInitializer(
      "/const/pos_encoding", *GetWeghtsConverter(kPosEncoding, {1, kSquareCount, kSquareCount}));
  // Concat needs equal sizes on every axis but the joined one, so the single stored table is
  // repeated for each position. Tokens then hold 112 + 64 = 176 values.
  const Name encoding = builder_.Apply("Expand", "/attn_body/expand", {table, shape});
  const Name joined = builder_.Concat("/attn_body/padded_input", {squares, encoding}, 2);
  return builder_.Reshape("/attn_body/reshape2", joined,
                          MakeShape("/att_body_shape2", {kAny, kInputPlanes + kSquareCount}));
}

Name Converter::MakeGates(const Name& tokens) {
  const int width = weights_.attn_body_b.size();
  // With the batch axis back, a gate can hold separate values for each square and still broadcast
  // over all positions. The multiplication comes before the addition, so the added gate is not
  // scaled.
  Name x = builder_.Reshape("/attn_body/ma_gating/rehape1", tokens,
                            MakeShape("/ma_gating/shape1", {kAny, kSquareCount, width}));
  if (!weights_.ip_mul_gate.empty()) {
    x = builder_.Mul("/ip_mul_gate", x, *Matrix(weights_.ip_mul_gate, width));
  }
  if (!weights_.ip_add_gate.empty()) {
    x = builder_.Add("/ip_add_gate", x, *Matrix(weights_.ip_add_gate, width));
  }
  return builder_.Reshape("/attn_body/ma_gating/rehape2", x,
                          MakeShape("/ma_gating/shape2", {kAny, width}));
}

Name Converter::MakeEncoderLayer(const LegacyWeights::EncoderLayer& layer,
                                 const EncoderSettings& settings, const Name& input,
                                 const Name& name) {
  const auto weighted = [&](const Name& skipped, const char* suffix) {
    // A weight of 1 would change nothing, so no node is made for it.
    if (settings.alpha == 1.0f) return skipped;
    return builder_.Mul(name + suffix, skipped, *Scalar(settings.alpha));
  };

  Name x = MakeSelfAttention(layer.mha, settings, input, name);
  x = builder_.Add(name + "/mha/out/skip", x, weighted(input, "/alpha*input"));
  // Normalisation follows the addition, and the second skip below starts from this normalised
  // result, not from the layer's input.
  const Name attended =
      MakeLayerNorm(layer.ln1_gammas, layer.ln1_betas, x, name + "/ln1", kEncoderEpsilon);

  x = MakeEncoderDense(layer.ffn.dense1_w, layer.ffn.dense1_b, attended, name + "/ffn/dense1");
  x = MakeActivation(x, name + "/ffn/dense1", settings.activations.ffn);
  x = MakeEncoderDense(layer.ffn.dense2_w, layer.ffn.dense2_b, x, name + "/ffn/dense2");
  x = builder_.Add(name + "/ffn/skip", x, weighted(attended, "/alpha*out1"));
  return MakeLayerNorm(layer.ln2_gammas, layer.ln2_betas, x, name + "/ln2", kEncoderEpsilon);
}

Name Converter::MakeSelfAttention(const LegacyWeights::MHA& mha, const EncoderSettings& settings,
                                  const Name& input, const Name& name) {
  const int inner_width = mha.q_b.size();
  // The heads must divide the width evenly, or the reshapes fail to fit: 256 values over 8 heads
  // give a depth of 32.
  const int depth = inner_width / settings.heads;
  const Name by_head = MakeShape(name + "/mha/shape", {kAny, kSquareCount, settings.heads, depth});
  const auto project = [&](const Vec& w, const Vec& b, const Name& part, const Ints& perm) {
    const Name x =
        builder_.Reshape(part + "/reshape", MakeEncoderDense(w, b, input, part), by_head);
    return builder_.Transpose(part + "/transpose", x, perm);
  };
  // Queries and values are [B, heads, 64, depth], and keys [B, heads, depth, 64].
  const Name queries = project(mha.q_w, mha.q_b, name + "/mha/Q", {0, 2, 1, 3});
  // Keys get their squares last, so the product with the queries is directly [B, heads, 64, 64], a
  // score for each pair of squares.
  const Name keys = project(mha.k_w, mha.k_b, name + "/mha/K", {0, 2, 3, 1});
  const Name values = project(mha.v_w, mha.v_b, name + "/mha/V", {0, 2, 1, 3});

  Name x = builder_.MatMul(name + "/mha/QK/matmul", queries, keys);
  // Scaling comes before the smolgen bias is added, so the bias enters the softmax at full size.
  x = builder_.Mul(name + "/mha/QK/scale", x, *AttentionScale(depth));
  if (mha.has_smolgen) {
    const Name bias = MakeSmolgen(mha, settings, input, name + "/smolgen");
    x = builder_.Add(name + "/smolgen_weights", x, bias);
  }
  // Axis 3 runs over the keys, so the weights that one square gives to all 64 sum to 1.
  x = builder_.Softmax(name + "/mha/QK/softmax", x, 3);
  x = builder_.MatMul(name + "/mha/QKV/matmul", x, values);
  // Squares must come before heads again, or the reshape would join values of different squares.
  // With a single head the order in memory is already right.
  if (settings.heads > 1) x = builder_.Transpose(name + "/mha/out/transpose", x, {0, 2, 1, 3});
  x = builder_.Reshape(name + "/mha/out/reshape", x,
                       MakeShape(name + "/mha/out/shape", {kAny, inner_width}));
  return MakeEncoderDense(mha.dense_w, mha.dense_b, x, name + "/mha/out/dense");
}

// From tokens to a bias on each head's attention logits, [B, heads, 64, 64].
Name Converter::MakeSmolgen(const LegacyWeights::MHA& mha, const EncoderSettings& settings,
                            const Name& input, const Name& name) {
  const LegacyWeights::Smolgen& smolgen = mha.smolgen;
  const auto reshape = [&](const Name& x, const Name& stage, std::vector<int64_t> shape) {
    return builder_.Reshape(stage + "/reshape", x, MakeShape(stage + "/shape", std::move(shape)));
  };
  const auto activated_dense = [&](const Vec& w, const Vec& b, const Name& x, const Name& stage) {
    const Name sum = MakeEncoderDense(w, b, x, stage);
    // The backends run the smolgen of a policy encoder on a bare tower without an activation.
    if (!layout_.has_attention_body) return sum;
    return MakeActivation(sum, stage, settings.activations.smolgen);
  };

  // The output bias of the attention has one entry for each value of a token, which gives the
  // matrix's row count: 8192 weights at width 256 make 32 channels.
  const int channels = smolgen.compress.size() / mha.dense_b.size();
  Name x = builder_.MatMul(name + "/compress", input, *Matrix(smolgen.compress, channels));
  // All squares of a position become one row, 64 * 32 = 2048 values in that example, so the dense
  // layers see the whole board at once.
  x = reshape(x, name + "/compress", {kAny, kSquareCount * channels});
  x = activated_dense(smolgen.dense1_w, smolgen.dense1_b, x, name + "/dense1");
  x = MakeLayerNorm(smolgen.ln1_gammas, smolgen.ln1_betas, x, name + "/ln1", kSmolgenEpsilon);
  x = activated_dense(smolgen.dense2_w, smolgen.dense2_b, x, name + "/dense2");
  x = MakeLayerNorm(smolgen.ln2_gammas, smolgen.ln2_betas, x, name + "/ln2", kSmolgenEpsilon);
  x = reshape(x, name + "/gen_from",
              {kAny, settings.heads, std::ssize(smolgen.dense2_b) / settings.heads});
  // Each head's share of the row must be as long as the generator has rows. The product gives 4096
  // values for each head, one for each pair of squares.
  x = builder_.MatMul(name + "/smol_weight_gen", x, SmolgenGenerator());
  return reshape(x, name + "/out", {kAny, settings.heads, kSquareCount, kSquareCount});
}

Name Converter::SmolgenGenerator() {
  const Name name = "/const/smolgen_w";
  // The exchange sets the flag and returns its old value, so only the first call adds the matrix,
  // however many layers use it.
  if (!std::exchange(smolgen_generator_added_, true)) {
    builder_.AddInitializer(name, *Matrix(weights_.smolgen_w, kSquareCount * kSquareCount));
  }
  return name;
}

Name Converter::MakeEncoderDense(const Vec& weights, const Vec& biases, const Name& input,
                                 const Name& name) {
  return MakeDense(weights, biases, input, name + "/w", name + "/b");
}

Converter::Constant Converter::AttentionScale(int depth) const {
  // Dot products grow with the depth, and this factor offsets that: a depth of 64 gives 1 / 8 =
  // 0.125.
  return Scalar(1.0f / std::sqrt(static_cast<float>(depth)));
}

}  // namespace tyxlab
