// The options that tune the search, in the order in which they are listed. The search reads them
// through SearchParams; a mode needs this header only to give one of them another default.

#pragma once

#include "utils/optionid.h"

namespace tyxlab {

// The limit on out-of-order evaluations is a multiple of this size, so changing it moves that
// limit as well.
inline constexpr IntOptionId kMinibatchSizeId{
    {"minibatch-size", "MinibatchSize",
     "How many positions the engine tries to batch together for parallel NN computation. Larger "
     "batches may reduce strength a bit, especially with a small number of playouts."},
    {.min = 1, .max = 1024, .initial = 256}};

inline constexpr IntOptionId kMaxPrefetchId{
    {"max-prefetch", "MaxPrefetch",
     "When the engine cannot gather a large enough batch for immediate use, try to prefetch up "
     "to X positions which are likely to be useful soon, and put them into cache."},
    {.min = 0, .max = 1024, .initial = 32}};

// This is the whole of cpuct at a node without visits, where the logarithm in EffectiveCpuct() is
// 0. The growth set by the base and the factor comes on top.
inline constexpr FloatOptionId kCpuctId{
    {"cpuct", "CPuct",
     "cpuct_init constant from \"UCT search\" algorithm. Higher values promote more "
     "exploration/wider search, lower values promote more confidence/deeper search."},
    {.min = 0.0f, .max = 100.0f, .initial = 1.745f}};

// Has no effect until kRootHasOwnCpuctParamsId is switched on. That holds for the other two cpuct
// options of the root as well.
inline constexpr FloatOptionId kCpuctAtRootId{
    {"cpuct-at-root", "CPuctAtRoot",
     "cpuct_init constant from \"UCT search\" algorithm, for root node."},
    {.min = 0.0f, .max = 100.0f, .initial = 1.745f}};

// EffectiveCpuct() divides by this, so it must stay above 0. When a node's visits equal the base,
// the logarithm is that of 2, and the defaults give 1.745 + 3.894 * 0.693, or about 4.44.
inline constexpr FloatOptionId kCpuctBaseId{
    {"cpuct-base", "CPuctBase",
     "cpuct_base constant from \"UCT search\" algorithm. Lower value means higher growth of "
     "Cpuct as number of node visits grows."},
    {.min = 1.0f, .max = 1e9f, .initial = 38739.0f}};

inline constexpr FloatOptionId kCpuctBaseAtRootId{
    {"cpuct-base-at-root", "CPuctBaseAtRoot",
     "cpuct_base constant from \"UCT search\" algorithm, for root node."},
    {.min = 1.0f, .max = 1e9f, .initial = 38739.0f}};

// At 0 cpuct stays the same however often a node is visited. With the defaults, 100,000 visits
// bring it to about 6.7.
inline constexpr FloatOptionId kCpuctFactorId{
    {"cpuct-factor", "CPuctFactor", "Multiplier for the cpuct growth formula."},
    {.min = 0.0f, .max = 1000.0f, .initial = 3.894f}};

inline constexpr FloatOptionId kCpuctFactorAtRootId{
    {"cpuct-factor-at-root", "CPuctFactorAtRoot",
     "Multiplier for the cpuct growth formula at root."},
    {.min = 0.0f, .max = 1000.0f, .initial = 3.894f}};

// The root's three options have the same defaults as the general ones, so switching this on
// changes nothing until one of them is set. Whoever changes a general default has to keep the pair
// equal for that to hold.
inline constexpr BoolOptionId kRootHasOwnCpuctParamsId{
    {"root-has-own-cpuct-params", "RootHasOwnCpuctParams",
     "If enabled, cpuct parameters for root node are taken from *AtRoot parameters. Otherwise, "
     "they are the same as for the rest of nodes. Temporary flag for transition to a new "
     "version."},
    false};

// Because visits can be given back, the total number of nodes in a search may fall as well as
// rise.
inline constexpr BoolOptionId kTwoFoldDrawsId{
    {"two-fold-draws", "TwoFoldDraws",
     "Evaluates twofold repetitions in the search tree as draws. Visits to these positions are "
     "reverted when the first occurrence is played and not in the search tree anymore."},
    true};

// At the default of 0 the choice involves no chance, and there is nothing for the decay options to
// reduce.
inline constexpr FloatOptionId kTemperatureId{
    {"temperature", "Temperature",
     "Tau value from softmax formula for the first move. If equal to 0, the engine picks the "
     "best move to make. Larger values increase randomness while making the move."},
    {.min = 0.0f, .max = 100.0f, .initial = 0.0f}};

// With a temperature of 1 and a span of 10 moves, the temperature is down to 0.5 five moves into
// the decay.
inline constexpr IntOptionId kTempDecayMovesId{
    {"tempdecay-moves", "TempDecayMoves",
     "Reduce temperature for every move after the first move, decreasing linearly over this "
     "number of moves from initial temperature to 0. A value of 0 disables tempdecay."},
    {.min = 0, .max = 640, .initial = 0}};

// Only matters together with kTempDecayMovesId, since without a decay there is nothing to delay.
inline constexpr IntOptionId kTempDecayDelayMovesId{
    {"tempdecay-delay-moves", "TempDecayDelayMoves",
     "Delay the linear decrease of temperature by this number of moves, decreasing linearly from "
     "initial temperature to 0. A value of 0 starts tempdecay after the first move."},
    {.min = 0, .max = 100, .initial = 0}};

// While this is 0, the endgame temperature is never used.
inline constexpr IntOptionId kTempCutoffMoveId{
    {"temp-cutoff-move", "TempCutoffMove",
     "Move number, starting from which endgame temperature is used rather than initial "
     "temperature. Setting it to 0 disables cutoff."},
    {.min = 0, .max = 1000, .initial = 0}};

// With this default, setting only the cutoff move makes the engine play its best move from there
// on.
inline constexpr FloatOptionId kTempEndgameId{
    {"temp-endgame", "TempEndgame",
     "Temperature used during endgame (starting from cutoff move). Endgame temperature doesn't "
     "decay."},
    {.min = 0.0f, .max = 100.0f, .initial = 0.0f}};

// In percentage points: with a value of 5 and a best move at 60%, moves below 55% are left out. No
// two moves can differ by more than 100, so the default excludes none.
inline constexpr FloatOptionId kTempValueCutoffId{
    {"temp-value-cutoff", "TempValueCutoff",
     "When move is selected using temperature, bad moves (with win probability less than X than "
     "the best move) are not considered at all."},
    {.min = 0.0f, .max = 100.0f, .initial = 100.0f}};

// With an offset of -10, a move with 30 visits counts as 20, and one with 8 is not picked at all.
inline constexpr FloatOptionId kTempVisitOffsetId{
    {"temp-visit-offset", "TempVisitOffset",
     "Adjusts visits by this value when picking a move with a temperature. If a negative offset "
     "reduces visits for a particular move below zero, that move is not picked. If no moves can "
     "be picked, no temperature is used."},
    {.min = -1000.0f, .max = 1000.0f, .initial = 0.0f}};

// At 0 the priors stay as the network gave them, and the alpha below has nothing to shape.
inline constexpr FloatOptionId kDirichletNoiseEpsilonId{
    {"noise-epsilon", "DirichletNoiseEpsilon",
     "Amount of Dirichlet noise to combine with root priors. This allows the engine to discover "
     "new ideas during training by exploring moves which are known to be bad. Not normally used "
     "during play."},
    {.min = 0.0f, .max = 1.0f, .initial = 0.0f}};

inline constexpr FloatOptionId kDirichletNoiseAlphaId{
    {"noise-alpha", "DirichletNoiseAlpha",
     "Alpha of Dirichlet noise to control the sharpness of move probabilities. Larger values "
     "result in flatter / more evenly distributed values."},
    {.min = 0.0f, .max = 1e7f, .initial = 0.3f}};

inline constexpr BoolOptionId kVerboseMoveStatsId{
    {"verbose-move-stats", "VerboseMoveStats",
     "Display Q, V, N, U and P values of every move candidate after each move.", 'v'},
    false};

// These statistics follow each info that falls due, so their number depends on how often the best
// move or the depth changes, and not on the number of moves.
inline constexpr BoolOptionId kLogLiveStatsId{
    {"log-live-stats", "LogLiveStats", "Do VerboseMoveStats on every info update."}, false};

// Under "reduction" FirstPlayUrgency() scales the value by the square root of the policy already
// visited. With 0.33 and a quarter of the policy visited, 0.165 is subtracted, so the penalty
// grows as more of the likely moves have been tried.
inline const ChoiceOptionId kFpuStrategyId{
    {"fpu-strategy", "FpuStrategy",
     "How is an eval of unvisited node determined. \"First Play Urgency\" changes search "
     "behavior to visit unvisited nodes earlier or later by using a placeholder eval before "
     "checking the network. The value specified with --fpu-value results in \"reduction\" "
     "subtracting that value from the parent eval while \"absolute\" directly uses that value."},
    {"reduction", "absolute"},
    "reduction"};

// Its meaning depends on the strategy. As a reduction, a higher value holds unvisited moves back,
// and a negative one favours them; as an absolute value it is their Q itself, so there a higher
// value favours them.
inline constexpr FloatOptionId kFpuValueId{
    {"fpu-value", "FpuValue",
     "\"First Play Urgency\" value used to adjust unvisited node eval based on --fpu-strategy."},
    {.min = -100.0f, .max = 100.0f, .initial = 0.33f}};

// Besides guiding the search at the root, the result enters PopulateRootStats(), where unvisited
// moves take part in the comparison that may ask for more time.
inline const ChoiceOptionId kFpuStrategyAtRootId{
    {"fpu-strategy-at-root", "FpuStrategyAtRoot",
     "How is an eval of unvisited root children determined. Just like --fpu-strategy except only "
     "at the root level and adjusts unvisited root children eval with --fpu-value-at-root. In "
     "addition to matching the strategies from --fpu-strategy, this can be \"same\" to disable "
     "the special root behavior."},
    {"reduction", "absolute", "same"},
    "same"};

// Under "absolute" the default gives every unvisited root move the Q of a certain win, which
// pushes the search to try each of them early.
inline constexpr FloatOptionId kFpuValueAtRootId{
    {"fpu-value-at-root", "FpuValueAtRoot",
     "\"First Play Urgency\" value used to adjust unvisited root children eval based on "
     "--fpu-strategy-at-root. Has no effect if --fpu-strategy-at-root is \"same\"."},
    {.min = -100.0f, .max = 100.0f, .initial = 1.0f}};

// CacheKey() hashes one position more than this. At 0 the key covers the current position alone,
// so transpositions share an entry; at 7 it covers all eight boards that the network sees.
inline constexpr IntOptionId kCacheHistoryLengthId{
    {"cache-history-length", "CacheHistoryLength",
     "Length of history, in half-moves, to include into the cache key. When this value is less "
     "than history that NN uses to eval a position, it's possble that the search will use eval "
     "of the same position with different history taken from cache."},
    {.min = 0, .max = 7, .initial = 0}};

// A softmax divides by its temperature, so 0 must stay out of range. Two moves whose raw outputs
// differ by 1.359 get priors in a ratio of 2.72 at the default, against 3.89 at a temperature of
// 1.
inline constexpr FloatOptionId kPolicyTemperatureId{
    {"policy-softmax-temp", "PolicyTemperature",
     "Policy softmax temperature. Higher values make priors of move candidates closer to each "
     "other, widening the search."},
    {.min = 0.1f, .max = 10.0f, .initial = 1.359f}};

// One collision can carry many visits, as the pairs in `pending_collisions_` show, so events and
// visits need separate limits.
inline constexpr IntOptionId kMaxCollisionEventsId{
    {"max-collision-events", "MaxCollisionEvents", "Allowed node collision events, per batch."},
    {.min = 1, .max = 65536, .initial = 917}};

// With scaling on, this is the limit only for trees that have reached the end size. Smaller trees
// are held to less.
inline constexpr IntOptionId kMaxCollisionVisitsId{
    {"max-collision-visits", "MaxCollisionVisits",
     "Total allowed node collision visits, per batch."},
    {.min = 1, .max = 100'000'000, .initial = 80000}};

inline constexpr IntOptionId kMaxCollisionVisitsScalingStartId{
    {"max-collision-visits-scaling-start", "MaxCollisionVisitsScalingStart",
     "Tree size where max collision visits starts scaling up from 1."},
    {.min = 1, .max = 100'000, .initial = 28}};

// The start can be at most 100,000, so the two stay in order as long as this is not lowered
// beneath it.
inline constexpr IntOptionId kMaxCollisionVisitsScalingEndId{
    {"max-collision-visits-scaling-end", "MaxCollisionVisitsScalingEnd",
     "Tree size where max collision visits reaches max. Set to 0 to disable scaling entirely."},
    {.min = 0, .max = 100'000'000, .initial = 145'000}};

// A power of 1 gives a straight line, and a higher one keeps the limit low for longer. Halfway
// between the two sizes, the defaults allow about 33,600 visits instead of 40,000.
inline constexpr FloatOptionId kMaxCollisionVisitsScalingPowerId{
    {"max-collision-visits-scaling-power", "MaxCollisionVisitsScalingPower",
     "Power to apply to the interpolation between 1 and max to make it curved."},
    {.min = 0.01f, .max = 100.0f, .initial = 1.25f}};

// Positions like these need nothing from the network, so settling them at once leaves room in the
// batch for those that do.
inline constexpr BoolOptionId kOutOfOrderEvalId{
    {"out-of-order-eval", "OutOfOrderEval",
     "During the gathering of a batch for NN to eval, if position happens to be in the cache or "
     "is terminal, evaluate it right away without sending the batch to the NN. When off, this "
     "may only happen with the very first node of a batch; when on, this can happen with any "
     "node."},
    true};

// With the default batch of 256 this allows about 614 such evaluations.
inline constexpr FloatOptionId kMaxOutOfOrderEvalsFactorId{
    {"max-out-of-order-evals-factor", "MaxOutOfOrderEvalsFactor",
     "Maximum number of out of order evals during gathering of a batch is calculated by "
     "multiplying the maximum batch size by this number."},
    {.min = 0.0f, .max = 100.0f, .initial = 2.4f}};

// DescribeLine() announces a mate only for a proven line that is not a draw, so results that climb
// towards the root also affect the scores shown.
inline constexpr BoolOptionId kStickyEndgamesId{
    {"sticky-endgames", "StickyEndgames",
     "When an end of game position is found during search, allow the eval of the previous move's "
     "position to stick to something more accurate. For example, if at least one move results "
     "in checkmate, then the position should stick as checkmated. Similarly, if all moves are "
     "drawn or checkmated, the position should stick as drawn or checkmate."},
    true};

// Even when this is off, ProbeTablebaseAtRoot() demands progress once a position has repeated
// since the last zeroing move.
inline constexpr BoolOptionId kSyzygyFastPlayId{
    {"syzygy-fast-play", "SyzygyFastPlay",
     "With DTZ tablebase files, only allow the network pick from winning moves that have "
     "shortest DTZ to play faster (but not necessarily optimally)."},
    false};

// Lines are numbered only when more than one is asked for. No reachable chess position has over
// 218 legal moves, so the upper bound hides none.
inline constexpr IntOptionId kMultiPvId{
    {"multipv", "MultiPV",
     "Number of game play lines (principal variations) to show in UCI info output."},
    {.min = 1, .max = 500, .initial = 1}};

// Only the node count changes. The speed in the same line is still that of the whole search.
inline constexpr BoolOptionId kPerPvCountersId{
    {"per-pv-counters", "PerPVCounters",
     "Show node counts per principal variation instead of total nodes in UCI."},
    false};

// A proven win or loss is shown as a mate distance whichever type is chosen.
inline const ChoiceOptionId kScoreTypeId{
    {"score-type", "ScoreType",
     "What to display as score. Either centipawns (the UCI default), win percentage or Q (the "
     "actual internal score) multiplied by 100."},
    {"centipawn", "centipawn_with_drawscore", "centipawn_2019", "centipawn_2018", "win_percentage",
     "Q", "W-L"},
    "centipawn"};

inline const ChoiceOptionId kHistoryFillId{
    {"history-fill", "HistoryFill",
     "Neural network uses 7 previous board positions in addition to the current one. During the "
     "first moves of the game such historical positions don't exist, but they can be "
     "synthesized. This parameter defines when to synthesize them (always, never, or only at "
     "non-standard fen position)."},
    {"no", "fen_only", "always"},
    "fen_only"};

// The bound applies before the weighting by Q, so the three factors decide how much of it reaches
// the score. It may not be negative, because std::clamp needs its bounds in order.
inline constexpr FloatOptionId kMovesLeftMaxEffectId{
    {"moves-left-max-effect", "MovesLeftMaxEffect",
     "Maximum bonus to add to the score of a node based on how much shorter/longer it makes the "
     "game when winning/losing."},
    {.min = 0.0f, .max = 1.0f, .initial = 0.0345f}};

// MovesLeftUtility compares this with the parent's win-loss value, and the excess must be strict.
// At 0 only a perfectly balanced parent is left out, and at 1 the effect never applies.
inline constexpr FloatOptionId kMovesLeftThresholdId{
    {"moves-left-threshold", "MovesLeftThreshold",
     "Absolute value of node Q needs to exceed this value before shorter wins or longer losses "
     "are considered."},
    {.min = 0.0f, .max = 1.0f, .initial = 0.0f}};

inline constexpr FloatOptionId kMovesLeftSlopeId{
    {"moves-left-slope", "MovesLeftSlope",
     "Controls how the bonus for shorter wins or longer losses is adjusted based on how many "
     "moves the move is estimated to shorten/lengthen the game. The move difference is "
     "multiplied with the slope and capped at MovesLeftMaxEffect."},
    {.min = 0.0f, .max = 1.0f, .initial = 0.0027f}};

// This part of the weight does not shrink with Q, so any other value makes the term jump where Q
// changes sign.
inline constexpr FloatOptionId kMovesLeftConstantFactorId{
    {"moves-left-constant-factor", "MovesLeftConstantFactor",
     "A simple multiplier to the moves left effect, can be set to 0 to only use an effect scaled "
     "by Q."},
    {.min = -1.0f, .max = 1.0f, .initial = 0.0f}};

// The Q in question is the one passed to MovesLeftUtility together with the child.
inline constexpr FloatOptionId kMovesLeftScaledFactorId{
    {"moves-left-scaled-factor", "MovesLeftScaledFactor",
     "A factor which is multiplied by the absolute Q of parent node and the base moves left "
     "effect."},
    {.min = -2.0f, .max = 2.0f, .initial = 1.6521f}};

inline constexpr FloatOptionId kMovesLeftQuadraticFactorId{
    {"moves-left-quadratic-factor", "MovesLeftQuadraticFactor",
     "A factor which is multiplied by the square of Q of parent node and the base moves left "
     "effect."},
    {.min = -1.0f, .max = 1.0f, .initial = -0.6521f}};

inline constexpr BoolOptionId kDisplayCacheUsageId{
    {"display-cache-usage", "DisplayCacheUsage",
     "Display cache fullness through UCI info `hash` section."},
    false};

// This sizes the semaphore that the workers share. At the default, one worker gathers while the
// others can wait for the network or back up their results.
inline constexpr IntOptionId kMaxConcurrentSearchersId{
    {"max-concurrent-searchers", "MaxConcurrentSearchers",
     "If not 0, at most this many search workers can be gathering minibatches at once."},
    {.min = 0, .max = 128, .initial = 1}};

// Applies an even number of plies below the root, and the adjustment for that player's colour is
// added to it.
inline constexpr IntOptionId kDrawScoreSideToMoveId{
    {"draw-score-sidetomove", "DrawScoreSideToMove",
     "Score of a drawn game, as seen by a player making the move."},
    {.min = -100, .max = 100, .initial = 0}};

// Applies an odd number of plies below the root. It need not be the negative of the other side's
// score, so both players can be made to dislike a draw.
inline constexpr IntOptionId kDrawScoreOpponentId{
    {"draw-score-opponent", "DrawScoreOpponent", "Score of a drawn game, as seen by the opponent."},
    {.min = -100, .max = 100, .initial = 0}};

// Follows the colour rather than the distance from the root, so it suits a preference that should
// hold whichever side the engine plays.
inline constexpr IntOptionId kDrawScoreWhiteId{
    {"draw-score-white", "DrawScoreWhite", "Adjustment, added to a draw score of a white player."},
    {.min = -100, .max = 100, .initial = 0}};

inline constexpr IntOptionId kDrawScoreBlackId{
    {"draw-score-black", "DrawScoreBlack", "Adjustment, added to a draw score of a black player."},
    {.min = -100, .max = 100, .initial = 0}};

// IsOverRateLimit() compares the average since the first playout: 300 playouts in 200 ms are 1500
// a second, too many for a limit of 1000. The stopper also receives this value as the expected
// speed.
inline constexpr FloatOptionId kNodesPerSecondLimitId{
    {"nps-limit", "NodesPerSecondLimit",
     "An option to specify an upper limit to the nodes per second searched. The accuracy depends "
     "on the minibatch size used, increasing for lower sizes, and on the length of the search. "
     "Zero to disable."},
    {.min = 0.0f, .max = 1e6f, .initial = 0.0f}};

// This affects how nodes lie in memory, and not which of them are searched.
inline constexpr IntOptionId kSolidTreeThresholdId{
    {"solid-tree-threshold", "SolidTreeThreshold",
     "Only nodes with at least this number of visits will be considered for solidification for "
     "improved cache locality."},
    {.min = 1, .max = 2'000'000'000, .initial = 100}};

// At 0 there is nobody to hand tasks to, and the thresholds for splitting work below lose their
// meaning.
inline constexpr IntOptionId kTaskWorkersId{
    {"task-workers", "TaskWorkers", "The number of task workers to use to help the search worker."},
    {.min = 0, .max = 128, .initial = 4}};

// The minimum is 2 because a single visit cannot be divided.
inline constexpr IntOptionId kMinimumProcessingWorkId{
    {"minimum-processing-work", "MinimumProcessingWork",
     "This many visits need to be gathered before tasks will be used to accelerate processing."},
    {.min = 2, .max = 100'000, .initial = 20}};

// The comparison is strict, so at the default a branch needs at least two visits to be split off.
inline constexpr IntOptionId kMinimumPickingWorkId{
    {"minimum-picking-work", "MinimumPickingWork",
     "Search branches with more than this many collisions/visits may be split off to task "
     "workers."},
    {.min = 1, .max = 100'000, .initial = 1}};

inline constexpr IntOptionId kMinimumRemainingPickingWorkId{
    {"minimum-remaining-picking-work", "MinimumRemainingPickingWork",
     "Search branches won't be split off to task workers unless there is at least this much work "
     "left to do afterwards."},
    {.min = 0, .max = 100'000, .initial = 20}};

// At the defaults 40 visits make at most five chunks. The exception begins above 10, which is half
// of the default processing minimum.
inline constexpr IntOptionId kMinimumPerTaskProcessingId{
    {"minimum-per-task-processing", "MinimumPerTaskProcessing",
     "Processing work won't be split into chunks smaller than this (unless its more than half of "
     "MinimumProcessingWork)."},
    {.min = 1, .max = 100'000, .initial = 8}};

// At the default a single node bound for the backend is enough to end the gathering early.
inline constexpr IntOptionId kIdlingMinimumWorkId{
    {"idling-minimum-work", "IdlingMinimumWork",
     "Only early exit gathering due to 'idle' backend if more than this many nodes will be sent "
     "to the backend."},
    {.min = 0, .max = 10000, .initial = 0}};

// The comparison is strict, so the default needs two threads away from the backend. A search with
// one thread therefore never takes the backend for idle.
inline constexpr IntOptionId kThreadIdlingThresholdId{
    {"thread-idling-threshold", "ThreadIdlingThreshold",
     "If there are more than this number of search threads that are not actively in the process "
     "of either sending data to the backend or waiting for data from the backend, assume that "
     "the backend is idle."},
    {.min = 0, .max = 128, .initial = 1}};

}  // namespace tyxlab
