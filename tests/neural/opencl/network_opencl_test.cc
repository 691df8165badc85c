/*
 * Runs the `opencl` backend on small generated networks and compares its outputs with those of the
 * `eigen` backend. Evaluate() feeds both the same seeded inputs, and IsEigenResult() turns the
 * reference into a matcher. The factory tests expect refusals and use no device fixture; the
 * others derive from it and are skipped without a device. Those write a tuning file before they
 * create the backend, so that the kernels are built with chosen parameters or fail in a chosen
 * way.
 */
#include <filesystem>
#include <random>
#include <stdexcept>

#include "neural/opencl/device_fixture.h"
#include "support/matchers.h"
#include "support/scoped_env.h"
#include "support/test_networks.h"
#include "support/threads.h"
#include "utils/files.h"
#include "utils/filesystem.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::Net;
using pbtyxlab::NetworkFormat;
using testing::EndsWith;
using testing::FloatNear;
using testing::HasSubstr;
using testing::Pointwise;
using testing::ThrowsMessage;

// Pads the tiles of a batch and the outputs, and uses local memory and vectors.
constexpr char kElaborateTuning[] =
    " -DKWG=16 -DKWI=8 -DMDIMA=16 -DMDIMC=8 -DMWG=32 -DNDIMB=8 -DNDIMC=8 -DNWG=32 -DSA=1 -DSB=1"
    " -DSTRM=1 -DSTRN=1 -DVWM=2 -DVWN=4";

// The sizes of real networks, which fill the work-groups.
constexpr TestNetShape kRoundNet = {
    .name = "Round", .filters = 16, .blocks = 2, .policy_width = 2, .value = {32, 64}, .wdl = true};

// Q, D, M and the policy of each of `samples` random inputs.
std::vector<float> Evaluate(Network& network, int samples, uint64_t seed = 1) {
  // The seed fixes the inputs, so two networks given the same `samples` and `seed` see the same
  // planes. Combining two draws with `&` sets about a quarter of the bits. The fill value varies
  // too, so a backend that took it for 1 would disagree.
  std::mt19937_64 random(seed);
  const auto computation = network.NewComputation();
  for (int i = 0; i < samples; ++i) {
    InputPlanes planes(kInputPlanes);
    for (InputPlane& plane : planes) plane = {random() & random(), random() % 2 ? 1.0f : 0.3f};
    computation->AddInput(std::move(planes));
  }
  // With `samples` 0 this computes an empty batch, as the thread test does, and the result is an
  // empty vector.
  computation->ComputeBlocking();

  std::vector<float> outputs;
  for (int i = 0; i < computation->GetBatchSize(); ++i) {
    // M of the first sample lands at index 2, which the test of the heads relies on.
    outputs.insert(outputs.end(),
                   {computation->GetQVal(i), computation->GetDVal(i), computation->GetMVal(i)});
    for (int move = 0; move < kPolicyOutputs; ++move) {
      outputs.push_back(computation->GetPVal(i, move));
    }
  }
  return outputs;
}

auto IsEigenResult(const Net& net, int samples, uint64_t seed = 1) {
  // Pointwise also requires equal lengths. The tolerance is absolute and the same for Q, D, M and
  // the policy.
  return Pointwise(FloatNear(2e-4f), Evaluate(*CreateBackend("eigen", net), samples, seed));
}

TEST(OpenCLFactory, RefusesUnsuitableNetworksAndOptions) {
  const auto refuses = [](const auto& change, const std::string& options,
                          const testing::Matcher<std::string>& message) {
    Net net = MakeTestNet(kSeConvNet);
    change(net);
    EXPECT_THAT([&] { CreateBackend("opencl", net, options); }, Raises(message));
  };
  const auto keep = [](Net&) {};
  refuses(keep, "batch_size=0", HasSubstr(" batch_size of at least 1"));
  refuses(keep, "tune_batch_size=0", HasSubstr("tune_batch_size of at least 1"));
  refuses(keep, "tune_batch_size=2000000000", HasSubstr("tune_batch_size is too large"));
  refuses([](Net& net) { net.mutable_weights()->mutable_value_dense1_w()->Clear(); }, "",
          HasSubstr("value_dense1_w"));
  // The bias needs two values per filter; this one has 13 instead of 26.
  refuses(
      [](Net& net) {
        *net.mutable_weights()->mutable_residual()->back().mutable_se()->mutable_b2() =
            MakeLayer(std::vector<float>(kSeConvNet.filters));
      },
      "", "SE-unit output bias is not right size.");
  refuses(
      [](Net& net) {
        // This replaces the network by one whose value head has a single output. Output format 2
        // then asks for win, draw and loss, so three values are expected.
        net = MakeTestNet(kClassicalNet);
        FormatOf(net).set_output_format(2);
      },
      "", HasSubstr("value_dense2_b has 1 values, expected 3"));
  EXPECT_THAT([] { CreateBackend("opencl", std::nullopt); },
              Raises("The opencl backend requires a network file."));
}

