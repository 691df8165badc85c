/*
 * Measures a network's stages from the tensors themselves and refuses the network at the first
 * tensor that does not fit. The format codes become a layout, the layout decides which stages are
 * walked, and the weights are decoded last. Widths travel as Size values: a stage takes the width
 * of its input, and most return that of their output for the stage that follows. A Size keeps the
 * names of the tensors behind it through products and quotients, so an error far down can still
 * name its source.
 */
#include "neural/shape_check.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "chess/square.h"
#include "neural/input_format.h"
#include "neural/invalid_weights.h"
#include "neural/network.h"
#include "neural/policy_map.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;
using pbtyxlab::Weights;
using Layer = Weights::Layer;

constexpr size_t kWdlOutputs = 3;

// A number of values, and the tensors or fields that it was taken from. When two tensors disagree
// there is no telling which is damaged, so the error names both.
struct Size {
  // Not explicit, so that a plain number such as kSquareCount or 1 can stand where a Size is
  // wanted. An error then prints the number without a source.
  Size(size_t count, std::string source = "") : count(count), source(std::move(source)) {}

  size_t count;
  std::string source;
};

// Multiplies the counts and joins the sources. 64 without a source times 32 from "pol_conv.biases"
// gives 2048 from "pol_conv.biases"; equal sources are named once.
Size operator*(const Size& a, const Size& b) {
  if (a.source.empty() || a.source == b.source) return {a.count * b.count, b.source};
  return {a.count * b.count, b.source.empty() ? a.source : a.source + " and " + b.source};
}

// The quotient, which has to be a whole number.
Size Divide(const Size& total, const Size& part) {
  // Zero is tested first, since a remainder by zero is undefined. With a part of 32, a total of 96
  // gives 3 and one of 100 is refused.
  if (part.count == 0 || total.count % part.count != 0) {
    RefuseWeights(total.source, " has ", total.count, " values, which is no multiple of ",
                  part.count, part.source.empty() ? "" : " (from " + part.source + ")");
  }
  // The product serves only to join the two sources; its count is dropped.
  return {total.count / part.count, (total * part).source};
}

bool IsPresent(const Layer& layer) { return LayerAdapter(layer).size() != 0; }

// Checks a tensor that has to be there, and returns its size.
Size Tensor(const std::string& name, const Layer& layer, const std::optional<Size>& expected = {}) {
  const LayerAdapter values(layer);
  // Tested first, so that an absent tensor is reported as missing and not as having 0 values. A
  // width returned from here is thus at least 1.
  if (values.size() == 0) RefuseWeights(name, " is missing");
  if (!values.IsFinite()) RefuseWeights(name, " has values that are not finite");
  if (expected && values.size() != expected->count) {
    RefuseWeights(name, " has ", values.size(), " values, expected ", expected->count,
                  expected->source.empty() ? "" : " (from " + expected->source + ")");
  }
  // Bears this tensor's own name, not the source of `expected`, so later mismatches point to the
  // tensor that was measured.
  return {values.size(), name};
}

// Each of the functions below checks one stage, given the width of its input. Those that return a
// size return the width of the stage's output, which is free unless `outputs` prescribes it.

Size Dense(const std::string& name, const Layer& weights, const Layer& biases, const Size& inputs,
           const std::optional<Size>& outputs = {}) {
  // The biases go first because their count is the width. With 256 biases and 176 inputs the
  // weights must hold 45056 values.
  const Size width = Tensor(name + "_b", biases, outputs);
  Tensor(name + "_w", weights, width * inputs);
  return width;
}

void LayerNorm(const std::string& name, const Layer& gammas, const Layer& betas,
               const Size& width) {
  Tensor(name + "_gammas", gammas, width);
  Tensor(name + "_betas", betas, width);
}

