// The transforms on either side of the matrix product of a Winograd F(2x2, 3x3) convolution.
//
// A board is 4x4 tiles. A tile reads a 4x4 patch of squares, which becomes 16 elements, and gives
// the 2x2 squares at the centre of that patch. With a "column" being sample * 16 + tile:
//   V, the transformed inputs, is laid out [element][Cpad channels][Ppad columns];
//   M, the products, is laid out [element][Ppad columns][Kpad outputs].
// A patch is four float4 rows, so one half of each transform works on whole rows.

#define TILES_ACROSS 4
#define BOARD_TILES 16
#define PATCH_SIZE 4

// The square at (y, x) of a tile's patch, or -1 where the patch hangs over the edge.
int patch_square(const int tile, const int y, const int x) {
  const int row = tile / TILES_ACROSS * 2 - 1 + y;
  const int column = tile % TILES_ACROSS * 2 - 1 + x;
  const bool on_board = row >= 0 && row < BOARD_SIZE && column >= 0 && column < BOARD_SIZE;
  return on_board ? row * BOARD_SIZE + column : -1;
}

// The square of a tile's output number `i`, 0 to 3 in reading order.
int output_square(const int tile, const int i) {
  return (tile / TILES_ACROSS * 2 + i / 2) * BOARD_SIZE + tile % TILES_ACROSS * 2 + i % 2;
}

// These are macros because a plane may lie in global or in local memory.
#define SQUARE_OR_ZERO(plane, square) ((square) < 0 ? 0.0f : vload_net_t(square, plane))
#define PATCH_ROW(plane, tile, y)                           \
  (float4)(SQUARE_OR_ZERO(plane, patch_square(tile, y, 0)), \
           SQUARE_OR_ZERO(plane, patch_square(tile, y, 1)), \
           SQUARE_OR_ZERO(plane, patch_square(tile, y, 2)), \
           SQUARE_OR_ZERO(plane, patch_square(tile, y, 3)))

void store_element_row(const float4 row, __global net_t* first, const int stride) {
  vstore_net_t(row.x - row.z, 0, first);
  vstore_net_t(row.y + row.z, stride, first);
  vstore_net_t(row.z - row.y, 2 * stride, first);
  vstore_net_t(row.y - row.w, 3 * stride, first);
}

// Transforms a patch and stores its elements, which lie `stride` apart from `first` on.
void store_transformed_patch(const float4 row0, const float4 row1, const float4 row2,
                             const float4 row3, __global net_t* first, const int stride) {
  const int row_stride = PATCH_SIZE * stride;
  store_element_row(row0 - row2, first, stride);
  store_element_row(row1 + row2, first + row_stride, stride);
  store_element_row(row2 - row1, first + 2 * row_stride, stride);
  store_element_row(row1 - row3, first + 3 * row_stride, stride);
}

float4 load_element_row(__global const net_t* first, const int stride) {
  return (float4)(vload_net_t(0, first), vload_net_t(stride, first), vload_net_t(2 * stride, first),
                  vload_net_t(3 * stride, first));
}

// The four outputs of a tile from its products, which lie `stride` apart from `first` on.
float4 load_output_block(__global const net_t* first, const int stride) {
  const int row_stride = PATCH_SIZE * stride;
  const float4 row0 = load_element_row(first, stride);
  const float4 row1 = load_element_row(first + row_stride, stride);
  const float4 row2 = load_element_row(first + 2 * row_stride, stride);
  const float4 row3 = load_element_row(first + 3 * row_stride, stride);
  const float4 upper = row0 + row1 + row2;
  const float4 lower = row1 - row2 - row3;
  return (float4)(upper.x + upper.y + upper.z, upper.y - upper.z - upper.w,
                  lower.x + lower.y + lower.z, lower.y - lower.z - lower.w);
}

#define STORE_BLOCK(block, plane, tile)                      \
  do {                                                       \
    vstore_net_t((block).s0, output_square(tile, 0), plane); \
    vstore_net_t((block).s1, output_square(tile, 1), plane); \
    vstore_net_t((block).s2, output_square(tile, 2), plane); \
    vstore_net_t((block).s3, output_square(tile, 3), plane); \
  } while (0)

