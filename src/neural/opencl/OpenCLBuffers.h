// What one computation needs on the device for itself: a queue, kernel objects, whose arguments are
// state, and work buffers. It runs the layers over one chunk of samples at a time. Everything is
// queued without waiting, and the host waits once, at the end.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "neural/opencl/OpenCLLayers.h"

namespace tyxlab {

// In floats. Each work buffer serves several kinds of layer, and has room for its largest use.
struct WorkBufferSizes {
  WorkBufferSizes(const std::vector<Layer>& layers, const SgemmTuners& tuners, size_t batch);

  size_t activations;
  size_t winograd_v;
  size_t winograd_m;
  size_t pool;
};

}  // namespace tyxlab

class OpenCLBuffers {
 public:
  explicit OpenCLBuffers(const OpenCL_Network& network);
  OpenCLBuffers(const OpenCLBuffers&) = delete;
  OpenCLBuffers& operator=(const OpenCLBuffers&) = delete;
  ~OpenCLBuffers();

  // Evaluates `batch` samples, at most the network's maximum, laid out [sample][plane][square].
  // The outputs are the policy, and the hidden layers of the value head, after ReLU, and of the
  // moves-left head, before it. A failing call throws cl::Error.
  void forward(const float* input, float* output_pol, float* output_val, float* output_mov,
               int batch);

 private:
  // One 3x3 convolution. An empty buffer stands for none.
  struct Convolution {
    uint32_t channels;
    uint32_t outputs;
    // The filter, followed by the biases.
    const cl::Buffer* weights;
    cl::Buffer in = {};
    cl::Buffer out = {};
    cl::Buffer residual = {};
    // The previous convolution has left the input in m_winogradV.
    bool skip_in_transform = false;
    // Leaves the output in m_winogradV for the next convolution. It implies `relu`, and makes `out`
    // optional.
    bool fuse_in_transform = false;
    bool relu = true;
  };

  void create_work_buffers();
  cl::Buffer create_pinned_buffer(const char* name, size_t bytes_per_sample) const;

  void run_layers(int batch);
  void read_outputs(float* output_pol, float* output_val, float* output_mov, int batch);

  // The tower's activations go into each of these, and come out of the first three, in
  // m_inOutBuffer. `transformed` says that they are in m_winogradV too.
  void input_convolution(const Layer& layer, const Layer& next, int batch);
  void residual_block(const Layer& layer, const Layer& next, bool transformed, int batch);
  void squeeze_excitation(const Layer& layer, int batch);
  void convolutional_policy(const Layer& layer, int batch);
  void dense_head(const Layer& layer, int batch);

  void convolve3(const Convolution& convolution, int batch);
  // `weights` is the matrix, followed by the biases.
  void innerproduct(const cl::Buffer& input, const cl::Buffer* weights, const cl::Buffer& output,
                    int inputs, int outputs, bool relu, int batch);

  // `stage` names the launch in the message of a failure.
  template <typename... Arguments>
  void launch(const char* stage, cl::Kernel& kernel, const cl::NDRange& global,
              const cl::NDRange& local, const Arguments&... arguments);

  const OpenCL_Network& m_opencl_net;
  const OpenCL& m_opencl;
  cl::CommandQueue m_queue{m_opencl.m_context, m_opencl.m_device};

  cl::Kernel m_kernel_convolve1{m_opencl.m_program, "convolve1"};
  cl::Kernel m_kernel_merge_bn{m_opencl.m_program, "merge_bn"};
  cl::Kernel m_kernel_in_transform{m_opencl.m_program, "in_transform"};
  cl::Kernel m_kernel_XgemmBatched{m_opencl.m_program, "XgemmBatched"};
  cl::Kernel m_kernel_Xgemv{m_opencl.m_program, "Xgemv"};
  cl::Kernel m_kernel_out_transform_fused_bn{m_opencl.m_program, "out_transform_fused_bn"};
  cl::Kernel m_kernel_out_transform_fused_bn_in{m_opencl.m_program, "out_transform_fused_bn_in"};
  cl::Kernel m_kernel_global_avg_pooling{m_opencl.m_program, "global_avg_pooling"};
  cl::Kernel m_kernel_apply_se{m_opencl.m_program, "apply_se"};
  cl::Kernel m_kernel_policymap{m_opencl.m_program, "policymap"};

  // The input planes, and then the tower's activations.
  cl::Buffer m_inOutBuffer;
  // The input of a squeeze-and-excitation unit, or the output of a head's convolutions.
  cl::Buffer m_tempBuffer;
  // A 3x3 convolution's transformed input, or the partial sums of a 1x1 convolution.
  cl::Buffer m_winogradV;
  // A 3x3 convolution's products, or the hidden layer of a squeeze-and-excitation unit.
  cl::Buffer m_winogradM;
  // A squeeze-and-excitation unit's means, and then its scales and shifts.
  cl::Buffer m_poolBuffer;
  // In memory that the host can map. The last is empty without a moves-left head.
  cl::Buffer m_pinnedOutBuffer_pol;
  cl::Buffer m_pinnedOutBuffer_val;
  cl::Buffer m_pinnedOutBuffer_mov;

  // For one sample.
  size_t m_outBytes_pol = 0;
  size_t m_outBytes_val = 0;
  size_t m_outBytes_mov = 0;
};
