/*
 * Measures configurations of the matrix product on one fixed problem. The constructor allocates
 * buffers large enough for any padding in the parameter lists and computes the expected product
 * once on the host. Each call of Time then builds a program, uploads the inputs again if their
 * padding has changed, and sums the device times of its runs. The result of every run is compared
 * with the reference, so a fast but wrong configuration yields no time.
 */
#include "neural/opencl/sgemm_trials.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tyxlab {
namespace {

// This and kLargestSlab have to be at least the largest MWG, NWG and KWG in SgemmParameterLists,
// or the padded matrices could outgrow the buffers.
constexpr int kLargestTile = 64;
constexpr int kLargestSlab = 32;
// A mean of squares, so it corresponds to a typical deviation of 0.01 for each value.
constexpr float kMaxError = 1e-4f;

// At least `size` as any configuration pads it.
size_t Bound(int size, int largest_step) {
  // A size of 100 with tiles up to 64 gives 128, and a size of 10 gives 64. Every step in the
  // lists is a power of two no larger than the result and so divides it; rounding up to such a
  // step cannot go past it.
  return std::bit_ceil(static_cast<size_t>(std::max(size, largest_step)));
}

}  // namespace

// Values depend on the position and the matrix number but not on the padding, so differently
// padded inputs still describe the same problem and one reference serves them all.
void sgemm_generate_data(std::span<float> x, int width, int height, int batch_size,
                         int padded_width, int padded_height) {
  size_t at = 0;
  for (int matrix = 0; matrix < batch_size; ++matrix) {
    for (int row = 0; row < padded_height; ++row) {
      for (int column = 0; column < padded_width; ++column) {
        // The remainder keeps its sign, so values run from -0.50 to 0.99. In matrix 0, row 3 and
        // column 5 give 6 - 50 = -44, hence -0.44.
        const int hundredths = ((row ^ column) + matrix - 50) % 100;
        x[at++] = row < height && column < width ? static_cast<float>(hundredths) * 0.01f : 0.0f;
      }
    }
  }
}

SgemmTrials::Matrices::Matrices(const cl::Context& context, size_t size)
    : device(context, CL_MEM_READ_WRITE, size * sizeof(float)), host(size) {}

// Profiling has to be enabled on the queue, or TimeOneRun could not read the timestamps. The
// reference starts as zeros, which ComputeReference needs because it adds to them.
SgemmTrials::SgemmTrials(const cl::Context& context, const cl::Device& device,
                         std::string_view source, std::string_view options,
                         const SgemmProblem& problem)
    : context_(context),
      source_(source),
      options_(options),
      problem_(problem),
      queue_(context, device, CL_QUEUE_PROFILING_ENABLE),
      a_(context,
         Bound(problem.m, kLargestTile) * Bound(problem.k, kLargestSlab) * problem.batch_size),
      b_(context,
         Bound(problem.n, kLargestTile) * Bound(problem.k, kLargestSlab) * problem.batch_size),
      c_(context,
         Bound(problem.m, kLargestTile) * Bound(problem.n, kLargestTile) * problem.batch_size),
      reference_(c_.host.size()) {
  ComputeReference();
}

// Failing to build or run means no time, but a damaged tuner string or a source without the kernel
// throws.
std::optional<uint64_t> SgemmTrials::Time(const std::string& tuner_string, int runs) {
  // A program cannot be rebuilt while the driver still holds the previous trial's kernel.
  cl::Program program(context_, source_);
  try {
    program.build((options_ + " " + tuner_string).c_str());
  } catch (const cl::Error&) {
    return std::nullopt;
  }
  cl::Kernel kernel(program, "XgemmBatched");

  // No group limit is passed, so a work-group too large for the device fails at the launch and
  // counts as a failed trial.
  const SgemmTuners tuners = SgemmTuners::Parse(tuner_string);
  UploadInputs(tuners);
  // A kernel that leaves some of C alone must not pass on the previous trial's result.
  std::fill(c_.host.begin(), c_.host.end(), std::numeric_limits<float>::quiet_NaN());
  Write(c_);
  // Comes after UploadInputs, which sets the padded sizes that the kernel has to be given.
  SetArguments(kernel, padded_.m, padded_.n, padded_.k, a_.device, b_.device, c_.device);

  uint64_t total = 0;
  for (int run = 0; run < runs; ++run) {
    const std::optional<uint64_t> time = TimeOneRun(kernel, tuners);
    if (!time) return std::nullopt;
    total += *time;
  }
  return total;
}

