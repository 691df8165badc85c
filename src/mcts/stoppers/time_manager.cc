/*
 * Turns the engine's options into the time manager that supplies a move's stopper.
 * MakeTimeManager() parses the manager description, builds the one manager it names and wraps it
 * in CommonTimeManager. For each move the wrapper asks the named manager first, then chains its
 * own limits on memory, nodes, move time and depth to that answer. A named manager must take its
 * parameters while it is being built, because the dictionary they were parsed into ends with
 * MakeTimeManager(); the engine's options are kept by reference instead.
 */
#include "mcts/stoppers/time_manager.h"

#include <utility>
#include <vector>

#include "mcts/common_options.h"
#include "mcts/stoppers/intrinsic.h"
#include "mcts/stoppers/managers.h"
#include "mcts/stoppers/stoppers.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

constexpr IntOptionId kRamLimitMbId{
    {"ramlimit-mb", "RamLimitMb",
     "Maximum memory usage for the engine, in megabytes. The estimation is very rough, and can be "
     "off by a lot. For example, multiple visits to a terminal node counted several times, and the "
     "estimation assumes that all positions have 30 possible moves. When set to 0, no RAM limit is "
     "enforced."},
    {.min = 0, .max = 100'000'000, .initial = 0}};

constexpr IntOptionId kMoveOverheadId{
    {"move-overhead", "MoveOverheadMs",
     "Amount of time, in milliseconds, that the engine subtracts from it's total available time "
     "(to compensate for slow connection, interprocess communication, etc)."},
    {.min = 0, .max = 100'000'000, .initial = 200}};

constexpr StringOptionId kTimeManagerId{
    {"time-manager", "TimeManager",
     "Name and config of a time manager. Possible names are 'legacy' (default), 'smooth', "
     "'alphazero', and simple."},
    "legacy"};

// Adds to a named manager's stopper the limits that hold under every manager.
class CommonTimeManager : public TimeManager {
 public:
  CommonTimeManager(std::unique_ptr<TimeManager> named, const OptionsDict& options,
                    int64_t overhead)
      : named_(std::move(named)), options_(options), overhead_(overhead) {}

  std::unique_ptr<SearchStopper> GetStopper(const GoParams& params, const NodeTree& tree) override {
    auto chain = std::make_unique<ChainedSearchStopper>();
    chain->AddStopper(named_->GetStopper(params, tree));
    // Memory, node and depth limits also hold in an infinite search, whereas the move time and the
    // intrinsic stoppers are left out of it.
    AddNodeLimits(params, chain.get());
    if (params.movetime && !params.IsInfinite()) {
      // The overhead is paid out of the move time: 1000 ms with an overhead of 200 leaves the
      // search 800.
      chain->AddStopper(std::make_unique<TimeLimitStopper>(*params.movetime - overhead_));
    }
    if (params.depth) chain->AddStopper(std::make_unique<DepthStopper>(*params.depth));
    if (!params.IsInfinite()) PopulateIntrinsicStoppers(chain.get(), options_);
    return chain;
  }

 private:
  void AddNodeLimits(const GoParams& params, ChainedSearchStopper* chain) const {
    // The search gives up on a move that the hinted playouts cannot make the best one.
    const bool populate_hints = options_.Get(kSmartPruningFactorId) > 0;
    if (const int ram_limit_mb = options_.Get(kRamLimitMbId); ram_limit_mb != 0) {
      chain->AddStopper(std::make_unique<MemoryWatchingStopper>(options_.Get(kNNCacheSizeId),
                                                                ram_limit_mb, populate_hints));
    }
    // Stays unlimited when no node count was given or when the count is taken as playouts, yet a
    // VisitsStopper is added in either case. A count of 800 thus becomes a playouts limit of 800
    // beside unlimited visits, or else a visits limit of 800.
    int64_t visits = kUnlimitedVisits;
    if (params.nodes && options_.Get(kNodesAsPlayoutsId)) {
      chain->AddStopper(std::make_unique<PlayoutsStopper>(*params.nodes, populate_hints));
    } else if (params.nodes) {
      visits = *params.nodes;
    }
    chain->AddStopper(std::make_unique<VisitsStopper>(visits, populate_hints));
  }

  const std::unique_ptr<TimeManager> named_;
  const OptionsDict& options_;
  // Fixed when the manager is built, unlike the values read through options_, so a changed
  // overhead needs a new manager.
  const int64_t overhead_;
};

// Names must match exactly, including case, so "Legacy" ends in the exception.
std::unique_ptr<TimeManager> MakeNamedManager(const std::string& name, int64_t overhead,
                                              const OptionsDict& params) {
  if (name == "legacy") return MakeLegacyTimeManager(overhead, params);
  if (name == "alphazero") return MakeAlphazeroTimeManager(overhead, params);
  if (name == "smooth") return MakeSmoothTimeManager(overhead, params);
  if (name == "simple") return MakeSimpleTimeManager(overhead, params);
  throw Exception("Unknown time manager: [" + name + "]");
}

}  // namespace

TimeManagerConfiguration::TimeManagerConfiguration(const OptionsDict& options)
    : description(options.Get(kTimeManagerId)), move_overhead_ms(options.Get(kMoveOverheadId)) {}

void PopulateTimeManagementOptions(OptionsParser* options) {
  PopulateStopperOptions(options);
  options->Add(kRamLimitMbId);
  options->HideOption(kKLDGainAverageIntervalId);
  options->HideOption(kMinimumKLDGainPerNodeId);
  options->HideOption(kNodesAsPlayoutsId);
  options->Add(kMoveOverheadId);
  options->Add(kTimeManagerId);
}

std::unique_ptr<TimeManager> MakeTimeManager(const OptionsDict& options) {
  const TimeManagerConfiguration config(options);
  OptionsDict parsed;
  parsed.AddSubdictFromString(config.description);

  const std::vector<std::string> names = parsed.ListSubdicts();
  // No name and two names both fail here, so front() below is valid and unambiguous.
  if (names.size() != 1) {
    throw Exception(StrCat("Exactly one time manager should be specified, ", names.size(),
                           " specified instead."));
  }
  std::unique_ptr<TimeManager> named =
      MakeNamedManager(names.front(), config.move_overhead_ms, parsed.GetSubdict(names.front()));
  // Has to follow the building of the manager, which is what reads the parameters.
  parsed.CheckAllOptionsRead("");
  return std::make_unique<CommonTimeManager>(std::move(named), options, config.move_overhead_ms);
}

}  // namespace tyxlab
