// Where the games of a tournament start: from a line of the opening book, or from a position that
// an earlier game drew and then discarded because the search had hardly looked at it.

#pragma once

#include <cstdint>
#include <vector>

#include "chess/pgn.h"
#include "utils/optionsdict.h"

namespace tyxlab {

// It has no lock of its own.
class OpeningSource {
 public:
  static constexpr size_t kMaxDiscarded = 10'000;

  // Reads the book that the mode's options name, if any. Throws if it cannot.
  explicit OpeningSource(const OptionsDict& options);

  // The games that it takes to play the whole book; 0 without one.
  int64_t GamesInBook() const;

  // A discarded position is handed out only once.
  Opening Take(int game_number);
  void AddDiscarded(const Opening& opening);

 private:
  Opening FromBook(int game_number) const;
  Opening TakeRandomDiscarded();

  const bool mirrored_;
  const bool random_;
  // In percent.
  const float discarded_start_chance_;
  std::vector<Opening> book_openings_;
  std::vector<Opening> discarded_openings_;
};

// The chance that a game leaves its opening line here, with `moves_left` still to come. Of the two
// settings, the first is that of the side to move. With equal ones, it is at least what would make
// all the remaining positions equally likely starts.
float OpeningStopChance(float our_stop_prob, float their_stop_prob, int moves_left);

}  // namespace tyxlab
