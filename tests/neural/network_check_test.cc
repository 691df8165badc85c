/*
 * Tests the backend that runs two others on the same batch and reports how far their results
 * differ. Report builds one from two spies, captures what it prints, and makes sure that the
 * caller sees the working backend's results. The remaining tests cover its settings, the backends
 * it refuses, and the histogram that one of its modes draws.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "neural/error_histogram.h"
#include "neural/spy_backend.h"
#include "support/matchers.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// What comparing two spies on one batch prints. The caller must get the first one's results.
std::string Report(const std::string& options, const std::string& work_options) {
  // Backends are taken in order of name, so a is the working one and z the reference, although z
  // is written first.
  const auto network = LoadBackend("check", "backend=spy,z(),a(" + work_options + ")," + options);
  std::unique_ptr<NetworkComputation> computation;
  const std::string report = StderrOf([&] { computation = ComputeBatch(*network, 3); });
  EXPECT_EQ(ReadResults(*computation),
            ReadResults(*ComputeBatch(*LoadBackend("spy", work_options), 3)));
  return report;
}

TEST(CheckBackend, ReportsHowTheBackendsDiffer) {
  const std::string kPassed = "Check passed for a batch of 3.\n";
  const std::string kFailed = "*** ERROR check failed for a batch of 3 ";
  // The first offset lies within the default absolute tolerance of 1e-5 and the second does not.
  // "Display" with a capital is no known mode and falls back to plain checking. With a frequency
  // of 0 nothing is compared, so even another seed prints nothing.
  const struct {
    std::string options, work_options, report;
  } kCases[] = {
      {"freq=1.0", "", kPassed},
      {"freq=1.0,mode=Display", "q_offset=0.000001", kPassed},
      {"freq=1.0", "q_offset=0.001", kFailed + "value incorrect (but policy ok).\n"},
      {"freq=1.0", "policy_scale=1.01", kFailed + "policy incorrect (but value ok).\n"},
      {"freq=1.0", "seed=1", kFailed + "both value and policy incorrect.\n"},
      {"freq=1.0,atol=0.002", "q_offset=0.001", kPassed},
      {"freq=1.0,rtol=0.1", "policy_scale=1.01", kPassed},
      {"freq=0.0", "seed=1", ""},
      {"freq=1.0,mode=display", "q_offset=2500.0",
       "maximum error for a batch of 3:\n"
       "  value: absolute: 2.5e+03, relative: 1.0e+00.\n"
       "  policy: absolute: 0.0e+00, relative: 0.0e+00.\n"},
  };
  for (const auto& [options, work_options, report] : kCases) {
    EXPECT_EQ(Report(options, work_options), report) << options << ' ' << work_options;
  }
  // Equal backends put all errors in the leftmost column, which therefore reaches the top row.
  EXPECT_THAT(Report("freq=1.0,mode=histo", ""),
              StartsWith("Absolute error histogram for a batch of 3\n    1 +# "));
}

TEST(CheckBackend, TakesAFiftyMoveCounterThatNoFenCouldHold) {
  // Fits in a 32-bit int, but twice as much would not.
  constexpr int kPlies = 1'500'000'000;
  const auto network = LoadBackend("check", "freq=1.0,backend=spy,a(),b()");
  EXPECT_EQ(ReadResults(*ComputeBatch(*network, 1, kPlies)),
            ReadResults(*ComputeBatch(*LoadBackend("spy"), 1, kPlies)));
}

TEST(CheckBackend, AnnouncesItsSettings) {
  EXPECT_THAT(
      StderrOf([] { LoadBackend("check", "trivial(),random(),unused(backend=eigen,x(y=1))"); }),
      HasSubstr("Warning, cannot check more than two backends\n"
                "Working backend set to random.\n"
                "Reference backend set to trivial.\n"
                "Creating backend [random]...\n"
                "Creating backend [trivial]...\n"
                "Check mode: check only with relative tolerance 1.0e-04, "
                "absolute tolerance 1.0e-05.\n"
                "Check rate: 20%.\n"));
}

TEST(CheckBackend, RefusesBackendsItCannotCompare) {
  // The defaults are not linked into this test.
  EXPECT_THAT([] { LoadBackend("check"); }, Raises("Unknown backend: opencl"));
  // One backend is given, so just the reference falls back to its default.
  EXPECT_THAT([] { LoadBackend("check", "random()"); }, Raises("Unknown backend: eigen"));
  EXPECT_THAT([] { LoadBackend("check", "random(),trivial(input_mode=2)"); },
              Raises("Incompatible input formats, 1 vs 2"));
}

TEST(ErrorHistogram, DrawsEachErrorAboveItsExponent) {
  ErrorHistogram histogram;
  // Zero, NaN and 1e-20 share column 0, so it holds 3 of 8 errors, or 0.375, and passes the 0.3
  // row. The two of 1e-6 make 0.25, which reaches 0.15 but not 0.3. The others are 0.125 each and
  // stay below both.
  for (const float error : {0.0f, NAN, 1e-20f, 1e-15f, 1e-6f, 1e-6f, 10.0f, INFINITY}) {
    histogram.Add(error);
  }
  const auto row = [](const char* label, std::initializer_list<int> bins, char end) {
    std::string cells(89, ' ');
    // A decade is five columns wide and 1e-15 is at column 4, so 1e-6 is at 4 + 9 * 5 = 49 and 10
    // at 84.
    for (const int bin : bins) cells[bin] = '#';
    return label + cells + end;
  };
  const std::vector<std::string> lines = StrSplit(histogram.Chart(), "\n");
  ASSERT_EQ(lines.size(), 39u + 3);
  EXPECT_EQ(lines[0], row("      |", {}, '|'));
  EXPECT_EQ(lines[9], row("  0.3 +", {0}, '+'));
  EXPECT_EQ(lines[24], row(" 0.15 +", {0, 49}, '+'));
  EXPECT_EQ(lines[38], row("      |", {0, 4, 49, 84, 88}, '|'));
  EXPECT_EQ(lines[39],
            "      +----+----+----+----+----+----+----+----+----+----+----+----+----+"
            "----+----+----+----+----+");
  EXPECT_EQ(lines[40],
            "   -inf  -15  -14  -13  -12  -11  -10   -9   -8   -7   -6   -5   -4   -3"
            "   -2   -1    0    1  +inf ");
}

}  // namespace
}  // namespace tyxlab
