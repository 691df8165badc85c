// The dense layer: y = A x + bias for each sample, with ReLU on request.

// The work-group size, which is also how much of x the work-group shares at a time.
#define WGS1 64

// Work items: (row of A, sample), with the rows padded to whole work-groups. A has m rows of n
// weights that start `a_ld` apart.
__kernel __attribute__((reqd_work_group_size(WGS1, 1, 1)))
void Xgemv(const int m, const int n, __global const net_t* restrict A, const int a_offset,
           const int a_ld, __global const net_t* restrict x, const int x_offset,
           __global net_t* restrict y, const int y_offset, __global const net_t* restrict bias,
           const int relu) {
  __local float shared_x[WGS1];
  const int row = get_global_id(0);
  const int sample = get_global_id(1);
  const int lane = get_local_id(0);
  const int row_start = a_offset + row * a_ld;
  const int x_start = x_offset + sample * n;
  const int shared_length = n - n % WGS1;

  // Items beyond the last row stay for the loading and the barriers.
  float sum = 0.0f;
  for (int block = 0; block < shared_length; block += WGS1) {
    shared_x[lane] = vload_net_t(x_start + block + lane, x);
    barrier(CLK_LOCAL_MEM_FENCE);
    if (row < m) {
      for (int i = 0; i < WGS1; ++i) sum += vload_net_t(row_start + block + i, A) * shared_x[i];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }

  if (row < m) {
    for (int i = shared_length; i < n; ++i) {
      sum += vload_net_t(row_start + i, A) * vload_net_t(x_start + i, x);
    }
    sum += vload_net_t(row, bias);
    vstore_net_t(relu ? fmax(sum, 0.0f) : sum, y_offset + sample * m + row, y);
  }
}