// Uses the host copies of A and B without padding. This leaves nothing on the device; the first
// trial uploads, since padded_ is still all zeros.
void SgemmTrials::ComputeReference() {
  const auto [m, n, k, batch_size] = problem_;
  sgemm_generate_data(a_.host, m, k, batch_size, m, k);
  sgemm_generate_data(b_.host, n, k, batch_size, n, k);
  for (size_t matrix = 0; matrix < static_cast<size_t>(batch_size); ++matrix) {
    for (int j = 0; j < n; ++j) {
      // Row j of the product, m values long. The matrix number is a size_t, so these offsets are
      // not computed in int.
      float* sums = &reference_[(matrix * n + j) * m];
      for (size_t row = matrix * k; row < (matrix + 1) * k; ++row) {
        // Adds one row of A, scaled by one value of B, to the whole row of sums, which walks
        // through memory in order.
        for (int i = 0; i < m; ++i) sums[i] += a_.host[row * m + i] * b_.host[row * n + j];
      }
    }
  }
}

void SgemmTrials::UploadInputs(const SgemmTuners& tuners) {
  const auto [m, n, k, batch_size] = problem_;
  const SgemmProblem padded = {.m = static_cast<int>(tuners.m_ceil(m)),
                               .n = static_cast<int>(tuners.n_ceil(n)),
                               .k = static_cast<int>(tuners.k_ceil(k)),
                               .batch_size = batch_size};
  // Many configurations pad alike: an m of 100 becomes 128 with tiles of 32 and of 64. The inputs
  // on the device then still fit.
  if (padded == padded_) return;
  sgemm_generate_data(a_.host, m, k, batch_size, padded.m, padded.k);
  sgemm_generate_data(b_.host, n, k, batch_size, padded.n, padded.k);
  Write(a_);
  Write(b_);
  // Set only after both writes, so that an exception from one of them does not make the next trial
  // take the inputs as uploaded.
  padded_ = padded;
}

// The write blocks, so the host's copy may be changed as soon as it returns.
void SgemmTrials::Write(const Matrices& matrices) {
  queue_.enqueueWriteBuffer(matrices.device, CL_TRUE, 0, matrices.host.size() * sizeof(float),
                            matrices.host.data());
}

std::optional<uint64_t> SgemmTrials::TimeOneRun(const cl::Kernel& kernel,
                                                const SgemmTuners& tuners) {
  try {
    cl::Event event;
    queue_.enqueueNDRangeKernel(kernel, cl::NullRange,
                                tuners.GlobalSize(problem_.m, problem_.n, problem_.batch_size),
                                tuners.LocalSize(), nullptr, &event);
    // The profiling times are available only once the kernel has finished. They belong to its own
    // event, so the read below is not counted.
    event.wait();
    queue_.enqueueReadBuffer(c_.device, CL_TRUE, 0, c_.host.size() * sizeof(float), c_.host.data());
    // An error that is not a number fails this test too.
    if (MeanSquaredError() < kMaxError) {
      return event.getProfilingInfo<CL_PROFILING_COMMAND_END>() -
             event.getProfilingInfo<CL_PROFILING_COMMAND_START>();
    }
  } catch (const cl::Error&) {
    // Most often the work-group is larger than the device allows.
  }
  return std::nullopt;
}

float SgemmTrials::MeanSquaredError() const {
  const auto [m, n, k, batch_size] = problem_;
  float sum = 0.0f;
  size_t count = 0;
  for (size_t matrix = 0; matrix < static_cast<size_t>(batch_size); ++matrix) {
    for (int j = 0; j < n; ++j) {
      // Rows on the device are padded_.m values apart and matrices padded_.n rows apart, while the
      // reference is packed. Hence the separate count, which walks the reference without gaps and
      // ends as the number of values compared.
      const float* row = &c_.host[(matrix * padded_.n + j) * padded_.m];
      for (int i = 0; i < m; ++i) {
        const float difference = reference_[count++] - row[i];
        sum += difference * difference;
      }
    }
  }
  return sum / static_cast<float>(count);
}

}  // namespace tyxlab
