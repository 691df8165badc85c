/*
 * Evaluates a batch by queueing one kernel after another on the device. The input goes into
 * m_inOutBuffer, the layers run in the network's order and pass their results on through a few
 * shared work buffers, and the heads write to output buffers that are mapped and copied to the
 * caller at the end. A convolution may leave its result in m_winogradV already transformed for the
 * next one, so what a layer finds there depends on its predecessor. No events link the commands:
 * their order on the queue is what keeps them apart. As the buffers are shared, an object handles
 * one batch at a time.
 */
#include "neural/opencl/OpenCLBuffers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "neural/blas/winograd_filter.h"
#include "neural/network.h"
#include "utils/logging.h"

using namespace tyxlab;

namespace {

// The shapes of the work-groups, which the files in kernels/ rely on or explain.
constexpr size_t kBoardSize = 8;
constexpr size_t kDenseRows = 64;
constexpr size_t kMaxFusedOutputs = 2;
constexpr size_t kMaxConvolve1Channels = 8;
constexpr size_t kMaxConvolve1Outputs = 16;
constexpr size_t kMaxMergeOutputs = 8;
constexpr size_t kStagedColumns = 7;

// A work-group's size must divide the number of work items.
size_t LargestDivisor(size_t value, size_t at_most) {
  while (value % at_most != 0) --at_most;
  // The search ends at 1 at the latest. For 12 and a limit of 8 it passes over 8 and 7 and returns
  // 6.
  return at_most;
}

// How many partial sums a head's 1x1 convolution leaves for each of its outputs.
cl_uint ChannelGroups(const Layer& head) {
  // With 256 channels a group takes 8 and leaves 32 partial sums; with 12 channels it takes 6 and
  // leaves 2.
  return head.channels / LargestDivisor(head.channels, kMaxConvolve1Channels);
}

cl::LocalSpaceArg LocalFloats(size_t count) { return cl::Local(count * sizeof(float)); }

bool IsDenseHead(const Layer& layer) {
  return layer.is_policy || layer.is_value || layer.is_moves_left;
}

}  // namespace

// Several buffers serve more than one kind of layer, so each gets the size of its largest use over
// all layers. A new use of a buffer has to be added here as well.
WorkBufferSizes::WorkBufferSizes(const std::vector<Layer>& layers, const SgemmTuners& tuners,
                                 size_t batch) {
  size_t planes = 0;
  size_t partial_sums = 0;
  size_t se_hidden = 0;
  for (const Layer& layer : layers) {
    planes = std::max<size_t>({planes, layer.channels, layer.outputs});
    se_hidden = std::max<size_t>(se_hidden, layer.se_fc_outputs);
    if (IsDenseHead(layer)) {
      // convolve1 leaves this many floats for each sample in m_winogradV, where merge picks them
      // up.
      partial_sums = std::max(partial_sums, size_t{ChannelGroups(layer)} * layer.ip_in_size);
    }
  }

  // The matrix product works on padded dimensions, so its buffers are sized with the same rounding
  // that convolve3 applies.
  const size_t per_plane = kWinogradPositions * tuners.n_ceil(batch * kBoardTiles);
  activations = batch * planes * kSquareCount;
  winograd_v = std::max(per_plane * tuners.k_ceil(planes), batch * partial_sums);
  // m_winogradM also holds the hidden layer of the squeeze-and-excitation units.
  winograd_m = std::max(per_plane * tuners.m_ceil(planes), batch * se_hidden);
  // Twice the planes, because a squeeze-and-excitation unit ends with two values for each channel.
  pool = batch * 2 * planes;
}

OpenCLBuffers::OpenCLBuffers(const OpenCL_Network& network)
    : m_opencl_net(network), m_opencl(network.get_opencl()) {
  create_work_buffers();

  for (const Layer& layer : network.get_layers()) {
    const size_t bytes = layer.ip_out_size * sizeof(float);
    if (layer.is_policy || layer.is_conv_policy) m_outBytes_pol = bytes;
    if (layer.is_value) m_outBytes_val = bytes;
    if (layer.is_moves_left) m_outBytes_mov = bytes;
  }
  m_pinnedOutBuffer_pol = create_pinned_buffer("m_pinnedOutBuffer_pol", m_outBytes_pol);
  m_pinnedOutBuffer_val = create_pinned_buffer("m_pinnedOutBuffer_val", m_outBytes_val);
  // OpenCL refuses a buffer of size zero, so a network without a moves-left head gets none.
  // read_outputs makes the same test.
  if (m_outBytes_mov != 0) {
    m_pinnedOutBuffer_mov = create_pinned_buffer("m_pinnedOutBuffer_mov", m_outBytes_mov);
  }
}

// The last unmapping may still be queued, and the process may be about to end.
OpenCLBuffers::~OpenCLBuffers() { clFinish(m_queue.get()); }

