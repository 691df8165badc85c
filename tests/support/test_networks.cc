/*
 * Builds complete network messages from a small shape description and turns them into running
 * backends. MakeTestNet writes the format with Describe and the weights with WeightsBuilder; both
 * read the same shape, so their conditions must stay in step. All weights come from one random
 * stream, so the same shape and seed give the same network, and an added or moved layer changes
 * those after it. MakeLayer encodes chosen values in the same 16-bit form, for tests that need
 * known weights.
 */
#include "support/test_networks.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "neural/factory.h"
#include "neural/loader.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;
using pbtyxlab::Weights;
using Layer = Weights::Layer;

constexpr int kSmolgenChannels = 2;
constexpr int kSmolgenHidden = 11;
// The same for each encoder, because all of them share one final smolgen matrix with this many
// inputs.
constexpr int kSmolgenPerHead = 3;

// Stores the low 16 bits, low byte first, and drops the rest. Uniform relies on this when it
// passes 32-bit random numbers.
void AppendCode(uint32_t code, Layer* layer) {
  layer->mutable_params()->push_back(static_cast<char>(code));
  layer->mutable_params()->push_back(static_cast<char>(code >> 8));
}

class WeightsBuilder {
 public:
  WeightsBuilder(const TestNetShape& shape, Weights* weights)
      : shape_(shape), w_(*weights), random_(shape.seed) {}

  // The heads read the attention body if there is one, otherwise the tower, and width is the
  // channel count of whichever comes last. At least one of the two must have a size above zero.
  void Build() {
    if (shape_.filters > 0) Tower();
    if (shape_.body_width > 0) AttentionBody();
    const int width = shape_.body_width > 0 ? shape_.body_width : shape_.filters;
    Policy(width);
    Value(width);
    if (shape_.moves_left.channels > 0) MovesLeft(width);
  }

 private:
  // Takes the generator's own output, which unlike a distribution's is the same everywhere.
  void Uniform(Layer* layer, int count, float low, float high) {
    // Codes 0 to 65535 are spread evenly from low to high, so random codes give uniform weights.
    layer->Clear();
    layer->set_min_value(low);
    layer->set_max_value(high);
    for (int i = 0; i < count; ++i) AppendCode(random_(), layer);
  }

  void Offsets(Layer* layer, int count) { Uniform(layer, count, -0.3f, 0.3f); }
  // Stays well above zero, which matters for the variances in Conv, as normalisation divides by
  // their root.
  void Scales(Layer* layer, int count) { Uniform(layer, count, 0.6f, 1.4f); }

  void Matrix(Layer* layer, int outputs, int inputs) {
    // Uniform weights within this bound have a variance of 4 / (3 * inputs). A sum over inputs of
    // size one thus has a variance near 4/3 for any width: the bound is 1 for 4 inputs and 0.5 for
    // 16.
    const float bound = std::sqrt(4.0f / inputs);
    Uniform(layer, outputs * inputs, -bound, bound);
  }

  void Dense(Layer* weights, Layer* biases, int outputs, int inputs) {
    Matrix(weights, outputs, inputs);
    Offsets(biases, outputs);
  }

  void Norm(Layer* gammas, Layer* betas, int width) {
    Scales(gammas, width);
    Offsets(betas, width);
  }

  // A 3x3 kernel has 9 taps and a 1x1 kernel has 1. With 11 filters on 112 planes, the input
  // convolution holds 11 * 112 * 9 = 11088 weights.
  void Conv(Weights::ConvBlock* block, int outputs, int inputs, int taps) {
    Dense(block->mutable_weights(), block->mutable_biases(), outputs, inputs * taps);
    Offsets(block->mutable_bn_means(), outputs);
    Scales(block->mutable_bn_variances(), outputs);
    Norm(block->mutable_bn_gammas(), block->mutable_bn_betas(), outputs);
  }

  void Tower() {
    const int filters = shape_.filters;
    Conv(w_.mutable_input_conv(), filters, kInputPlanes, 9);
    for (int i = 0; i < shape_.blocks; ++i) {
      Weights::Residual& block = *w_.add_residual();
      Conv(block.mutable_conv1(), filters, filters, 9);
      Conv(block.mutable_conv2(), filters, filters, 9);
      // Must come before mutable_se, which would add an empty unit to the block.
      if (shape_.se_width == 0) continue;
      Weights::SEunit& se = *block.mutable_se();
      Dense(se.mutable_w1(), se.mutable_b1(), shape_.se_width, filters);
      // Two outputs for each filter, one to scale it and one to shift it.
      Dense(se.mutable_w2(), se.mutable_b2(), 2 * filters, shape_.se_width);
    }
  }

