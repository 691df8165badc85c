/*
 * Checks that a pool runs its callback once per published task, including tasks published from
 * inside the callback, and that a helper thread takes up work by itself.
 */
#include "mcts/tasks.h"

#include <gmock/gmock.h>

#include <future>

namespace tyxlab {
namespace {

TEST(TaskPool, RunsEachTaskOnceAlsoThoseThatTasksPublish) {
  for (const int helpers : {0, 1, 5}) {
    // A task of size n publishes two of size n - 1, and notes that it ran.
    TaskPool pool(helpers, [&pool](PickTask& task, int) {
      task.gathered.emplace_back();
      if (task.visit_budget == 1) return;
      for (int i = 0; i < 2; ++i) pool.TryPublish({.visit_budget = task.visit_budget - 1});
    });
    for (int round = 0; round < 300; ++round) {
      const int size = 1 + round % 8;
      pool.TryPublish({.visit_budget = size});
      const std::span<PickTask> tasks = pool.Finish();
      // Size 3 leads to 1 + 2 + 4 = 7 runs; larger sizes stop at kMaxTasks.
      ASSERT_EQ(tasks.size(), std::min<size_t>((1 << size) - 1, TaskPool::kMaxTasks));
      for (const PickTask& task : tasks) ASSERT_EQ(task.gathered.size(), 1u);
    }
  }
}

TEST(TaskPool, WakesAHelper) {
  std::promise<int> runner;
  TaskPool pool(1, [&](PickTask&, int thread) { runner.set_value(thread); });
  pool.TryPublish({});
  // Waiting before Finish leaves the helper, thread 1, as the only one to run the task.
  EXPECT_EQ(runner.get_future().get(), 1);
  EXPECT_EQ(pool.Finish().size(), 1u);
}

}  // namespace
}  // namespace tyxlab
