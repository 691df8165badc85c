// From the parameters of "go" to the stopper of that move. A manager lives for one game, so that it
// can carry saved time and what it has learned from move to move.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chess/uciloop.h"
#include "mcts/node.h"
#include "mcts/stoppers/stopper.h"
#include "utils/optionsparser.h"

namespace tyxlab {

class TimeManager {
 public:
  virtual ~TimeManager() = default;

  // The stopper for a search of the tree's head, or null when this manager sets it no limit. A
  // stopper reports back to its manager, so its search must be destroyed before the manager is, and
  // before the next stopper is asked for.
  virtual std::unique_ptr<SearchStopper> GetStopper(const GoParams& params,
                                                    const NodeTree& tree) = 0;
};

// The option values that a manager is built from. It reads all others afresh for each move.
struct TimeManagerConfiguration {
  TimeManagerConfiguration() = default;
  explicit TimeManagerConfiguration(const OptionsDict& options);

  bool operator==(const TimeManagerConfiguration&) const = default;

  // A manager's name with its parameters, such as "legacy(steepness=7.5)".
  std::string description;
  int64_t move_overhead_ms = 0;
};

// Declares the UCI engine's options for stoppers and time managers.
void PopulateTimeManagementOptions(OptionsParser* options);

// The manager that the options describe, or an Exception. Its stoppers are never null, and also
// keep the limits on nodes, depth, move time and memory. The options must outlive it.
std::unique_ptr<TimeManager> MakeTimeManager(const OptionsDict& options);

}  // namespace tyxlab
