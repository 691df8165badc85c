// Tiny networks of every kind, with repeatable random weights. Their sizes are odd and differ from
// each other, so that a swapped dimension or a mishandled remainder shows. The weights are scaled
// to keep activations near one, so that every stage has a say in the outputs.
//
// For a network of your own, copy a shape and change it. For a file, pass the net's
// OutputAsString() to WriteWholeGzFile or TempDir::Write.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "messages/net.pb.h"
#include "neural/activation.h"
#include "neural/network.h"

namespace tyxlab {

struct TestNetShape {
  using Format = pbtyxlab::NetworkFormat;

  struct Encoder {
    int layers = 0;
    int heads = 3;
    int head_depth = 5;
    int ffn_width = 23;
    bool smolgen = false;
  };

  struct Head {
    int channels = 0;
    int hidden = 0;
  };

  // Fit to name a parameterised test.
  std::string_view name = "Custom";
  uint32_t seed = 1;

  Format::InputFormat input = Format::INPUT_CLASSICAL_112_PLANE;
  bool mish = false;
  ActivationFunction smolgen_activation = ACTIVATION_DEFAULT;
  ActivationFunction ffn_activation = ACTIVATION_DEFAULT;

  // No filters means no tower, and no SE width means blocks without squeeze and excitation.
  int filters = 0;
  int blocks = 0;
  int se_width = 0;

  // No width means no attention body.
  int body_width = 0;
  bool gates = false;
  Encoder encoder = {};

  Format::PolicyFormat policy = Format::POLICY_CLASSICAL;
  // The channels of the policy convolution, or the width of the attention policy's embedding.
  int policy_width = 1;
  int policy_keys = 7;
  Encoder policy_encoder = {};

  Head value = {3, 17};
  bool wdl = false;
  // No channels means no moves-left head.
  Head moves_left = {};
};

inline constexpr TestNetShape kClassicalNet = {
    .name = "Classical", .filters = 11, .blocks = 2, .policy_width = 2};

inline constexpr TestNetShape kSeConvNet = {
    .name = "SeConv",
    .input = TestNetShape::Format::INPUT_112_WITH_CASTLING_PLANE,
    .filters = 13,
    .blocks = 2,
    .se_width = 5,
    .policy = TestNetShape::Format::POLICY_CONVOLUTION,
    .policy_width = 75,
    .wdl = true,
    .moves_left = {2, 9}};

// The input convolution is the whole body, and the heads are wider than it.
inline constexpr TestNetShape kNoBlocksNet = {.name = "NoBlocks",
                                              .filters = 5,
                                              .policy = TestNetShape::Format::POLICY_CONVOLUTION,
                                              .policy_width = 73,
                                              .value = {7, 17},
                                              .moves_left = {9, 5}};

inline constexpr TestNetShape kAttentionPolicyNet = {
    .name = "AttentionPolicy",
    .input = TestNetShape::Format::INPUT_112_WITH_CANONICALIZATION_V2,
    .mish = true,
    .filters = 9,
    .blocks = 1,
    .se_width = 3,
    .policy = TestNetShape::Format::POLICY_ATTENTION,
    .policy_width = 11,
    .policy_encoder = {.layers = 2, .smolgen = true},
    .wdl = true,
    .moves_left = {2, 9}};

inline constexpr TestNetShape kSmolgenNet = {
    .name = "Smolgen",
    .input = TestNetShape::Format::INPUT_112_WITH_CANONICALIZATION_HECTOPLIES,
    .mish = true,
    .smolgen_activation = ACTIVATION_SWISH,
    .ffn_activation = ACTIVATION_SQRRELU,
    .body_width = 19,
    .gates = true,
    .encoder = {.layers = 2, .smolgen = true},
    .policy = TestNetShape::Format::POLICY_ATTENTION,
    .policy_width = 13,
    .policy_encoder = {.layers = 1, .heads = 1, .head_depth = 9, .smolgen = true},
    .wdl = true,
    .moves_left = {2, 9}};

// The attention and feed-forward rows are wider than the body and than its 176 inputs.
inline constexpr TestNetShape kWideAttentionNet = {
    .name = "WideAttention",
    .input = TestNetShape::Format::INPUT_112_WITH_CANONICALIZATION_V2_ARMAGEDDON,
    .body_width = 7,
    .encoder = {.layers = 1, .heads = 5, .head_depth = 37, .ffn_width = 191},
    .policy = TestNetShape::Format::POLICY_ATTENTION,
    .policy_width = 9,
    .policy_keys = 179};

inline constexpr TestNetShape kTowerUnderAttentionNet = {
    .name = "TowerUnderAttention",
    .input = TestNetShape::Format::INPUT_112_WITH_CANONICALIZATION,
    .filters = 11,
    .blocks = 1,
    .body_width = 13,
    .encoder = {.layers = 1},
    .policy = TestNetShape::Format::POLICY_ATTENTION,
    .policy_width = 9,
    .wdl = true};

// ReLU towers with a classical or a convolutional policy, which every backend runs.
inline constexpr TestNetShape kTowerTestNets[] = {kClassicalNet, kSeConvNet, kNoBlocksNet};

inline constexpr TestNetShape kAllTestNets[] = {
    kClassicalNet, kSeConvNet,        kNoBlocksNet,           kAttentionPolicyNet,
    kSmolgenNet,   kWideAttentionNet, kTowerUnderAttentionNet};

// A complete network in the current format, as the loader would return it.
pbtyxlab::Net MakeTestNet(const TestNetShape& shape);

// Builds a backend from a network and an option string, all of which the backend must read.
std::unique_ptr<Network> CreateBackend(const std::string& name,
                                       const std::optional<pbtyxlab::Net>& net,
                                       std::string_view option_string = "");

inline pbtyxlab::NetworkFormat& FormatOf(pbtyxlab::Net& net) {
  return *net.mutable_format()->mutable_network_format();
}

// The layer nearest to these values. The least of them, and so a constant, is kept exactly.
pbtyxlab::Weights::Layer MakeLayer(const std::vector<float>& values);

inline std::ostream& operator<<(std::ostream& out, const TestNetShape& shape) {
  return out << shape.name;
}

}  // namespace tyxlab