void BatchNorm(const std::string& name, const Weights::ConvBlock& block, const Size& width) {
  const bool is_scaled = IsPresent(block.bn_gammas()) || IsPresent(block.bn_betas());
  // A block with none of the four tensors is not normalised, which is allowed. Any one of them
  // makes means and variances compulsory, while gammas and betas may be left out only together.
  if (!is_scaled && !IsPresent(block.bn_means()) && !IsPresent(block.bn_variances())) return;
  Tensor(name + ".bn_means", block.bn_means(), width);
  Tensor(name + ".bn_variances", block.bn_variances(), width);
  if (is_scaled) LayerNorm(name + ".bn", block.bn_gammas(), block.bn_betas(), width);

  // A negative variance or an overflow shows only in the folded values.
  const LegacyWeights::ConvBlock folded(block);
  const auto is_finite = [](float value) { return std::isfinite(value); };
  if (!std::all_of(folded.weights.begin(), folded.weights.end(), is_finite) ||
      !std::all_of(folded.biases.begin(), folded.biases.end(), is_finite)) {
    RefuseWeights(name, " has values that are not finite once normalised by ", name,
                  ".bn_variances");
  }
}

Size Conv(const std::string& name, const Weights::ConvBlock& block, size_t taps, const Size& inputs,
          const std::optional<Size>& outputs = {}) {
  // Biases give the width when they are there. A normalised block may lack them, and its means
  // then take their place. With neither, the error says that the biases are missing; with both,
  // BatchNorm holds the means to the biases' count.
  const Size width = IsPresent(block.biases()) || !IsPresent(block.bn_means())
                         ? Tensor(name + ".biases", block.biases(), outputs)
                         : Tensor(name + ".bn_means", block.bn_means(), outputs);
  // One weight for each output, input and tap: 32 outputs, 256 inputs and a single tap make 8192.
  // BatchNorm folds the whole block, so the weights are checked before it.
  Tensor(name + ".weights", block.weights(), width * inputs * taps);
  BatchNorm(name, block, width);
  return width;
}

void SqueezeExcitation(const std::string& name, const Weights::SEunit& se, const Size& filters) {
  const Size hidden = Tensor(name + ".b1", se.b1());
  Tensor(name + ".w1", se.w1(), hidden * filters);
  const Size outputs = 2 * filters;
  // Compared here to give the error its own ending, which leaves the finite test to the Tensor
  // call below. With 128 filters b2 must have 256 values. An empty one is refused here too, as
  // there is at least one filter by now.
  if (const size_t biases = LayerAdapter(se.b2()).size(); biases != outputs.count) {
    RefuseWeights(name, ".b2 has ", biases, " values, expected ", outputs.count,
                  ". SE-unit output bias is not right size");
  }
  Tensor(name + ".b2", se.b2());
  Tensor(name + ".w2", se.w2(), outputs * hidden);
}

// The input convolution fixes the number of filters, and each block must keep it, since a residual
// block adds its input to its result.
Size Tower(const Weights& weights) {
  const Size filters = Conv("input_conv", weights.input_conv(), kTaps3x3, kInputPlanes);
  for (size_t i = 0; i < weights.residual_size(); ++i) {
    const Weights::Residual& block = weights.residual(i);
    const std::string name = StrCat("residual[", i, "]");
    Conv(name + ".conv1", block.conv1(), kTaps3x3, filters, filters);
    Conv(name + ".conv2", block.conv2(), kTaps3x3, filters, filters);
    if (block.has_se()) SqueezeExcitation(name + ".se", block.se(), filters);
  }
  return filters;
}

Size Smolgen(const std::string& name, const Weights::Smolgen& smolgen, const Size& width) {
  // This matrix has no biases to measure, so its width comes from a division: 32768 values at an
  // input width of 1024 make 32 channels. Those of all 64 squares enter dense1 together, here 2048
  // values.
  const Size channels = Divide(Tensor(name + ".compress", smolgen.compress()), width);
  const Size hidden =
      Dense(name + ".dense1", smolgen.dense1_w(), smolgen.dense1_b(), kSquareCount * channels);
  LayerNorm(name + ".ln1", smolgen.ln1_gammas(), smolgen.ln1_betas(), hidden);
  const Size outputs = Dense(name + ".dense2", smolgen.dense2_w(), smolgen.dense2_b(), hidden);
  LayerNorm(name + ".ln2", smolgen.ln2_gammas(), smolgen.ln2_betas(), outputs);
  return outputs;
}

