// The stoppers that judge a search by its own progress and need no limit from outside, with their
// options. The UCI engine and self-play both end their chains with them.

#pragma once

#include "mcts/stoppers/stoppers.h"
#include "utils/optionsparser.h"

namespace tyxlab {

inline constexpr IntOptionId kKLDGainAverageIntervalId{
    {"kldgain-average-interval", "KLDGainAverageInterval",
     "Used to decide how frequently to evaluate the average KLDGainPerNode to check the "
     "MinimumKLDGainPerNode, if specified."},
    {.min = 1, .max = 10'000'000, .initial = 100}};

inline constexpr FloatOptionId kMinimumKLDGainPerNodeId{
    {"minimum-kldgain-per-node", "MinimumKLDGainPerNode",
     "If greater than 0 search will abort unless the last KLDGainAverageInterval nodes have an "
     "average gain per node of at least this much."},
    {.min = 0.0f, .max = 1.0f, .initial = 0.0f}};

inline constexpr FloatOptionId kSmartPruningFactorId{
    {"smart-pruning-factor", "SmartPruningFactor",
     "Do not spend time on the moves which cannot become bestmove given the remaining time to "
     "search. When no other move can overtake the current best, the search stops, saving the time. "
     "Values greater than 1 stop less promising moves from being considered even earlier. Values "
     "less than 1 causes hopeless moves to still have some attention. When set to 0, smart pruning "
     "is deactivated."},
    {.min = 0.0f, .max = 10.0f, .initial = 1.33f}};

inline constexpr IntOptionId kMinimumSmartPruningBatchesId{
    {"smart-pruning-minimum-batches", "SmartPruningMinimumBatches",
     "Only allow smart pruning to stop search after at least this many batches have been "
     "evaluated. It may be useful to have this value greater than the number of search threads in "
     "use."},
    {.min = 0, .max = 10'000, .initial = 0}};

// Self-play declares it too, but only the UCI engine reads it.
inline constexpr BoolOptionId kNodesAsPlayoutsId{
    {"nodes-as-playouts", "NodesAsPlayouts",
     "Treat UCI `go nodes` command as referring to playouts instead of visits."},
    false};

// Declares the five options above, in that order.
void PopulateStopperOptions(OptionsParser* options);

// Appends the stoppers that the options switch on.
void PopulateIntrinsicStoppers(ChainedSearchStopper* chain, const OptionsDict& options);

}  // namespace tyxlab
