/*
 * Declares the options for the stoppers and, from their parsed values, appends up to two stoppers
 * to the caller's chain.
 */
#include "mcts/stoppers/intrinsic.h"

#include <memory>

namespace tyxlab {

void PopulateStopperOptions(OptionsParser* options) {
  options->Add(kKLDGainAverageIntervalId);
  options->Add(kMinimumKLDGainPerNodeId);
  options->Add(kSmartPruningFactorId);
  options->Add(kMinimumSmartPruningBatchesId);
  options->Add(kNodesAsPlayoutsId);
}

void PopulateIntrinsicStoppers(ChainedSearchStopper* chain, const OptionsDict& options) {
  if (const float min_gain = options.Get(kMinimumKLDGainPerNodeId); min_gain > 0) {
    chain->AddStopper(
        std::make_unique<KldGainStopper>(min_gain, options.Get(kKLDGainAverageIntervalId)));
  }
  // At the initial values only this stopper is added: the factor 1.33 passes, while a minimum gain
  // of 0 fails the test above.
  if (const float factor = options.Get(kSmartPruningFactorId); factor > 0) {
    chain->AddStopper(
        std::make_unique<SmartPruningStopper>(factor, options.Get(kMinimumSmartPruningBatchesId)));
  }
}

}  // namespace tyxlab
