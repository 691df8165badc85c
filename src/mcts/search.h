// One search for one move. Its search threads each run a SearchWorker, which grows the tree below
// the root, and a watchdog keeps the clock when no batch comes back. After each batch, and on each
// round of the watchdog, the stopper is asked; whichever thread first finds the search over sends
// the best move.
//
// Locks are taken in the order tree_lock_, counters_lock_. The responder is called with both held.

#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chess/callbacks.h"
#include "mcts/node.h"
#include "mcts/params.h"
#include "mcts/stoppers/stopper.h"
#include "neural/cache.h"
#include "neural/network.h"
#include "syzygy/syzygy.h"
#include "utils/mutex.h"
#include "utils/semaphore.h"

namespace tyxlab {

class Search {
 public:
  using Clock = std::chrono::steady_clock;

  // For the side to move at the root; `m` counts plies from the root.
  struct BestEval {
    float wl;
    float d;
    float m;
  };

  // Searches the tree's head. The tree, the network, the cache and the tablebase (which may be
  // null) must outlive the search; the options are read here and never again. `searchmoves` are as
  // the side to move sees the board, and none means all. An `infinite` search holds its best move
  // back until Stop(). Throws for bad draw scores and for an unknown input format.
  Search(const NodeTree& tree, Network* network, std::unique_ptr<UciResponder> responder,
         const MoveList& searchmoves, Clock::time_point move_start_time,
         std::unique_ptr<SearchStopper> stopper, bool infinite, const OptionsDict& options,
         NNCache* cache, SyzygyTablebase* tablebase);
  // Aborts and waits, and leaves no visit in flight in the tree.
  ~Search();

  // Adds `count` search threads, which must be at least one, and the watchdog if there is none.
  void StartThreads(size_t count);
  // Ends the search with a best move, which follows as soon as the root has been evaluated.
  void Stop();
  // Ends the search without a best move, unless that is already due.
  void Abort();
  // Returns when every thread has ended, and so the best move was sent or never will be.
  void Wait();

  int64_t GetTotalPlayouts() const;

  // The move that was sent, as White sees the board; the null move if there is no legal one.
  Move GetBestMove();
  // Chooses that move again, which under a temperature is a new draw. Nothing is sent.
  void ResetBestMove();
  // Whether the move is drawn under a temperature, and so may change when it is chosen again.
  bool ChoosesAtRandom() const;
  // The values of the best move without temperature. The outputs, which may be null, receive that
  // move and whether its result is proven; a root without moves or visits leaves them alone.
  BestEval GetBestEval(Move* move = nullptr, bool* is_terminal = nullptr) const;

  // What the cache holds for the root or a node below it. Empty for a null node. From outside, call
  // it only after Wait().
  NNCachePin GetCachedNNEval(const Node* node) const;

 private:
  friend class SearchWorker;

  // In search.cc. Each of these takes the locks that it needs.
  void WatchdogLoop();
  // Asks the stopper, and then sends whatever is due.
  void CheckProgress(IterationStats* stats, StoppersHints* hints);
  void PopulateCommonIterationStats(IterationStats* stats);
  void MaybeTriggerStop(const IterationStats& stats, StoppersHints* hints);
  bool IsStoppedWithRootEvaluated() const;
  bool IsOverRateLimit() const;
  void SleepUnlessStopped(std::chrono::milliseconds duration);

  // In search.cc, for the constructor.
  MoveList ProbeTablebaseAtRoot();
  bool AllowsSomeRootEdge() const;

  // In search.cc, under the tree lock.
  void PopulateRootStats(IterationStats* stats) const;
  // Counts visits as in flight on the node's ancestors up to the root, or takes them back.
  void AddCollisionVisits(const Node* node, int visits);
  void CancelPendingCollisions();
  int64_t TotalNodes() const { return playouts_ + root_visits_at_start_; }
  int AverageDepth() const {
    return static_cast<int>(depth_sum_ / std::max<int64_t>(playouts_, 1));
  }

  // In search.cc, under the counters lock.
  void RequestStop();
  void AlertWatchdog();
  // 0 before the first playout.
  int64_t MillisecondsSinceFirstPlayout() const {
    return first_playout_time_ ? MillisecondsSince(*first_playout_time_) : 0;
  }

  // In search.cc, under both locks.
  void SendReply(const IterationStats& stats);