void Attention(const std::string& name, const Weights::MHA& mha, const Size& heads,
               const Layer& smolgen_w, const Size& width) {
  // The queries choose the inner width, which may differ from `width`. Keys and values must share
  // it, and the last dense stage leads back.
  const Size inner = Dense(name + ".q", mha.q_w(), mha.q_b(), width);
  Dense(name + ".k", mha.k_w(), mha.k_b(), width, inner);
  Dense(name + ".v", mha.v_w(), mha.v_b(), width, inner);
  Dense(name + ".dense", mha.dense_w(), mha.dense_b(), inner, width);
  // Called for its check alone: 8 heads can split an inner width of 256 but not one of 250.
  Divide(inner, heads);
  if (mha.has_smolgen()) {
    // Each head gets an equal share of the smolgen output. With 256 values per head, smolgen_w
    // must hold 4096 * 256 = 1048576. The layers have this one tensor in common, so those with
    // smolgen must agree on the share.
    const Size per_head = Divide(Smolgen(name + ".smolgen", mha.smolgen(), width), heads);
    Tensor("smolgen_w", smolgen_w, kSquareCount * kSquareCount * per_head);
  }
}

void Encoder(const std::string& name, const std::vector<Weights::EncoderLayer>& layers,
             uint32_t heads, const Layer& smolgen_w, const Size& width) {
  // Without layers the head count is not used and may be 0. With layers, Divide would refuse a 0
  // too, but with a message about multiples.
  if (!layers.empty() && heads == 0) RefuseWeights(name, "_heads must be positive");
  for (size_t i = 0; i < layers.size(); ++i) {
    const Weights::EncoderLayer& layer = layers[i];
    const Weights::FFN& ffn = layer.ffn();
    const std::string prefix = StrCat(name, "[", i, "].");
    Attention(prefix + "mha", layer.mha(), {heads, name + "_heads"}, smolgen_w, width);
    LayerNorm(prefix + "ln1", layer.ln1_gammas(), layer.ln1_betas(), width);
    const Size hidden = Dense(prefix + "ffn.dense1", ffn.dense1_w(), ffn.dense1_b(), width);
    Dense(prefix + "ffn.dense2", ffn.dense2_w(), ffn.dense2_b(), hidden, width);
    LayerNorm(prefix + "ln2", layer.ln2_gammas(), layer.ln2_betas(), width);
  }
}

Size AttentionBody(const Weights& w, const Size& inputs) {
  const Size width = Dense("attn_body", w.attn_body_w(), w.attn_body_b(), inputs);
  // Each gate is optional by itself and has one value for every square and channel, so a width of
  // 1024 asks for 65536.
  if (IsPresent(w.ip_mul_gate())) Tensor("ip_mul_gate", w.ip_mul_gate(), width * kSquareCount);
  if (IsPresent(w.ip_add_gate())) Tensor("ip_add_gate", w.ip_add_gate(), width * kSquareCount);
  Encoder("encoder", w.encoder(), w.encoder_heads(), w.smolgen_w(), width);
  // The converter writes this tensor out even when no layer uses it.
  if (IsPresent(w.smolgen_w())) {
    // Only the check matters: the size must be a multiple of 4096, while the quotient stays open
    // if no layer has fixed it.
    Divide(Tensor("smolgen_w", w.smolgen_w()), kSquareCount * kSquareCount);
  }
  return width;
}

// ResolveLayout sets at least one of the two flags, so the bare input width of 112 + 64 = 176 goes
// only into the attention body and reaches no head.
Size Body(const Weights& weights, const NetworkLayout& layout) {
  const Size features = layout.has_tower ? Tower(weights) : Size(kInputPlanes + kSquareCount);
  return layout.has_attention_body ? AttentionBody(weights, features) : features;
}

void ClassicalPolicy(const Weights& w, const Size& body) {
  const Size channels = Conv("pol_conv", w.pol_conv(), kTaps1x1, body);
  Dense("pol_dense", w.pol_dense_w(), w.pol_dense_b(), channels * kSquareCount, kPolicyOutputs);
}

