/*
 * Runs published tasks on whichever thread claims them first. Three growing counts track tasks as
 * published, taken and completed, and a task's slot is its number less first_task_. Helpers sleep
 * until a task is added, while the owner claims work inside Finish().
 */
#include "mcts/tasks.h"

#include <utility>

#include "utils/mutex.h"

namespace tyxlab {

TaskPool::TaskPool(int helper_count, TaskRunner run) : run_(std::move(run)) {
  for (int thread = 1; thread <= helper_count; ++thread) {
    task_threads_.emplace_back(
        [this, thread](const std::stop_token& stop) { TaskThreadMain(thread, stop); });
  }
}

bool TaskPool::TryPublish(PickTask task) {
  {
    const std::lock_guard lock(tasks_mutex_);
    const uint64_t place = task_count_ - first_task_;
    if (place == kMaxTasks) return false;
    tasks_[place] = std::move(task);
    // Raised only after the slot is filled, since claimers go by this count. Holding the mutex
    // keeps a helper from missing the wake-up between its check and its sleep.
    ++task_count_;
  }
  task_added_.notify_one();
  return true;
}

std::span<PickTask> TaskPool::Finish() {
  SpinWait wait;
  while (true) {
    // Read in this order, equal counts mean that no task is left to publish another.
    const uint64_t completed = tasks_completed_;
    if (completed == task_count_) {
      // If first_task_ was 40 and 47 tasks have completed, slots 0 to 6 are returned and the next
      // task goes into slot 0.
      const uint64_t first = std::exchange(first_task_, completed);
      return std::span(tasks_).first(completed - first);
    }
    if (!RunUnclaimedTask(0)) wait.Pause();
  }
}

void TaskPool::TaskThreadMain(int thread, const std::stop_token& stop) {
  const auto has_unclaimed_task = [this] { return tasks_taken_ < task_count_; };
  while (true) {
    {
      std::unique_lock lock(tasks_mutex_);
      if (!task_added_.wait(lock, stop, has_unclaimed_task)) return;
    }
    while (SpinBriefly(has_unclaimed_task)) RunUnclaimedTask(thread);
  }
}

bool TaskPool::RunUnclaimedTask(int thread) {
  uint64_t next = tasks_taken_;
  do {
    if (next >= task_count_) return false;
  } while (!tasks_taken_.compare_exchange_weak(next, next + 1));
  run_(tasks_[next - first_task_], thread);
  ++tasks_completed_;
  return true;
}

}  // namespace tyxlab