  // In search.cc, under no lock.
  // What a draw is worth to the player who moves an odd or even number of plies below the root.
  float DrawScore(bool odd) const { return odd ? odd_draw_score_ : even_draw_score_; }
  bool IsAllowedAtRoot(Move move) const {
    const MoveList& allowed = allowed_root_moves_;
    return allowed.empty() || std::find(allowed.begin(), allowed.end(), move) != allowed.end();
  }
  bool CanProbeTablebase(const ChessBoard& board) const;
  uint64_t CacheKey(const PositionHistory& history) const {
    return history.HashLast(params_.cache_history_length + 1);
  }
  static int64_t MillisecondsSince(Clock::time_point start);

  // In best_move.cc, under the tree lock. `plies` is the parent's distance from the root.
  std::vector<EdgeAndNode> GetPlayableChildren(const Node* parent) const;
  std::vector<EdgeAndNode> GetBestChildrenNoTemperature(const Node* parent, int count,
                                                        int plies) const;
  EdgeAndNode GetBestChildNoTemperature(const Node* parent, int plies) const;
  float MoveTemperature() const;
  EdgeAndNode DrawRootChild(float temperature) const;

  // In best_move.cc, under both locks.
  void EnsureBestMoveKnown();
  void ChooseBestMove();

  // In reporting.cc. The first takes both locks, and the others run under them.
  void MaybeOutputInfo();
  bool IsInfoDue() const;
  void SendUciInfo();
  ThinkingInfo GetCommonInfo() const;
  void DescribeLine(const EdgeAndNode& line, ThinkingInfo* info) const;
  MoveList GetPrincipalVariation(EdgeAndNode line) const;
  void SendComments(const std::vector<std::string>& comments) const;

  // In move_stats.cc, under both locks.
  void SendMovesStats() const;
  std::vector<std::string> GetVerboseStats(const Node* node) const;
  std::vector<std::string> DescribeMoves(const Node* node) const;
  std::string DescribeEvaluation(const Node* node, float sign, float draw_score) const;

  // Fixed once the constructor has returned.
  const SearchParams params_;
  Node* const root_;
  const PositionHistory& game_history_;
  Network* const network_;
  const InputFormat input_format_;
  const bool moves_left_supported_;
  NNCache* const nn_cache_;
  const SyzygyTablebase* const tablebase_;
  const Clock::time_point move_start_time_;
  const float even_draw_score_;
  const float odd_draw_score_;
  // Empty when every move is allowed. Otherwise it holds at least one of the root's edges.
  MoveList allowed_root_moves_;
  // The DTZ tables chose those moves. Probing inside the tree would then only hide the way to mate.
  bool root_dtz_ranked_ = false;

  // Guards the tree, except for the edges of a leaf that is being evaluated, and this group.
  mutable std::shared_mutex tree_lock_;
  // It drops when a stale two-fold draw gives its visits back.
  int64_t root_visits_at_start_;
  int64_t playouts_ = 0;
  int64_t batches_ = 0;
  // The root counts as depth 1.
  int deepest_playout_ = 0;
  int64_t depth_sum_ = 0;
  int tablebase_hits_ = 0;
  // Empty before the first backup through a root child.
  EdgeAndNode best_root_edge_;
  const Edge* last_reported_edge_ = nullptr;
  ThinkingInfo last_reported_info_;
  // Collisions whose visits stay in flight until some worker backs up a batch, which keeps the
  // other workers off the same lines.
  std::vector<std::pair<const Node*, int>> pending_collisions_;

  // Guards this group.
  mutable Mutex counters_lock_;
  // The workers also read it without the lock.
  std::atomic<bool> stop_requested_ = false;
  bool reply_permitted_;
  // The best move was sent, or never will be.
  bool reply_sent_ = false;
  // One of those three has changed since the watchdog last looked.
  bool watchdog_alerted_ = false;
  // Also ends the pauses of the workers.
  std::condition_variable watchdog_wakeup_;
  std::optional<Clock::time_point> first_playout_time_;
  // As White sees the board.
  Move final_move_;
  Move final_ponder_;
  const std::unique_ptr<SearchStopper> stopper_;
  const std::unique_ptr<UciResponder> responder_;

  // Shared by the workers without a lock.
  Semaphore searcher_slots_;
  std::atomic<int> search_thread_count_ = 0;
  std::atomic<int> backend_waiters_ = 0;
  std::atomic<bool> bad_output_reported_ = false;

  // Guards the threads, of which the watchdog is the first. Never held with another lock of these.
  Mutex threads_lock_;
  std::vector<std::jthread> threads_;
};

}  // namespace tyxlab
