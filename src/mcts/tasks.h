// The threads that help one search thread to gather a batch. That thread, the owner, publishes
// tasks and later finishes them: it runs those that nobody has claimed, so it never waits for a
// helper to wake up. A helper without work spins only briefly and then sleeps, which leaves the
// processor to the backend.

#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "mcts/minibatch.h"
#include "utils/mutex.h"

namespace tyxlab {

struct PickTask {
  enum class Kind { kGather, kProcess };

  Kind kind = Kind::kGather;

  // Gathering spreads the budget over the subtree of a visited node.
  Node* start_node = nullptr;
  MoveList moves_to_start{};
  int visit_budget = 0;
  Minibatch gathered{};

  // Processing extends the leaves among these entries.
  std::span<NodeToProcess> entries{};
};

class TaskPool {
 public:
  // The owner is thread 0, and the helpers count from 1.
  using TaskRunner = std::function<void(PickTask& task, int thread)>;

  // How many tasks may be published between two calls of Finish().
  static constexpr size_t kMaxTasks = 100;

  TaskPool(int helper_count, TaskRunner run);

  // For the owner and for running tasks. Returns false when the pool is full.
  bool TryPublish(PickTask task);

  // For the owner. Returns when every task has run, also those that tasks published. They are
  // listed in the order of their publication, and stay valid until the next one.
  std::span<PickTask> Finish();

 private:
  void TaskThreadMain(int thread, const std::stop_token& stop);
  bool RunUnclaimedTask(int thread);

  const TaskRunner run_;
  std::array<PickTask, kMaxTasks> tasks_;

  // The counts never start over, so a helper that was held up cannot claim a task of the past.
  std::atomic<uint64_t> task_count_ = 0;
  std::atomic<uint64_t> tasks_taken_ = 0;
  std::atomic<uint64_t> tasks_completed_ = 0;
  // The count at which tasks_ begins. It changes only while no task is pending.
  uint64_t first_task_ = 0;

  // Guards publishing and falling asleep. It may be taken under the tree lock.
  Mutex tasks_mutex_;
  std::condition_variable_any task_added_;

  // Last, so that they have ended before the other members go.
  std::vector<std::jthread> task_threads_;
};

}  // namespace tyxlab
