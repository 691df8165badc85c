// The options of self-play. Those of a side can be given for a player, a colour or both; player 1
// with the white pieces takes a setting from the first of "player1.white", "white", "player1" and
// the top level that has it.

#pragma once

#include "mcts/common_options.h"
#include "utils/optionsparser.h"

namespace tyxlab {

// What arrays of two sides are indexed by.
enum Colour : int { kWhite, kBlack };

// The names of the contexts.
inline constexpr const char* kPlayerNames[] = {"player1", "player2"};
// The order must follow Colour, whose values index this array. The names are also those of the
// contexts, so changing one changes what users have to type.
inline constexpr const char* kColourNames[] = {"white", "black"};

// Makes the contexts, declares all that a tournament reads, and gives the search the defaults that
// suit training games.
void PopulateSelfPlayOptions(OptionsParser* parser);

// The options of a player, counted from 0, when it has that colour.
inline const OptionsDict& SideOptions(const OptionsDict& options, int player, Colour colour) {
  // Both levels must exist already; PopulateSelfPlayOptions() makes them. The result refers into
  // `options` and must not outlive it.
  return options.GetSubdict(kPlayerNames[player]).GetSubdict(kColourNames[colour]);
}

// Read separately for each side, so the two players of a game may search with different numbers of
// threads.
inline constexpr IntOptionId kThreadsId{
    {"threads", "Threads", "Number of (CPU) worker threads to use for every game,", 't'},
    {.min = 1, .max = 8, .initial = 1}};

inline constexpr BoolOptionId kShareTreesId{
    {"share-trees", "ShareTrees",
     "When on, game tree is shared for two players; when off, each side has a separate tree."},
    true};

// Negative, so that they cannot be taken for a real number of games. The lower one is also the
// minimum of the option below, so a further special value would have to move that bound.
inline constexpr int kPlayForever = -1;
inline constexpr int kPlayWholeBook = -2;
inline constexpr IntOptionId kTotalGamesId{
    {"games", "Games",
     "Number of games to play. -1 to play forever, -2 to play equal to book length, or double book "
     "length if mirrored."},
    {.min = kPlayWholeBook, .max = 999'999, .initial = kPlayForever}};

inline constexpr IntOptionId kParallelGamesId{
    {"parallelism", "Parallelism", "Number of games to play in parallel."},
    {.min = 1, .max = 256, .initial = 8}};

// For this and the next two options, kNoLimit is both the minimum and the default, so a limit
// applies only when it is set. If several are set, the search ends at the first one it reaches.
inline constexpr IntOptionId kPlayoutsId{
    {"playouts", "Playouts", "Number of playouts per move to search."},
    {.min = kNoLimit, .max = kLargestCount, .initial = kNoLimit}};

// Unlike playouts, visits include those of a reused tree: with a limit of 800 and 300 carried
// over, the search adds about 500.
inline constexpr IntOptionId kVisitsId{
    {"visits", "Visits", "Number of visits per move to search."},
    {.min = kNoLimit, .max = kLargestCount, .initial = kNoLimit}};

inline constexpr IntOptionId kTimeMsId{
    {"movetime", "MoveTime", "Time per move, in milliseconds."},
    {.min = kNoLimit, .max = kLargestCount, .initial = kNoLimit}};

// Only decided games get a file, and only if they went on past their opening.
inline constexpr BoolOptionId kTrainingId{
    {"training", "Training",
     "Enables writing training data. The training data is stored into a temporary subdirectory "
     "that the engine creates."},
    false};

// Passes on each batch of thinking as it comes. It does not report best moves, which depend on the
// next option alone.
inline constexpr BoolOptionId kVerboseThinkingId{
    {"verbose-thinking", "VerboseThinking", "Show verbose thinking messages."}, false};

// Reports the best move of each search. Without verbose thinking, the last batch of the search
// goes out just before it.
inline constexpr BoolOptionId kMoveThinkingId{
    {"move-thinking", "MoveThinking", "Show all the per-move thinking."}, false};

// Drawn anew for each game and valid for both sides. A decided game that ignored resignation also
// reports an estimate of the resign threshold.
inline constexpr FloatOptionId kResignPlaythroughId{
    {"resign-playthrough", "ResignPlaythrough", "The percentage of games which ignore resign."},
    {.min = 0.0f, .max = 100.0f, .initial = 0.0f}};

// At 0, discarded positions are not even stored. Above 0, the chance has an effect only once an
// earlier game has discarded something.
inline constexpr FloatOptionId kDiscardedStartChanceId{
    {"discarded-start-chance", "DiscardedStartChance",
     "The percentage chance each game will attempt to start from a position discarded due to not "
     "getting enough visits."},
    {.min = 0.0f, .max = 100.0f, .initial = 0.0f}};

inline constexpr StringOptionId kOpeningsFileId{
    {"openings-pgn", "OpeningsPgnFile", "A path name to a pgn file containing openings to use."},
    ""};

// OpeningSource reads this and the mode from player 1's options as White, so a value given only
// for another side has no effect.
inline constexpr BoolOptionId kOpeningsMirroredId{
    {"mirror-openings", "MirrorOpenings",
     "If true, each opening will be played in pairs. Not really compatible with openings mode "
     "random."},
    false};

// "shuffled" mixes the book once, when it is read, and then goes through it in order, so no line
// returns before all have been used. "random" draws anew for each game and may repeat a line
// early.
inline const ChoiceOptionId kOpeningsModeId{
    {"openings-mode", "OpeningsMode", "A choice of sequential, shuffled, or random."},
    {"sequential", "shuffled", "random"},
    "sequential"};

inline constexpr BoolOptionId kReuseTreeId{
    {"reuse-tree", "ReuseTree", "Reuse the search tree between moves."}, false};

inline constexpr BoolOptionId kResignWDLStyleId{
    {"resign-wdlstyle", "ResignWDLStyle",
     "If set, resign percentage applies to any output state being above 100% minus the percentage "
     "instead of winrate being below."},
    false};

inline constexpr FloatOptionId kResignPercentageId{
    {"resign-percentage", "ResignPercentage",
     "Resign when win percentage drops below specified value."},
    {.min = 0.0f, .max = 100.0f, .initial = 0.0f}};

inline constexpr IntOptionId kResignEarliestMoveId{
    {"resign-earliest-move", "ResignEarliestMove", "Earliest move that resign is allowed."},
    {.min = 0, .max = 1000, .initial = 0}};

// Moves turned down for too few visits are what fills the store of discarded positions. At 0 no
// move can fall short.
inline constexpr IntOptionId kMinimumAllowedVistsId{
    {"minimum-allowed-visits", "MinimumAllowedVisits",
     "Unless the selected move is the best move, temperature based selection will be retried until "
     "visits of selected move is greater than or equal to this threshold."},
    {.min = 0, .max = 1'000'000, .initial = 0}};

// The n of the help text counts the position at the end of the line too: with equal settings of
// 0.1 and 1 move left, the chance is 0.5. A side set to 0 never stops the opening on its own turn.
inline constexpr FloatOptionId kOpeningStopProbId{
    {"opening-stop-prob", "OpeningStopProb",
     "From each opening move, start a self-play game with probability max(p, 1/n), where p is the "
     "value given and n the opening moves remaining."},
    {.min = 0.0f, .max = 1.0f, .initial = 0.0f}};

}  // namespace tyxlab
