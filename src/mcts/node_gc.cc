/*
 * Takes subtrees that the tree has let go of, and frees them on one background thread, newest
 * first and outside the lock.
 */
#include "mcts/node_gc.h"

#include <utility>

namespace tyxlab {

NodeGarbageCollector gNodeGc;

NodeGarbageCollector::NodeGarbageCollector()
    : thread_([this](const std::stop_token& stop) {
        while (std::unique_ptr<Node> subtree = AwaitSubtree(stop)) subtree.reset();
      }) {}

void NodeGarbageCollector::AddToGcQueue(std::unique_ptr<Node> subtree) {
  if (!subtree) return;
  const std::lock_guard lock(mutex_);
  subtrees_.push_back(std::move(subtree));
  subtree_added_.notify_one();
}

std::unique_ptr<Node> NodeGarbageCollector::AwaitSubtree(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  // After a stop request this still returns true while subtrees are queued, so null comes only
  // with an empty queue.
  if (!subtree_added_.wait(lock, stop, [this] { return !subtrees_.empty(); })) return nullptr;
  std::unique_ptr<Node> subtree = std::move(subtrees_.back());
  subtrees_.pop_back();
  return subtree;
}

}  // namespace tyxlab