void OpenCLBuffers::create_work_buffers() {
  const WorkBufferSizes sizes(m_opencl_net.get_layers(), m_opencl.m_sgemm_tuners,
                              m_opencl_net.get_max_batch_size());
  const auto create = [&](cl_mem_flags flags, size_t floats) {
    return cl::Buffer(m_opencl.m_context, flags, floats * sizeof(float));
  };
  // Bars the host from reading, writing or mapping such a buffer. m_inOutBuffer cannot have the
  // flag, as forward writes the input to it.
  constexpr cl_mem_flags kDeviceOnly = CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS;
  m_inOutBuffer = create(CL_MEM_READ_WRITE, sizes.activations);
  m_tempBuffer = create(CL_MEM_READ_WRITE, sizes.activations);
  // No kernel writes the padding of V. The filters' zeros cancel it, provided it is a number.
  m_winogradV =
      Upload<float>(m_opencl.m_context, kDeviceOnly, std::vector<float>(sizes.winograd_v));
  m_winogradM = create(kDeviceOnly, sizes.winograd_m);
  m_poolBuffer = create(kDeviceOnly, sizes.pool);
}

cl::Buffer OpenCLBuffers::create_pinned_buffer(const char* name, size_t bytes_per_sample) const {
  try {
    // The write-only flag concerns kernels; the host may still map the buffer for reading. Memory
    // allocated for host access lets a mapping do without an extra copy on many devices.
    return cl::Buffer(m_opencl.m_context, CL_MEM_WRITE_ONLY | CL_MEM_ALLOC_HOST_PTR,
                      bytes_per_sample * m_opencl_net.get_max_batch_size());
  } catch (const cl::Error& error) {
    LOG_STDERR << "Error in " << name << ": " << Describe(error);
    throw;
  }
}

// The arguments are passed on in the order of the kernel's parameters. OpenCL fixes their values
// when the kernel is enqueued, so the same kernel object can be given new ones while earlier
// launches are still waiting. `stage` only serves to name the failing step in the log.
template <typename... Arguments>
void OpenCLBuffers::launch(const char* stage, cl::Kernel& kernel, const cl::NDRange& global,
                           const cl::NDRange& local, const Arguments&... arguments) {
  try {
    SetArguments(kernel, arguments...);
    m_queue.enqueueNDRangeKernel(kernel, cl::NullRange, global, local);
  } catch (const cl::Error& error) {
    LOG_STDERR << "Error in " << stage << ": " << Describe(error);
    throw;
  }
}

// The write does not block, so `input` has to stay valid until the queue is drained, which
// read_outputs does on the normal path. `batch` must not exceed the network's maximum batch size,
// for which the buffers were made.
void OpenCLBuffers::forward(const float* input, float* output_pol, float* output_val,
                            float* output_mov, int batch) {
  try {
    m_queue.enqueueWriteBuffer(m_inOutBuffer, CL_FALSE, 0,
                               sizeof(float) * batch * kInputPlanes * kSquareCount, input);
    run_layers(batch);
    read_outputs(output_pol, output_val, output_mov, batch);
  } catch (...) {
    // The caller is about to free the input, which the device may still be reading.
    clFinish(m_queue.get());
    throw;
  }
}

void OpenCLBuffers::run_layers(int batch) {
  // The heads come last, so each layer of the tower has a next one.
  const std::vector<Layer>& layers = m_opencl_net.get_layers();
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& layer = layers[i];
    if (layer.is_input_convolution) {
      input_convolution(layer, layers[i + 1], batch);
    } else if (layer.is_residual_block) {
      // A squeeze-and-excitation unit leaves plain planes in m_inOutBuffer. Any other layer before
      // a residual block has already filled m_winogradV for it, because it saw this block as its
      // next layer.
      residual_block(layer, layers[i + 1], /*transformed=*/!layers[i - 1].is_se_unit, batch);
    } else if (layer.is_se_unit) {
      squeeze_excitation(layer, batch);
    } else if (layer.is_conv_policy) {
      convolutional_policy(layer, batch);
    } else {
      dense_head(layer, batch);
    }
  }
}

