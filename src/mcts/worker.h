// The work of one search thread. Each iteration picks a batch of leaves, extends them, has the
// network evaluate them and backs the results up to the root.
//
// Picking and backing up hold the search's tree lock exclusively. Extending and evaluating hold no
// lock: a leaf with a visit in flight and none completed belongs to the worker that picked it, as
// far as its edges go, and nobody else looks at those. All else in a node changes under the lock.

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "mcts/line_history.h"
#include "mcts/minibatch.h"
#include "mcts/search.h"
#include "mcts/tasks.h"
#include "utils/mutex.h"

namespace tyxlab {

class SearchWorker {
 public:
  // The body of a search thread: iterates until the search stops, and at least once. An error here
  // cannot be answered, and ends the process with its message.
  static void RunThread(Search* search, int thread_index);

 private:
  class Descent;

  // A node with the visits that are to go through it.
  struct Branch {
    Node* node;
    int visits;
    // From the root.
    int plies;
  };

  // The scratch memory of the search thread or of one of its task threads.
  struct TaskWorkspace {
    explicit TaskWorkspace(const PositionHistory& game) : history(game) {}

    std::vector<Branch> pending_branches;
    MoveList path_moves;
    LineHistory history;
  };

  SearchWorker(Search* search, int thread_index);

  // In worker.cc: the iteration. Each step takes the locks that it needs.
  void ExecuteOneIteration();
  void StartBatch();
  bool TakeSearcherSlot();
  void GatherMinibatch();
  void PublishCollisions();
  void ReleaseSearcherSlot();
  void Evaluate();
  void ReportAndPace();

  // In worker.cc: one pass of gathering, over the entries from `first` on.
  int GetCollisionBudget() const;
  bool ShouldEvaluateEarly() const;
  void PickNodes(int budget);
  void ProcessPicked(size_t first);
  void SettleEarlyResults(size_t first);
  bool SpendCollisionBudget(size_t first, int* budget);
  std::span<NodeToProcess> EntriesFrom(size_t first) {
    return std::span(minibatch_).subspan(first);
  }
  void RunTask(PickTask& task, TaskWorkspace* workspace);

  // In selection.cc, while the search thread holds the tree lock exclusively. Tasks run in parallel
  // under that hold, on subtrees of their own.
  void PickNodesToExtendTask(Node* start, const MoveList& moves_to_start, int budget,
                             Minibatch* receiver, TaskWorkspace* workspace);
  void RevertStaleTwoFold(Node* child, int plies);

  // In extension.cc, under no lock.
  void ProcessPickedTask(std::span<NodeToProcess> entries, TaskWorkspace* workspace);
  void ExtendLeaf(NodeToProcess* entry, const Position& position);
  std::optional<TerminalVerdict> JudgeBelowRoot(const Position& position, int depth) const;
  std::optional<TerminalVerdict> ProbeTablebase(const Position& position) const;
  void PrepareEvaluation(NodeToProcess* entry, const PositionHistory& history);
  InputPlanes Encode(const PositionHistory& history, int* transform) const;
  void QueueEvaluations(std::span<NodeToProcess> entries);
  void AddNodeToComputation(const Node* node, const PositionHistory& history);
  void FetchCachedResult(NodeToProcess* entry);
  void FetchResults();
  template <typename LogitOfIndex>
  void ApplyNodeEvaluation(NodeToProcess* entry, float q, float d, float m, LogitOfIndex logit_of);
  float Sanitize(float output) const;

  // In extension.cc, under the exclusive tree lock.
  void ApplyVerdict(Node* leaf, const TerminalVerdict& verdict);

  // In prefetch.cc. The first takes the tree lock shared, and the second runs under it.
  void MaybePrefetch();
  int PrefetchIntoCache(const Node* node, int budget, bool odd);

  // In backup.cc. The first takes the tree lock exclusively, and the others run under it.
  void BackUp();
  void DoBackupUpdateSingleNode(const NodeToProcess& entry);
  void RecomputeBestRootEdge();

  TaskWorkspace* main_workspace() { return &task_workspaces_.front(); }

  Search* const search_;
  const SearchParams& params_;

  // Of the current iteration.
  Minibatch minibatch_;
  std::optional<CachingComputation> computation_;
  int out_of_order_count_ = 0;
  // It backed up at least one playout.
  bool made_progress_ = false;

  // Of the last question to the stopper.
  IterationStats iteration_stats_;
  StoppersHints stopper_hints_;

  // Tasks share the ancestors that reverting a two-fold draw changes.
  Mutex revert_mutex_;
  // By thread, as the pool numbers them.
  std::vector<TaskWorkspace> task_workspaces_;
  TaskPool tasks_;
};

}  // namespace tyxlab
