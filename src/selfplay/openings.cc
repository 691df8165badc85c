/*
 * Picks the opening of each game and works out how likely a game is to leave it early. The book is
 * read once, at construction, while the discarded positions come and go as games are played.
 * Take() may draw one of these by chance, and otherwise falls back on the book, or on a default
 * Opening without one.
 */
#include "selfplay/openings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "selfplay/options.h"
#include "utils/random.h"

namespace tyxlab {
namespace {

std::vector<Opening> ReadBook(const OptionsDict& options) {
  const std::string path = options.Get(kOpeningsFileId);
  if (path.empty()) return {};
  PgnReader reader;
  reader.AddPgnFile(path);
  std::vector<Opening> book = reader.GetGames();
  if (options.Get(kOpeningsModeId) == "shuffled") Random::Get().Shuffle(book.begin(), book.end());
  return book;
}

// The list must not be empty, or the upper bound would be -1.
int RandomIndex(const std::vector<Opening>& openings) {
  return Random::Get().GetInt(0, static_cast<int>(openings.size()) - 1);
}

}  // namespace

// Both sides play the same line, so the first of them decides how it is picked.
OpeningSource::OpeningSource(const OptionsDict& options)
    : mirrored_(SideOptions(options, 0, kWhite).Get(kOpeningsMirroredId)),
      random_(SideOptions(options, 0, kWhite).Get(kOpeningsModeId) == "random"),
      discarded_start_chance_(options.Get(kDiscardedStartChanceId)),
      book_openings_(ReadBook(options)) {}

int64_t OpeningSource::GamesInBook() const {
  return std::ssize(book_openings_) * (mirrored_ ? 2 : 1);
}

Opening OpeningSource::Take(int game_number) {
  if (!discarded_openings_.empty() && Random::Get().GetFloat(100.0f) < discarded_start_chance_) {
    return TakeRandomDiscarded();
  }
  return book_openings_.empty() ? Opening() : FromBook(game_number);
}

void OpeningSource::AddDiscarded(const Opening& opening) {
  // At a chance of 0 Take() never draws from the list, so it would only fill up.
  if (discarded_start_chance_ == 0.0f) return;
  discarded_openings_.push_back(opening);
  if (discarded_openings_.size() > kMaxDiscarded) TakeRandomDiscarded();
}

Opening OpeningSource::FromBook(int game_number) const {
  if (mirrored_) return book_openings_[game_number / 2 % book_openings_.size()];
  if (random_) return book_openings_[RandomIndex(book_openings_)];
  return book_openings_[game_number % book_openings_.size()];
}

Opening OpeningSource::TakeRandomDiscarded() {
  std::swap(discarded_openings_[RandomIndex(discarded_openings_)], discarded_openings_.back());
  Opening taken = std::move(discarded_openings_.back());
  discarded_openings_.pop_back();
  return taken;
}

// With 0.1 for both sides and 3 moves left, each side has 2 turns, the total is 0.4 and the chance
// is 0.1 / 0.4 = 0.25, one in four positions. With none left only our turn counts, which gives 1.
// The early return also avoids 0 / 0 there.
float OpeningStopChance(float our_stop_prob, float their_stop_prob, int moves_left) {
  if (our_stop_prob == 0.0f) return 0.0f;
  // This position and the one at the end of the line both count.
  const int our_turns = (moves_left + 2) / 2;
  const int their_turns = (moves_left + 1) / 2;
  const float total = static_cast<float>(our_turns) * our_stop_prob +
                      static_cast<float>(their_turns) * their_stop_prob;
  return std::max(our_stop_prob, our_stop_prob / total);
}

}  // namespace tyxlab