void OpenCLBuffers::read_outputs(float* output_pol, float* output_val, float* output_mov,
                                 int batch) {
  struct Output {
    const cl::Buffer& buffer;
    size_t bytes;
    float* destination;
    void* mapped = nullptr;
  };
  Output all[] = {{m_pinnedOutBuffer_pol, m_outBytes_pol * batch, output_pol},
                  {m_pinnedOutBuffer_val, m_outBytes_val * batch, output_val},
                  {m_pinnedOutBuffer_mov, m_outBytes_mov * batch, output_mov}};
  // Without a moves-left head the third entry has no buffer behind it and is left out.
  const std::span<Output> outputs(all, m_outBytes_mov != 0 ? 3 : 2);

  for (Output& output : outputs) {
    output.mapped = m_queue.enqueueMapBuffer(output.buffer, CL_FALSE, CL_MAP_READ, 0, output.bytes);
  }
  // The mappings were queued without blocking, so their pointers may be read only from here on.
  // The wait also covers the kernels and the write of the input.
  m_queue.finish();
  for (const Output& output : outputs) {
    std::memcpy(output.destination, output.mapped, output.bytes);
    // Not waited for: the queue carries it out before any kernel of the next batch writes to the
    // buffer.
    m_queue.enqueueUnmapMemObject(output.buffer, output.mapped);
  }
}

void OpenCLBuffers::input_convolution(const Layer& layer, const Layer& next, int batch) {
  convolve3({.channels = layer.channels,
             .outputs = layer.outputs,
             .weights = &layer.weights[0],
             .in = m_inOutBuffer,
             .out = m_inOutBuffer,
             .fuse_in_transform = next.is_residual_block},
            batch);
}

// Two convolutions with the block's input added after the second. The first one passes its result
// on through m_winogradV alone, so m_inOutBuffer still holds the input when the second needs it as
// the residual.
void OpenCLBuffers::residual_block(const Layer& layer, const Layer& next, bool transformed,
                                   int batch) {
  convolve3({.channels = layer.channels,
             .outputs = layer.channels,
             .weights = &layer.weights[0],
             .in = m_inOutBuffer,
             .skip_in_transform = transformed,
             .fuse_in_transform = true},
            batch);

  // A squeeze-and-excitation unit adds the residual and applies ReLU itself.
  const bool ends_block = !next.is_se_unit;
  // If the block ends here, the sum replaces its input in m_inOutBuffer. Otherwise the bare result
  // goes to m_tempBuffer, and m_inOutBuffer keeps the residual for the squeeze-and-excitation
  // unit.
  convolve3({.channels = layer.channels,
             .outputs = layer.channels,
             .weights = &layer.weights[2],
             .out = ends_block ? m_inOutBuffer : m_tempBuffer,
             .residual = ends_block ? m_inOutBuffer : cl::Buffer(),
             .skip_in_transform = true,
             .fuse_in_transform = next.is_residual_block,
             .relu = ends_block},
            batch);
}

// Expects the block's result in m_tempBuffer and its residual in m_inOutBuffer, as residual_block
// leaves them. Samples and channels are pooled as one run of planes, so 4 samples of 128 channels
// make 512.
void OpenCLBuffers::squeeze_excitation(const Layer& layer, int batch) {
  const cl_uint planes = batch * layer.channels;
  launch("squeeze_excitation/pooling", m_kernel_global_avg_pooling, {kBoardSize, planes},
         {kBoardSize, 1}, planes, m_tempBuffer, m_poolBuffer);
  innerproduct(m_poolBuffer, &layer.weights[0], m_winogradM, layer.channels, layer.se_fc_outputs,
               /*relu=*/true, batch);
  // Overwrites the pooled averages, which are no longer needed. The hidden values had to go to
  // another buffer, because a product cannot write over the input it is still reading.
  innerproduct(m_winogradM, &layer.weights[2], m_poolBuffer, layer.se_fc_outputs,
               2 * layer.channels, /*relu=*/false, batch);
  launch("squeeze_excitation/apply_se", m_kernel_apply_se, {kBoardSize, planes}, cl::NullRange,
         layer.channels, batch, m_tempBuffer, m_inOutBuffer, m_poolBuffer);
}

// The five buffers in the layer's weights are a filter and biases for each convolution, then the
// table for the policy map. The first convolution hands over through m_winogradV, and the second
// leaves raw logits in m_tempBuffer because its ReLU is off.
void OpenCLBuffers::convolutional_policy(const Layer& layer, int batch) {
  convolve3({.channels = layer.channels,
             .outputs = layer.channels,
             .weights = &layer.weights[0],
             .in = m_inOutBuffer,
             .fuse_in_transform = true},
            batch);
  convolve3({.channels = layer.channels,
             .outputs = layer.outputs,
             .weights = &layer.weights[2],
             .out = m_tempBuffer,
             .skip_in_transform = true,
             .relu = false},
            batch);
  launch("policymap", m_kernel_policymap, {batch * layer.ip_in_size}, cl::NullRange, m_tempBuffer,
         m_pinnedOutBuffer_pol, layer.weights[4], batch, layer.outputs * kSquareCount,
         layer.ip_in_size, layer.ip_out_size);
}

