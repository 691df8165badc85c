#include "mcts/worker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <shared_mutex>

#include "utils/logging.h"

namespace tyxlab {
namespace {

// How long a worker waits when all that it picked is being evaluated by others.
constexpr std::chrono::milliseconds kIdlePause{10};
constexpr std::chrono::milliseconds kRateLimitPause{1};

template <typename Work>
void RunOrAbort(Work work) {
  try {
    work();
  } catch (const std::exception& error) {
    LOG_STDERR << "Unhandled exception in worker thread: " << error.what();
    std::abort();
  }
}

int CountLeaves(std::span<const NodeToProcess> entries) {
  return static_cast<int>(std::count_if(
      entries.begin(), entries.end(), [](const NodeToProcess& entry) { return !entry.collision; }));
}

// The number of entries up to and including that many leaves.
size_t LengthOfLeaves(std::span<const NodeToProcess> entries, int leaves) {
  size_t length = 0;
  while (leaves > 0) leaves -= !entries[length++].collision;
  return length;
}

}  // namespace

void SearchWorker::RunThread(Search* search, int thread_index) {
  RunOrAbort([&] {
    SearchWorker worker(search, thread_index);
    LOG_FILE << "Started search thread.";
    do {
      worker.ExecuteOneIteration();
    } while (!search->stop_requested_);
  });
}

SearchWorker::SearchWorker(Search* search, int thread_index)
    : search_(search),
      params_(search->params_),
      task_workspaces_(params_.tasks.workers + 1, TaskWorkspace(search->game_history_)),
      tasks_(params_.tasks.workers, [this](PickTask& task, int thread) {
        RunOrAbort([&] { RunTask(task, &task_workspaces_[thread]); });
      }) {
  search_->network_->InitThread(thread_index);
  minibatch_.reserve(2 * params_.minibatch_size);
}

void SearchWorker::ExecuteOneIteration() {
  StartBatch();
  if (!TakeSearcherSlot()) return;
  GatherMinibatch();
  PublishCollisions();
  MaybePrefetch();
  ReleaseSearcherSlot();
  Evaluate();
  BackUp();
  ReportAndPace();
}

void SearchWorker::StartBatch() {
  minibatch_.clear();
  out_of_order_count_ = 0;
  computation_.reset();
  computation_.emplace(search_->network_->NewComputation(), search_->nn_cache_);
  computation_->Reserve(params_.minibatch_size);
}

// A search that was stopped before its first playout still needs one, to have a move to send.
bool SearchWorker::TakeSearcherSlot() {
  if (params_.max_concurrent_searchers == 0) return true;
  search_->searcher_slots_.Acquire();
  if (!search_->IsStoppedWithRootEvaluated()) return true;
  ReleaseSearcherSlot();
  return false;
}

void SearchWorker::ReleaseSearcherSlot() {
  if (params_.max_concurrent_searchers != 0) search_->searcher_slots_.Release();
}

void SearchWorker::GatherMinibatch() {
  int collision_budget = GetCollisionBudget();
  int gathered = 0;
  while (true) {
    const int budget = std::min({params_.minibatch_size - gathered, collision_budget,
                                 params_.max_out_of_order_evals - out_of_order_count_});
    if (budget <= 0 || (gathered > 0 && ShouldEvaluateEarly())) return;

    const size_t first = minibatch_.size();
    PickNodes(budget);
    ProcessPicked(first);
    SettleEarlyResults(first);
    QueueEvaluations(EntriesFrom(first));
    gathered += CountLeaves(EntriesFrom(first));
    if (!SpendCollisionBudget(first, &collision_budget)) return;
  }
}

// Near its end, a search affords no more collisions than a tree of the remaining size would.
int SearchWorker::GetCollisionBudget() const {
  const int64_t remaining = std::max<int64_t>(stopper_hints_.remaining_playouts(), 1);
  const std::shared_lock lock(search_->tree_lock_);
  return params_.collisions.BudgetFor(std::min<int64_t>(search_->root_->GetN(), remaining));
}

// A larger batch is of no use when the backend has nothing to do for it, or stands idle.
bool SearchWorker::ShouldEvaluateEarly() const {
  const int misses = computation_->GetCacheMisses();
  if (misses == 0) return true;
  const int threads = search_->search_thread_count_;
  return threads > 1 && misses > params_.idling_minimum_work &&
         threads - search_->backend_waiters_ > params_.thread_idling_threshold;
}

void SearchWorker::PickNodes(int budget) {
  const std::lock_guard lock(search_->tree_lock_);
  PickNodesToExtendTask(search_->root_, {}, budget, &minibatch_, main_workspace());
  for (PickTask& task : tasks_.Finish()) {
    std::move(task.gathered.begin(), task.gathered.end(), std::back_inserter(minibatch_));
  }
}

// The search thread keeps the last chunk for itself.
void SearchWorker::ProcessPicked(size_t first) {
  std::span<NodeToProcess> rest = EntriesFrom(first);
  const SearchParams::Tasks& tasks = params_.tasks;
  const int leaves = CountLeaves(rest);
  if (tasks.workers > 0 && leaves >= tasks.minimum_processing_work) {
    const int chunks = std::clamp(leaves / tasks.minimum_per_task_processing, 2, tasks.workers + 1);
    for (int i = 1; i < chunks; ++i) {
      const size_t length = LengthOfLeaves(rest, leaves / chunks);
      if (!tasks_.TryPublish({.kind = PickTask::Kind::kProcess, .entries = rest.first(length)})) {
        break;
      }
      rest = rest.subspan(length);
    }
  }
  ProcessPickedTask(rest, main_workspace());
  tasks_.Finish();
}

void SearchWorker::RunTask(PickTask& task, TaskWorkspace* workspace) {
  if (task.kind == PickTask::Kind::kProcess) return ProcessPickedTask(task.entries, workspace);
  PickNodesToExtendTask(task.start_node, task.moves_to_start, task.visit_budget, &task.gathered,
                        workspace);
}

// An early result changes the scores that led to this pass's collisions, so those are taken back
// with it, and the next pass picks afresh.
void SearchWorker::SettleEarlyResults(size_t first) {
  const std::span<NodeToProcess> entries = EntriesFrom(first);
  const auto has_verdict = [](const NodeToProcess& entry) { return entry.verdict.has_value(); };
  const auto is_done = [](const NodeToProcess& entry) { return entry.done_out_of_order; };
  const bool any_done = std::any_of(entries.begin(), entries.end(), is_done);
  if (!any_done && std::none_of(entries.begin(), entries.end(), has_verdict)) return;

  std::unique_lock lock(search_->tree_lock_);
  for (const NodeToProcess& entry : entries) {
    if (has_verdict(entry)) ApplyVerdict(entry.node, *entry.verdict);
  }
  if (!any_done) return;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->collision) {
      search_->AddCollisionVisits(entry->node, -entry->visits);
    } else if (is_done(*entry)) {
      DoBackupUpdateSingleNode(*entry);
      ++out_of_order_count_;
    }
  }
  lock.unlock();

  const auto is_settled = [&](const NodeToProcess& entry) {
    return entry.collision || is_done(entry);
  };
  minibatch_.erase(std::remove_if(minibatch_.begin() + first, minibatch_.end(), is_settled),
                   minibatch_.end());
}

