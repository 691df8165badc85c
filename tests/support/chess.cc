/*
 * Turns text into games and moves and back, and fills the attack tables that move generation
 * depends on before the first test runs.
 */
#include "support/chess.h"

#include <gtest/gtest.h>

#include "chess/attacks.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

class AttackTables : public testing::Environment {
  void SetUp() override { SetUpMagicBitboards(); }
};

// Registered during static initialisation; GoogleTest owns the object and runs SetUp inside
// RUN_ALL_TESTS. Static initialisers therefore run too early to generate moves.
const testing::Environment* const kAttackTables =
    testing::AddGlobalTestEnvironment(new AttackTables);

}  // namespace

PositionHistory PlayGame(std::string_view fen, std::string_view moves) {
  PositionHistory history(Position::FromFen(fen));
  for (const std::string& text : StrSplitAtWhitespace(moves)) {
    // Each move is parsed on the board that the previous one left, so the order matters.
    history.Append(history.Last().GetBoard().ParseLegalMove(text));
  }
  return history;
}

MoveList ParseMoves(std::string_view text) {
  MoveList moves;
  for (const std::string& word : StrSplitAtWhitespace(text)) moves.emplace_back(word);
  return moves;
}

std::string MovesText(std::span<const Move> moves) {
  std::vector<std::string> texts;
  for (const Move move : moves) texts.push_back(move.as_string());
  return StrJoin(texts, " ");
}

}  // namespace tyxlab
