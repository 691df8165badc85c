/*
 * Runs a search from its first thread to its one reply. Each round of CheckProgress() gathers
 * statistics, lets the stopper judge them, and then reports; the reply goes out from inside that
 * judgement. Stop() and Abort() send nothing themselves: they set flags under the counters lock
 * and wake the watchdog, and a later round acts on them. Once `reply_sent_` is set, neither a
 * reply nor an info line follows, and the watchdog leaves its loop. The destructor has to end the
 * threads before it gives back the visits still in flight.
 */
#include "mcts/search.h"

#include <algorithm>

#include "mcts/scoring.h"
#include "mcts/worker.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

constexpr int64_t kShortestWatchdogWaitMs = 1;
constexpr int64_t kLongestWatchdogWaitMs = 100;
// A move with a higher Q is worth playing on for.
constexpr float kHopelessQ = -0.98f;

// The comparison finds who is to move. With White at the root, an even distance gives false ==
// false and so White's adjustment, and an odd distance gives Black's.
float DrawScoreFor(const SearchParams::DrawScores& scores, bool black_at_root, bool odd) {
  return (odd ? scores.opponent : scores.side_to_move) +
         (odd == black_at_root ? scores.white : scores.black);
}

}  // namespace

Search::Search(const NodeTree& tree, Network* network, std::unique_ptr<UciResponder> responder,
               const MoveList& searchmoves, Clock::time_point move_start_time,
               std::unique_ptr<SearchStopper> stopper, bool infinite, const OptionsDict& options,
               NNCache* cache, SyzygyTablebase* tablebase)
    : params_(options),
      root_(tree.GetCurrentHead()),
      game_history_(tree.GetPositionHistory()),
      network_(network),
      input_format_(network->GetCapabilities().input_format),
      moves_left_supported_(network->GetCapabilities().moves_left !=
                            pbtyxlab::NetworkFormat::MOVES_LEFT_NONE),
      nn_cache_(cache),
      tablebase_(tablebase),
      move_start_time_(move_start_time),
      even_draw_score_(DrawScoreFor(params_.draw_scores, tree.IsBlackToMove(), false)),
      odd_draw_score_(DrawScoreFor(params_.draw_scores, tree.IsBlackToMove(), true)),
      root_visits_at_start_(root_->GetN()),
      reply_permitted_(!infinite),
      stopper_(std::move(stopper)),
      responder_(std::move(responder)),
      searcher_slots_(params_.max_concurrent_searchers) {
  CheckInputFormat(input_format_);
  // Moves named by the caller replace the tablebase probe altogether, so the DTZ flag and the hit
  // count then stay as they were.
  allowed_root_moves_ = searchmoves.empty() ? ProbeTablebaseAtRoot() : searchmoves;
  // A list that matches no edge of the root would leave nothing to play, so it is dropped and
  // every move is allowed.
  if (!AllowsSomeRootEdge()) allowed_root_moves_.clear();
}

Search::~Search() {
  Abort();
  Wait();
  {
    // With the threads gone, no worker will back up a batch and release these visits, so they are
    // taken back here.
    const std::lock_guard lock(tree_lock_);
    CancelPendingCollisions();
  }
  LOG_FILE << "Search destroyed.";
}

// The moves that keep the best result, or none if the tables cannot tell.
MoveList Search::ProbeTablebaseAtRoot() {
  const Position& position = game_history_.Last();
  MoveList moves;
  if (!CanProbeTablebase(position.GetBoard())) return moves;
  const bool must_progress =
      params_.syzygy_fast_play || game_history_.HasRepetitionSinceLastZeroing();
  root_dtz_ranked_ = tablebase_->root_probe(position, must_progress, &moves);
  // The WDL tables are asked only when the DTZ probe fails. Whichever answers, it counts as one
  // hit.
  if (root_dtz_ranked_ || tablebase_->root_probe_wdl(position, &moves)) ++tablebase_hits_;
  return moves;
}

bool Search::CanProbeTablebase(const ChessBoard& board) const {
  return tablebase_ && board.castlings().no_rights() &&
         board.occupied().count() <= tablebase_->max_cardinality();
}

bool Search::AllowsSomeRootEdge() const {
  const GeneratedMoves legal = game_history_.Last().GetBoard().GenerateLegalMoves();
  // A node has room for kMaxEdges edges at most, so a match among later moves would be of no use.
  return std::any_of(legal.begin(), legal.begin() + std::min<size_t>(legal.size(), Node::kMaxEdges),
                     [this](Move move) { return IsAllowedAtRoot(move); });
}

