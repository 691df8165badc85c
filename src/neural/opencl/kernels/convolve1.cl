// The 1x1 convolution that opens a head, in two launches: convolve1 sums each group of channels,
// and merge_bn adds the groups up. Between them the partial sums are laid out
// [sample][group][square][output].

// An odd row length spreads the channels' products over the banks of local memory.
#define STAGED_COLUMNS 7

// Work items: (channel, output, sample * 8 + row). A work-group is one row of one group of
// channels, for some of the outputs. `rows` holds that row of each channel, and `products` has
// STAGED_COLUMNS floats for each work item.
__kernel __attribute__((work_group_size_hint(8, 16, 1)))
void convolve1(__global const net_t* restrict in, __global net_t* restrict merge,
               __global const net_t* restrict weights, __local float* rows,
               __local float* products) {
  const int channels = get_global_size(0);
  const int outputs = get_global_size(1);
  const int channel = get_global_id(0);
  const int output = get_global_id(1);
  const int sample = get_global_id(2) / BOARD_SIZE;
  const int row_start = get_global_id(2) % BOARD_SIZE * BOARD_SIZE;
  const int lanes = get_local_size(0);
  const int lane = get_local_id(0);
  const int plane = sample * channels + channel;
  const int group = plane / lanes;

  for (int column = get_local_id(1); column < BOARD_SIZE; column += get_local_size(1)) {
    rows[lane * BOARD_SIZE + column] = vload_net_t(plane * BOARD_SQUARES + row_start + column, in);
  }
  barrier(CLK_LOCAL_MEM_FENCE);

  const float weight = vload_net_t(output * channels + channel, weights);
  __local float* staged = products + get_local_id(1) * lanes * STAGED_COLUMNS;
  for (int first = 0; first < BOARD_SIZE; first += STAGED_COLUMNS) {
    const int count = min(STAGED_COLUMNS, BOARD_SIZE - first);
    for (int i = 0; i < count; ++i) {
      staged[lane * STAGED_COLUMNS + i] = weight * rows[lane * BOARD_SIZE + first + i];
    }
    barrier(CLK_LOCAL_MEM_FENCE);

    // The items turn from one channel each to one column each.
    for (int column = lane; column < count; column += lanes) {
      float sum = 0.0f;
      for (int i = 0; i < lanes; ++i) sum += staged[i * STAGED_COLUMNS + column];
      const int square = row_start + first + column;
      vstore_net_t(sum, (group * BOARD_SQUARES + square) * outputs + output, merge);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }
}

// Work items: (output, square, sample). Without biases there is no ReLU either.
__kernel void merge_bn(__global const net_t* restrict in, __global net_t* restrict out,
                       const int groups, __constant const net_t* biases) {
  const int outputs = get_global_size(0);
  const int output = get_global_id(0);
  const int square = get_global_id(1);
  const int sample = get_global_id(2);

  float sum = 0.0f;
  for (int group = sample * groups; group < (sample + 1) * groups; ++group) {
    sum += vload_net_t((group * BOARD_SQUARES + square) * outputs + output, in);
  }
  if (biases) sum = fmax(sum + vload_net_t(output, biases), 0.0f);
  vstore_net_t(sum, (sample * outputs + output) * BOARD_SQUARES + square, out);
}