void ConvolutionPolicy(const Weights& w, const Size& body) {
  Conv("pol_conv1", w.pol_conv1(), kTaps3x3, body, body);
  const Size planes = Conv("pol_conv", w.pol_conv(), kTaps3x3, body);
  // kConvPolicyMap has entries for 73 * 64 = 4672 values, and fewer planes would leave some
  // without a value. More planes are accepted.
  if (planes.count < kConvPolicyPlanes) {
    RefuseWeights(planes.source, " has ", planes.count, " values, expected at least ",
                  kConvPolicyPlanes);
  }
}

void AttentionPolicy(const Weights& w, const Size& body) {
  const Size width = Dense("pol_dense", w.pol_dense_w(), w.pol_dense_b(), body);
  Encoder("pol_encoder", w.pol_encoder(), w.pol_encoder_heads(), w.smolgen_w(), width);
  const Size keys = Dense("pol_q", w.pol_q_w(), w.pol_q_b(), width);
  Dense("pol_k", w.pol_k_w(), w.pol_k_b(), width, keys);
  // Four offsets, each with a weight for every key value: a key width of 1024 needs 4096.
  Tensor("pol_promotion_w", w.pol_promotion_w(), kPromotionOffsets * keys);
}

void ValueHead(const Weights& w, const NetworkLayout& layout, const Size& body) {
  // Either way yields a number of channels for each square, so the dense stages that follow are
  // checked alike.
  const Size channels = layout.has_attention_body
                            ? Dense("value_embed", w.value_embed_w(), w.value_embed_b(), body)
                            : Conv("value_conv", w.value_conv(), kTaps1x1, body);
  const Size hidden =
      Dense("value_dense1", w.value_dense1_w(), w.value_dense1_b(), channels * kSquareCount);
  Dense("value_dense2", w.value_dense2_w(), w.value_dense2_b(), hidden,
        layout.wdl ? kWdlOutputs : 1);
}

void MovesLeftHead(const Weights& w, const NetworkLayout& layout, const Size& body) {
  const Size channels = layout.has_attention_body
                            ? Dense("mlh_embed", w.mlh_embed_w(), w.mlh_embed_b(), body)
                            : Conv("mlh_conv", w.mlh_conv(), kTaps1x1, body);
  const Size hidden =
      Dense("mlh_dense1", w.mlh_dense1_w(), w.mlh_dense1_b(), channels * kSquareCount);
  Dense("mlh_dense2", w.mlh_dense2_w(), w.mlh_dense2_b(), hidden, 1);
}

void CheckTensors(const Weights& weights, const NetworkLayout& layout) {
  const Size body = Body(weights, layout);
  if (layout.policy == PolicyHead::kClassical) ClassicalPolicy(weights, body);
  if (layout.policy == PolicyHead::kConvolution) ConvolutionPolicy(weights, body);
  if (layout.policy == PolicyHead::kAttention) AttentionPolicy(weights, body);
  ValueHead(weights, layout, body);
  if (layout.moves_left) MovesLeftHead(weights, layout, body);
}

// Does not return, which is why the functions below may end with a call to it and no return value.
[[noreturn]] void RefuseCode(std::string_view field, const std::string& code) {
  RefuseWeights(field, " ", code, " is not supported");
}

bool HasAttentionBody(NetworkFormat::NetworkStructure code) {
  if (code == NetworkFormat::NETWORK_ATTENTIONBODY_WITH_HEADFORMAT) return true;
  if (code == NetworkFormat::NETWORK_CLASSICAL_WITH_HEADFORMAT) return false;
  // The layout makes no note of squeeze-and-excitation, as Tower asks each block whether it has a
  // unit.
  if (code == NetworkFormat::NETWORK_SE_WITH_HEADFORMAT) return false;
  RefuseCode("network format", NetworkFormat::NetworkStructure_Name(code));
}