  // Squeezes each square to a few channels, flattens the board and ends with a few values per
  // head. With 3 heads, that is 64 * 2 = 128 inputs, 11 hidden values and 9 outputs.
  void Smolgen(Weights::Smolgen& smolgen, int heads, int width) {
    const int outputs = heads * kSmolgenPerHead;
    Matrix(smolgen.mutable_compress(), kSmolgenChannels, width);
    Dense(smolgen.mutable_dense1_w(), smolgen.mutable_dense1_b(), kSmolgenHidden,
          kSquareCount * kSmolgenChannels);
    Norm(smolgen.mutable_ln1_gammas(), smolgen.mutable_ln1_betas(), kSmolgenHidden);
    Dense(smolgen.mutable_dense2_w(), smolgen.mutable_dense2_b(), outputs, kSmolgenHidden);
    Norm(smolgen.mutable_ln2_gammas(), smolgen.mutable_ln2_betas(), outputs);
    // The network has a single matrix of this kind, with one row for each pair of squares. The
    // first encoder with smolgen creates it, and later ones, including those of the policy head,
    // leave it alone.
    if (!w_.has_smolgen_w()) {
      Matrix(w_.mutable_smolgen_w(), kSquareCount * kSquareCount, kSmolgenPerHead);
    }
  }

  void EncoderLayer(Weights::EncoderLayer& layer, const TestNetShape::Encoder& shape, int width) {
    // Need not equal the width: the default is 3 * 5 = 15, and the dense layer after attention
    // leads back to the width. The feed-forward part returns to it as well, so that layers can be
    // stacked.
    const int inner = shape.heads * shape.head_depth;
    Weights::MHA& mha = *layer.mutable_mha();
    Dense(mha.mutable_q_w(), mha.mutable_q_b(), inner, width);
    Dense(mha.mutable_k_w(), mha.mutable_k_b(), inner, width);
    Dense(mha.mutable_v_w(), mha.mutable_v_b(), inner, width);
    Dense(mha.mutable_dense_w(), mha.mutable_dense_b(), width, inner);
    if (shape.smolgen) Smolgen(*mha.mutable_smolgen(), shape.heads, width);
    Norm(layer.mutable_ln1_gammas(), layer.mutable_ln1_betas(), width);

    Weights::FFN& ffn = *layer.mutable_ffn();
    Dense(ffn.mutable_dense1_w(), ffn.mutable_dense1_b(), shape.ffn_width, width);
    Dense(ffn.mutable_dense2_w(), ffn.mutable_dense2_b(), width, shape.ffn_width);
    Norm(layer.mutable_ln2_gammas(), layer.mutable_ln2_betas(), width);
  }

  void AttentionBody() {
    const int width = shape_.body_width;
    // Without a tower, each square brings its input planes and 64 more values for its position:
    // 112 + 64 = 176.
    const int inputs = shape_.filters > 0 ? shape_.filters : kInputPlanes + kSquareCount;
    Dense(w_.mutable_attn_body_w(), w_.mutable_attn_body_b(), width, inputs);
    if (shape_.gates) {
      // One factor and one offset for each channel on each square, so a width of 19 takes 1216 of
      // each.
      Norm(w_.mutable_ip_mul_gate(), w_.mutable_ip_add_gate(), width * kSquareCount);
    }
    // Stored once for the whole body, so its layers cannot differ in their number of heads.
    w_.set_encoder_heads(shape_.encoder.heads);
    for (int i = 0; i < shape_.encoder.layers; ++i) {
      EncoderLayer(*w_.add_encoder(), shape_.encoder, width);
    }
  }

  void Policy(int body) {
    const int width = shape_.policy_width;
    if (shape_.policy == NetworkFormat::POLICY_ATTENTION) {
      AttentionPolicy(body);
    } else if (shape_.policy == NetworkFormat::POLICY_CONVOLUTION) {
      Conv(w_.mutable_pol_conv1(), body, body, 9);
      Weights::ConvBlock& logits = *w_.mutable_pol_conv();
      // The logits come straight from this convolution, so it gets no normalisation values. In the
      // classical branch below, the same field is an ordinary normalised block ahead of a dense
      // layer.
      Dense(logits.mutable_weights(), logits.mutable_biases(), width, body * 9);
    } else {
      Conv(w_.mutable_pol_conv(), width, body, 1);
      Dense(w_.mutable_pol_dense_w(), w_.mutable_pol_dense_b(), kPolicyOutputs,
            width * kSquareCount);
    }
  }

  void AttentionPolicy(int body) {
    const int width = shape_.policy_width;
    Dense(w_.mutable_pol_dense_w(), w_.mutable_pol_dense_b(), width, body);
    for (int i = 0; i < shape_.policy_encoder.layers; ++i) {
      // Set inside the loop, so a policy without encoders leaves the field unset.
      w_.set_pol_encoder_heads(shape_.policy_encoder.heads);
      EncoderLayer(*w_.add_pol_encoder(), shape_.policy_encoder, width);
    }
    Dense(w_.mutable_pol_q_w(), w_.mutable_pol_q_b(), shape_.policy_keys, width);
    Dense(w_.mutable_pol_k_w(), w_.mutable_pol_k_b(), shape_.policy_keys, width);
    Matrix(w_.mutable_pol_promotion_w(), 4, shape_.policy_keys);
  }