void Search::StartThreads(size_t count) {
  search_thread_count_ = static_cast<int>(count);
  const std::lock_guard lock(threads_lock_);
  // Only the first call finds the list empty, so later calls add workers but no second watchdog.
  if (threads_.empty()) threads_.emplace_back([this] { WatchdogLoop(); });
  for (size_t i = 0; i < count; ++i) {
    threads_.emplace_back(SearchWorker::RunThread, this, static_cast<int>(i));
  }
  LOG_FILE << "Search started. " << MillisecondsSince(move_start_time_) << "ms already passed.";
}

void Search::Stop() {
  const std::lock_guard lock(counters_lock_);
  reply_permitted_ = true;
  RequestStop();
  LOG_FILE << "Stopping search due to `stop` uci command.";
}

void Search::Abort() {
  const std::lock_guard lock(counters_lock_);
  // If a stop is requested and the reply permitted, the best move is already due and goes out as
  // usual. Otherwise marking it as sent suppresses it.
  if (!stop_requested_ || !reply_permitted_) {
    reply_sent_ = true;
    RequestStop();
  }
  LOG_FILE << "Aborting search, if it is still active.";
}

// Destroying a jthread joins it. The lock is held meanwhile, so no search thread may ever take it.
// The watchdog, being first in the list, is joined last.
void Search::Wait() {
  const std::lock_guard lock(threads_lock_);
  while (!threads_.empty()) threads_.pop_back();
}

void Search::RequestStop() {
  stop_requested_ = true;
  AlertWatchdog();
}

void Search::AlertWatchdog() {
  watchdog_alerted_ = true;
  // Workers paused in SleepUnlessStopped() wait on the same variable, so waking a single thread
  // could miss the one concerned.
  watchdog_wakeup_.notify_all();
}

int64_t Search::GetTotalPlayouts() const {
  const std::shared_lock lock(tree_lock_);
  return playouts_;
}

// The watchdog also sends the best move when the workers have left before it was permitted.
void Search::WatchdogLoop() {
  LOG_FILE << "Start a watchdog thread.";
  IterationStats stats;
  StoppersHints hints;
  while (true) {
    // This takes the tree lock before the counters lock, so it has to run before the counters lock
    // is taken below.
    CheckProgress(&stats, &hints);
    std::unique_lock lock(counters_lock_);
    if (reply_sent_) break;
    // A hint of 30 ms is slept as it is, 5000 ms becomes 100, and a time already past becomes 1.
    const std::chrono::milliseconds wait(
        std::clamp(hints.remaining_time_ms(), kShortestWatchdogWaitMs, kLongestWatchdogWaitMs));
    watchdog_wakeup_.wait_for(lock, wait, [this] { return watchdog_alerted_; });
    watchdog_alerted_ = false;
  }
  LOG_FILE << "End a watchdog thread.";
}

void Search::CheckProgress(IterationStats* stats, StoppersHints* hints) {
  PopulateCommonIterationStats(stats);
  MaybeTriggerStop(*stats, hints);
  MaybeOutputInfo();
}

void Search::PopulateCommonIterationStats(IterationStats* stats) {
  stats->time_since_movestart = MillisecondsSince(move_start_time_);
  const std::shared_lock tree_lock(tree_lock_);
  {
    const std::lock_guard lock(counters_lock_);
    stats->time_since_first_batch = MillisecondsSinceFirstPlayout();
    // The clock starts at the first check that sees a playout. The elapsed time was read just
    // before, so that check still reports 0.
    if (!first_playout_time_ && playouts_ > 0) first_playout_time_ = Clock::now();
  }
  stats->total_nodes = TotalNodes();
  stats->nodes_since_movestart = playouts_;
  stats->batches_since_movestart = batches_;
  stats->average_depth = AverageDepth();
  // The caller reuses the same object for every round, so whatever is accumulated below must first
  // be reset.
  stats->edge_n.clear();
  stats->win_found = false;
  stats->may_resign = true;
  stats->num_losing_edges = 0;
  stats->time_usage_hint = IterationStats::TimeUsageHint::kNormal;
  if (root_->GetN() > 0) PopulateRootStats(stats);
}

