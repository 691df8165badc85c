/*
 * Turns the host's weights into the list of layers that the device pass walks, and lends out
 * buffer sets. `upload` appends the input convolution, the tower, the policy head, the value head
 * and, if wanted, the moves-left head. The helpers first push a layer and then append arrays to
 * whichever layer is last, so the order of calls alone decides where a weight ends up. Buffer sets
 * pass through a free list under a mutex; they are built on demand and come back for reuse.
 */
#include "neural/opencl/OpenCLLayers.h"

#include <mutex>
#include <utility>

#include "neural/blas/winograd_filter.h"
#include "neural/network.h"
#include "neural/opencl/OpenCLBuffers.h"
#include "neural/policy_map.h"

using namespace tyxlab;

namespace {

// A layer is as wide as its biases are long.
uint32_t Width(const std::vector<float>& biases) { return static_cast<uint32_t>(biases.size()); }

}  // namespace

OpenCL_Network::OpenCL_Network(const OpenCL& opencl) : m_opencl(opencl) {}

// Defined here, where OpenCLBuffers is complete: the header only declares that class, and
// destroying the free list deletes its sets.
OpenCL_Network::~OpenCL_Network() = default;

void OpenCL_Network::upload(const LegacyWeights& weights, bool conv_policy, bool moves_left,
                            size_t max_batch_size) {
  // The input convolution's bias count sets the width of the whole tower, and is the input width
  // of the layers that follow.
  const uint32_t channels = Width(weights.input_conv.biases);
  m_layers.push_back({.channels = kInputPlanes, .outputs = channels, .is_input_convolution = true});
  add_convolution3(weights.input_conv, kInputPlanes);
  for (const LegacyWeights::Residual& block : weights.residual) add_residual_block(block, channels);

  if (conv_policy) {
    add_conv_policy(weights.pol_conv1, weights.pol_conv, channels);
  } else {
    add_dense_head(&Layer::is_policy, weights.pol_conv, weights.pol_dense_w, weights.pol_dense_b,
                   channels);
  }
  add_dense_head(&Layer::is_value, weights.value_conv, weights.value_dense1_w,
                 weights.value_dense1_b, channels);
  if (moves_left) {
    add_dense_head(&Layer::is_moves_left, weights.mlh_conv, weights.mlh_dense1_w,
                   weights.mlh_dense1_b, channels);
  }
  m_maxBatchSize = max_batch_size;
}

void OpenCL_Network::add_weights(size_t n, size_t size, const float* data) {
  if (n == m_layers.size()) m_layers.emplace_back();
  m_layers.back().weights.push_back(
      Upload(m_opencl.m_context, CL_MEM_READ_ONLY, std::span(data, size)));
}

std::unique_ptr<OpenCLBuffers> OpenCL_Network::acquire_buffers() {
  const std::lock_guard lock(m_freeListMutex);
  // A new set is built with the lock held, so other callers wait meanwhile. If building throws,
  // the guard unlocks and the list is unchanged.
  if (m_freeList.empty()) return std::make_unique<OpenCLBuffers>(*this);
  std::unique_ptr<OpenCLBuffers> buffers = std::move(m_freeList.back());
  m_freeList.pop_back();
  return buffers;
}

void OpenCL_Network::release_buffers(std::unique_ptr<OpenCLBuffers> buffers) {
  const std::lock_guard lock(m_freeListMutex);
  m_freeList.push_back(std::move(buffers));
}

void OpenCL_Network::add_residual_block(const LegacyWeights::Residual& block, uint32_t channels) {
  m_layers.push_back({.channels = channels, .outputs = channels, .is_residual_block = true});
  add_convolution3(block.conv1, channels);
  add_convolution3(block.conv2, channels);
  if (!block.has_se) return;

  const LegacyWeights::SEunit& se = block.se;
  m_layers.push_back({.channels = channels,
                      .outputs = channels,
                      .se_fc_outputs = Width(se.b1),
                      .is_se_unit = true});
  // Each matrix is followed by its own biases, the order in which the buffer set's dense step
  // takes them.
  for (const Vec* values : {&se.w1, &se.b1, &se.w2, &se.b2}) add_array(*values);
}

void OpenCL_Network::add_conv_policy(const ConvBlock& first, const ConvBlock& second,
                                     uint32_t channels) {
  m_layers.push_back({.channels = channels,
                      .outputs = Width(second.biases),
                      .ip_in_size = kConvPolicyMap.size(),
                      .ip_out_size = kPolicyOutputs,
                      .is_conv_policy = true});
  add_convolution3(first, channels);
  add_convolution3(second, channels);
  // The map goes in last, behind the two filters and their biases, as weights[4]. It holds 16-bit
  // integers, so it bypasses add_weights, which takes floats.
  m_layers.back().weights.push_back(
      Upload<int16_t>(m_opencl.m_context, CL_MEM_READ_ONLY, kConvPolicyMap));
}

void OpenCL_Network::add_dense_head(bool Layer::*kind, const ConvBlock& convolution,
                                    const Vec& dense_weights, const Vec& dense_biases,
                                    uint32_t channels) {
  const uint32_t outputs = Width(convolution.biases);
  m_layers.push_back({.channels = channels,
                      .outputs = outputs,
                      .ip_in_size = outputs * kSquareCount,
                      .ip_out_size = Width(dense_biases)});
  // The caller names the flag through a member pointer, so one function serves the policy, value
  // and moves-left heads.
  m_layers.back().*kind = true;
  add_array(convolution.weights);
  add_array(convolution.biases);
  add_array(dense_weights);
  add_array(dense_biases);
}

void OpenCL_Network::add_array(const Vec& values) {
  // The last index never equals the layer count, so this opens no new layer; one must already
  // exist.
  add_weights(m_layers.size() - 1, values.size(), values.data());
}

void OpenCL_Network::add_convolution3(const ConvBlock& convolution, uint32_t channels) {
  const SgemmTuners& tuners = m_opencl.m_sgemm_tuners;
  const size_t outputs = convolution.biases.size();
  // The padding depends on the tuned parameters, which must therefore be settled before the
  // upload. The padded filter may be a temporary, because Upload copies the host memory while
  // creating the buffer.
  add_array(WinogradFilterZeropadU(WinogradFilterTransformF(convolution.weights, outputs, channels),
                                   outputs, channels, tuners.m_ceil(outputs),
                                   tuners.k_ceil(channels)));
  add_array(convolution.biases);
}