// The outputs of the work item (output, tile, sample), with bias and residual but before ReLU.
float4 convolved_block(__global const net_t* M, const int K, const int Kpad, const int Ppad,
                       __global const net_t* residual, __constant const net_t* biases) {
  const int output = get_global_id(0);
  const int tile = get_global_id(1);
  const int sample = get_global_id(2);

  float4 block = load_output_block(M + (sample * BOARD_TILES + tile) * Kpad + output, Ppad * Kpad);
  block += vload_net_t(output, biases);
  if (residual) {
    __global const net_t* plane = residual + (sample * K + output) * BOARD_SQUARES;
    block += (float4)(
        vload_net_t(output_square(tile, 0), plane), vload_net_t(output_square(tile, 1), plane),
        vload_net_t(output_square(tile, 2), plane), vload_net_t(output_square(tile, 3), plane));
  }
  return block;
}

// Work items: (tile, channel, sample). In all three kernels the tiles are padded to a wavefront.
__kernel void in_transform(__global const net_t* restrict in, __global net_t* restrict V,
                           const int C, const int Cpad, const int Ppad) {
  const int tile = get_global_id(0);
  const int channel = get_global_id(1);
  const int sample = get_global_id(2);
  if (tile >= BOARD_TILES || channel >= C) return;

  __global const net_t* plane = in + (sample * C + channel) * BOARD_SQUARES;
  store_transformed_patch(PATCH_ROW(plane, tile, 0), PATCH_ROW(plane, tile, 1),
                          PATCH_ROW(plane, tile, 2), PATCH_ROW(plane, tile, 3),
                          V + channel * Ppad + sample * BOARD_TILES + tile, Cpad * Ppad);
}

// Work items: (output, tile, sample). `residual` may be null, and may be Y itself.
__kernel void out_transform_fused_bn(__global const net_t* restrict M, __global net_t* Y,
                                     const int K, const int Kpad, const int Ppad, const int relu,
                                     __global const net_t* residual,
                                     __constant const net_t* biases) {
  const int output = get_global_id(0);
  const int tile = get_global_id(1);
  const int sample = get_global_id(2);
  if (output >= K || tile >= BOARD_TILES) return;

  float4 block = convolved_block(M, K, Kpad, Ppad, residual, biases);
  if (relu) block = fmax(block, 0.0f);
  STORE_BLOCK(block, Y + (sample * K + output) * BOARD_SQUARES, tile);
}

// out_transform_fused_bn with ReLU, and then the next convolution's in_transform, for which Cpad
// is meant. A work-group has all tiles of its outputs, so the planes pass through local memory:
// `planes` holds one for each of them. Y may be null when only the next convolution needs them.
__kernel void out_transform_fused_bn_in(__global const net_t* restrict M, __global net_t* Y,
                                        __global net_t* restrict V, const int K, const int Kpad,
                                        const int Ppad, const int Cpad,
                                        __global const net_t* residual,
                                        __constant const net_t* biases, __local float* planes) {
  const int output = get_global_id(0);
  const int tile = get_global_id(1);
  const int sample = get_global_id(2);
  const bool has_work = output < K && tile < BOARD_TILES;
  __local float* plane = planes + get_local_id(0) * BOARD_SQUARES;

  if (has_work) {
    const float4 block = fmax(convolved_block(M, K, Kpad, Ppad, residual, biases), 0.0f);
    STORE_BLOCK(block, plane, tile);
    if (Y) STORE_BLOCK(block, Y + (sample * K + output) * BOARD_SQUARES, tile);
  }
  barrier(CLK_LOCAL_MEM_FENCE);

  if (has_work) {
    store_transformed_patch(PATCH_ROW(plane, tile, 0), PATCH_ROW(plane, tile, 1),
                            PATCH_ROW(plane, tile, 2), PATCH_ROW(plane, tile, 3),
                            V + output * Ppad + sample * BOARD_TILES + tile, Cpad * Ppad);
  }
}
