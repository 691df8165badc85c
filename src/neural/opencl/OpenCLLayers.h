// A network as the device holds it: a list of layers with their weights in device buffers, which
// never changes once it is uploaded, and the buffer sets that no computation is using.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "neural/legacy_weights.h"
#include "neural/opencl/OpenCL.h"
#include "utils/mutex.h"

class OpenCLBuffers;

// One step of the device pass. Exactly one flag is set; beside it stand the weights of that kind.
struct Layer {
  // The planes that go into the layer, and those that come out of its last convolution.
  uint32_t channels = 0;
  uint32_t outputs = 0;
  // The hidden width of a squeeze-and-excitation unit.
  uint32_t se_fc_outputs = 0;
  // The inputs and outputs of a head's dense layer or policy map.
  uint32_t ip_in_size = 0;
  uint32_t ip_out_size = 0;

  bool is_input_convolution = false;  // A 3x3 filter and its biases.
  bool is_residual_block = false;     // Two 3x3 filters, each with its biases.
  bool is_se_unit = false;            // Two dense layers, each with its biases.
  bool is_policy = false;             // A 1x1 filter and a dense layer, each with its biases.
  bool is_conv_policy = false;        // As a residual block, and then the policy map.
  bool is_value = false;              // As is_policy.
  bool is_moves_left = false;         // As is_policy.

  std::vector<cl::Buffer> weights = {};
};

class OpenCL_Network {
 public:
  // `opencl` must outlive this object, and be initialised before the upload.
  explicit OpenCL_Network(const OpenCL& opencl);
  ~OpenCL_Network();

  // The weights must have passed the shape check. The last layers of the value and moves-left heads
  // stay on the host.
  void upload(const tyxlab::LegacyWeights& weights, bool conv_policy, bool moves_left,
              size_t max_batch_size);

  // Appends an array to the last layer, which is first created if `n` is the number of layers.
  void add_weights(size_t n, size_t size, const float* data);

  const std::vector<Layer>& get_layers() const { return m_layers; }
  size_t get_max_batch_size() const { return m_maxBatchSize; }
  const OpenCL& get_opencl() const { return m_opencl; }

  // Any thread may call these. The set released last is reused first; with none free, one is built.
  std::unique_ptr<OpenCLBuffers> acquire_buffers();
  void release_buffers(std::unique_ptr<OpenCLBuffers> buffers);

 private:
  using Vec = tyxlab::LegacyWeights::Vec;
  using ConvBlock = tyxlab::LegacyWeights::ConvBlock;

  // These start new layers, on a tower that is `channels` wide.
  void add_residual_block(const tyxlab::LegacyWeights::Residual& block, uint32_t channels);
  void add_conv_policy(const ConvBlock& first, const ConvBlock& second, uint32_t channels);
  void add_dense_head(bool Layer::*kind, const ConvBlock& convolution, const Vec& dense_weights,
                      const Vec& dense_biases, uint32_t channels);

  // These append to the last layer.
  void add_array(const Vec& values);
  void add_convolution3(const ConvBlock& convolution, uint32_t channels);

  const OpenCL& m_opencl;
  size_t m_maxBatchSize = 1;
  std::vector<Layer> m_layers;

  tyxlab::Mutex m_freeListMutex;  // Guards m_freeList.
  std::vector<std::unique_ptr<OpenCLBuffers>> m_freeList;
};
