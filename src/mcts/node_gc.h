// Frees dropped subtrees on a thread of its own, so that neither a search nor a command waits for
// millions of nodes to go.

#pragma once

#include <condition_variable>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "mcts/node.h"
#include "utils/mutex.h"

namespace tyxlab {

// Its destructor frees whatever is still queued.
class NodeGarbageCollector {
 public:
  NodeGarbageCollector();

  // Any thread may call it, under any lock. Nothing may point into the subtree afterwards.
  void AddToGcQueue(std::unique_ptr<Node> subtree);

 private:
  // Returns null once the collector is to stop.
  std::unique_ptr<Node> AwaitSubtree(const std::stop_token& stop);

  // Guards the queue. No other lock is taken, and nothing is freed, while it is held.
  Mutex mutex_;
  std::condition_variable_any subtree_added_;
  std::vector<std::unique_ptr<Node>> subtrees_;
  // Last, so that it has ended before the other members go.
  std::jthread thread_;
};

extern NodeGarbageCollector gNodeGc;

}  // namespace tyxlab
