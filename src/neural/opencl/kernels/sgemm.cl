// The batched matrix product, C[n][m] = sum over k of A[k][m] * B[k][n], in which a network spends
// most of its time. The tuner compiles this file alone, so it relies on no other.
//
// Both inputs have k as their row, so the product is a sum of outer products, one for each k. A
// work-group owns a tile of C and walks down the matching columns of A and B, a "slab" of rows at a
// time. Each work item keeps its share of the tile in registers until the end. The parameters:
//
//   MWG, NWG      the size of the tile along m and n
//   KWG           the rows of a slab
//   KWI           the rows that one turn of the innermost loop handles
//   MDIMC, NDIMC  the work items along m and n
//   VWM, VWN      the floats in one memory access along m and n
//   STRM, STRN    1: neighbouring items take neighbouring vectors; 0: each takes one unbroken run
//   SA, SB        1: the slab of A, of B, is copied to local memory and read from there
//   MDIMA, NDIMB  the work items that share a row while they copy the slab of A, of B

#ifndef MWG
#define MWG 8
#endif
#ifndef NWG
#define NWG 8
#endif
#ifndef KWG
#define KWG 8
#endif
#ifndef KWI
#define KWI 1
#endif
#ifndef MDIMC
#define MDIMC 8
#endif
#ifndef NDIMC
#define NDIMC 8
#endif
#ifndef VWM
#define VWM 1
#endif
#ifndef VWN
#define VWN 1
#endif
#ifndef STRM
#define STRM 0
#endif
#ifndef STRN
#define STRN 0
#endif
#ifndef SA
#define SA 0
#endif
#ifndef SB
#define SB 0
#endif
#ifndef MDIMA
#define MDIMA 8
#endif
#ifndef NDIMB
#define NDIMB 8
#endif

#define GROUP_ITEMS (MDIMC * NDIMC)

// Nothing below handles a remainder, and a stored tuning may have been edited.
// A float3 takes the room of a float4, so a width of 3 would compile and read the wrong values.
#define IS_VECTOR_WIDTH(w) ((w) == 1 || (w) == 2 || (w) == 4 || (w) == 8 || (w) == 16)
#if !IS_VECTOR_WIDTH(VWM) || !IS_VECTOR_WIDTH(VWN)
#error "A vector width is not 1, 2, 4, 8 or 16."
#endif
#if MWG % (MDIMC * VWM) || NWG % (NDIMC * VWN) || KWG % KWI || KWG % VWM
#error "The tile does not divide evenly among the work items."
#endif
#if SA && (MWG % (MDIMA * VWM) || GROUP_ITEMS % MDIMA || KWG * MDIMA % GROUP_ITEMS)
#error "The slab of A does not divide evenly among the work items."
#endif
#if SB && (NWG % (NDIMB * VWN) || GROUP_ITEMS % NDIMB || KWG * NDIMB % GROUP_ITEMS)
#error "The slab of B does not divide evenly among the work items."
#endif

// All positions and strides along m and n are counted in vectors.
#define TILE_VECTORS_M (MWG / VWM)
#define TILE_VECTORS_N (NWG / VWN)
#define ITEM_VECTORS_M (TILE_VECTORS_M / MDIMC)
#define ITEM_VECTORS_N (TILE_VECTORS_N / NDIMC)

#define PASTE(a, b) a##b
#define FLOAT_VECTOR(width) PASTE(float, width)

#if VWM == 1
typedef float realM;
#else
typedef FLOAT_VECTOR(VWM) realM;
#endif
#if VWN == 1
typedef float realN;
#else
typedef FLOAT_VECTOR(VWN) realN;
#endif

// OpenCL C has no subscript for the components of a vector.
typedef union {
  realN whole;
  float lanes[VWN];
} LanesN;

// A work item's share of the tile. Each vector of B that it reads feeds VWN rows of C.
typedef struct {
  realM at[ITEM_VECTORS_N][VWN][ITEM_VECTORS_M];
} Sums;

#if SA
#define SLAB_A_SPACE __local
#else
#define SLAB_A_SPACE __global
#endif
#if SB
#define SLAB_B_SPACE __local
#else
#define SLAB_B_SPACE __global
#endif

// Deals a row of `width` vectors out to `items` work items: the position of the i-th one of `item`.
int dealt_position(const int i, const int item, const int items, const int width,
                   const int strided) {
  return strided ? i * items + item : item * (width / items) + i;
}

int position_m(const int i) {
  return dealt_position(i, get_local_id(0), MDIMC, TILE_VECTORS_M, STRM);
}

int position_n(const int j) {
  return dealt_position(j, get_local_id(1), NDIMC, TILE_VECTORS_N, STRN);
}

