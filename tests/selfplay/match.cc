/*
 * Runs a self-play tournament to its end inside the calling function and returns what it reported.
 * Flags are parsed as on a command line, the test defaults first and the caller's after them, and
 * a book is written to a temporary directory that lives as long as the options. The callbacks
 * append to plain lists under one shared mutex, as reports may come from several threads.
 */
#include "selfplay/match.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/training_files.h"
#include "utils/strings.h"

namespace tyxlab {

MatchOptions::MatchOptions(std::string_view flags, std::string_view book) {
  PopulateSelfPlayOptions(&parser_);
  std::vector<std::string> arguments = StrSplitAtWhitespace(
      StrCat("--weights= --backend=random --nncache=2000 --noise-epsilon=0 --visits=8 --games=1 "
             "--parallelism=1 ",
             flags));
  if (!book.empty()) arguments.push_back("--openings-pgn=" + directory_.Write("book.pgn", book));
  EXPECT_EQ(parser_.ProcessFlags(arguments), FlagsOutcome::kApplied);
}

MatchReports PlayMatch(std::string_view flags, std::string_view book) {
  CreateUserCacheDirectory();
  MatchReports reports;
  Mutex mutex;
  const auto append_to = [&](auto* list) {
    return [&mutex, list](const auto& report) {
      const std::lock_guard lock(mutex);
      list->push_back(report);
    };
  };
  // The options are a temporary that lasts until RunBlocking returns, so the book file exists
  // during the whole run.
  SelfPlayTournament(MatchOptions(flags, book).dict(), append_to(&reports.best_moves),
                     append_to(&reports.info_batches), append_to(&reports.games),
                     append_to(&reports.tallies))
      .RunBlocking();
  // Parallel games may finish in any order, but tests index them by number.
  std::sort(reports.games.begin(), reports.games.end(),
            [](const GameInfo& a, const GameInfo& b) { return a.game_id < b.game_id; });
  return reports;
}

std::string BookFrom(std::string_view fen, std::string_view moves) {
  return StrCat("[FEN \"", fen, "\"]\n\n", moves, " *\n");
}

}  // namespace tyxlab
