/*
 * Plays short matches from start to finish and checks what the tournament reports while it runs
 * and when it ends. Most tests turn a string of flags into a match with PlayMatch and inspect the
 * collected games, tallies and thinking. The last two build a SelfPlayTournament themselves,
 * because they must act during the run or look at it after a failure. Its four callbacks receive,
 * in this order, best moves, thinking, finished games and tallies.
 */
#include "selfplay/tournament.h"

#include "selfplay/match.h"
#include "support/full_disk.h"
#include "support/matchers.h"
#include "support/training_files.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::StartsWith;

// Generic, so that it fits each of the callback types.
constexpr auto kIgnore = [](const auto&) {};

// A count of -2 plays the book through once: its 3 openings give 3 games, or 6 when each is also
// played with colours swapped.
TEST(Tournament, PlaysAsManyGamesAsAskedFor) {
  const char* const book = "1. a3 *\n\n1. b3 *\n\n1. c3 *\n";
  const struct {
    std::string flags;
    size_t games;
  } kCases[] = {
      {"--games=0", 0},
      {"--games=5 --parallelism=8", 5},
      {"--games=-2", 3},
      {"--games=-2 --mirror-openings --parallelism=2", 6},
  };
  for (const auto& [flags, games] : kCases) {
    const MatchReports match = PlayMatch(flags + kThreePlies, book);
    ASSERT_EQ(match.games.size(), games) << flags;
    // One tally follows each game, and a last one closes the match, even when no game was played.
    ASSERT_EQ(match.tallies.size(), games + 1);
    for (size_t i = 0; i < games; ++i) {
      EXPECT_EQ(match.games[i].game_id, i);
      // Colours must alternate from game to game, whichever player had Black in the first.
      EXPECT_EQ(match.games[i].player1_black != match.games[0].player1_black, i % 2 == 1);
      EXPECT_FALSE(match.tallies[i].is_finished);
    }
    EXPECT_TRUE(match.tallies.back().is_finished);
  }
}

// At 100 percent a side resigns after its first search, and that search counts as a move. In the
// last case player 2 has Black in two games, with 2 searches each, and White in two, with 1 each,
// which makes 6.
TEST(Tournament, TalliesFromTheViewOfPlayer1) {
  using Counts = decltype(TournamentInfo::outcome_counts);
  const struct {
    const char* flags;
    Counts counts;
    int searched_moves;
  } kCases[] = {
      {"--games=1 --black.resign-percentage=100", {{{1, 0}, {0, 0}, {0, 0}}}, 2},
      {"--games=2 --white.resign-percentage=100", {{{0, 1}, {0, 0}, {1, 0}}}, 2},
      {"--games=4 --player2.resign-percentage=100", {{{2, 2}, {0, 0}, {0, 0}}}, 6},
  };
  for (const auto& [flags, counts, searched_moves] : kCases) {
    const TournamentInfo tally = PlayMatch(flags).tallies.back();
    EXPECT_EQ(tally.outcome_counts, counts) << flags;
    EXPECT_EQ(tally.total_moves, searched_moves) << flags;
  }
  // Two bare kings are a draw at once, so each colour gets one draw.
  EXPECT_EQ(
      PlayMatch("--games=2", BookFrom("k7/8/8/8/8/8/8/K7 w - - 0 1")).tallies.back().outcome_counts,
      (Counts{{{0, 0}, {1, 1}, {0, 0}}}));
}

// The player index starts at 0 here, while the flags and reports start at 1. A colour's setting
// beats a player's, and one for both player and colour beats either: player 1 as White gets 3, not
// 2.
TEST(Tournament, ASideTakesEachSettingFromTheNearestContext) {
  MatchOptions options("--visits=1 --player1.visits=2 --white.visits=3 --player2.white.visits=4");
  EXPECT_EQ(SideOptions(options.dict(), 1, kBlack).Get(kVisitsId), 1);
  EXPECT_EQ(SideOptions(options.dict(), 0, kBlack).Get(kVisitsId), 2);
  EXPECT_EQ(SideOptions(options.dict(), 0, kWhite).Get(kVisitsId), 3);
  EXPECT_EQ(SideOptions(options.dict(), 1, kWhite).Get(kVisitsId), 4);
}

