/*
 * Tests the SGEMM tuner at two levels. Enumeration and selection run on made-up timings without a
 * device, while the fixture tunes a real device over a single configuration and looks at the
 * messages and the stored file. FindOrTune builds a new Tuner for each call, so the calls share
 * just the parameters and the tuning file.
 */
#include "neural/opencl/OpenCLTuner.h"

#include <filesystem>
#include <stdexcept>

#include "neural/opencl/device_fixture.h"
#include "support/matchers.h"
#include "support/scoped_env.h"
#include "utils/files.h"

namespace tyxlab {
namespace {

using testing::EndsWith;
using testing::StartsWith;

TEST(Tuner, EnumeratesTheValidConfigurations) {
  const ParameterLists lists = SgemmParameterLists(/*exhaustive=*/false);
  const std::vector<ParameterSet> configs = Tuner::valid_configs(lists, /*exhaustive=*/false);
  ASSERT_EQ(configs.size(), 578u);
  // The fixture below cuts each list to its first value and so depends on the plain configuration
  // being the first.
  EXPECT_EQ(ToTunerString(configs[0]), kPlainTuning);
  EXPECT_EQ(Tuner::get_parameters_by_int(lists, 1).at("MWG"), 32u);
  EXPECT_EQ(Tuner::get_parameters_by_int(lists, 3).at("NWG"), 32u);

  // With SA alone set to 1, the configuration is valid in the exhaustive search but not in the
  // normal one.
  ParameterSet only_a_copied = configs[0];
  only_a_copied["SA"] = 1;
  EXPECT_FALSE(Tuner::is_valid_sgemm_config(only_a_copied, /*exhaustive=*/false));
  EXPECT_TRUE(Tuner::is_valid_sgemm_config(only_a_copied, /*exhaustive=*/true));
}

// Configuration i is the one parameter I=i, and takes times[i].
std::string Fastest(const std::vector<std::optional<uint64_t>>& times) {
  std::vector<ParameterSet> configs;
  for (size_t i = 0; i < times.size(); ++i) configs.push_back({{"I", i}});
  return Tuner::find_fastest(configs, {.m = 100, .n = 100, .k = 100, .batch_size = 16}, /*runs=*/4,
                             [&, i = 0](const std::string&) mutable { return times[i++]; });
}

// A time covers all 4 runs, so 800'000 ns is 200 us for each. One run takes 2 * 100 * 100 * 100 *
// 16 = 32 million operations, which makes 160 GFLOPS. The last configuration only equals the best,
// so it is neither reported nor chosen. Cut to 32 bits, the first large time would be 5 and would
// wrongly win.
TEST(Tuner, KeepsTheFirstOfTheFastest) {
  EXPECT_EQ(StderrOf([] {
              EXPECT_EQ(Fastest({std::nullopt, 800'000, 400'000, 400'000}), " -DI=2");
            }),
            "(2/4) I=1 200.0 us (160.0 GFLOPS)\n(3/4) I=2 100.0 us (320.0 GFLOPS)\n");
  // Some seconds of nanoseconds no longer fit 32 bits.
  EXPECT_EQ(Fastest({(1ull << 32) + 5, 1ull << 31, 1ull << 33}), " -DI=1");
}

TEST(Tuner, FailsWhenNothingWorks) {
  const std::string log = StderrOf([] {
    EXPECT_THAT(
        [] { Fastest({std::nullopt}); },
        testing::ThrowsMessage<std::runtime_error>("Tuner failed to find working configuration."));
  });
  EXPECT_EQ(log, "Failed to find a working configuration.\nCheck your OpenCL drivers.\n");
}

class TunerTest : public DeviceTest {
 protected:
  // Tunes over a single configuration, the plain one. Returns the messages.
  std::string Tune(const std::string& expected = kPlainTuning) const {
    return StderrOf([&] { EXPECT_EQ(FindOrTune(), expected); });
  }

  std::string FindOrTune() const {
    ParameterLists lists = SgemmParameterLists(/*exhaustive=*/false);
    // One value in each list leaves one configuration, which keeps the tuning short and its result
    // known.
    for (auto& [name, values] : lists) values.resize(1);
    return Tuner(opencl_, params_, opencl_.m_context, opencl_.m_device, lists)
        .find_or_tune_sgemm(8, 32, 8, 16);
  }

  OpenCLParams params_ = {.tune_batch_size = 2, .tuner_file = tuner_file_};
};

// The steps build on each other through the tuning file: the first writes it, the second replaces
// its content by hand, and the third must overwrite that.
TEST_F(TunerTest, TunesOnlyWithoutAStoredResultOrWhenForced) {
  EXPECT_THAT(Tune(), StartsWith("Started OpenCL SGEMM tuner with batch size 2.\n"
                                 "Will try 1 valid configurations.\n(1/1) KWG=32 KWI=2 "));
  EXPECT_EQ(ReadRawFile(tuner_file_), TuningLine(8, 2, kPlainTuning));

  WriteWholeFile(tuner_file_, TuningLine(8, 2, " stored"));
  // With a stored result this setting neither tunes nor ends the process.
  params_.tune_only = true;
  EXPECT_EQ(Tune(" stored"), "Loaded existing SGEMM tuning for batch size 2.\n");

  params_.tune_only = false;
  params_.force_tune = true;
  Tune();
  EXPECT_EQ(ReadRawFile(tuner_file_), TuningLine(8, 2, kPlainTuning));

  // The directory does not exist, so saving fails, yet the caller still gets the tuned
  // configuration.
  params_.tuner_file = dir_.Path("missing/tuning");
  EXPECT_THAT(Tune(),
              EndsWith("Could not save the tuning result.\nDo I have write permissions on " +
                       params_.tuner_file + "?\n"));
}

TEST_F(TunerTest, TuneOnlySavesAndEndsTheProcess) {
  // A driver's threads do not survive a fork, so the child starts afresh, with directories of its
  // own. It cannot remove them, so they go below this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScopedEnv temporary_directory("TMPDIR", dir_.path().c_str());
  params_.tune_only = true;
  EXPECT_EXIT(FindOrTune(), testing::ExitedWithCode(0), "GFLOPS");

  std::string saved;
  // The child chose the name of its directory itself, so the parent has to search for it. If no
  // tuning file turns up, the string stays empty and the comparison fails.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (exists(entry.path() / "tuning")) saved = ReadRawFile(entry.path() / "tuning");
  }
  EXPECT_EQ(saved, TuningLine(8, 2, kPlainTuning));
}

}  // namespace
}  // namespace tyxlab
