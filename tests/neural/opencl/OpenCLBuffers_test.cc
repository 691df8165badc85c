#include "neural/opencl/OpenCLBuffers.h"

#include <cmath>

#include "neural/network.h"
#include "neural/opencl/device_fixture.h"
#include "support/test_networks.h"
#include "utils/files.h"

namespace tyxlab {
namespace {

// A CPU device rarely notices a write beyond a buffer, so the sizes are checked on their own.
TEST(WorkBufferSizes, CoverTheLargestUse) {
  const SgemmTuners tuners = SgemmTuners::Parse(kPlainTuning);
  std::vector<Layer> layers = {{.channels = 112, .outputs = 64, .is_input_convolution = true}};
  // Three samples are 48 tiles, and the product reads 128 rows for the 112 input planes.
  EXPECT_GE(WorkBufferSizes(layers, tuners, 3).winograd_v, 16 * 128 * 48);

  layers.push_back({.channels = 64, .outputs = 64, .se_fc_outputs = 50'000, .is_se_unit = true});
  layers.push_back({.channels = 64, .outputs = 200, .ip_in_size = 200 * 64, .is_value = true});
  const WorkBufferSizes sizes(layers, tuners, 3);
  EXPECT_GE(sizes.winograd_v, 3 * 8 * 64 * 200);
  EXPECT_GE(sizes.winograd_m, 3 * 50'000);
  EXPECT_GE(sizes.activations, 3 * 200 * 64);
  EXPECT_GE(sizes.pool, 3 * 2 * 64);
}

using OpenCLBuffersTest = DeviceTest;

// The wavefront of a GPU is wider than a board has tiles, which leaves work items with nothing to
// do.
TEST_F(OpenCLBuffersTest, GivesTheSameResultsWithAWideWavefront) {
  constexpr TestNetShape kShape = {.filters = 8, .blocks = 1, .se_width = 2, .value = {1, 4}};
  constexpr int kSamples = 2;
  WriteWholeFile(tuner_file_, TuningLine(kShape.filters, 1, kPlainTuning));
  OpenCL opencl;
  opencl.initialize(kShape.filters, {.tuner_file = tuner_file_});
  OpenCL_Network network(opencl);
  network.upload(LegacyWeights(MakeTestNet(kShape).weights()), /*conv_policy=*/false,
                 /*moves_left=*/false, kSamples);

  std::vector<float> input(kSamples * kInputPlanes * kSquareCount);
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(static_cast<float>(i));
  const auto policy_with = [&](size_t wavefront_size) {
    opencl.m_wavefront_size = wavefront_size;
    std::vector<float> policy(kSamples * kPolicyOutputs);
    std::vector<float> value(kSamples * kShape.value.hidden);
    OpenCLBuffers(network).forward(input.data(), policy.data(), value.data(), nullptr, kSamples);
    return policy;
  };
  EXPECT_THAT(policy_with(64), testing::Pointwise(testing::FloatNear(1e-5f), policy_with(8)));
}

}  // namespace
}  // namespace tyxlab