PolicyHead ResolvePolicy(NetworkFormat::PolicyFormat code, bool has_attention_body) {
  if (code == NetworkFormat::POLICY_ATTENTION) return PolicyHead::kAttention;
  const bool is_classical = code == NetworkFormat::POLICY_CLASSICAL;
  if (!is_classical && code != NetworkFormat::POLICY_CONVOLUTION) {
    RefuseCode("policy format", NetworkFormat::PolicyFormat_Name(code));
  }
  if (has_attention_body) {
    throw Exception(StrCat(is_classical ? "Classical" : "Convolutional",
                           " policy not supported with attention body."));
  }
  return is_classical ? PolicyHead::kClassical : PolicyHead::kConvolution;
}

bool IsWdl(NetworkFormat::ValueFormat code) {
  if (code == NetworkFormat::VALUE_WDL) return true;
  if (code == NetworkFormat::VALUE_CLASSICAL) return false;
  RefuseCode("value format", NetworkFormat::ValueFormat_Name(code));
}

ActivationFunction ResolveDefaultActivation(NetworkFormat::DefaultActivation code) {
  if (code == NetworkFormat::DEFAULT_ACTIVATION_RELU) return ACTIVATION_RELU;
  if (code == NetworkFormat::DEFAULT_ACTIVATION_MISH) return ACTIVATION_MISH;
  RefuseCode("default activation", NetworkFormat::DefaultActivation_Name(code));
}

ActivationFunction ResolveActivation(std::string_view field, uint32_t code,
                                     ActivationFunction fallback) {
  // Keeps unknown codes away from the cast below. A function numbered above ACTIVATION_SQRRELU
  // would need this bound moved.
  if (code > ACTIVATION_SQRRELU) {
    RefuseWeights(field, " ", code, " is an unsupported activation function");
  }
  return code == ACTIVATION_DEFAULT ? fallback : static_cast<ActivationFunction>(code);
}

// The two codes are read only with an attention body. An attention policy on a bare tower has
// fixed activations of its own, whatever the codes say.
EncoderActivations ResolveEncoderActivations(const NetworkFormat& format, bool attention,
                                             ActivationFunction fallback) {
  if (!attention) return {.smolgen = ACTIVATION_NONE, .ffn = ACTIVATION_SELU};
  return {.smolgen = ResolveActivation("smolgen_activation", format.smolgen_activation(), fallback),
          .ffn = ResolveActivation("ffn_activation", format.ffn_activation(), fallback)};
}

NetworkLayout ResolveLayout(const NetworkFormat& format, const Weights& weights) {
  const bool attention = HasAttentionBody(format.network());
  if (!IsSupportedInputFormat(format.input())) {
    RefuseCode("input format", NetworkFormat::InputFormat_Name(format.input()));
  }
  const ActivationFunction activation = ResolveDefaultActivation(format.default_activation());
  const EncoderActivations encoder = ResolveEncoderActivations(format, attention, activation);
  // Without an attention body there is a tower even if it has no residual blocks, as its input
  // convolution remains. With one, the blocks decide. A moves-left code other than V1 means no
  // such head and is not an error.
  return {.has_tower = !attention || !weights.residual().empty(),
          .has_attention_body = attention,
          .policy = ResolvePolicy(format.policy(), attention),
          .wdl = IsWdl(format.value()),
          .moves_left = format.moves_left() == NetworkFormat::MOVES_LEFT_V1,
          .default_activation = activation,
          .body_encoder = encoder,
          .policy_embedding = attention ? activation : ACTIVATION_SELU,
          .policy_encoder = encoder};
}

}  // namespace

CheckedNetwork CheckAndDecode(const pbtyxlab::Net& net, bool force_wdl) {
  NetworkLayout layout = ResolveLayout(net.format().network_format(), net.weights());
  // Must precede CheckTensors, where the flag decides between three outputs and one. It can only
  // switch win/draw/loss on, so forcing it refuses a value head with one output.
  layout.wdl |= force_wdl;
  CheckTensors(net.weights(), layout);
  return {layout, LegacyWeights(net.weights())};
}

}  // namespace tyxlab
