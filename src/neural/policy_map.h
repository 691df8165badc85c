// Constant tables that the computing backends and the ONNX converter share. A policy head emits
// more values than there are moves; a map gives the policy index of each value, or -1 where it
// stands for no move. Each map holds every policy index exactly once. The tables are computed
// during static initialisation, so other initialisers must not read them.

#pragma once

#include <array>
#include <cstdint>

#include "chess/square.h"

namespace tyxlab {

inline constexpr int kConvPolicyPlanes = 73;

// Indexed by plane * 64 + origin. Planes 0-55 are slides (8 directions by 7 distances), 56-63
// knight jumps, and 64-72 promotions (3 directions by rook, bishop, queen).
extern const std::array<int16_t, kConvPolicyPlanes * kSquareCount> kConvPolicyMap;

// The attention head adds offsets to the logit of a pawn's move onto the last rank, which by itself
// means a knight: one each for queen, rook and bishop, and a fourth that applies to all three.
inline constexpr int kPromotionPieces = 3;
inline constexpr int kPromotionOffsets = kPromotionPieces + 1;
inline constexpr int kSeventhRankStart = BoardSquare(kRank7, kFileA).index();
inline constexpr int kEighthRankStart = BoardSquare(kRank8, kFileA).index();

// Indexed by origin * 64 + destination, and for promotions by
// 4096 + origin file * 24 + destination file * 3 + piece (queen, rook, bishop).
extern const std::array<int16_t,
                        kSquareCount * kSquareCount + kFileCount * kFileCount * kPromotionPieces>
    kAttnPolicyMap;

// Indexed by square * 64 + other square: -1 for the square itself, 1 for those a queen's or a
// knight's move away, otherwise 0.
extern const std::array<float, kSquareCount * kSquareCount> kPosEncoding;

}  // namespace tyxlab
