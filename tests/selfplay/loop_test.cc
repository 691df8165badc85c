// The mode as its users see it, driven over pipes.

#include <gmock/gmock.h>

#include <filesystem>

#include "support/scoped_env.h"
#include "support/tyx_process.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

// Games of ten moves on the default backend, which batches for eight of them at once.
Lines Arguments(std::string_view flags) {
  // Sets no limit for the search, so a test has to add --visits or another one, or the start is
  // refused. The text is split at blanks, so no value may contain one.
  return StrSplitAtWhitespace(
      StrCat("selfplay --weights= --backend-opts=backend=random --nncache=1000 "
             "--resign-percentage=100 --resign-earliest-move=10 ",
             flags));
}

// The output up to the point at which the loop has handled all of the commands.
Lines AskAndSync(TyxProcess& tyx, Lines commands) {
  // An unknown word gets a fixed reply, and commands are answered in order, so that reply marks
  // the end of all output caused by the earlier ones. It is dropped from the result.
  commands.push_back("xyzzy");
  Lines lines = tyx.Ask(commands, "Nothing happens.");
  lines.pop_back();
  return lines;
}

TEST(SelfPlayLoop, APlainRunReportsEachGameAndTheFinalTally) {
  // Missing tablebases only bring a message on the error stream: the game is still played and the
  // exit status stays 0.
  const Outcome outcome = RunTyx(Arguments("--games=1 --visits=4 --syzygy-paths=missing"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.err, HasSubstr("Failed to load Syzygy tablebases!"));
  EXPECT_THAT(
      outcome.out,
      ElementsAre(StartsWith("id name"), StartsWith("id author"),
                  StartsWith("gameready gameid 0 play_start_ply 0 player1 white result "),
                  StartsWith("tournamentstatus P1:"), StartsWith("tournamentstatus final P1:")));
}

TEST(SelfPlayLoop, WithoutACacheDirectoryTrainingFilesGoToTheWorkingDirectory) {
  const TempDir empty_home;
  // Has to be set before the process starts, since a child gets its copy of the environment at
  // that point. The directory is empty, so no cache directory is found in it.
  const ScopedEnv home("HOME", empty_home.path().c_str());
  TyxProcess tyx(Arguments("--games=1 --visits=4 --training"));
  // The path is the third word of the line and is relative to the working directory of the
  // process.
  const std::string path = StrSplitAtWhitespace(tyx.ReadUntil("gameready").back()).at(2);
  EXPECT_THAT(path, MatchesRegex("data-[a-z]{12}/game_000000\\.gz"));
  EXPECT_TRUE(std::filesystem::exists(tyx.directory().Path(path)));
}

TEST(SelfPlayLoop, AnErrorInAGameFailsAPlainRunButNotAnInteractiveOne) {
  // The chances may differ only if one of them is zero; 0.1 against 1 breaks this, which comes to
  // light only once a game starts.
  const std::string flags = "--visits=4 --white.opening-stop-prob=0.1 --black.opening-stop-prob=1";
  const std::string message = "Stop probabilities must be both equal or zero!";
  const Outcome outcome = RunTyx(Arguments(flags));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.err, HasSubstr(message));

  // Here the error is a line of output, and the process must still answer commands after it.
  TyxProcess tyx(Arguments(flags + " --interactive"));
  EXPECT_THAT(tyx.Ask({"start"}, "error"), ElementsAre("error " + message));
  EXPECT_THAT(AskAndSync(tyx, {"stop"}), IsEmpty());
}

TEST(SelfPlayLoop, ListsItsOptionsWithTheTrainingDefaults) {
  const Lines lines = TyxProcess({"selfplay", "--interactive"}).Ask({"uci"}, "uciok");
  EXPECT_THAT(lines, Contains(StartsWith("option name SyzygyPath ")).Times(2));
  // Only the beginning of each line is compared. Where a value is followed by a blank, the blank
  // ends it: without it, "default 32" would also match 320.
  for (const char* option :
       {"Backend type combo default multiplexing ", "Threads type spin default 1 min 1 max 8",
        "MinibatchSize type spin default 32 ", "SmartPruningFactor type string default 0",
        "Games type spin default -1 min -2 "}) {
    EXPECT_THAT(lines, Contains(StartsWith(StrCat("option name ", option))));
  }
}

