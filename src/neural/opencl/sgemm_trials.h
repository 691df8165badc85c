// The tuner's test bench: it compiles one configuration of the matrix product after another, runs
// each on the same problem, and times those whose result agrees with the host's.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "neural/opencl/cl_api.h"
#include "neural/opencl/sgemm_parameters.h"

namespace tyxlab {

// `batch_size` products, each of k rows of m values with k rows of n values into n rows of m.
struct SgemmProblem {
  int m;
  int n;
  int k;
  int batch_size;

  bool operator==(const SgemmProblem&) const = default;
};

// Fills the front of `x` with `batch_size` matrices of test data, padded with zeros.
void sgemm_generate_data(std::span<float> x, int width, int height, int batch_size,
                         int padded_width, int padded_height);

// The buffers have room for tiles of up to 64 x 64 and slabs of up to 32 rows, in powers of two.
class SgemmTrials {
 public:
  // `source` defines XgemmBatched; a trial compiles it with `options` and its tuner string.
  SgemmTrials(const cl::Context& context, const cl::Device& device, std::string_view source,
              std::string_view options, const SgemmProblem& problem);

  // The nanoseconds that `runs` runs take together on the device's clock. Nothing when the device
  // cannot build or run this configuration, or gets a wrong result from it.
  std::optional<uint64_t> Time(const std::string& tuner_string, int runs);

 private:
  struct Matrices {
    Matrices(const cl::Context& context, size_t size);

    // First, so that the device refuses an absurd size before the host fills that much memory.
    cl::Buffer device;
    std::vector<float> host;
  };

  void ComputeReference();
  void UploadInputs(const SgemmTuners& tuners);
  void Write(const Matrices& matrices);
  std::optional<uint64_t> TimeOneRun(const cl::Kernel& kernel, const SgemmTuners& tuners);
  float MeanSquaredError() const;

  const cl::Context context_;
  const std::string source_;
  const std::string options_;
  const SgemmProblem problem_;
  cl::CommandQueue queue_;
  Matrices a_;
  Matrices b_;
  Matrices c_;
  // The host's product, without padding.
  std::vector<float> reference_;
  // The sizes to which the inputs on the device are padded.
  SgemmProblem padded_ = {};
};

}  // namespace tyxlab
