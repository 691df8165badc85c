// The two ends of a squeeze-and-excitation unit; the dense layers between them are Xgemv.
// The work items of both kernels are (column, plane).

// The mean of each of the first `planes` planes. A work-group is the eight columns of one plane.
__kernel void global_avg_pooling(const int planes, __global const net_t* restrict in,
                                 __global net_t* restrict out) {
  __local float column_sums[BOARD_SIZE];
  const int column = get_global_id(0);
  const int plane = get_global_id(1);

  if (plane < planes) {
    float sum = 0.0f;
    for (int row = 0; row < BOARD_SIZE; ++row) {
      sum += vload_net_t(plane * BOARD_SQUARES + row * BOARD_SIZE + column, in);
    }
    column_sums[column] = sum;
  }
  barrier(CLK_LOCAL_MEM_FENCE);

  if (plane < planes && column == 0) {
    float sum = 0.0f;
    for (int i = 0; i < BOARD_SIZE; ++i) sum += column_sums[i];
    vstore_net_t(sum / BOARD_SQUARES, plane, out);
  }
}

// Scales and shifts each plane of `input`, adds it to `residual` and applies ReLU there. For each
// sample, `fc_out` holds the logits of the channels' scales and then their shifts.
__kernel void apply_se(const int channels, const int batch_size,
                       __global const net_t* restrict input, __global net_t* restrict residual,
                       __global const net_t* restrict fc_out) {
  const int column = get_global_id(0);
  const int plane = get_global_id(1);
  if (plane >= batch_size * channels) return;

  const int logit_at = plane + plane / channels * channels;
  // Under relaxed math an infinity is undefined, so the exponential must not overflow.
  const float gamma = 1.0f / (1.0f + exp(fmin(-vload_net_t(logit_at, fc_out), 80.0f)));
  const float beta = vload_net_t(logit_at + channels, fc_out);
  for (int row = 0; row < BOARD_SIZE; ++row) {
    const int at = plane * BOARD_SQUARES + row * BOARD_SIZE + column;
    const float sum = gamma * vload_net_t(at, input) + vload_net_t(at, residual) + beta;
    vstore_net_t(fmax(sum, 0.0f), at, residual);
  }
}