TEST(SelfPlayLoop, OnlyTheFirstSuccessfulStartCounts) {
  TyxProcess tyx(Arguments("--interactive --games=2"));
  // A stop before any start is silent. This start fails because no search limit is set, and must
  // not use up the one start that counts.
  EXPECT_THAT(AskAndSync(tyx, {"stop", "isready", "start"}),
              ElementsAre("error Not supported", StartsWith("error Please define --visits")));

  // Each player gets a limit of a different kind, which is enough to start. Of the two starts in a
  // row only the first may play, so two games are reported and not four.
  const Lines lines = tyx.Ask({"setoption name Visits value 4 context player1",
                               "setoption name Playouts value 4 context player2", "start", "start"},
                              "tournamentstatus final");
  EXPECT_THAT(lines, Contains(StartsWith("gameready")).Times(2));
  EXPECT_THAT(AskAndSync(tyx, {"stop", "start"}), IsEmpty());
  EXPECT_THAT(tyx.Finish().out, IsEmpty());
}

TEST(SelfPlayLoop, StopReturnsWhenTheRunningGamesAreReported) {
  TyxProcess tyx(Arguments("--interactive --visits=8 --threads=2 --move-thinking"));
  // Waits until a move has been made, so that games are surely running when the next commands
  // arrive.
  tyx.Ask({"start"}, "bestmove");
  // The running games must not see these, which would be a data race.
  const Lines lines = AskAndSync(tyx, {"setoption name Backend value trivial context white",
                                       "setoption name ResignPercentage value 0", "stop"});
  // The reply that ends AskAndSync comes after the stop is handled, so a game report among these
  // lines shows that the stop waited for it. A stopped run gives no final tally.
  EXPECT_THAT(lines, Contains(StartsWith("gameready")));
  EXPECT_THAT(lines, Each(Not(HasSubstr("final"))));
  const Outcome outcome = tyx.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.out, IsEmpty());
}

// The one game is played on the tournament's own thread, and this search would never end.
TEST(SelfPlayLoop, WithoutParallelGamesStopDoesNotWait) {
  TyxProcess tyx(Arguments("--interactive --visits=0 --verbose-thinking --parallelism=1"));
  tyx.Ask({"start"}, "info");
  // Getting an answer at all shows that the stop returned while the search was still running.
  // Finish below then has to end that search.
  EXPECT_THAT(AskAndSync(tyx, {"stop"}), Each(StartsWith("info")));
  EXPECT_EQ(tyx.Finish().status, 0);
}

// These searches would never end, so the exit shows that each was cancelled: in the middle of it,
// or at any point of the games' start.
TEST(SelfPlayLoop, QuitAndTheEndOfInputCancelTheGames) {
  // With one game at a time the search runs on the tournament's own thread, with eight on others,
  // and both must be reached by the cancellation.
  for (const char* parallelism : {"1", "8"}) {
    for (const bool wait_for_search : {true, false}) {
      // The empty list sends nothing, so in that case the end of input alone must stop the
      // process.
      for (const Lines& ending : {Lines{"quit"}, Lines{}}) {
        TyxProcess tyx(Arguments(
            StrCat("--interactive --visits=0 --verbose-thinking --parallelism=", parallelism)));
        tyx.Send({"start"});
        if (wait_for_search) tyx.ReadUntil("info");
        tyx.Send(ending);
        const Outcome outcome = tyx.Finish();
        EXPECT_EQ(outcome.status, 0);
        // Cancelled games leave neither a report nor a final tally.
        EXPECT_THAT(outcome.out, Each(StartsWith("info")));
      }
    }
  }
}

}  // namespace
}  // namespace tyxlab