// Copies a slab to local memory, with the work-group rearranged to `across` items on each row. It
// is a macro because A and B have different vector types.
#define COPY_SLAB(copy, slab, stride, width, across, strided)                        \
  do {                                                                               \
    const int item = get_local_id(1) * MDIMC + get_local_id(0);                      \
    for (int first_row = 0; first_row < KWG; first_row += GROUP_ITEMS / (across)) {  \
      const int row = first_row + item / (across);                                   \
      for (int i = 0; i < (width) / (across); ++i) {                                 \
        const int at = dealt_position(i, item % (across), across, width, strided);   \
        (copy)[row * (width) + at] = (slab)[row * (stride) + at];                    \
      }                                                                              \
    }                                                                                \
  } while (0)

// The loops over a work item's share are unrolled so that the sums can live in registers.
void clear_sums(Sums* sums) {
#pragma unroll
  for (int j = 0; j < ITEM_VECTORS_N * VWN; ++j) {
#pragma unroll
    for (int i = 0; i < ITEM_VECTORS_M; ++i) sums->at[j / VWN][j % VWN][i] = (realM)(0.0f);
  }
}

void add_outer_product(Sums* sums, SLAB_A_SPACE const realM* row_a,
                       SLAB_B_SPACE const realN* row_b) {
  realM from_a[ITEM_VECTORS_M];
#pragma unroll
  for (int i = 0; i < ITEM_VECTORS_M; ++i) from_a[i] = row_a[position_m(i)];

#pragma unroll
  for (int j = 0; j < ITEM_VECTORS_N; ++j) {
    LanesN from_b;
    from_b.whole = row_b[position_n(j)];
#pragma unroll
    for (int lane = 0; lane < VWN; ++lane) {
#pragma unroll
      for (int i = 0; i < ITEM_VECTORS_M; ++i) {
        sums->at[j][lane][i] += from_a[i] * from_b.lanes[lane];
      }
    }
  }
}

void add_slab_product(Sums* sums, SLAB_A_SPACE const realM* slab_a, const int stride_a,
                      SLAB_B_SPACE const realN* slab_b, const int stride_b) {
  // Left alone, a compiler would choose the unrolling itself and KWI would tune nothing.
#pragma unroll 1
  for (int first_row = 0; first_row < KWG; first_row += KWI) {
#pragma unroll
    for (int i = 0; i < KWI; ++i) {
      const int row = first_row + i;
      add_outer_product(sums, slab_a + row * stride_a, slab_b + row * stride_b);
    }
  }
}

void store_sums(const Sums* sums, __global realM* tile, const int stride) {
#pragma unroll
  for (int j = 0; j < ITEM_VECTORS_N * VWN; ++j) {
    __global realM* row = tile + (position_n(j / VWN) * VWN + j % VWN) * stride;
#pragma unroll
    for (int i = 0; i < ITEM_VECTORS_M; ++i) row[position_m(i)] = sums->at[j / VWN][j % VWN][i];
  }
}

// Work-groups: (tile along m, tile along n, matrix). The sizes are multiples of MWG, NWG and KWG.
__kernel __attribute__((reqd_work_group_size(MDIMC, NDIMC, 1)))
void XgemmBatched(const int kSizeM, const int kSizeN, const int kSizeK,
                  __global const realM* restrict A, __global const realN* restrict B,
                  __global realM* restrict C) {
#if SA
  __local realM copy_a[KWG * TILE_VECTORS_M];
#endif
#if SB
  __local realN copy_b[KWG * TILE_VECTORS_N];
#endif
  const int stride_m = kSizeM / VWM;
  const int stride_n = kSizeN / VWN;
  const int tile_m = get_group_id(0);
  const int tile_n = get_group_id(1);
  const int matrix = get_group_id(2);

  Sums sums;
  clear_sums(&sums);
  for (int k = 0; k < kSizeK; k += KWG) {
    __global const realM* slab_a = A + (matrix * kSizeK + k) * stride_m + tile_m * TILE_VECTORS_M;
    __global const realN* slab_b = B + (matrix * kSizeK + k) * stride_n + tile_n * TILE_VECTORS_N;
#if SA
    COPY_SLAB(copy_a, slab_a, stride_m, TILE_VECTORS_M, MDIMA, STRM);
#endif
#if SB
    COPY_SLAB(copy_b, slab_b, stride_n, TILE_VECTORS_N, NDIMB, STRN);
#endif
    if (SA || SB) barrier(CLK_LOCAL_MEM_FENCE);
#if SA && SB
    add_slab_product(&sums, copy_a, TILE_VECTORS_M, copy_b, TILE_VECTORS_N);
#elif SA
    add_slab_product(&sums, copy_a, TILE_VECTORS_M, slab_b, stride_n);
#elif SB
    add_slab_product(&sums, slab_a, stride_m, copy_b, TILE_VECTORS_N);
#else
    add_slab_product(&sums, slab_a, stride_m, slab_b, stride_n);
#endif
    if (SA || SB) barrier(CLK_LOCAL_MEM_FENCE);
  }
  store_sums(&sums, C + (matrix * kSizeN + tile_n * NWG) * stride_m + tile_m * TILE_VECTORS_M,
             stride_m);
}
