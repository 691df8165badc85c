// The state of the UCI engine between commands: the network, the cache, the tablebases, the game's
// tree and time manager, and at most one search, which borrows all of them. So whatever replaces
// one of them first destroys the search.
//
// Options are applied lazily, at "go" and "ucinewgame". A running search has its own copy of their
// values, so the dictionary may change at any time between calls.

#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chess/callbacks.h"
#include "chess/position.h"
#include "chess/uciloop.h"
#include "mcts/node.h"
#include "mcts/search.h"
#include "mcts/stoppers/time_manager.h"
#include "neural/cache.h"
#include "neural/factory.h"
#include "syzygy/syzygy.h"
#include "utils/mutex.h"
#include "utils/optionsparser.h"

namespace tyxlab {

// The command thread makes every call. A call that throws leaves the controller usable.
class EngineController {
 public:
  // `sink` receives the output of every search, on that search's threads.
  EngineController(const OptionsDict& options, std::unique_ptr<UciResponder> sink);
  ~EngineController();

  static void PopulateOptions(OptionsParser* options);

  // Returns when no other operation is in progress. A running search is none.
  void AwaitIdle();
  void NewGame();
  // Keeps the text as it is; Go and GetStoredPosition find its faults.
  void StorePosition(const std::string& fen, const std::vector<std::string>& moves);
  // The position after the stored moves.
  Position GetStoredPosition() const;

  // Returns as soon as the search runs.
  void Go(const GoParams& params);
  void StopSearch();
  // Replaces the ponder search by a normal one, which inherits its tree.
  void AcceptPonderHit();

 private:
  struct StoredPosition {
    std::string fen = ChessBoard::kStartposFen;
    std::vector<std::string> moves{};
  };

  void RestartMoveClock() { move_clock_start_ = std::chrono::steady_clock::now(); }
  std::unique_ptr<UciResponder> MakeResponseChain(const std::optional<std::string>& ponder_move);

  // These run under busy_lock_. All but the first need the search to be gone.
  void SetupPosition(const std::string& fen, std::span<const std::string> moves);
  void UpdateFromUciOptions();
  void UpdateTablebase();
  void UpdateNetwork();
  void ReplaceTimeManager();

  const OptionsDict& engine_options_;
  const std::unique_ptr<UciResponder> uci_sink_;

  // Held during each operation that must be complete before "readyok".
  Mutex busy_lock_;

  std::unique_ptr<TimeManager> time_mgr_;
  std::unique_ptr<Search> active_search_;
  std::unique_ptr<NodeTree> node_tree_;
  std::unique_ptr<SyzygyTablebase> tablebase_;
  std::unique_ptr<Network> loaded_network_;
  NNCache nn_cache_;

  // The option values that the three were built from; each is rebuilt when its values change.
  TimeManagerConfiguration time_mgr_config_;
  std::string tablebase_paths_;
  NetworkFactory::BackendConfiguration loaded_config_;

  StoredPosition stored_position_;
  GoParams last_go_;
  // The interface's clock may already run when "position" or "isready" arrives, so a move is timed
  // from the last of those. With strict timing it is timed from "go".
  std::optional<std::chrono::steady_clock::time_point> move_clock_start_;
  bool strict_timing_ = false;
};

}  // namespace tyxlab