// A 1x1 convolution in two steps and a dense layer. convolve1 sums the channels within each
// work-group, and merge adds up these partial sums and uses the second weight buffer. The tower's
// planes in m_inOutBuffer are only read, so each head that follows finds them unchanged.
void OpenCLBuffers::dense_head(const Layer& layer, int batch) {
  const size_t samples = batch;
  const size_t group_channels = layer.channels / ChannelGroups(layer);
  const size_t group_outputs = LargestDivisor(layer.outputs, kMaxConvolve1Outputs);
  // The local sizes divide the global ones by construction. The two local buffers grow with the
  // group, so they must be computed from the same group sizes as the range.
  launch("convolve1", m_kernel_convolve1, {layer.channels, layer.outputs, samples * kBoardSize},
         {group_channels, group_outputs, 1}, m_inOutBuffer, m_winogradV, layer.weights[0],
         LocalFloats(group_channels * kBoardSize),
         LocalFloats(group_outputs * group_channels * kStagedColumns));
  launch("merge", m_kernel_merge_bn, {layer.outputs, kSquareCount, samples},
         {LargestDivisor(layer.outputs, kMaxMergeOutputs), kBoardSize, 1}, m_winogradV,
         m_tempBuffer, ChannelGroups(layer), layer.weights[1]);

  const cl::Buffer& destination = layer.is_policy  ? m_pinnedOutBuffer_pol
                                  : layer.is_value ? m_pinnedOutBuffer_val
                                                   : m_pinnedOutBuffer_mov;
  innerproduct(m_tempBuffer, &layer.weights[2], destination, layer.ip_in_size, layer.ip_out_size,
               /*relu=*/layer.is_value, batch);
}

// The input transform fills m_winogradV, the matrix product turns it into m_winogradM, and the
// output transform goes back to planes. The padded m, n and k describe the layout of the matrices,
// so all three stages must be given the same values.
void OpenCLBuffers::convolve3(const Convolution& convolution, int batch) {
  const SgemmTuners& tuners = m_opencl.m_sgemm_tuners;
  const cl_uint channels = convolution.channels;
  const cl_uint outputs = convolution.outputs;
  const cl::Buffer& filter = convolution.weights[0];
  const cl::Buffer& biases = convolution.weights[1];
  const size_t samples = batch;
  const size_t tiles = RoundUp(kBoardTiles, m_opencl.m_wavefront_size);
  const cl_uint m = tuners.m_ceil(outputs);
  const cl_uint n = tuners.n_ceil(samples * kBoardTiles);
  const cl_uint k = tuners.k_ceil(channels);

  // When skipped, m_winogradV must hold the output of a fused convolution with as many outputs as
  // this one has channels, from the same batch.
  if (!convolution.skip_in_transform) {
    launch("convolve3/in", m_kernel_in_transform, {tiles, channels, samples}, cl::NullRange,
           convolution.in, m_winogradV, channels, k, n);
  }
  launch("convolve3/sgemm", m_kernel_XgemmBatched, tuners.GlobalSize(m, n, kWinogradPositions),
         tuners.LocalSize(), m, n, k, filter, m_winogradV, m_winogradM);
  if (convolution.fuse_in_transform) {
    const size_t group_outputs = LargestDivisor(outputs, kMaxFusedOutputs);
    // The result is laid out as the next convolution's input, whose channels are this one's
    // outputs; that convolution works out the same value as its k.
    const cl_uint next_k = tuners.k_ceil(outputs);
    launch("convolve3/out", m_kernel_out_transform_fused_bn_in, {outputs, tiles, samples},
           {group_outputs, tiles, 1}, m_winogradM, convolution.out, m_winogradV, outputs, m, n,
           next_k, convolution.residual, biases, LocalFloats(group_outputs * kSquareCount));
  } else {
    // Only this kernel is told whether to apply ReLU. The fused one gets no such argument, so
    // `relu` has no effect there.
    launch("convolve3/out", m_kernel_out_transform_fused_bn, {outputs, tiles, samples},
           cl::NullRange, m_winogradM, convolution.out, outputs, m, n, cl_int{convolution.relu},
           convolution.residual, biases);
  }
}

// `weights` points to two consecutive buffers, the matrix and its biases. The range is rounded up
// to whole groups, so 130 outputs run as 192 work items, while the kernel is told the true count.
// The second dimension runs over the samples.
void OpenCLBuffers::innerproduct(const cl::Buffer& input, const cl::Buffer* weights,
                                 const cl::Buffer& output, int inputs, int outputs, bool relu,
                                 int batch) {
  constexpr cl_int kNoOffset = 0;
  launch("innerproduct", m_kernel_Xgemv, {RoundUp(outputs, kDenseRows), static_cast<size_t>(batch)},
         {kDenseRows, 1}, outputs, inputs, weights[0], kNoOffset, inputs, input, kNoOffset, output,
         kNoOffset, weights[1], cl_int{relu});
}
