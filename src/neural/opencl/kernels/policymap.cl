// Scatters the planes of a convolutional policy head to the policy indices.

// One work item for each of the `usedSize` entries of `indices` in each of the N samples. A
// negative entry marks a square of a plane that stands for no move.
__kernel void policymap(__global const net_t* restrict input, __global net_t* restrict output,
                        __global const short* restrict indices, const int N, const int inputSize,
                        const int usedSize, const int outputSize) {
  const int item = get_global_id(0);
  const int sample = item / usedSize;
  const int entry = item % usedSize;
  if (sample >= N) return;

  const int move = indices[entry];
  if (move < 0) return;
  vstore_net_t(vload_net_t(sample * inputSize + entry, input), sample * outputSize + move, output);
}
