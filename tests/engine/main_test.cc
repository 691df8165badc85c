// Start-up and exit status of the executable, in every mode.

#include <gmock/gmock.h>

#include "support/tyx_process.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::Contains;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The first unnamed arguments go to the default mode or name one. Messages are matched as
// substrings of standard error, and a leading "\n" ties a message to the start of a line. So
// "\nCannot read weights from missing" fails if "Unhandled exception: " stands before it, as it
// does in the --preload case.
TEST(Main, FailureEndsWithItsMessageAndStatus1) {
  const TempDir dir;
  const struct {
    Lines arguments;
    const char* message;
  } kCases[] = {
      {{"--no-such-flag"}, "--no-such-flag"},
      {{"Benchmark"}, "Unknown command line argument: Benchmark"},
      {{"--threads=1", "uci"}, "Unknown command line argument: uci"},
      {{"--threads=0"}, "must be between 1 and 128"},
      {{"--config=missing"}, "Could not open configuration file: missing"},
      {{"-c", dir.Write("short", "-t 2\n")}, "Only '--' arguments are supported"},
      {{"--preload", "--weights=missing"},
       "\nUnhandled exception: Cannot read weights from missing"},
      {{"selfplay", "--threads=9"}, "must be between 1 and 8"},
      {{"benchmark", "--move-overhead=1"}, "--move-overhead"},
      {{"benchmark", "--weights=missing"}, "\nCannot read weights from missing"},
      {{"benchmark", "--nodes=-1", "--movetime=-1"}, "\nThe benchmark needs a limit"},
      {{"benchmark", "--weights=", "--backend=random", "--backend-opts=input_mode=77"},
       "\nUnsupported input plane encoding 77"},
      {{"backendbench", "--weights=", "--backend=random", "--fen=9"}, "\nBad fen string"},
      {{"describenet"}, "The flag --weights must be specified."},
      {{"tyx2onnx", "--input=missing"}, "The flag --output must be specified."},
      {{"onnx2tyx"}, "The flag --input must be specified."},
  };
  // The trace puts the joined arguments into a failure report, since the checks are the same lines
  // for the whole table.
  for (const auto& [arguments, message] : kCases) {
    SCOPED_TRACE(StrJoin(arguments, " "));
    const Outcome outcome = RunTyx(arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr(message));
  }
}

// The same bad value arrives by the command line, by a configuration file and through three named
// modes. Wherever it comes from, it has to be reported as a plain flag error.
TEST(Main, ABadFlagValueEndsWithItsMessageAlone) {
  const TempDir dir;
  const Lines kCases[] = {
      {"--threads=0"},
      {"-c", dir.Write("zero", "threads=0\n")},
      {"benchmark", "--threads=0"},
      {"selfplay", "--threads=0"},
      {"backendbench", "--threads=0"},
  };
  for (const Lines& arguments : kCases) {
    SCOPED_TRACE(StrJoin(arguments, " "));
    const Outcome outcome = RunTyx(arguments);
    EXPECT_EQ(outcome.status, 1);
    // The pattern ends in "\n$", so nothing may follow the message. The upper limit is left open
    // because it depends on the mode: the table above expects 128 by default and 8 for selfplay.
    EXPECT_THAT(outcome.err,
                ContainsRegex("\nFlag '--threads' must be between 1 and [0-9]+\\.\n$"));
    EXPECT_THAT(outcome.err, Not(HasSubstr("Unhandled")));
  }
}

// Each mode is recognised by a flag that its help should list. Plain "--help" and "uci -h" expect
// the same flag, because uci is what runs when no mode is named.
TEST(Main, HelpShowsTheChosenModesOptionsAndSucceeds) {
  const struct {
    Lines arguments;
    const char* own_flag;
  } kCases[] = {
      {{"--help"}, "--time-manager"},
      {{"uci", "-h"}, "--time-manager"},
      {{"selfplay", "--help"}, "--parallelism"},
      {{"benchmark", "--help"}, "--num-positions"},
      {{"backendbench", "--help"}, "--batch-step"},
      {{"tyx2onnx", "--help"}, "--mlh-head-name"},
      {{"onnx2tyx", "--help"}, "--onnx-output-mlh"},
      {{"describenet", "--help"}, "--weights"},
  };
  for (const auto& [arguments, own_flag] : kCases) {
    const Outcome outcome = RunTyx(arguments);
    EXPECT_EQ(outcome.status, 0);
    // The flag may stand anywhere in a line, but the next check compares a whole line, so the list
    // of modes must keep its exact spacing.
    EXPECT_THAT(outcome.out, Contains(HasSubstr(own_flag)));
    EXPECT_THAT(outcome.out, Contains("  backendbench Quick benchmark of backend only"));
  }
}

TEST(Main, TheBannerStaysOffStandardOutputAndQuitEndsTheInput) {
  TyxProcess engine({"--config="});
  // Both commands are sent as one piece, so "isready" is already waiting when "quit" is read. An
  // engine that read on would answer "readyok" and fail the check for empty output.
  engine.Send({"quit\nisready"});
  const Outcome outcome = engine.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.out, IsEmpty());
  // Anchored at both ends, the pattern allows nothing on standard error but the banner: three
  // lines of drawing in bold red, a colour reset, then version and build date. The " +" before the
  // day accepts the padding of one-digit days.
  EXPECT_THAT(outcome.err,
              ContainsRegex("^\033\\[1m\033\\[31m[ _|]+\n[ _|]+\n[ _|]+\033\\[0m "
                            "v0\\.30\\.0-dev[^ ]* built [A-Z][a-z]+ +[0-9]+ [0-9]+\n$"));
}

// The file gives one option without dashes and one with them, and both forms must work. Threads is
// set twice, and the 3 of the command line beats the 5 of the file, while the cache size of 7 has
// no rival and stays. The uci listing shows the resulting values as defaults.
TEST(Main, TheCommandLineOverridesTheConfigurationFile) {
  const TempDir dir;
  TyxProcess engine({"--config=" + dir.Write("cfg", "threads=5\n--nncache=7\n"), "--threads=3"});
  const Lines listing = engine.Ask({"uci"}, "uciok");
  EXPECT_THAT(listing, Contains("option name Threads type spin default 3 min 1 max 128"));
  EXPECT_THAT(listing, Contains("option name NNCacheSize type spin default 7 min 0 max 999999999"));
}

TEST(Main, TheLogStartsAtOnceAndHoldsWhatCameBefore) {
  TyxProcess engine({"--config="});
  // Setting the log file must print nothing itself, so "readyok" is the single line of output.
  EXPECT_THAT(engine.Ask({"setoption name LogFile value log", "isready"}, "readyok"),
              ElementsAre("readyok"));
  const std::string log = ReadRawFile(engine.directory().Path("log"));
  // The log file is named only after start-up, yet the start message and the arguments must be in
  // it, ahead of the command and its reply. This fails if earlier messages are dropped or written
  // late.
  EXPECT_THAT(log, ContainsRegex("Tyx started\\..*--config=\n.*>> isready\n.*<< readyok\n"));
  EXPECT_THAT(log, Not(HasSubstr("Exception")));
}

}  // namespace
}  // namespace tyxlab
