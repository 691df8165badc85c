/*
 * Sets up what the games share, then runs workers that draw game numbers until the limit or a
 * stop. The constructor resolves options, networks, caches and limits for each pairing of player
 * and colour. RunBlocking() plays on the calling thread or on several others, and Wait() joins
 * those and reports the tally. Errors from workers are stored under the state lock and rethrown
 * only after that.
 */
#include "selfplay/tournament.h"

#include <limits>
#include <utility>

#include "utils/exception.h"
#include "utils/random.h"

namespace tyxlab {
namespace {

template <typename Function>
void ForEachSide(Function function) {
  for (const int player : {0, 1}) {
    for (const Colour colour : {kWhite, kBlack}) function(player, colour);
  }
}

// A total of 10 gives 10, and kPlayWholeBook with 500 games in the book gives 500. Other negative
// totals, or an empty book, leave the series practically unlimited.
int64_t GameLimit(int total_games, int64_t games_in_book) {
  if (total_games >= 0) return total_games;
  if (total_games == kPlayWholeBook && games_in_book > 0) return games_in_book;
  // The game numbers run out here.
  return std::numeric_limits<int>::max();
}

}  // namespace

SelfPlayTournament::SelfPlayTournament(const OptionsDict& options, BestMoveCallback on_best_move,
                                       ThinkingCallback on_info, GameCallback on_game,
                                       TournamentCallback on_tournament)
    : on_best_move_(std::move(on_best_move)),
      on_info_(std::move(on_info)),
      on_game_(std::move(on_game)),
      on_tournament_(std::move(on_tournament)),
      total_games_(options.Get(kTotalGamesId)),
      share_trees_(options.Get(kShareTreesId)),
      parallelism_(options.Get(kParallelGamesId)),
      training_(options.Get(kTrainingId)),
      resign_playthrough_(options.Get(kResignPlaythroughId)),
      player1_black_first_(total_games_ != 1 && Random::Get().GetInt(0, 1) == 1),
      openings_(options) {
  ForEachSide([&](int player, Colour colour) {
    side_options_[player][colour].CopyVisibleValues(SideOptions(options, player, colour));
  });
  // The order matters: caches are keyed by the network pointers that LoadNetworks() fills in, and
  // ReadLimits() reads the options copied above.
  LoadNetworks(options);
  CreateCaches(options);
  ReadLimits();
  tablebase_ = LoadTablebase(options.Get(kSyzygyTablebaseId));
}

SelfPlayTournament::~SelfPlayTournament() {
  // Cancelling first keeps Wait() from sitting through whole games. It also sets the stop flag, so
  // destruction sends no final tally.
  AbortGames();
  Wait();
}

void SelfPlayTournament::LoadNetworks(const OptionsDict& options) {
  ForEachSide([&](int player, Colour colour) {
    const OptionsDict& side = SideOptions(options, player, colour);
    // Sides with equal configurations get the same entry, so four equal sides load one network.
    std::unique_ptr<Network>& network = network_pool_[NetworkFactory::BackendConfiguration(side)];
    if (!network) network = NetworkFactory::LoadNetwork(side);
    side_networks_[player][colour] = network.get();
  });
}

void SelfPlayTournament::CreateCaches(const OptionsDict& options) {
  ForEachSide([&](int player, Colour colour) {
    const int owner = share_trees_ ? 0 : player;
    const int capacity = options.GetSubdict(kPlayerNames[owner]).Get(kNNCacheSizeId);
    // An existing cache is kept, along with its first capacity, when both colours use one network.
    // Map elements do not move, so the stored pointers stay valid as more are added.
    const auto entry = player_caches_[owner].try_emplace(side_networks_[player][colour], capacity);
    side_caches_[player][colour] = &entry.first->second;
  });
}

void SelfPlayTournament::ReadLimits() {
  ForEachSide([&](int player, Colour colour) {
    const OptionsDict& side = side_options_[player][colour];
    const MoveLimits limits{.visits = side.Get(kVisitsId),
                            .playouts = side.Get(kPlayoutsId),
                            .movetime = side.Get(kTimeMsId)};
    // One limit is enough, but each of the four sides needs its own.
    if (limits.visits == kNoLimit && limits.playouts == kNoLimit && limits.movetime == kNoLimit) {
      throw Exception(
          "Please define --visits, --playouts or --movetime, otherwise it's not clear when to stop "
          "search.");
    }
    side_limits_[player][colour] = limits;
  });
}

void SelfPlayTournament::RunBlocking() {
  if (parallelism_ == 1) {
    Worker();
  } else {
    StartAsync();
  }
  Wait();
  const std::lock_guard lock(state_lock_);
  if (first_error_) std::rethrow_exception(first_error_);
}

// A stop may come first, and its Wait() find no thread to join. The threads that start after it get
// no game number, so no game outlasts that Wait().
void SelfPlayTournament::StartAsync() {
  const std::lock_guard lock(threads_lock_);
  try {
    while (game_threads_.size() < parallelism_) game_threads_.emplace_back([this] { Worker(); });
  } catch (...) {
    // The threads already started finish their current games and take no more. RunBlocking() joins
    // them and then throws this error.
    StopForError(std::current_exception());
  }
}

void SelfPlayTournament::Worker() {
  try {
    while (const std::optional<int> game_number = TakeGameNumber()) PlayOneGame(*game_number);
  } catch (...) {
    // An exception that left a thread's function would terminate the program, so it is stored for
    // RunBlocking() instead.
    StopForError(std::current_exception());
  }
}

std::optional<int> SelfPlayTournament::TakeGameNumber() {
  const std::lock_guard lock(state_lock_);
  // Checking and counting under one lock hands out each number once, from 0 up to the limit minus
  // 1.
  if (stop_requested_ || games_started_ >= GameLimit(total_games_, openings_.GamesInBook())) {
    return std::nullopt;
  }
  return games_started_++;
}

void SelfPlayTournament::StopForError(std::exception_ptr error) {
  const std::lock_guard lock(state_lock_);
  stop_requested_ = true;
  // Later errors are dropped, so the caller sees the one that began the stop.
  if (!first_error_) first_error_ = std::move(error);
}

void SelfPlayTournament::RequestStop() {
  const std::lock_guard lock(state_lock_);
  stop_requested_ = true;
}

void SelfPlayTournament::AbortGames() {
  const std::lock_guard lock(state_lock_);
  stop_requested_ = true;
  abort_requested_ = true;
  for (SelfPlayGame* game : running_games_) game->Cancel();
}

void SelfPlayTournament::Wait() {
  {
    const std::lock_guard lock(threads_lock_);
    // Destroying a jthread joins it. The state lock must not be held here, since workers need it
    // to ask for their next game and the join would never end.
    game_threads_.clear();
  }
  const std::lock_guard lock(state_lock_);
  // The flag makes repeated calls harmless: the final tally goes out once, and not at all after a
  // stop.
  if (stop_requested_ || tally_.is_finished) return;
  tally_.is_finished = true;
  on_tournament_(tally_);
}

}  // namespace tyxlab
