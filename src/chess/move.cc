/*
 * Converts moves to and from UCI text and builds the two tables that link moves to policy indices.
 * Parsing returns an empty optional for malformed text, which the constructor turns into an
 * exception before it mirrors the move for Black. The index table is the inverse of the move list,
 * so a change to the list's order changes both.
 */
#include "chess/move.h"

#include <optional>

#include "chess/attacks.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// The letters of Move::Promotion, from Queen on.
constexpr std::string_view kPromotionLetters = "qrbn";

std::optional<Move> ParseMove(std::string_view text) {
  if (text.size() != 4 && text.size() != 5) return std::nullopt;
  const auto from = BoardSquare::Parse(text[0], text[1]);
  const auto to = BoardSquare::Parse(text[2], text[3]);
  if (!from || !to) return std::nullopt;
  if (text.size() == 4) return Move(*from, *to);

  const size_t index = kPromotionLetters.find(AsciiToLower(text[4]));
  if (index == std::string_view::npos) return std::nullopt;
  // The shift by one skips Promotion::None: 'r' is found at 1 and becomes 2, Rook.
  return Move(*from, *to, static_cast<Move::Promotion>(index + 1));
}

// Every move of a queen or a knight on an empty board, then every promotion except to a knight.
// Networks are trained on this order.
constexpr std::array<Move, kPolicyMoveCount> ListPolicyMoves() {
  using Promotion = Move::Promotion;
  std::array<Move, kPolicyMoveCount> moves;
  size_t count = 0;
  for (const BoardSquare from : kAllSquares) {
    for (const BoardSquare to : QueenAndKnightAttacks(from)) moves[count++] = Move(from, to);
  }
  for (const BoardSquare from : BitBoard::OfRank(kRank7)) {
    // The king's reach on the last rank is the step ahead and both captures: 22 pairs, times three
    // promotions, gives 66 moves after the 1792 before them, which fills the array exactly.
    for (const BoardSquare to : kKingAttacks[from] & BitBoard::OfRank(kRank8)) {
      for (const auto promotion : {Promotion::Queen, Promotion::Rook, Promotion::Bishop}) {
        moves[count++] = Move(from, to, promotion);
      }
    }
  }
  return moves;
}

}  // namespace

constexpr std::array<Move, kPolicyMoveCount> kIdxToMove = ListPolicyMoves();

constexpr std::array<uint16_t, Move::kPolicyKeyCount> kMoveToIdx = [] {
  std::array<uint16_t, Move::kPolicyKeyCount> indices{};
  for (uint16_t i = 0; i < kPolicyMoveCount; ++i) indices[kIdxToMove[i].policy_key()] = i;
  return indices;
}();

Move::Move(std::string_view text, bool black) {
  const std::optional<Move> move = ParseMove(text);
  if (!move) throw Exception(StrCat("Bad move: ", text));
  *this = move->MirroredIf(black);
}

std::string Move::as_string() const {
  // The stored bits can hold values above Knight, which would index past the letters.
  if (promotion() > Promotion::Knight) return "Error!";
  std::string text = from().as_string() + to().as_string();
  if (promotion() != Promotion::None) text += kPromotionLetters[static_cast<int>(promotion()) - 1];
  return text;
}

}  // namespace tyxlab