  void Value(int body) {
    const auto [channels, hidden] = shape_.value;
    // An attention body is embedded square by square, a tower goes through a 1x1 convolution.
    // Either way the next layer sees channels * 64 inputs, 192 for the default of 3 channels.
    if (shape_.body_width > 0) {
      Dense(w_.mutable_value_embed_w(), w_.mutable_value_embed_b(), channels, body);
    } else {
      Conv(w_.mutable_value_conv(), channels, body, 1);
    }
    Dense(w_.mutable_value_dense1_w(), w_.mutable_value_dense1_b(), hidden,
          channels * kSquareCount);
    Dense(w_.mutable_value_dense2_w(), w_.mutable_value_dense2_b(), shape_.wdl ? 3 : 1, hidden);
  }

  void MovesLeft(int body) {
    const auto [channels, hidden] = shape_.moves_left;
    if (shape_.body_width > 0) {
      Dense(w_.mutable_mlh_embed_w(), w_.mutable_mlh_embed_b(), channels, body);
    } else {
      Conv(w_.mutable_mlh_conv(), channels, body, 1);
    }
    Dense(w_.mutable_mlh_dense1_w(), w_.mutable_mlh_dense1_b(), hidden, channels * kSquareCount);
    // Not Dense, because the bias needs a range of its own. With 9 hidden values near one and
    // weights of at most 0.67, this sum stays around 6 or less in size, well below the smallest
    // bias.
    Matrix(w_.mutable_mlh_dense2_w(), 1, hidden);
    // Far enough above zero that the last activation hides nothing.
    Uniform(w_.mutable_mlh_dense2_b(), 1, 20.0f, 30.0f);
  }

  const TestNetShape& shape_;
  Weights& w_;
  std::mt19937 random_;
};

void Describe(const TestNetShape& shape, NetworkFormat& format) {
  format.set_input(shape.input);
  format.set_output_format(shape.wdl ? 2 : 1);
  // The attention body is tested first, since a network that has one may also have a tower beneath
  // it.
  format.set_network(shape.body_width > 0 ? NetworkFormat::NETWORK_ATTENTIONBODY_WITH_HEADFORMAT
                     : shape.se_width > 0 ? NetworkFormat::NETWORK_SE_WITH_HEADFORMAT
                                          : NetworkFormat::NETWORK_CLASSICAL_WITH_HEADFORMAT);
  format.set_policy(shape.policy);
  format.set_value(shape.wdl ? NetworkFormat::VALUE_WDL : NetworkFormat::VALUE_CLASSICAL);
  format.set_moves_left(shape.moves_left.channels > 0 ? NetworkFormat::MOVES_LEFT_V1
                                                      : NetworkFormat::MOVES_LEFT_NONE);
  format.set_default_activation(shape.mish ? NetworkFormat::DEFAULT_ACTIVATION_MISH
                                           : NetworkFormat::DEFAULT_ACTIVATION_RELU);
  format.set_smolgen_activation(shape.smolgen_activation);
  format.set_ffn_activation(shape.ffn_activation);
}

}  // namespace

pbtyxlab::Net MakeTestNet(const TestNetShape& shape) {
  pbtyxlab::Net net;
  net.set_magic(kWeightMagic);
  net.mutable_format()->set_weights_encoding(pbtyxlab::Format::LINEAR16);
  Describe(shape, FormatOf(net));
  WeightsBuilder(shape, net.mutable_weights()).Build();
  return net;
}

std::unique_ptr<Network> CreateBackend(const std::string& name,
                                       const std::optional<pbtyxlab::Net>& net,
                                       std::string_view option_string) {
  // In a dictionary without a parent, every value would count as a default.
  const OptionsDict defaults;
  OptionsDict options(&defaults);
  options.AddSubdictFromString(option_string);
  std::unique_ptr<Network> network = NetworkFactory::Get()->Create(name, net, options);
  // Must follow Create, which is where the backend reads its options; one that is still unread
  // then counts as an error.
  options.CheckAllOptionsRead("");
  return network;
}

Layer MakeLayer(const std::vector<float>& values) {
  Layer layer;
  // An empty range has no least or greatest element to read below.
  if (values.empty()) return layer;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  layer.set_min_value(*low);
  layer.set_max_value(*high);
  for (const double value : values) {
    // For -1, 0 and 3 the codes are 0, 16384 and 65535. Equal values would divide zero by zero, so
    // they all get code 0, which stands for the minimum.
    AppendCode(*low == *high ? 0 : std::lround((value - *low) / (*high - *low) * 65535), &layer);
  }
  return layer;
}

}  // namespace tyxlab
