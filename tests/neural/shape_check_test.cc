/*
 * Tests CheckAndDecode(), which either returns decoded weights with a layout of the network's
 * stages or throws an error that names the fault. The tests build a sound network with
 * MakeTestNet(), change its weights or its format, and check the outcome. One parameterised test
 * damages every tensor in turn by copying the serialised weights through a `Saboteur`; the tables
 * after it pin down messages, optional parts and the choice of value head and activations.
 */
#include "neural/shape_check.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>

#include "support/matchers.h"
#include "support/test_networks.h"

namespace tyxlab {
namespace {

using pbtyxlab::Net;
using pbtyxlab::NetworkFormat;
using pbtyxlab::Weights;
using testing::HasSubstr;

void Resize(Weights::Layer* layer, int change) {
  // A value takes two bytes of `params`. A negative `change` must not remove more values than
  // there are, since the unsigned sum would wrap round to a huge size.
  layer->mutable_params()->resize(layer->params().size() + 2 * change);
}

// Copies serialised weights and damages one tensor on the way. It knows no field by name, so a
// tensor that the check forgets is not forgotten here too.
class Saboteur final : public ProtoMessage {
 public:
  using Damage = void (*)(Weights::Layer&);

  // The victim is the tensor at which `countdown` is zero; it falls by one with each tensor.
  Saboteur(Damage damage, int& countdown) : damage_(damage), countdown_(countdown) {}

  void Clear() override { copy_.clear(); }
  std::string OutputAsString() const override { return copy_; }

 private:
  void SetVarInt(int field, uint64_t value) override { AppendVarInt(field, value, &copy_); }

  // A field counts as a tensor if it parses as a layer with a `min_value`; anything else is copied
  // as a nested message. The test networks therefore have to set `min_value` in their tensors, or
  // the numbering would miss them.
  void SetString(int field, std::string_view value) override {
    Weights::Layer layer;
    layer.ParseFromString(value);
    if (layer.has_min_value()) {
      // The count keeps falling after the hit, so later tensors stay whole. Starting from 2, the
      // third tensor meets 0 and the count ends below zero.
      if (countdown_-- == 0) damage_(layer);
      AppendString(field, layer.OutputAsString(), &copy_);
    } else {
      // The nested copy shares the counter by reference, so the numbering runs on through the
      // whole tree.
      Saboteur nested(damage_, countdown_);
      nested.ParseFromString(value);
      AppendString(field, nested.OutputAsString(), &copy_);
    }
  }

