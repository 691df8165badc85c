// A set of squares in one 64-bit word: bit n is BoardSquare n.
//
// A loop over a set visits its squares in ascending order, which fixes the order of generated
// moves.

#pragma once

#include <bit>
#include <cstdint>

#include "chess/square.h"

namespace tyxlab {

class BitBoard {
 public:
  class Iterator {
   public:
    constexpr explicit Iterator(uint64_t rest) : rest_(rest) {}
    constexpr BoardSquare operator*() const { return BitBoard(rest_).lowest(); }
    constexpr void operator++() { rest_ &= rest_ - 1; }
    constexpr bool operator==(const Iterator&) const = default;

   private:
    uint64_t rest_;
  };

  constexpr BitBoard() = default;
  constexpr explicit BitBoard(uint64_t bits) : bits_(bits) {}
  constexpr explicit BitBoard(BoardSquare square) : bits_(uint64_t{1} << square.index()) {}

  static constexpr BitBoard OfRank(int rank) { return BitBoard(uint64_t{0xff} << 8 * rank); }
  static constexpr BitBoard OfFile(int file) {
    return BitBoard(uint64_t{0x0101010101010101} << file);
  }

  constexpr uint64_t bits() const { return bits_; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr int count() const { return std::popcount(bits_); }
  constexpr bool test(BoardSquare square) const { return bits_ >> square.index() & 1; }
  constexpr bool intersects(BitBoard other) const { return (bits_ & other.bits_) != 0; }
  // The set must not be empty.
  constexpr BoardSquare lowest() const { return BoardSquare(std::countr_zero(bits_)); }

  constexpr void set(BoardSquare square) { *this |= BitBoard(square); }
  constexpr void reset(BoardSquare square) { *this -= BitBoard(square); }

  // Flips the ranks, which gives the set as the other side sees it.
  constexpr void Mirror() { bits_ = __builtin_bswap64(bits_); }

  // The set of every square's BoardSquare::Transformed().
  constexpr BitBoard Transformed(int transform) const {
    BitBoard result = *this;
    if (transform & kFlipFilesTransform) result.FlipFiles();
    if (transform & kFlipRanksTransform) result.Mirror();
    if (transform & kTransposeTransform) result.Transpose();
    return result;
  }

  constexpr Iterator begin() const { return Iterator(bits_); }
  constexpr Iterator end() const { return Iterator(0); }

  constexpr BitBoard operator~() const { return BitBoard(~bits_); }
  constexpr BitBoard operator|(BitBoard other) const { return BitBoard(bits_ | other.bits_); }
  constexpr BitBoard operator&(BitBoard other) const { return BitBoard(bits_ & other.bits_); }
  constexpr BitBoard operator^(BitBoard other) const { return BitBoard(bits_ ^ other.bits_); }
  constexpr BitBoard operator-(BitBoard other) const { return BitBoard(bits_ & ~other.bits_); }
  constexpr BitBoard& operator|=(BitBoard other) { return *this = *this | other; }
  constexpr BitBoard& operator&=(BitBoard other) { return *this = *this & other; }
  constexpr BitBoard& operator-=(BitBoard other) { return *this = *this - other; }
  constexpr bool operator==(const BitBoard&) const = default;

 private:
  // Exchanges each bit of `lower` with the one `distance` places above it.
  constexpr void SwapBits(uint64_t lower, int distance) {
    const uint64_t differing = (bits_ ^ bits_ >> distance) & lower;
    bits_ ^= differing | differing << distance;
  }

  // Exchanges neighbouring files, then pairs of files, then the two halves of the board.
  constexpr void FlipFiles() {
    SwapBits(0x5555555555555555, 1);
    SwapBits(0x3333333333333333, 2);
    SwapBits(0x0f0f0f0f0f0f0f0f, 4);
  }

  // Exchanges the lower left and the upper right quarter of every block of 2, 4 and 8 squares a
  // side.
  constexpr void Transpose() {
    SwapBits(0x0055005500550055, 9);
    SwapBits(0x0000333300003333, 18);
    SwapBits(0x000000000f0f0f0f, 36);
  }

  uint64_t bits_ = 0;
};

inline constexpr BitBoard kAllSquares = ~BitBoard();

}  // namespace tyxlab
