// Both benchmark modes, through the executable. How they fail is in engine/main_test.cc.

#include <gmock/gmock.h>

#include "support/tyx_process.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// Runs a mode with no weights file named and the random backend, and returns the lines of its
// standard output. A bad exit status is recorded with the error text but does not stop the caller.
Lines Report(const std::string& mode, Lines flags) {
  flags.insert(flags.begin(), {mode, "--weights=", "--backend=random"});
  const Outcome outcome = RunTyx(flags);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return outcome.out;
}

TEST(Benchmark, SearchesEveryPositionAndAddsUp) {
  const Lines report =
      Report("benchmark", {"--nodes=1", "--movetime=-1", "--threads=1", "--nncache=0"});
  EXPECT_THAT(report, Contains("Position: 3/34 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11"));
  EXPECT_THAT(report, Contains(StartsWith("bestmove ")).Times(34));
  // An assertion rather than an expectation, because the arithmetic below relies on the layout of
  // these lines. One node for each of the 34 positions makes the 34 nodes.
  ASSERT_THAT(Lines(report.end() - 5, report.end()),
              ElementsAre("", std::string(27, '='), MatchesRegex(R"(Total time \(ms\) : [0-9]+)"),
                          "Nodes searched  : 34", MatchesRegex("Nodes/second    : [0-9]+")));

  // Both labels, up to and including the colon and space, are 18 characters long.
  const auto number = [](const std::string& line) { return std::stod(line.substr(18)); };
  // The 34 nodes times 1000 ms per second, over the time plus 1 ms, so a total of 0 ms cannot
  // divide by zero: 99 ms would give 340. The tolerance allows for rounding to a whole number.
  EXPECT_NEAR(number(report.back()), 34'000 / (number(report.end()[-3]) + 1), 0.5);
}

TEST(Benchmark, AFenReplacesTheListAndItsMovesAreNotPlayed) {
  // The rook on b8 guards the b-file, so a1a2 is White's only legal move. Finding it as the chosen
  // move shows that the search began before the listed move, not after it.
  const std::string entry = "1r5k/8/8/8/8/8/8/K7 w - - 0 1 moves a1a2";
  const Lines report =
      Report("benchmark", {"--fen=" + entry, "--num-positions=5", "--movetime=20"});
  EXPECT_EQ(report.at(1), "Position: 1/1 " + entry);
  EXPECT_THAT(
      report,
      Contains(MatchesRegex("Benchmark time [0-9]+ ms, [0-9]+ nodes, -?[0-9]+ nps, move a1a2")));
  EXPECT_THAT(report, Contains(StartsWith("bestmove ")).Times(1));
}

TEST(BackendBenchmark, ReportsEachBatchSize) {
  const auto line_for = [](int size) {
    return MatchesRegex(StrCat("Benchmark batch size ", size,
                               " with inference average time [-+.e0-9]+ms - throughput [-+.e0-9]+ "
                               "nps\\."));
  };
  // From 2 in steps of 3 up to and including 8, hence 2, 5 and 8.
  EXPECT_THAT(Report("backendbench", {"--batches=2", "--start-batch-size=2", "--max-batch-size=8",
                                      "--batch-step=3"}),
              ElementsAre(line_for(2), line_for(5), line_for(8)));
  // Here the start lies above the maximum, and the advice is expected to fall back to 1.
  EXPECT_THAT(Report("backendbench", {"--start-batch-size=9", "--max-batch-size=8", "--clippy"}),
              Contains(HasSubstr("(Tournament):    1 ")));
}

}  // namespace
}  // namespace tyxlab