TEST(Tournament, PassesOnTheThinkingThatEachSideAsksFor) {
  const MatchReports quiet = PlayMatch(kThreePlies);
  EXPECT_THAT(quiet.best_moves, IsEmpty());
  EXPECT_THAT(quiet.info_batches, IsEmpty());

  const MatchReports verbose = PlayMatch("--visits=200 --verbose-thinking" + kThreePlies);
  EXPECT_THAT(verbose.best_moves, IsEmpty());
  EXPECT_GT(verbose.info_batches.size(), 4);

  const MatchReports brief = PlayMatch("--visits=200 --player2.move-thinking" + kThreePlies);
  ASSERT_EQ(brief.best_moves.size(), 2);
  ASSERT_EQ(brief.info_batches.size(), 2);
  const BestMoveInfo& move = brief.best_moves[0];
  const ThinkingInfo& info = brief.info_batches[0].at(0);
  // Player 2 has Black in game 0, so its first best move is the second move of that game.
  EXPECT_EQ(move.bestmove, brief.games.at(0).moves.at(1));
  EXPECT_EQ(std::tie(move.player, move.game_id, move.is_black), std::tuple(2, 0, true));
  EXPECT_EQ(std::tie(info.player, info.game_id, info.is_black), std::tuple(2, 0, true));
  EXPECT_GE(info.nodes, 200);
}

TEST(Tournament, LoadsEachNetworkOnce) {
  const auto networks_loaded = [](const std::string& flags) {
    const std::string log = StderrOf([&] { PlayMatch("--games=0 " + flags); });
    // Splitting at n occurrences gives n + 1 pieces, hence the subtraction. Networks are loaded
    // even for a match of no games.
    return StrSplit(log, "Creating backend").size() - 1;
  };
  EXPECT_EQ(networks_loaded(""), 1);
  EXPECT_EQ(networks_loaded("--player2.black.backend-opts=seed=1"), 2);
}

// The uniform backend yields a net_q of zero. Player 1 may already have evaluated the position
// that player 2 searches next, so a cache shared between their networks would show up as a nonzero
// value in the second record.
TEST(Tournament, NoSideGetsTheEvaluationsOfAnotherNetwork) {
  const MatchReports match =
      PlayMatch("--training --temperature=0 --player2.backend-opts=uniform=true" + kThreePlies);
  const std::vector<V6TrainingData> records = ReadRecords(match.games.at(0).training_file);
  EXPECT_NE(records.at(0).net_q, 0.0f);
  EXPECT_EQ(records.at(1).net_q, 0.0f);
}

// Only the start of each message is compared. The last case sets no limit on games, so the run
// returns only if the error from one game also stops the others.
TEST(Tournament, ReportsWhatKeepsItFromPlaying) {
  const struct {
    const char* flags;
    const char* message;
  } kCases[] = {
      {"--player2.black.visits=-1", "Please define --visits, --playouts or --movetime"},
      {"--openings-pgn=missing.pgn", "Opening book file not found."},
      {"--white.opening-stop-prob=0.1 --black.opening-stop-prob=0.2",
       "Stop probabilities must be both equal or zero!"},
      {"--training --player2.backend-opts=input_mode=2",
       "Can't mix networks with different input format!"},
      {"--backend-opts=input_mode=77", "Unsupported input plane encoding 77"},
      {"--training --visits=1 --games=-1 --parallelism=4", "Search generated invalid data!"},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT([&] { PlayMatch(test.flags); }, Raises(StartsWith(test.message)));
  }
}

TEST(Tournament, AGameWhoseFileFailsIsNotReportedAndEndsTheTournament) {
  // This comes before the limit on file sizes is in force, so that the failure comes from writing
  // the game's file.
  CreateUserCacheDirectory();
  // Atomic, because the games run in parallel and may report from different threads.
  std::atomic<int> reports = 0;
  const auto count = [&](const auto&) { ++reports; };
  SelfPlayTournament tournament(
      MatchOptions("--training --games=-1 --parallelism=4" + kThreePlies).dict(), kIgnore, kIgnore,
      count, count);
  const auto run = [&] {
    // Lives only as long as the run. The exception destroys it on its way out, so the limit is
    // lifted before the test framework writes anything.
    const FullDisk full_disk;
    tournament.RunBlocking();
  };
  EXPECT_THAT(run, Raises(StartsWith("Unable to write into ")));
  // Both games and tallies are counted, so this also rules out a final tally.
  EXPECT_EQ(reports, 0);
  // This would reach a failed game that was still listed as running.
  tournament.AbortGames();
}

TEST(Tournament, AStopLetsTheRunningGameFinish) {
  std::vector<TournamentInfo> tallies;
  // The callback needs the tournament that it is passed to. An optional gives it something to
  // refer to before construction, and it is not called until the run starts.
  std::optional<SelfPlayTournament> tournament;
  tournament.emplace(
      MatchOptions("--games=-1 --move-thinking" + kThreePlies).dict(),
      [&](const BestMoveInfo&) { tournament->RequestStop(); }, kIgnore, kIgnore,
      [&](const TournamentInfo& tally) { tallies.push_back(tally); });
  tournament->RunBlocking();
  // Exactly one tally: the running game was completed, no other was started, and a stopped match
  // sends no final tally.
  EXPECT_THAT(tallies, ElementsAre(Field(&TournamentInfo::is_finished, false)));
}

}  // namespace
}  // namespace tyxlab
