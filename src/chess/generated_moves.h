// The moves of one board, held in place so that generating them never allocates.
//
// This is a large object for the stack, and converts to std::span<const Move>. Moves that are to
// be kept go into a MoveList.

#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>

#include "chess/move.h"

namespace tyxlab {

class GeneratedMoves {
 public:
  using value_type = Move;
  using const_iterator = const Move*;

  // Enough for any placement of pieces, not only for those that a game can reach. A piece has at
  // most 27 destinations, and a square is reached from at most 16 others (8 lines, 8 knight jumps),
  // so n pieces have at most min(27 n, 16 (64 - n)) <= 640 moves. On top come three more
  // promotions for each of the 22 pawn moves to the last rank, and two castlings.
  static constexpr size_t kCapacity = 640 + 3 * 22 + 2;

  GeneratedMoves() {}

  void push_back(Move move) {
    assert(size_ < kCapacity);
    std::construct_at(moves_ + size_++, move);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Move* data() const { return moves_; }
  const Move* begin() const { return moves_; }
  const Move* end() const { return moves_ + size_; }
  Move operator[](size_t index) const {
    assert(index < size_);
    return moves_[index];
  }

  bool contains(Move move) const { return std::find(begin(), end(), move) != end(); }
  MoveList ToList() const { return MoveList(begin(), end()); }

 private:
  size_t size_ = 0;
  // The union spares clearing the array, which would take as long as generating the moves.
  union {
    Move moves_[kCapacity];
  };
};

}  // namespace tyxlab
