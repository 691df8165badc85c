/*
 * Checks which opening each game gets: the order in which a book is walked, the reuse of discarded
 * positions, and the chance of leaving a line early. Random modes are judged by properties that
 * hold for practically any run.
 */
#include "selfplay/openings.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

#include "selfplay/match.h"

namespace tyxlab {
namespace {

constexpr char kBook[] = "1. a3 *\n\n1. b3 *\n\n1. c3 *\n";

// A letter for each game: the file of its first move.
std::string FirstFiles(const char* flags, int games) {
  // The options and the book file are gone after this statement, so the source must read the book
  // while it is constructed.
  OpeningSource source(MatchOptions(flags, kBook).dict());
  std::string files;
  for (int game = 0; game < games; ++game) files += source.Take(game).moves.at(0).as_string()[0];
  return files;
}

TEST(Openings, EachModeWalksTheBookInItsOwnOrder) {
  EXPECT_EQ(FirstFiles("", 7), "abcabca");
  EXPECT_EQ(FirstFiles("--mirror-openings", 7), "aabbcca");
  EXPECT_EQ(FirstFiles("--mirror-openings --openings-mode=random", 7), "aabbcca");

  const std::string drawn = FirstFiles("--openings-mode=random", 200);
  EXPECT_THAT(drawn, testing::IsSupersetOf({'a', 'b', 'c'}));
  // A line drawn twice in a row shows that draws are independent; 200 draws without one are
  // practically impossible.
  EXPECT_NE(std::ranges::adjacent_find(drawn), drawn.end());

  std::set<std::string> orders;
  for (int i = 0; i < 20; ++i) orders.insert(FirstFiles("--openings-mode=shuffled", 6));
  EXPECT_GT(orders.size(), 1);
  for (const std::string& order : orders) {
    EXPECT_THAT(order.substr(0, 3), testing::UnorderedElementsAre('a', 'b', 'c'));
    // The second pass repeats the shuffled order of the first.
    EXPECT_EQ(order.substr(0, 3), order.substr(3));
  }
}

TEST(Openings, DiscardedPositionsAreBoundedAndUsedOnce) {
  const auto count_used = [](const char* flags) {
    OpeningSource source(MatchOptions(flags).dict());
    // Adds 50 more than the 10,000 that are kept. Take then runs out of them, and without a book
    // the remaining games start with no moves.
    for (int i = 0; i < 10'050; ++i) source.AddDiscarded({.moves = {Move("h2h4")}});
    int used = 0;
    for (int game = 0; game < 11'000; ++game) used += !source.Take(game).moves.empty();
    return used;
  };
  EXPECT_EQ(count_used("--discarded-start-chance=100"), 10'000);
  // A quarter of 11,000 games is 2750, and the margin is almost nine standard deviations.
  EXPECT_NEAR(count_used("--discarded-start-chance=25"), 2750, 400);
  EXPECT_EQ(count_used(""), 0);
}

TEST(Openings, TheStopChanceSpreadsStartsOverTheLine) {
  // With 9 plies left there are 10 places to stop, so the chance is raised to 1/10. If only one
  // side stops, 4 plies leave three places, hence 1/3. A higher chance stays as it is, and zero
  // stays zero.
  EXPECT_FLOAT_EQ(OpeningStopChance(0.01f, 0.01f, 9), 0.1f);
  EXPECT_FLOAT_EQ(OpeningStopChance(0.01f, 0.01f, 4), 0.2f);
  EXPECT_FLOAT_EQ(OpeningStopChance(0.01f, 0.0f, 4), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(OpeningStopChance(0.5f, 0.5f, 9), 0.5f);
  EXPECT_EQ(OpeningStopChance(0.0f, 0.5f, 9), 0.0f);
}

}  // namespace
}  // namespace tyxlab