  const Damage damage_;
  int& countdown_;
  std::string copy_;
};

class ShapeCheckOf : public testing::TestWithParam<TestNetShape> {};
// The printed shape becomes part of the test's name, so GoogleTest needs it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, ShapeCheckOf, testing::ValuesIn(kAllTestNets),
                         testing::PrintToStringParamName());

TEST_P(ShapeCheckOf, ASoundNetworkFindsItsStages) {
  const TestNetShape& shape = GetParam();
  const NetworkLayout layout = CheckAndDecode(MakeTestNet(shape)).layout;
  EXPECT_EQ(layout.has_tower, shape.filters > 0);
  EXPECT_EQ(layout.has_attention_body, shape.body_width > 0);
  EXPECT_EQ(layout.wdl, shape.wdl);
  EXPECT_EQ(layout.moves_left, shape.moves_left.channels > 0);
}

TEST_P(ShapeCheckOf, ADamagedNetworkFailsWhicheverTensorIsHit) {
  // The doubled tensor is there because a check that asked just for a multiple of some size could
  // let it through.
  constexpr Saboteur::Damage kDamages[] = {
      [](Weights::Layer& layer) { Resize(&layer, 1); },
      [](Weights::Layer& layer) { Resize(&layer, -1); },
      [](Weights::Layer& layer) { *layer.mutable_params() += layer.params(); },
      [](Weights::Layer& layer) { layer.set_min_value(std::numeric_limits<float>::quiet_NaN()); },
      [](Weights::Layer& layer) {
        // Both bounds are finite, but their difference of 6e38 exceeds the largest float, about
        // 3.4e38.
        layer.set_min_value(-3e38f);
        layer.set_max_value(3e38f);
      },
  };
  Net net = MakeTestNet(GetParam());
  const std::string sound = net.weights().OutputAsString();
  for (const Saboteur::Damage damage : kDamages) {
    int victim = 0;
    for (;; ++victim) {
      int countdown = victim;
      Saboteur saboteur(damage, countdown);
      saboteur.ParseFromString(sound);
      // A count that is not negative means that no tensor was hit: `victim` has passed the last
      // one and equals the number of tensors.
      if (countdown >= 0) break;
      net.mutable_weights()->ParseFromString(saboteur.OutputAsString());
      EXPECT_THROW(CheckAndDecode(net), Exception) << "tensor " << victim;
    }
    // Guards against a loop that ends early because hardly any tensor was recognised.
    EXPECT_GT(victim, 20);
  }
}

TEST(ShapeCheck, NamesTheTensorAtFault) {
  // The numbers in the messages follow from the shapes. 3264 is 17 * 3 * 64; with one bias fewer,
  // 16 * 3 * 64 = 3072 is expected. Head counts are read as unsigned 32-bit numbers, so -3 appears
  // as 4294967293. Five heads do divide the 15 values of `q_b`, so the fault surfaces later, at
  // the 9 values of `dense2_b`.
  const struct {
    const TestNetShape& shape;
    std::function<void(Weights&)> damage;
    const char* message;
  } kCases[] = {
      {kClassicalNet, [](Weights& w) { w.Clear(); }, "input_conv.biases is missing"},
      {kClassicalNet, [](Weights& w) { Resize(w.mutable_value_dense1_b(), -1); },
       "value_dense1_w has 3264 values, expected 3072 (from value_dense1_b and value_conv.biases)"},
      {kClassicalNet, [](Weights& w) { w.mutable_pol_conv()->clear_bn_means(); },
       "pol_conv.bn_means is missing"},
      {kClassicalNet, [](Weights& w) { w.mutable_pol_conv()->clear_bn_gammas(); },
       "pol_conv.bn_gammas is missing"},
      {kClassicalNet,
       [](Weights& w) {
         *w.mutable_pol_conv()->mutable_bn_variances() = MakeLayer({1, -1});
       },
       "not finite once normalised by pol_conv.bn_variances"},
      {kSeConvNet,
       [](Weights& w) { Resize(w.mutable_residual()->at(1).mutable_se()->mutable_b2(), -13); },
       "residual[1].se.b2 has 13 values, expected 26. SE-unit output bias is not right size."},
      {kSeConvNet,
       [](Weights& w) {
         // Three whole channels go, 3 biases and 3 * 13 * 9 weights, so these two tensors still
         // agree with each other. What remains wrong is the channel count, 72 where the policy
         // needs at least 73.
         Resize(w.mutable_pol_conv()->mutable_biases(), -3);
         Resize(w.mutable_pol_conv()->mutable_weights(), -3 * 13 * 9);
       },
       "pol_conv.biases has 72 values, expected at least 73"},
      {kSmolgenNet, [](Weights& w) { w.clear_encoder_heads(); }, "encoder_heads must be positive"},
      {kSmolgenNet, [](Weights& w) { w.set_encoder_heads(-3); },
       "encoder[0].mha.q_b has 15 values, which is no multiple of 4294967293 (from encoder_heads)"},
      {kSmolgenNet, [](Weights& w) { w.set_encoder_heads(5); },
       "encoder[0].mha.smolgen.dense2_b has 9 values, which is no multiple of 5"},
      {kAttentionPolicyNet, [](Weights& w) { w.set_pol_encoder_heads(2); }, "pol_encoder_heads"},
      {kAttentionPolicyNet, [](Weights& w) { w.clear_smolgen_w(); }, "smolgen_w is missing"},
  };
  for (const auto& test : kCases) {
    Net net = MakeTestNet(test.shape);
    test.damage(*net.mutable_weights());
    EXPECT_THAT([&] { CheckAndDecode(net); }, Raises(HasSubstr(test.message)));
  }
}

TEST(ShapeCheck, RefusesUnknownAndImpossibleFormats) {
  using F = NetworkFormat;
  // Enum values without a name are shown as the type and the number, and the plain activation
  // codes as unsigned numbers, so -1 reads 4294967295. The last cases are valid formats that do
  // not suit this network: its body rules out two policies, and its weights lack the outputs that
  // the other heads need.
  const struct {
    void (*change)(F&);
    const char* message;
  } kCases[] = {
      {[](F& f) { f.set_input(F::INPUT_UNKNOWN); }, "input format INPUT_UNKNOWN"},
      {[](F& f) { f.set_input(F::InputFormat{6}); }, "input format InputFormat(6)"},
      {[](F& f) { f.set_network(F::NETWORK_ONNX); }, "network format NETWORK_ONNX"},
      {[](F& f) { f.set_policy(F::POLICY_UNKNOWN); }, "policy format POLICY_UNKNOWN"},
      {[](F& f) { f.set_value(F::VALUE_PARAM); }, "value format VALUE_PARAM"},
      {[](F& f) { f.set_default_activation(F::DefaultActivation{2}); }, "DefaultActivation(2)"},
      {[](F& f) { f.set_smolgen_activation(9); }, "smolgen_activation 9"},
      {[](F& f) { f.set_ffn_activation(-1); }, "ffn_activation 4294967295"},
      {[](F& f) { f.set_policy(F::POLICY_CLASSICAL); },
       "Classical policy not supported with attention body."},
      {[](F& f) { f.set_policy(F::POLICY_CONVOLUTION); },
       "Convolutional policy not supported with attention body."},
      {[](F& f) { f.set_value(F::VALUE_WDL); }, "value_dense2_b has 1 values, expected 3"},
      {[](F& f) { f.set_moves_left(F::MOVES_LEFT_V1); }, "mlh_embed_b is missing"},
  };
  for (const auto& test : kCases) {
    Net net = MakeTestNet(kWideAttentionNet);
    test.change(FormatOf(net));
    EXPECT_THAT([&] { CheckAndDecode(net); }, Raises(HasSubstr(test.message)));
  }
}

TEST(ShapeCheck, ReadsTheEncoderCodesOnlyWithAnAttentionBody) {
  for (const TestNetShape& shape : {kClassicalNet, kSeConvNet, kNoBlocksNet, kAttentionPolicyNet}) {
    Net net = MakeTestNet(shape);
    // The same kind of code, such as 9, is refused in the test above, where the network has an
    // attention body.
    FormatOf(net).set_smolgen_activation(12);
    FormatOf(net).set_ffn_activation(9);
    EXPECT_NO_THROW(CheckAndDecode(net)) << shape;
  }
}

TEST(ShapeCheck, AcceptsWhatAFileMayLeaveOut) {
  Net tower = MakeTestNet(kSeConvNet);
  Weights::ConvBlock& conv = *tower.mutable_weights()->mutable_input_conv();
  // The decoded biases must still have one value for each of the 13 filters, although the file
  // holds none.
  conv.clear_biases();
  conv.clear_bn_gammas();
  conv.clear_bn_betas();
  tower.mutable_weights()->mutable_residual()->front().clear_se();
  EXPECT_EQ(CheckAndDecode(tower).weights.input_conv.biases.size(), 13u);

  Net attention = MakeTestNet(kSmolgenNet);
  attention.mutable_weights()->clear_ip_mul_gate();
  attention.mutable_weights()->mutable_encoder()->clear();
  // The head count may be missing only because the encoders were removed as well; with encoders
  // present, its absence is an error.
  attention.mutable_weights()->clear_encoder_heads();
  EXPECT_NO_THROW(CheckAndDecode(attention));
}

TEST(ShapeCheck, TakesTheValueHeadFromTheValueFormatUnlessForced) {
  Net three = MakeTestNet(kSeConvNet);
  FormatOf(three).set_output_format(1);
  EXPECT_TRUE(CheckAndDecode(three).layout.wdl);
  FormatOf(three).set_output_format(2);
  // The weights still have three value outputs, but the value format now asks for one. Output
  // format 2 does not change that; `force_wdl` does, and then the same network is accepted.
  FormatOf(three).set_value(NetworkFormat::VALUE_CLASSICAL);
  EXPECT_THAT([&] { CheckAndDecode(three); },
              Raises(HasSubstr("value_dense2_b has 3 values, expected 1")));
  EXPECT_TRUE(CheckAndDecode(three, /*force_wdl=*/true).layout.wdl);

  Net one = MakeTestNet(kNoBlocksNet);
  FormatOf(one).set_output_format(2);
  EXPECT_FALSE(CheckAndDecode(one).layout.wdl);
  // Forcing cannot make up for missing weights: this network has a single value output, so it is
  // refused.
  EXPECT_THROW(CheckAndDecode(one, /*force_wdl=*/true), Exception);
}

TEST(ShapeCheck, ResolvesActivations) {
  // Takes the shape by value, so the constants stay unchanged. With an attention body the default
  // code resolves to the network's own default activation and TANH is taken as given. Without one,
  // in `kAttentionPolicyNet`, both codes are ignored: the policy embedding and its feed-forward
  // part use SELU, although the default is MISH.
  const auto activations_of = [](TestNetShape shape) {
    shape.smolgen_activation = ACTIVATION_DEFAULT;
    shape.ffn_activation = ACTIVATION_TANH;
    const NetworkLayout layout = CheckAndDecode(MakeTestNet(shape)).layout;
    return std::array{layout.default_activation, layout.policy_embedding,
                      layout.policy_encoder.smolgen, layout.policy_encoder.ffn};
  };
  EXPECT_EQ(activations_of(kSmolgenNet),
            (std::array{ACTIVATION_MISH, ACTIVATION_MISH, ACTIVATION_MISH, ACTIVATION_TANH}));
  EXPECT_EQ(activations_of(kTowerUnderAttentionNet),
            (std::array{ACTIVATION_RELU, ACTIVATION_RELU, ACTIVATION_RELU, ACTIVATION_TANH}));
  EXPECT_EQ(activations_of(kAttentionPolicyNet),
            (std::array{ACTIVATION_MISH, ACTIVATION_SELU, ACTIVATION_NONE, ACTIVATION_SELU}));
}

}  // namespace
}  // namespace tyxlab
