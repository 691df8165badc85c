// One batch on the OpenCL backend. The device takes it in chunks of at most the network's maximum
// batch size. The last layers of the value and moves-left heads, a few hundred products a sample,
// are not worth a launch and run on the host.

#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "neural/network.h"
#include "neural/opencl/OpenCLBuffers.h"

namespace tyxlab {

struct OpenCLHeadWeights {
  std::vector<float> value_dense2_w;
  std::vector<float> value_dense2_b;
  std::vector<float> mlh_dense2_w;
  std::vector<float> mlh_dense2_b;
  size_t num_output_policies = kPolicyOutputs;
  // The widths of the two heads' hidden layers.
  size_t num_value_channels = 0;
  size_t num_moves_channels = 0;
};

class OpenCLComputation : public NetworkComputation {
 public:
  // Borrows a buffer set from the network for its lifetime.
  OpenCLComputation(OpenCL_Network& opencl_net, const OpenCLHeadWeights* weights, bool wdl,
                    bool moves_left);
  ~OpenCLComputation() override;

  void AddInput(InputPlanes&& input) override;
  void ComputeBlocking() override;
  int GetBatchSize() const override { return static_cast<int>(inputs_.size()); }

  float GetQVal(int sample) const override;
  float GetDVal(int sample) const override;
  float GetPVal(int sample, int policy_index) const override;
  float GetMVal(int sample) const override;

 private:
  void AppendValue(std::span<const float> hidden);
  void AppendMovesLeft(std::span<const float> hidden);

  OpenCL_Network& opencl_net_;
  const OpenCLHeadWeights* const weights_;
  std::vector<InputPlanes> inputs_;
  // [sample][policy index].
  std::vector<float> policies_;
  // For each sample win, draw and loss when `wdl_`, otherwise Q.
  std::vector<float> values_;
  // Empty unless `moves_left_`.
  std::vector<float> moves_;
  std::unique_ptr<OpenCLBuffers> buffers_;
  const bool wdl_;
  const bool moves_left_;
};

}  // namespace tyxlab