TEST(OpenCLFactory, NamesTheFirstUnsupportedFormat) {
  Net net = MakeTestNet(kClassicalNet);
  const auto expect_refusal = [&](const std::string& what) {
    EXPECT_THAT([&] { CreateBackend("opencl", net); },
                Raises(what + " is not supported by OpenCL backend."));
  };
  // The faults pile up and none is undone, so each new message shows that its check comes before
  // the earlier ones: network, then policy, then value, then activation.
  FormatOf(net).set_default_activation(NetworkFormat::DEFAULT_ACTIVATION_MISH);
  expect_refusal("Default activation DEFAULT_ACTIVATION_MISH");
  FormatOf(net).set_value(NetworkFormat::VALUE_PARAM);
  expect_refusal("Value format VALUE_PARAM");
  FormatOf(net).set_policy(NetworkFormat::POLICY_ATTENTION);
  expect_refusal("Policy format POLICY_ATTENTION");
  FormatOf(net).set_network(NetworkFormat::NETWORK_ATTENTIONBODY_WITH_HEADFORMAT);
  expect_refusal("Network format NETWORK_ATTENTIONBODY_WITH_HEADFORMAT");
}

class OpenCLTest : public DeviceTest {
 protected:
  // The device takes two samples at a time.
  std::unique_ptr<Network> CreateTuned(const Net& net, int filters,
                                       const std::string& tuning = kPlainTuning,
                                       const std::string& more_options = "") const {
    // The line's key has to match the filters and the batch size of 2: for 16 filters it begins
    // `0;XgemmBatched;16;32;16;16;`. Writing the file anew drops the tuning of an earlier call, so
    // a test can create several networks in turn.
    WriteWholeFile(tuner_file_, TuningLine(filters, 2, tuning));
    // `more_options` is appended as it stands, so it has to begin with a comma.
    return CreateBackend("opencl", net,
                         StrCat("batch_size=2,tuner_file='", tuner_file_, "'", more_options));
  }

  void ExpectAgreement(const TestNetShape& shape, const std::string& tuning, int samples) const {
    const Net net = MakeTestNet(shape);
    EXPECT_THAT(Evaluate(*CreateTuned(net, shape.filters, tuning), samples),
                IsEigenResult(net, samples))
        << shape;
  }
};

TEST_F(OpenCLTest, AgreesWithEigenOnOddSizes) {
  // Three samples do not fit one batch of two, so a partly filled batch is covered as well.
  for (const TestNetShape& shape : kTowerTestNets) ExpectAgreement(shape, kPlainTuning, 3);
}

TEST_F(OpenCLTest, AgreesWithEigenUnderAnElaborateTuning) {
  for (const TestNetShape& shape : {kRoundNet, kSeConvNet}) {
    ExpectAgreement(shape, kElaborateTuning, 3);
  }
}

TEST_F(OpenCLTest, ServesSeveralThreadsAndReusesTheirBuffers) {
  constexpr int kThreads = 4;
  const Net net = MakeTestNet(kSeConvNet);
  const auto network = CreateTuned(net, kSeConvNet.filters);
  std::vector<float> results[kThreads];
  // The processor's driver compiles each kernel for a launch shape at the first such launch, and
  // its cache of compiled kernels can break when several queues make the same first launch at
  // once. So one thread launches every shape before the others join in.
  for (int samples = 0; samples <= 5; ++samples) Evaluate(*network, samples);
  // Each thread writes only its own slot, so no lock is needed, and has its own seed, so results
  // mixed up between threads would not match. Later rounds overwrite earlier ones, which leaves
  // the five samples of the last round for the comparison.
  RunOnThreads(kThreads, [&](int i) {
    for (int samples = 0; samples <= 5; ++samples) results[i] = Evaluate(*network, samples, i);
  });
  for (int i = 0; i < kThreads; ++i) EXPECT_THAT(results[i], IsEigenResult(net, 5, i));
}