void Search::PopulateRootStats(IterationStats* stats) const {
  const float draw_score = DrawScore(true);
  const float fpu = FirstPlayUrgency(params_.root_exploration, *root_, draw_score);
  const MovesLeftUtility moves_left(params_.moves_left, moves_left_supported_, *root_);
  uint32_t most_visits = 0;
  float best_utility = -1000.0f;
  bool most_visited_is_best = true;

  for (const EdgeAndNode child : root_->Edges()) {
    const uint32_t visits = child.GetN();
    const float q = child.GetQ(fpu, draw_score);
    stats->edge_n.push_back(visits);
    if (visits > 0) {
      if (child.IsTerminal() && child.node->GetWL() > 0.0f) stats->win_found = true;
      if (child.IsTerminal() && child.node->GetWL() < 0.0f) ++stats->num_losing_edges;
      if (q > kHopelessQ) stats->may_resign = false;
    }
    if (visits > most_visits) {
      most_visits = visits;
      most_visited_is_best = false;
    }
    // Unvisited children compete with their first-play value. If a move with 100 visits has
    // utility 0.1 and a later one with 40 has 0.2, the better move is not the most visited, and
    // more time is asked for.
    if (const float utility = q + moves_left(child, q); utility >= best_utility) {
      best_utility = utility;
      most_visited_is_best = visits == most_visits;
    }
  }
  if (!most_visited_is_best) stats->time_usage_hint = IterationStats::TimeUsageHint::kNeedMoreTime;
}

void Search::MaybeTriggerStop(const IterationStats& stats, StoppersHints* hints) {
  hints->Reset();
  if (params_.nps_limit > 0.0f) hints->SetEstimatedNps(params_.nps_limit);
  // The root may have been evaluated since, but to a stopper these would show it without moves.
  if (stats.total_nodes == 0) return;

  const std::lock_guard tree_lock(tree_lock_);
  const std::lock_guard lock(counters_lock_);
  // The statistics were gathered before these locks were taken, so another thread may have replied
  // in the meantime.
  if (reply_sent_) return;
  if (!stop_requested_ && stopper_->ShouldStop(stats, hints)) RequestStop();
  // In an infinite search the stop request stands while the reply waits. Stop() permits it, and
  // the next round sends it.
  if (stop_requested_ && reply_permitted_) SendReply(stats);
}

void Search::SendReply(const IterationStats& stats) {
  // The final info must come first: it reads the best root edge, which is cleared below, and UCI
  // expects nothing about a search after its best move.
  SendUciInfo();
  EnsureBestMoveKnown();
  SendMovesStats();
  BestMoveInfo reply{.bestmove = final_move_, .ponder = final_ponder_};
  responder_->OutputBestMove(&reply);
  stopper_->OnSearchDone(stats);
  reply_sent_ = true;
  best_root_edge_ = {};
  AlertWatchdog();
}

bool Search::IsStoppedWithRootEvaluated() const {
  if (!stop_requested_) return false;
  const std::shared_lock lock(tree_lock_);
  return TotalNodes() > 0;
}

bool Search::IsOverRateLimit() const {
  if (params_.nps_limit <= 0.0f) return false;
  const std::shared_lock tree_lock(tree_lock_);
  const std::lock_guard lock(counters_lock_);
  // Until the first playout has been timed, the time since the start of the move stands in. If
  // that is 0 too, a single playout counts as too many, which also avoids dividing by zero.
  int64_t elapsed_ms = MillisecondsSinceFirstPlayout();
  if (elapsed_ms == 0) elapsed_ms = MillisecondsSince(move_start_time_);
  if (elapsed_ms == 0) return playouts_ > 0;
  return static_cast<float>(playouts_) * 1000.0f / static_cast<float>(elapsed_ms) >
         params_.nps_limit;
}

void Search::SleepUnlessStopped(std::chrono::milliseconds duration) {
  std::unique_lock lock(counters_lock_);
  // The condition is tested before waiting, so a stop already requested returns at once. Wake-ups
  // meant for the watchdog only resume the wait.
  watchdog_wakeup_.wait_for(lock, duration, [this] { return stop_requested_.load(); });
}

// The node itself is left out, and the root is the last to be counted. The node must be the root
// or lie below it, or the walk would run past the top.
void Search::AddCollisionVisits(const Node* node, int visits) {
  for (; node != root_; node = node->GetParent()) node->GetParent()->AddVisitsInFlight(visits);
}

void Search::CancelPendingCollisions() {
  // The negated count undoes exactly what was added. Clearing the list afterwards keeps it from
  // being taken back twice.
  for (const auto& [node, visits] : pending_collisions_) AddCollisionVisits(node, -visits);
  pending_collisions_.clear();
}

int64_t Search::MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace tyxlab
