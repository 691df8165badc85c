/*
 * Checks the blas and eigen backends against the naive computation and against themselves.
 * Networks come from MakeTestNet, inputs from a generator with a fixed seed, and Evaluate copies
 * the results of a backend into the same struct that the naive code returns, so ExpectClose can
 * compare either kind. Further tests cover batch splitting, concurrent use, options, denormal
 * handling, log output and the errors for networks that are refused.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <random>
#include <span>

#include "neural/blas/naive_network.h"
#include "neural/shape_check.h"
#include "support/matchers.h"
#include "support/test_networks.h"
#include "support/threads.h"

namespace tyxlab {
namespace {

using Format = pbtyxlab::NetworkFormat;
using pbtyxlab::Net;
using testing::HasSubstr;

constexpr const char* kBackends[] = {"blas", "eigen"};

std::vector<InputPlanes> RandomInputs(size_t count) {
  // The generator is default-seeded on every call, so repeated calls give the same positions, and
  // a shorter list is the beginning of a longer one. Plane values are 0.25, 0.5, 0.75 or 1, which
  // floats hold exactly.
  std::mt19937_64 random;
  std::vector<InputPlanes> inputs(count, InputPlanes(kInputPlanes));
  for (InputPlanes& input : inputs) {
    for (InputPlane& plane : input) plane = {random(), (1 + random() % 4) / 4.0f};
  }
  return inputs;
}

std::vector<naive::Evaluation> Evaluate(Network& network, std::span<const InputPlanes> inputs) {
  const auto computation = network.NewComputation();
  // The copy leaves the caller's inputs intact, as the tests evaluate the same ones several times.
  for (const InputPlanes& input : inputs) computation->AddInput(InputPlanes(input));
  computation->ComputeBlocking();
  // The size comes from the computation and not from the inputs, so callers can check that the two
  // agree.
  std::vector<naive::Evaluation> results(computation->GetBatchSize());
  for (size_t i = 0; i < results.size(); ++i) {
    results[i] = {computation->GetQVal(i), computation->GetDVal(i), computation->GetMVal(i), {}};
    for (int move = 0; move < kPolicyOutputs; ++move) {
      results[i].policy.push_back(computation->GetPVal(i, move));
    }
  }
  return results;
}

void ExpectClose(const naive::Evaluation& actual, const naive::Evaluation& expected) {
  // The tolerance is absolute near zero and relative for large values: 0.0001 around 0 and 0.001
  // around 9.
  const auto tolerance = [](double value) { return 1e-4 * (1 + std::abs(value)); };
  EXPECT_NEAR(actual.q, expected.q, tolerance(expected.q));
  EXPECT_NEAR(actual.d, expected.d, tolerance(expected.d));
  EXPECT_NEAR(actual.m, expected.m, tolerance(expected.m));
  for (int move = 0; move < kPolicyOutputs; ++move) {
    // The assertion ends this function at the first bad index, so a broken policy is reported once
    // and not for every move.
    ASSERT_NEAR(actual.policy[move], expected.policy[move], tolerance(expected.policy[move]))
        << "policy index " << move;
  }
}

void ExpectBothBackendsEqualNaive(const Net& net) {
  const auto inputs = RandomInputs(2);
  const CheckedNetwork checked = CheckAndDecode(net);
  for (const char* backend : kBackends) {
    SCOPED_TRACE(backend);
    const auto results = Evaluate(*CreateBackend(backend, net), inputs);
    // This must come before the loop, which indexes the results by input.
    ASSERT_EQ(results.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      ExpectClose(results[i], naive::Evaluate(checked, inputs[i]));
    }
  }
}

// The suite runs once per shape. The printed shape becomes part of the test name, so it must be
// unique and consist of letters, digits and underscores.
class CpuNetwork : public testing::TestWithParam<TestNetShape> {};
INSTANTIATE_TEST_SUITE_P(, CpuNetwork, testing::ValuesIn(kAllTestNets),
                         testing::PrintToStringParamName());

TEST_P(CpuNetwork, EqualsTheNaiveComputation) {
  ExpectBothBackendsEqualNaive(MakeTestNet(GetParam()));
}

TEST_P(CpuNetwork, ResultDoesNotDependOnTheBatch) {
  const Net net = MakeTestNet(GetParam());
  // 37 is not a multiple of 3, so with a limit of 3 samples the batch cannot be cut into full
  // passes alone.
  const auto inputs = RandomInputs(37);
  for (const char* backend : kBackends) {
    SCOPED_TRACE(backend);
    const auto network = CreateBackend(backend, net);
    EXPECT_TRUE(Evaluate(*network, {}).empty());
    const auto together = Evaluate(*network, inputs);
    const auto in_threes = Evaluate(*CreateBackend(backend, net, "batch_size=3"), inputs);
    // Every third sample, from 0 to 36, is also run alone and serves as the reference for both
    // ways of batching.
    for (size_t i = 0; i < inputs.size(); i += 3) {
      const naive::Evaluation alone = Evaluate(*network, {&inputs[i], 1})[0];
      ExpectClose(together[i], alone);
      ExpectClose(in_threes[i], alone);
    }
  }
}

// With the additive gate cleared, the naive body skips the multiplicative one as well, and the
// backends have to do the same.
TEST(CpuBackends, ALoneInputGateIsNotApplied) {
  Net net = MakeTestNet(kSmolgenNet);
  net.mutable_weights()->mutable_ip_add_gate()->Clear();
  ExpectBothBackendsEqualNaive(net);
}

TEST(CpuBackends, ThreadsShareNetworks) {
  const auto inputs = RandomInputs(5);
  for (const char* backend : kBackends) {
    const auto tower = CreateBackend(backend, MakeTestNet(kSeConvNet));
    const auto attention = CreateBackend(backend, MakeTestNet(kSmolgenNet));
    // The expected values are computed before the threads start, on the same network objects that
    // the threads then share.
    const auto expected_tower = Evaluate(*tower, inputs).back();
    const auto expected_attention = Evaluate(*attention, inputs).back();
    RunOnThreads(4, [&](int) {
      for (int round = 0; round < 3; ++round) {
        // Each thread alternates between two networks of different shapes, so nothing kept from a
        // pass through one may leak into the next pass through the other.
        ExpectClose(Evaluate(*tower, inputs).back(), expected_tower);
        ExpectClose(Evaluate(*attention, inputs).back(), expected_attention);
      }
    });
  }
}

TEST(CpuBackends, MovesLeftIsNeverNegativeAndCanBeTurnedOff) {
  Net net = MakeTestNet(kSeConvNet);
  // A bias of 1000 in either direction is meant to outweigh the rest of the sum, so its sign
  // decides the output: the positive one passes through, the negative one is cut to 0.
  const auto moves_left = [&](float bias, const char* options) {
    *net.mutable_weights()->mutable_mlh_dense2_b() = MakeLayer({bias});
    const auto network = CreateBackend("blas", net, options);
    EXPECT_EQ(network->GetCapabilities().moves_left, Format::MOVES_LEFT_V1);
    EXPECT_EQ(network->GetCapabilities().input_format, kSeConvNet.input);
    return Evaluate(*network, RandomInputs(1))[0].m;
  };
  EXPECT_GT(moves_left(1000, ""), 0);
  EXPECT_EQ(moves_left(-1000, ""), 0);
  EXPECT_EQ(moves_left(1000, "mlh=false"), 0);
  // For a network of this shape, the option is refused as unknown and not silently ignored.
  EXPECT_THAT([] { CreateBackend("blas", MakeTestNet(kClassicalNet), "mlh=true"); },
              Raises("Unknown boolean option: mlh"));
}

#if defined(__SSE2__) || defined(__aarch64__)
TEST(CpuBackends, FlushDenormalsDuringThePassOnly) {
  // 1e-40 lies below the smallest normal float, about 1.18e-38. Being volatile, it is read at run
  // time, so the product below is computed under the floating-point mode of that moment.
  const volatile float denormal = 1e-40f;
  Net net = MakeTestNet(kClassicalNet);
  pbtyxlab::Weights& weights = *net.mutable_weights();
  // The layers keep their sizes and change their values alone, so the network still passes the
  // shape check.
  for (auto* layer : {weights.mutable_pol_dense_w(), weights.mutable_pol_dense_b()}) {
    *layer = MakeLayer(std::vector<float>(LayerAdapter(*layer).size(), float{denormal}));
  }
  for (const char* backend : kBackends) {
    // The comparison is with exactly 0: without flushing, tiny nonzero scores could remain.
    EXPECT_THAT(Evaluate(*CreateBackend(backend, net), RandomInputs(2))[0].policy,
                testing::Each(0));
    // 3e-40 is still denormal, so this product would be 0 if the calling thread had been left in
    // flushing mode.
    EXPECT_GT(denormal * 3, 0);
  }
}
#endif

TEST(CpuBackends, ReportTheLibraryAndTheBatchLimit) {
  // Limits above 2048 and the negative one end up at 2048, while 7 is kept. The patterns may match
  // anywhere in the output, so other lines do not disturb them.
  const struct {
    const char* backend;
    const char* options;
    const char* report;
  } kCases[] = {
      {"blas", "", "BLAS vendor: .+\\.\nBLAS max batch size is 256\\.\n"},
      {"blas", "batch_size=5000", "BLAS max batch size is 2048\\."},
      {"eigen", "batch_size=-1", "Eigen max batch size is 2048\\."},
      {"eigen", "batch_size=7", "Using Eigen version [0-9.]+\nEigen max batch size is 7\\.\n"},
  };
  const Net net = MakeTestNet(kClassicalNet);
  for (const auto& test : kCases) {
    EXPECT_THAT(StderrOf([&] { CreateBackend(test.backend, net, test.options); }),
                testing::ContainsRegex(test.report));
  }
}

TEST(CpuBackends, RefuseWhatTheyCannotRun) {
  for (const std::string backend : kBackends) {
    Net net = MakeTestNet(kSeConvNet);
    EXPECT_THAT([&] { CreateBackend(backend, std::nullopt); },
                Raises("The " + backend + " backend requires a network file."));
    EXPECT_THAT([&] { CreateBackend(backend, net, "batch_size=0"); },
                Raises(HasSubstr("batch_size")));

    // The lambda refers to the network itself, so it sees each change made below. The faults pile
    // up, which makes their order matter: the network format is reported first, then policy,
    // value, activation and last the missing layer. Setting the network format earlier would hide
    // the checks that follow it.
    const auto create = [&] { CreateBackend(backend, net); };
    net.mutable_weights()->mutable_value_dense1_w()->Clear();
    EXPECT_THAT(create, Raises(HasSubstr("value_dense1_w")));

    // Each further fault is one that is reported ahead of the earlier ones.
    const std::string unsupported = " is not supported by BLAS backend.";
    Format& format = FormatOf(net);
    format.set_default_activation(static_cast<Format::DefaultActivation>(5));
    EXPECT_THAT(create, Raises("Default activation DefaultActivation(5)" + unsupported));
    format.set_value(Format::VALUE_PARAM);
    EXPECT_THAT(create, Raises("Value format VALUE_PARAM" + unsupported));
    format.set_policy(static_cast<Format::PolicyFormat>(4));
    EXPECT_THAT(create, Raises("Policy format PolicyFormat(4)" + unsupported));
    format.set_network(Format::NETWORK_ONNX);
    EXPECT_THAT(create, Raises("Network format NETWORK_ONNX" + unsupported));
  }
}

}  // namespace
}  // namespace tyxlab