TEST_F(OpenCLTest, FollowsTheFormatAndTheOptionsInItsHeads) {
  Net net = MakeTestNet(kSeConvNet);
  // Taken before the format changes, so that it serves as the reference for both variants below.
  std::vector<float> expected = Evaluate(*CreateBackend("eigen", net), 1);
  const auto evaluate = [&](const std::string& options) {
    const auto network = CreateTuned(net, kSeConvNet.filters, kPlainTuning, options);
    EXPECT_EQ(network->GetCapabilities().moves_left, NetworkFormat::MOVES_LEFT_V1);
    EXPECT_THAT([&] { network->NewComputation()->AddInput(InputPlanes(kInputPlanes + 1)); },
                Raises(HasSubstr("113 input planes")));
    return Evaluate(*network, 1);
  };

  // Either field alone makes the head win/draw/loss.
  FormatOf(net).set_output_format(1);
  EXPECT_THAT(evaluate(""), Pointwise(FloatNear(2e-4f), expected));
  FormatOf(net).set_output_format(2);
  FormatOf(net).set_value(NetworkFormat::VALUE_CLASSICAL);
  // With `mlh=false` M has to be 0, although the capabilities still report the head. The assertion
  // ensures that the reference M was clearly above 0; otherwise the test could not tell whether
  // the head was off.
  ASSERT_GT(std::exchange(expected[2], 0.0f), 0.01f);
  EXPECT_THAT(evaluate(",mlh=false"), Pointwise(FloatNear(2e-4f), expected));
}

TEST_F(OpenCLTest, CapsTheBatchSizeAndFindsTheDefaultTuningFile) {
  const ScopedEnv home("HOME", dir_.path().c_str());
  for (const char* directory : {".cache/tyx", "Library/Caches/tyx"}) {
    std::filesystem::create_directories(dir_.Path(directory));
  }
  // The damage ends each attempt before the kernels are built, and tells which line was read.
  WriteWholeFile(GetUserCacheDirectory() + "tyx/tyxz_opencl_tuning",
                 TuningLine(11, 7, "7") + TuningLine(11, 16, "16") + TuningLine(11, 32, "32") +
                     TuningLine(11, 64, "64"));
  // The maximum is 16 by default, 100 is cut to 32, and -5 gives 32 too. The tuning is sought for
  // that maximum unless `tune_batch_size` is given, which is not cut: 64 stays 64. Asking for
  // device 99 does not stop the run.
  const struct {
    const char* options;
    int maximum;
    int tuned_for;
  } kCases[] = {{"", 16, 16},
                {"batch_size=7,gpu=99", 7, 7},
                {"batch_size=100", 32, 32},
                {"batch_size=-5,tune_batch_size=64", 32, 64}};
  for (const auto& test : kCases) {
    const std::string log = StderrOf([&] {
      EXPECT_THROW(CreateBackend("opencl", MakeTestNet(kClassicalNet), test.options),
                   std::runtime_error);
    });
    EXPECT_THAT(log, HasSubstr(StrCat("OpenCL, maximum batch size set to ", test.maximum, ".\n")));
    EXPECT_THAT(log, EndsWith(StrCat("Invalid tuner string: ", test.tuned_for, "\n\n")));
  }
}

TEST_F(OpenCLTest, ReportsADamagedTuning) {
  const std::string plain = kPlainTuning;
  // Failures come from three stages: reading the values, looking for required names, and building
  // the kernels. Where names are missing, KWI and SA are absent too, but the log lists just NWG
  // and VWN. Text appended to the plain tuning repeats a name it already has, as in KWG=32
  // followed by KWG=0.
  const struct {
    std::string tuning;
    const char* error;
    std::string log;
  } kCases[] = {
      {" -DMWG=16 -DNWG", "Invalid tuner string", "Invalid tuner string:  -DMWG=16 -DNWG\n\n"},
      {plain + " -DKWG=0", "Invalid tuner string", "Invalid tuner string: " + plain},
      {plain + " -DMDIMA=-8", "Invalid tuner string", "Invalid tuner string: " + plain},
      {plain + " -DVWM=x", "Invalid tuner string", "Invalid tuner string: " + plain},
      {plain + " -DMWG=256 -DMDIMC=256 -DNWG=256 -DNDIMC=256", "Invalid tuner string",
       "Invalid tuner string: " + plain},
      {" -DMWG=16 -DKWG=16 -DMDIMC=8 -DNDIMC=8 -DVWM=1", "Missing tuner parameters",
       "Missing tuner parameters\n NWG\n VWN\n\n\n"},
      {plain + " -DVWM=4", "Error building OpenCL kernels.", "does not divide evenly"},
      {plain + " -DKWG=48 -DMWG=48 -DVWM=3", "Error building OpenCL kernels.", "vector width"},
  };
  const Net net = MakeTestNet(kClassicalNet);
  for (const auto& test : kCases) {
    const std::string log = StderrOf([&] {
      EXPECT_THAT([&] { CreateTuned(net, kClassicalNet.filters, test.tuning); },
                  ThrowsMessage<std::runtime_error>(HasSubstr(test.error)));
    });
    EXPECT_THAT(log, HasSubstr(test.log));
  }
}

}  // namespace
}  // namespace tyxlab
