// A series of games between two players, whose colours alternate. Each game thread takes the next
// game number and plays that game to its end. The tournament owns what the games share: networks,
// caches, openings and tablebases.
//
// Locks are taken in the order threads_lock_, state_lock_, a game's own lock.

#pragma once

#include <array>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "neural/factory.h"
#include "selfplay/game.h"
#include "selfplay/openings.h"
#include "selfplay/reports.h"

namespace tyxlab {

class SelfPlayTournament {
 public:
  using BestMoveCallback = CallbackUciResponder::BestMoveCallback;
  using ThinkingCallback = CallbackUciResponder::ThinkingCallback;
  using GameCallback = std::function<void(const GameInfo&)>;
  using TournamentCallback = std::function<void(const TournamentInfo&)>;

  // Loads all that the options name, and throws if it cannot. It keeps its own copy of them, so
  // they may change while games run. The callbacks are called from many threads, the last of them
  // under the state lock.
  SelfPlayTournament(const OptionsDict& options, BestMoveCallback on_best_move,
                     ThinkingCallback on_info, GameCallback on_game,
                     TournamentCallback on_tournament);
  ~SelfPlayTournament();

  // Plays the games; call it once. An error in a game acts as RequestStop(), and is thrown from
  // here when the other games have ended.
  void RunBlocking();

  // Any thread may call these three. After the first two, no game starts and no final tally is
  // sent.
  void RequestStop();
  // Also cancels the running games.
  void AbortGames();
  // Joins the game threads, and sends the final tally if it is due. With a parallelism of 1 there
  // are none, since the games are played inside RunBlocking().
  void Wait();

 private:
  class Registration;
  // By player and colour.
  template <typename T>
  using PerSide = std::array<std::array<T, 2>, 2>;

  // In tournament.cc, for the constructor.
  void LoadNetworks(const OptionsDict& options);
  void CreateCaches(const OptionsDict& options);
  void ReadLimits();

  // In tournament.cc. Each of these takes the locks that it needs.
  void StartAsync();
  void Worker();
  std::optional<int> TakeGameNumber();
  void StopForError(std::exception_ptr error);

  // In game_driver.cc. Each of these takes the locks that it needs.
  void PlayOneGame(int game_number);
  Opening TakeOpening(int game_number);
  PlayerOptions MakeSide(int player, Colour colour, int game_number);
  void AddToTally(const SelfPlayGame& game, bool player1_black);

  // Fixed once the constructor has returned. Networks and caches have their own locks.
  const BestMoveCallback on_best_move_;
  const ThinkingCallback on_info_;
  const GameCallback on_game_;
  const TournamentCallback on_tournament_;
  const int total_games_;
  const bool share_trees_;
  const size_t parallelism_;
  const bool training_;
  // In percent.
  const float resign_playthrough_;
  const bool player1_black_first_;
  std::map<NetworkFactory::BackendConfiguration, std::unique_ptr<Network>> network_pool_;
  // A cache knows only positions, so each network needs its own. With shared trees, the second
  // player uses those of the first.
  std::array<std::map<const Network*, NNCache>, 2> player_caches_;
  PerSide<OptionsDict> side_options_;
  PerSide<Network*> side_networks_{};
  PerSide<NNCache*> side_caches_{};
  PerSide<MoveLimits> side_limits_;
  std::unique_ptr<SyzygyTablebase> tablebase_;

  // Guards this group.
  Mutex state_lock_;
  OpeningSource openings_;
  int games_started_ = 0;
  bool stop_requested_ = false;
  bool abort_requested_ = false;
  std::exception_ptr first_error_;
  // Each belongs to the thread that plays it.
  std::list<SelfPlayGame*> running_games_;
  TournamentInfo tally_;

  // Guards the threads, and is held while they are joined.
  Mutex threads_lock_;
  std::vector<std::jthread> game_threads_;
};

}  // namespace tyxlab
