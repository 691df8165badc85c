// What the network's kernels share: the type of a stored value and the board.
//
// Activations are laid out [sample][channel][square], with square = row * 8 + column. A "plane" is
// one channel of one sample. All kernels keep to OpenCL C 1.2.

typedef float net_t;

#define vload_net_t(offset, p) ((p)[offset])
#define vstore_net_t(data, offset, p) ((p)[offset] = (data))

#define BOARD_SIZE 8
#define BOARD_SQUARES 64
