// Where things stand among a position's input planes: eight history slots of thirteen planes, the
// current position first, and then eight planes about the current position alone. In every slot,
// "our" is the side to move in the current position.

#pragma once

#include <bit>
#include <cstdint>

#include "neural/network.h"
#include "utils/hash.h"

namespace tyxlab {

// The order of each side's planes in a slot.
enum PiecePlane : int {
  kPawnPlane,
  kKnightPlane,
  kBishopPlane,
  kRookPlane,
  kQueenPlane,
  kKingPlane,
};

inline constexpr int kPlanesPerSide = 6;
inline constexpr int kOurPlanes = 0;
inline constexpr int kTheirPlanes = kPlanesPerSide;
inline constexpr int kRepetitionPlane = 2 * kPlanesPerSide;
inline constexpr int kPlanesPerSlot = kRepetitionPlane + 1;

// The classical format fills one of these four for each castling right. The other formats show the
// castling rooks of both sides in the first two.
inline constexpr int kQueensidePlane = 104;
inline constexpr int kKingsidePlane = 105;
inline constexpr int kTheirQueensidePlane = 106;
inline constexpr int kTheirKingsidePlane = 107;

// The canonical formats hide the mover's colour, and show the en-passant marker in its place.
inline constexpr int kBlackToMovePlane = 108;
inline constexpr int kEnPassantPlane = 108;

inline constexpr int kRule50Plane = 109;
inline constexpr int kArmageddonPlane = 110;
// All ones, by which a convolution can tell the board from its padding.
inline constexpr int kBoardPlane = 111;

inline constexpr float kPliesPerHectoply = 100.0f;

// Record files store this hash, so it must not change.
inline uint64_t HashPlanes(uint64_t seed, const InputPlanes& planes) {
  uint64_t hash = seed;
  for (const InputPlane& plane : planes) {
    hash = HashCombine(HashMix(hash), plane.mask);
    hash = HashCombine(HashMix(hash), std::bit_cast<uint32_t>(plane.value));
  }
  return hash;
}

}  // namespace tyxlab
