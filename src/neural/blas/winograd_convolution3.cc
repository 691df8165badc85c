#include "neural/blas/winograd_convolution3.h"

#include <algorithm>
#include <array>

#include "neural/blas/layer_functions.h"
#include "neural/blas/product.h"
#include "neural/blas/vector_math.h"
#include "neural/blas/winograd_filter.h"

namespace tyxlab {
namespace {

// One vector holds either a rank of the board or one position of the 8 tiles of half the board.
constexpr size_t kRanks = 8;
constexpr size_t kTiles = 16;
constexpr size_t kTileSide = 4;
static_assert(kLanes == kRanks && kLanes == kTiles / 2);

// The matrix B' times four rows or columns of a tile.
inline std::array<Lanes, 4> Spread(Lanes d0, Lanes d1, Lanes d2, Lanes d3) {
  return {d0 - d2, d1 + d2, d2 - d1, d1 - d3};
}

// The matrix A' times four rows or columns of products.
inline std::array<Lanes, 2> Gather(Lanes m0, Lanes m1, Lanes m2, Lanes m3) {
  return {m0 + m1 + m2, m1 - m2 - m3};
}

// Writes the 16 tiles of one plane to each position's slice.
inline void TransformInput(const float* plane, float* tiles, size_t slice) {
  constexpr Lanes kZero{};
  std::array<Lanes, kRanks + 2> padded{};
  for (size_t rank = 0; rank < kRanks; ++rank) padded[rank + 1] = Load(plane + rank * kLanes);

  for (size_t half = 0; half < 2; ++half, tiles += kLanes) {
    const Lanes* d = &padded[half * kRanks / 2];
    const auto near = Spread(d[0], d[1], d[2], d[3]);
    const auto far = Spread(d[2], d[3], d[4], d[5]);
    for (size_t row = 0; row < kTileSide; ++row) {
      // The inner columns of the tiles are the even and the odd files. The outer columns are the
      // inner ones of the neighbouring tiles, or zeros beside the board.
      const Lanes even = __builtin_shufflevector(near[row], far[row], 0, 2, 4, 6, 8, 10, 12, 14);
      const Lanes odd = __builtin_shufflevector(near[row], far[row], 1, 3, 5, 7, 9, 11, 13, 15);
      const Lanes left = __builtin_shufflevector(odd, kZero, 8, 0, 1, 2, 8, 4, 5, 6);
      const Lanes right = __builtin_shufflevector(even, kZero, 1, 2, 3, 8, 5, 6, 7, 8);
      const auto v = Spread(left, even, odd, right);
      for (size_t column = 0; column < kTileSide; ++column) {
        Store(v[column], tiles + (row * kTileSide + column) * slice);
      }
    }
  }
}

// Makes one plane of the 16 tiles in each position's slice.
inline void TransformOutput(const float* tiles, size_t slice, float* plane) {
  for (size_t half = 0; half < 2; ++half, tiles += kLanes, plane += kSquareCount / 2) {
    std::array<std::array<Lanes, 2>, kTileSide> rows;
    for (size_t row = 0; row < kTileSide; ++row) {
      const float* m = tiles + row * kTileSide * slice;
      rows[row] = Gather(Load(m), Load(m + slice), Load(m + 2 * slice), Load(m + 3 * slice));
    }
    const auto even = Gather(rows[0][0], rows[1][0], rows[2][0], rows[3][0]);
    const auto odd = Gather(rows[0][1], rows[1][1], rows[2][1], rows[3][1]);
    for (size_t rank = 0; rank < 2; ++rank) {
      const Lanes near = __builtin_shufflevector(even[rank], odd[rank], 0, 8, 1, 9, 2, 10, 3, 11);
      const Lanes far = __builtin_shufflevector(even[rank], odd[rank], 4, 12, 5, 13, 6, 14, 7, 15);
      Store(near, plane + rank * kLanes);
      Store(far, plane + (rank + 2) * kLanes);
    }
  }
}

}  // namespace

template <bool use_eigen>
void WinogradConvolution3<use_eigen>::Forward(size_t batch_size, size_t input_channels,
                                              size_t output_channels, const float* input,
                                              const float* U, float* output) {
  if (batch_size == 0) return;
  // Rows and slices are an odd number of cache lines long, which spreads them over all cache sets.
  static_assert(kTiles == WorkBuffer::kCacheLineFloats);
  const size_t row = (batch_size | 1) * kTiles;
  const size_t slice = (std::max(input_channels, output_channels) | 1) * row;
  // Each product overwrites the input of the one before it, which is still in the cache.
  float* const M = slices_.Acquire((kWinogradPositions + 1) * slice);
  float* const V = M + slice;

  for (size_t channel = 0; channel < input_channels; ++channel) {
    for (size_t sample = 0; sample < batch_size; ++sample) {
      TransformInput(input + (sample * input_channels + channel) * kSquareCount,
                     V + channel * row + sample * kTiles, slice);
    }
  }
  for (size_t position = 0; position < kWinogradPositions; ++position) {
    const float* const filters = U + position * input_channels * output_channels;
    Multiply<use_eigen>({.rows = output_channels,
                         .columns = batch_size * kTiles,
                         .depth = input_channels,
                         .left = {.data = filters, .stride = output_channels, .transposed = true},
                         .right = {V + position * slice, row},
                         .result = M + position * slice,
                         .result_stride = row});
  }
  for (size_t channel = 0; channel < output_channels; ++channel) {
    for (size_t sample = 0; sample < batch_size; ++sample) {
      TransformOutput(M + channel * row + sample * kTiles, slice,
                      output + (sample * output_channels + channel) * kSquareCount);
    }
  }
}

template class WinogradConvolution3<false>;
template class WinogradConvolution3<true>;

}  // namespace tyxlab