// Tells whether gathering may go on. A collision that took a whole pass is raised to what further
// passes would have added to it, which saves running them.
bool SearchWorker::SpendCollisionBudget(size_t first, int* budget) {
  for (NodeToProcess& entry : EntriesFrom(first)) {
    if (!entry.collision) continue;
    if (entry.visit_limit > 0 && entry.visits < *budget) {
      const int raised = std::min(entry.visit_limit, *budget);
      const std::lock_guard lock(search_->tree_lock_);
      search_->AddCollisionVisits(entry.node, raised - entry.visits);
      entry.visits = raised;
    }
    if (entry.visits >= *budget || search_->stop_requested_) return false;
    *budget -= entry.visits;
  }
  return true;
}

// From here on the other workers count this one as busy with the backend.
void SearchWorker::PublishCollisions() {
  ++search_->backend_waiters_;
  const std::lock_guard lock(search_->tree_lock_);
  for (const NodeToProcess& entry : minibatch_) {
    if (entry.collision) search_->pending_collisions_.emplace_back(entry.node, entry.visits);
  }
}

void SearchWorker::Evaluate() {
  computation_->ComputeBlocking();
  --search_->backend_waiters_;
  FetchResults();
}

void SearchWorker::ReportAndPace() {
  search_->CheckProgress(&iteration_stats_, &stopper_hints_);
  if (!made_progress_) search_->SleepUnlessStopped(kIdlePause);
  while (!search_->stop_requested_ && search_->IsOverRateLimit()) {
    search_->SleepUnlessStopped(kRateLimitPause);
  }
}

}  // namespace tyxlab
