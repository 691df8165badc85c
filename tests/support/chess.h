// Games and moves written as text, for tests.

#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "chess/position.h"

namespace tyxlab {

// The game that starts from `fen` and has these moves, in absolute UCI text between blanks. Throws
// if one of them is illegal.
PositionHistory PlayGame(std::string_view fen, std::string_view moves = "");

// The moves of UCI text between blanks, neither mirrored nor checked.
MoveList ParseMoves(std::string_view text);

// The moves as they are stored, between blanks.
std::string MovesText(std::span<const Move> moves);

inline void PrintTo(Move move, std::ostream* out) { *out << move.as_string(); }

}  // namespace tyxlab
