// Ways to question a stopper without a search, and a time manager without an engine.

#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "mcts/common_options.h"
#include "mcts/stoppers/time_manager.h"

namespace tyxlab {

// Asking may change a stopper that keeps state between calls, so the order of questions in a test
// matters.
inline bool Stops(SearchStopper& stopper, const IterationStats& stats) {
  StoppersHints hints;
  return stopper.ShouldStop(stats, &hints);
}

// Ignores the verdict. The hints start out fresh, so a limit that the stopper does not set keeps
// its default, which stands for no limit.
inline StoppersHints HintsOf(SearchStopper& stopper, const IterationStats& stats = {}) {
  StoppersHints hints;
  stopper.ShouldStop(stats, &hints);
  return hints;
}

// The time limit that holds in the state that the statistics describe.
inline int64_t DeadlineOf(SearchStopper& stopper, const IterationStats& stats = {}) {
  // Stoppers report the time left from now: 1 ms left at 999 ms means a deadline of 1000.
  return HintsOf(stopper, stats).remaining_time_ms() + stats.time_since_movestart;
}

class TimeManagerTest : public testing::Test {
 protected:
  TimeManagerTest() {
    options_.Add(kNNCacheSizeId);
    PopulateTimeManagementOptions(&options_);
    // Switched off so that a search without a real choice does not end ahead of the deadline under
    // test.
    options_.SetUciOption("SmartPruningFactor", "0");
    tree_.ResetToPosition(ChessBoard::kStartposFen, {});
  }

  // Managers remember earlier moves, so a new one is needed wherever a test must start without
  // that history.
  void NewGame(const std::string& manager) {
    options_.SetUciOption("TimeManager", manager);
    manager_ = MakeTimeManager(options_.GetOptionsDict());
  }

  void SetPosition(const std::string& side, int move_number) {
    tree_.ResetToPosition("k7/8/8/8/8/8/P7/K7 " + side + " - - 0 " + std::to_string(move_number),
                          {});
  }

  std::unique_ptr<SearchStopper> Go(const GoParams& params) {
    return manager_->GetStopper(params, tree_);
  }

  OptionsParser options_;
  NodeTree tree_;
  std::unique_ptr<TimeManager> manager_;
};

}  // namespace tyxlab
