// The rules that end a search: fixed limits, two rules that end it early when more search is not
// worth its time, and the chain that combines them. Each says in the log why it stopped.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mcts/stoppers/stopper.h"
#include "utils/mutex.h"

namespace tyxlab {

// Stops as soon as one member does. Members are asked in order, so each sees the hints of those
// before it.
class ChainedSearchStopper : public SearchStopper {
 public:
  // A null stopper is ignored.
  void AddStopper(std::unique_ptr<SearchStopper> stopper);

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;
  void OnSearchDone(const IterationStats& stats) override;

 private:
  std::vector<std::unique_ptr<SearchStopper>> stoppers_;
};

class TimeLimitStopper : public SearchStopper {
 public:
  // The deadline counts from the start of the move.
  explicit TimeLimitStopper(int64_t deadline_ms) : deadline_ms_(deadline_ms) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

 protected:
  int64_t deadline_ms() const { return deadline_ms_; }

 private:
  const int64_t deadline_ms_;
};

// Limits the root's visits, those of earlier searches included.
class VisitsStopper : public SearchStopper {
 public:
  // A limit of 0 is no limit.
  VisitsStopper(int64_t limit, bool populate_hints)
      : limit_(limit == 0 ? kUnlimitedVisits : limit), populate_hints_(populate_hints) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

 private:
  const int64_t limit_;
  const bool populate_hints_;
};

// Limits the visits to the nodes that fit beside a full evaluation cache. When none fits, it warns
// on standard error and sets no limit, since the engine must still find a move.
class MemoryWatchingStopper : public VisitsStopper {
 public:
  MemoryWatchingStopper(int cache_size, int ram_limit_mb, bool populate_hints);
};

// Limits the playouts of this search alone.
class PlayoutsStopper : public SearchStopper {
 public:
  PlayoutsStopper(int64_t limit, bool populate_hints)
      : limit_(limit), populate_hints_(populate_hints) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

 private:
  const int64_t limit_;
  const bool populate_hints_;
};

// Limits the average depth of the playouts.
class DepthStopper : public SearchStopper {
 public:
  explicit DepthStopper(int depth) : depth_(depth) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

 private:
  const int depth_;
};

// Stops when the last `interval` or more nodes barely changed how the root's visits are spread: by
// less than `min_gain` of Kullback-Leibler divergence a node.
class KldGainStopper : public SearchStopper {
 public:
  KldGainStopper(double min_gain, int interval) : min_gain_(min_gain), interval_(interval) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

 private:
  const double min_gain_;
  const int interval_;

  // Guards the members below.
  Mutex mutex_;
  std::vector<uint32_t> previous_visits_;
  double previous_child_nodes_ = 0.0;
};

// Stops when the choice is forced, or when no move can catch up with the most visited one in the
// playouts left, divided by `factor`. It reads the hints, so it belongs at the end of a chain.
class SmartPruningStopper : public SearchStopper {
 public:
  SmartPruningStopper(double factor, int64_t minimum_batches)
      : factor_(factor), minimum_batches_(minimum_batches) {}

  bool ShouldStop(const IterationStats& stats, StoppersHints* hints) override;

 private:
  const double factor_;
  const int64_t minimum_batches_;

  // Guards the member below.
  Mutex mutex_;
  // Milliseconds since the start of the move.
  std::optional<int64_t> first_evaluation_time_;
};

}  // namespace tyxlab
