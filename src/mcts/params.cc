/*
 * Declares the options of the search and copies their values into a SearchParams. On the way
 * strategy names become flags or enums, and draw scores given in hundredths become fractions. The
 * helpers that convert them read only the options, never a member, so it does not matter which
 * members are already set. BudgetFor and At then work from the copied numbers alone and do not go
 * back to the options.
 */
#include "mcts/params.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "mcts/search_options.h"
#include "utils/exception.h"

namespace tyxlab {
namespace {

// A strategy name other than "absolute" leaves fpu_absolute false, whatever the name is.
SearchParams::Exploration ReadExploration(const OptionsDict& options) {
  return {.cpuct = options.Get(kCpuctId),
          .cpuct_base = options.Get(kCpuctBaseId),
          .cpuct_factor = options.Get(kCpuctFactorId),
          .fpu_absolute = options.Get(kFpuStrategyId) == "absolute",
          .fpu_value = options.Get(kFpuValueId)};
}

// Starts from the values used elsewhere in the tree and replaces two groups of them independently.
// The three cpuct values change together behind their own switch, while the first-play strategy
// and its value change unless the strategy is "same". The root can therefore have its own
// first-play value and still share cpuct.
SearchParams::Exploration ReadRootExploration(const OptionsDict& options) {
  SearchParams::Exploration root = ReadExploration(options);
  if (options.Get(kRootHasOwnCpuctParamsId)) {
    root.cpuct = options.Get(kCpuctAtRootId);
    root.cpuct_base = options.Get(kCpuctBaseAtRootId);
    root.cpuct_factor = options.Get(kCpuctFactorAtRootId);
  }
  if (const std::string strategy = options.Get(kFpuStrategyAtRootId); strategy != "same") {
    root.fpu_absolute = strategy == "absolute";
    root.fpu_value = options.Get(kFpuValueAtRootId);
  }
  return root;
}

// The limit applies to the sum of the larger magnitude of each pair, so one score from the first
// pair plus one from the second stays within -1 and 1. With 50 and -20 for the sides and 30 and
// -40 for the colours, the sum is 50 + 40 = 90 and passes; with 60 for white it is 110 and throws.
SearchParams::DrawScores ReadDrawScores(const OptionsDict& options) {
  const int side_to_move = options.Get(kDrawScoreSideToMoveId);
  const int opponent = options.Get(kDrawScoreOpponentId);
  const int white = options.Get(kDrawScoreWhiteId);
  const int black = options.Get(kDrawScoreBlackId);
  const auto larger_size = [](int a, int b) { return std::max(std::abs(a), std::abs(b)); };
  if (larger_size(side_to_move, opponent) + larger_size(white, black) > 100) {
    throw Exception(
        "max{|sidetomove|+|opponent|} + max{|white|+|black|} draw score must be <= 100");
  }
  return {.side_to_move = side_to_move / 100.0f,
          .opponent = opponent / 100.0f,
          .white = white / 100.0f,
          .black = black / 100.0f};
}

// An unrecognised name counts as NO.
FillEmptyHistory ReadHistoryFill(const OptionsDict& options) {
  const std::string fill = options.Get(kHistoryFillId);
  if (fill == "fen_only") return FillEmptyHistory::FEN_ONLY;
  return fill == "always" ? FillEmptyHistory::ALWAYS : FillEmptyHistory::NO;
}

// The factor scales with the batch size, and the product is cut to a whole number: 1.5 times 25
// gives 37. A product below 1 is raised to 1.
int ReadMaxOutOfOrderEvals(const OptionsDict& options) {
  const float limit = options.Get(kMaxOutOfOrderEvalsFactorId) * options.Get(kMinibatchSizeId);
  return std::max(1, static_cast<int>(limit));
}

}  // namespace

// Every option that the constructor and its helpers read is declared here, so a new setting needs
// a line in both places.
void SearchParams::Populate(OptionsParser* parser) {
  // A hidden option is registered like the others, and the constructor reads it in the same way.
  const auto add_hidden = [parser](const auto& id) {
    parser->Add(id);
    parser->HideOption(id);
  };
  parser->Add(kMinibatchSizeId);
  parser->Add(kMaxPrefetchId);
  parser->Add(kCpuctId);
  add_hidden(kCpuctAtRootId);
  parser->Add(kCpuctBaseId);
  add_hidden(kCpuctBaseAtRootId);
  parser->Add(kCpuctFactorId);
  add_hidden(kCpuctFactorAtRootId);
  add_hidden(kRootHasOwnCpuctParamsId);
  parser->Add(kTwoFoldDrawsId);
  add_hidden(kTemperatureId);
  add_hidden(kTempDecayMovesId);
  add_hidden(kTempDecayDelayMovesId);
  add_hidden(kTempCutoffMoveId);
  add_hidden(kTempEndgameId);
  add_hidden(kTempValueCutoffId);
  add_hidden(kTempVisitOffsetId);
  add_hidden(kDirichletNoiseEpsilonId);
  add_hidden(kDirichletNoiseAlphaId);
  parser->Add(kVerboseMoveStatsId);
  add_hidden(kLogLiveStatsId);
  parser->Add(kFpuStrategyId);
  parser->Add(kFpuValueId);
  add_hidden(kFpuStrategyAtRootId);
  add_hidden(kFpuValueAtRootId);
  parser->Add(kCacheHistoryLengthId);
  parser->Add(kPolicyTemperatureId);
  parser->Add(kMaxCollisionEventsId);
  parser->Add(kMaxCollisionVisitsId);
  parser->Add(kMaxCollisionVisitsScalingStartId);
  parser->Add(kMaxCollisionVisitsScalingEndId);
  parser->Add(kMaxCollisionVisitsScalingPowerId);
  parser->Add(kOutOfOrderEvalId);
  parser->Add(kMaxOutOfOrderEvalsFactorId);
  parser->Add(kStickyEndgamesId);
  parser->Add(kSyzygyFastPlayId);
  parser->Add(kMultiPvId);
  parser->Add(kPerPvCountersId);
  parser->Add(kScoreTypeId);
  parser->Add(kHistoryFillId);
  parser->Add(kMovesLeftMaxEffectId);
  parser->Add(kMovesLeftThresholdId);
  parser->Add(kMovesLeftSlopeId);
  parser->Add(kMovesLeftConstantFactorId);
  parser->Add(kMovesLeftScaledFactorId);
  parser->Add(kMovesLeftQuadraticFactorId);
  add_hidden(kDisplayCacheUsageId);
  parser->Add(kMaxConcurrentSearchersId);
  parser->Add(kDrawScoreSideToMoveId);
  parser->Add(kDrawScoreOpponentId);
  parser->Add(kDrawScoreWhiteId);
  parser->Add(kDrawScoreBlackId);
  parser->Add(kNodesPerSecondLimitId);
  parser->Add(kSolidTreeThresholdId);
  parser->Add(kTaskWorkersId);
  parser->Add(kMinimumProcessingWorkId);
  parser->Add(kMinimumPickingWorkId);
  parser->Add(kMinimumRemainingPickingWorkId);
  parser->Add(kMinimumPerTaskProcessingId);
  parser->Add(kIdlingMinimumWorkId);
  parser->Add(kThreadIdlingThresholdId);
}

// Members are initialised in the order of their declaration in the class, and the names inside
// each braced group must follow the order of that struct's fields, or the code does not compile.
// If ReadDrawScores throws, no object comes into being.
SearchParams::SearchParams(const OptionsDict& options)
    : exploration(ReadExploration(options)),
      root_exploration(ReadRootExploration(options)),
      moves_left{.max_effect = options.Get(kMovesLeftMaxEffectId),
                 .threshold = options.Get(kMovesLeftThresholdId),
                 .slope = options.Get(kMovesLeftSlopeId),
                 .constant_factor = options.Get(kMovesLeftConstantFactorId),
                 .scaled_factor = options.Get(kMovesLeftScaledFactorId),
                 .quadratic_factor = options.Get(kMovesLeftQuadraticFactorId)},
      draw_scores(ReadDrawScores(options)),
      policy_temperature(options.Get(kPolicyTemperatureId)),
      noise_epsilon(options.Get(kDirichletNoiseEpsilonId)),
      noise_alpha(options.Get(kDirichletNoiseAlphaId)),
      two_fold_draws(options.Get(kTwoFoldDrawsId)),
      sticky_endgames(options.Get(kStickyEndgamesId)),
      syzygy_fast_play(options.Get(kSyzygyFastPlayId)),
      solid_tree_threshold(options.Get(kSolidTreeThresholdId)),
      history_fill(ReadHistoryFill(options)),
      cache_history_length(options.Get(kCacheHistoryLengthId)),
      minibatch_size(options.Get(kMinibatchSizeId)),
      max_prefetch(options.Get(kMaxPrefetchId)),
      out_of_order_eval(options.Get(kOutOfOrderEvalId)),
      max_out_of_order_evals(ReadMaxOutOfOrderEvals(options)),
      collisions{.max_visits = options.Get(kMaxCollisionVisitsId),
                 .scaling_start = options.Get(kMaxCollisionVisitsScalingStartId),
                 .scaling_end = options.Get(kMaxCollisionVisitsScalingEndId),
                 .scaling_power = options.Get(kMaxCollisionVisitsScalingPowerId)},
      max_concurrent_searchers(options.Get(kMaxConcurrentSearchersId)),
      idling_minimum_work(options.Get(kIdlingMinimumWorkId)),
      thread_idling_threshold(options.Get(kThreadIdlingThresholdId)),
      nps_limit(options.Get(kNodesPerSecondLimitId)),
      tasks{.workers = options.Get(kTaskWorkersId),
            .minimum_picking_work = options.Get(kMinimumPickingWorkId),
            .minimum_remaining_picking_work = options.Get(kMinimumRemainingPickingWorkId),
            .minimum_processing_work = options.Get(kMinimumProcessingWorkId),
            .minimum_per_task_processing = options.Get(kMinimumPerTaskProcessingId)},
      temperature{.initial = options.Get(kTemperatureId),
                  .decay_moves = options.Get(kTempDecayMovesId),
                  .decay_delay_moves = options.Get(kTempDecayDelayMovesId),
                  .cutoff_move = options.Get(kTempCutoffMoveId),
                  .endgame = options.Get(kTempEndgameId),
                  .value_cutoff = options.Get(kTempValueCutoffId),
                  .visit_offset = options.Get(kTempVisitOffsetId)},
      multi_pv(options.Get(kMultiPvId)),
      per_pv_counters(options.Get(kPerPvCountersId)),
      score_type(options.Get(kScoreTypeId)),
      display_cache_usage(options.Get(kDisplayCacheUsageId)),
      verbose_move_stats(options.Get(kVerboseMoveStatsId)),
      log_live_stats(options.Get(kLogLiveStatsId)) {}

// Grows from 1 to max_visits as the tree grows from scaling_start to scaling_end. With a start of
// 100, an end of 1100, a power of 2 and a maximum of 81, a tree of 600 nodes has progress 0.5, and
// gets 0.25 * 80 + 1 = 21.
int SearchParams::Collisions::BudgetFor(int64_t tree_size) const {
  // Past these two checks scaling_end is larger than scaling_start, so the division below never
  // has a zero divisor, even when both settings are equal.
  if (tree_size >= scaling_end) return max_visits;
  if (tree_size <= scaling_start) return 1;
  const float progress = (static_cast<float>(tree_size) - static_cast<float>(scaling_start)) /
                         static_cast<float>(scaling_end - scaling_start);
  return static_cast<int>(
      std::round(std::pow(progress, scaling_power) * static_cast<float>(max_visits - 1) + 1.0f));
}

// Holds the initial temperature during the delay, then lowers it in a straight line, but not below
// the endgame value. With an initial 1.0, a delay of 5 and a decay over 20 moves, 15 moves played
// leave 10 of 20 to go, which gives 0.5.
float SearchParams::Temperature::At(int moves_played) const {
  // The cutoff counts the move about to be played: a cutoff of 10 takes effect once 9 moves are
  // played. Zero turns it off.
  if (cutoff_move != 0 && moves_played + 1 >= cutoff_move) return endgame;
  // An initial 0 stays 0 even if the endgame value is higher. Without decay moves there is nothing
  // to divide by below.
  if (initial == 0.0f || decay_moves == 0) return initial;
  // The clamp keeps the fraction at 1 during the delay and at 0 after the decay.
  const int moves_to_zero =
      std::clamp(decay_delay_moves + decay_moves - moves_played, 0, decay_moves);
  return std::max(initial * (static_cast<float>(moves_to_zero) / decay_moves), endgame);
}

}  // namespace tyxlab
