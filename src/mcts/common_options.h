// The options for what a mode sets up around a search. Several modes declare them, some with a
// default of their own.

#pragma once

#include "utils/optionid.h"

namespace tyxlab {

// As the value of an option that limits the nodes or the time of a search.
inline constexpr int kNoLimit = -1;

inline constexpr IntOptionId kThreadsOptionId{
    {"threads", "Threads", "Number of (CPU) worker threads to use.", 't'},
    {.min = 1, .max = 128, .initial = 2}};

inline constexpr IntOptionId kNNCacheSizeId{
    {"nncache", "NNCacheSize",
     "Number of positions to store in a memory cache. A large cache can speed up searching, but "
     "takes memory."},
    {.min = 0, .max = kLargestCount, .initial = 2'000'000}};

inline constexpr StringOptionId kSyzygyTablebaseId{
    {"syzygy-paths", "SyzygyPath",
     "List of Syzygy tablebase directories, list entries separated by system separator (\";\" for "
     "Windows, \":\" for Linux).",
     's'},
    ""};

inline constexpr BoolOptionId kUciChess960{
    {"chess960", "UCI_Chess960", "Castling moves are encoded as \"king takes rook\"."}, false};

}  // namespace tyxlab
