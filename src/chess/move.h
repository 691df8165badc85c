// A move in sixteen bits, its UCI text and its index in the network's policy output.
//
// Inside the engine a move is relative to the mover, as if that side were White: Black's moves
// have their ranks flipped. Text is absolute, and Mirror() converts either way when Black is to
// move. Castling is the king moving onto its own rook.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/square.h"

namespace tyxlab {

class Move {
 public:
  enum class Promotion : uint8_t { None, Queen, Rook, Bishop, Knight };

  // The number of values that policy_key() can take.
  static constexpr int kPolicyKeyCount = 1 << 14;

  // No move; prints as "a1a1".
  constexpr Move() = default;
  constexpr Move(BoardSquare from, BoardSquare to, Promotion promotion = Promotion::None)
      : data_(static_cast<uint16_t>(to.index() | from.index() << kFromShift |
                                    static_cast<int>(promotion) << kPromotionShift)) {}
  // Reads UCI text, mirrored if `black`. Throws "Bad move: " for text that is malformed; only
  // ChessBoard::ParseLegalMove also checks that the move can be played.
  explicit Move(std::string_view text, bool black = false);

  constexpr BoardSquare from() const { return BoardSquare(data_ >> kFromShift & kSquareMask); }
  constexpr BoardSquare to() const { return BoardSquare(data_ & kSquareMask); }
  constexpr Promotion promotion() const { return static_cast<Promotion>(data_ >> kPromotionShift); }
  constexpr bool is_null() const { return data_ == 0; }

  constexpr void Mirror() { data_ ^= kRankBits; }
  constexpr Move MirroredIf(bool black) const {
    Move move = *this;
    if (black) move.Mirror();
    return move;
  }

  // The UCI text of the move as it is stored: neither frame nor castling notation is converted.
  std::string as_string() const;

  // The policy index of the move on a board that `transform` was applied to.
  int as_nn_index(int transform) const;

  // The move's place in kMoveToIdx. It leaves out the top bit of the promotion, which makes
  // promoting to a knight the same as the plain move.
  constexpr int policy_key() const { return data_ % kPolicyKeyCount; }

  constexpr bool operator==(const Move&) const = default;

 private:
  static constexpr int kSquareMask = 0x3f;
  static constexpr int kFromShift = 6;
  static constexpr int kPromotionShift = 12;
  static constexpr uint16_t kRankBits = 0xe38;

  uint16_t data_ = 0;
};

using MoveList = std::vector<Move>;

// The number of moves that the network's policy output tells apart.
inline constexpr int kPolicyMoveCount = 1858;

// The move of each policy index, and the policy index of each Move::policy_key() (0 if it has
// none). Both are computed by the compiler, so other static initialisers may read them.
extern const std::array<Move, kPolicyMoveCount> kIdxToMove;
extern const std::array<uint16_t, Move::kPolicyKeyCount> kMoveToIdx;

inline int Move::as_nn_index(int transform) const {
  if (transform == 0) return kMoveToIdx[policy_key()];
  const Move transformed(from().Transformed(transform), to().Transformed(transform), promotion());
  return kMoveToIdx[transformed.policy_key()];
}

}  // namespace tyxlab
