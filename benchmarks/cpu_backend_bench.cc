// The layers of the CPU backends at the sizes of real networks, and whole networks. The template
// argument is true for Eigen. A layer's FLOP rate counts only its matrix products, so its distance
// from BareProduct's rate is the cost of everything around them.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "neural/blas/fully_connected_layer.h"
#include "neural/blas/layer_functions.h"
#include "neural/blas/winograd_convolution3.h"
#include "neural/blas/winograd_filter.h"
#include "neural/blas/work_buffer.h"
#include "support/test_networks.h"

namespace tyxlab {
namespace {

constexpr size_t kBatch = 32;
// The layers take one row per square of each position, which makes 32 * 64 = 2048 rows.
constexpr size_t kRows = kBatch * kSquareCount;

constexpr TestNetShape kResidual = {.filters = 128,
                                    .blocks = 10,
                                    .se_width = 32,
                                    .policy = TestNetShape::Format::POLICY_CONVOLUTION,
                                    .policy_width = 80,
                                    .value = {32, 128},
                                    .wdl = true,
                                    .moves_left = {8, 128}};

// The heads together are as wide as the body: 8 heads of depth 32 make 256.
constexpr TestNetShape kAttention = {
    .mish = true,
    .body_width = 256,
    .gates = true,
    .encoder = {.layers = 6, .heads = 8, .head_depth = 32, .ffn_width = 512, .smolgen = true},
    .policy = TestNetShape::Format::POLICY_ATTENTION,
    .policy_width = 256,
    .policy_keys = 192,
    .value = {32, 128},
    .wdl = true,
    .moves_left = {8, 128}};

// The generator is default-constructed and so has a fixed seed. Each run measures the same
// numbers, and two buffers of equal size hold equal values.
WorkBuffer RandomFloats(size_t size) {
  std::mt19937 generator;
  std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
  WorkBuffer buffer;
  std::generate_n(buffer.Acquire(size), size, [&] { return distribution(generator); });
  return buffer;
}

// Takes the multiplications of a single iteration, as the counter flag scales them by the
// iterations and divides by the time. Each one counts twice, for itself and its addition: 256
// inputs and 512 outputs over 2048 rows give 268,435,456 multiplications, or 536,870,912 FLOP.
void CountFlops(benchmark::State& state, size_t multiplications) {
  state.counters["FLOP"] = {2.0 * multiplications, benchmark::Counter::kIsIterationInvariantRate};
}

// BareProduct and DenseWithMish differ only in the biases they pass, null or one per output. The
// activation argument is the same for both, so a gap between their rates comes from what the layer
// does once it has biases.
template <bool use_eigen>
void RunDense(benchmark::State& state, const float* biases) {
  const size_t inputs = state.range(0), outputs = state.range(1);
  auto input = RandomFloats(kRows * inputs), weights = RandomFloats(inputs * outputs);
  // The output is filled too, so that its memory has been touched before the timing starts.
  auto output = RandomFloats(kRows * outputs);
  for (auto _ : state) {
    FullyConnectedLayer<use_eigen>::Forward1D(kRows, inputs, outputs, input.data(), weights.data(),
                                              biases, ACTIVATION_MISH, output.data());
  }
  CountFlops(state, kRows * inputs * outputs);
}

template <bool use_eigen>
void BareProduct(benchmark::State& state) {
  RunDense<use_eigen>(state, nullptr);
}
BENCHMARK(BareProduct<false>)->Args({256, 512});
BENCHMARK(BareProduct<true>)->Args({256, 512});

template <bool use_eigen>
void DenseWithMish(benchmark::State& state) {
  // The temporary buffer lives until the end of this statement, so its pointer stays valid for the
  // whole run. Its size must match the outputs, which RunDense reads from the same range(1).
  RunDense<use_eigen>(state, RandomFloats(state.range(1)).data());
}
BENCHMARK(DenseWithMish<false>)->Args({256, 512});
BENCHMARK(DenseWithMish<true>)->Args({256, 512});

template <bool use_eigen>
void Convolution(benchmark::State& state) {
  const size_t channels = state.range(0);
  auto input = RandomFloats(kRows * channels), output = RandomFloats(kRows * channels);
  // Each Winograd position has its own matrix of input by output channels.
  auto filters = RandomFloats(kWinogradPositions * channels * channels);
  // Built once outside the loop, so its construction is not timed.
  WinogradConvolution3<use_eigen> convolution;
  for (auto _ : state) {
    convolution.Forward(kBatch, channels, channels, input.data(), filters.data(), output.data());
  }
  // Counts four multiplications per square for each pair of input and output channels, where a
  // direct 3x3 convolution would need nine. A rate computed from the direct count would not be
  // comparable with BareProduct's.
  CountFlops(state, kRows * channels * channels * 4);
}
BENCHMARK(Convolution<false>)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK(Convolution<true>)->Arg(64)->Arg(128)->Arg(256);

void ResidualWithRelu(benchmark::State& state) {
  constexpr size_t kChannels = 128;
  auto data = RandomFloats(kRows * kChannels), skip = RandomFloats(kRows * kChannels);
  auto biases = RandomFloats(kChannels);
  for (auto _ : state) {
    BiasResidual(kBatch, kChannels, data.data(), biases.data(), skip.data(), ACTIVATION_RELU);
  }
  // An item is one value of the data, so an iteration processes 2048 * 128 = 262,144 of them.
  state.SetItemsProcessed(state.iterations() * kRows * kChannels);
}
BENCHMARK(ResidualWithRelu);

void AttentionSoftmax(benchmark::State& state) {
  auto logits = RandomFloats(kSquareCount * kSquareCount);
  // The logits are the only buffer passed, so the softmax works in place and later iterations
  // start from the result of the one before.
  for (auto _ : state) SoftmaxOverSquares(kSquareCount, logits.data());
  state.SetItemsProcessed(state.iterations() * kSquareCount * kSquareCount);
}
BENCHMARK(AttentionSoftmax);

void LayerNorm(benchmark::State& state) {
  constexpr size_t kWidth = 256;
  auto data = RandomFloats(kRows * kWidth), skip = RandomFloats(kRows * kWidth);
  // The gammas and betas have one value per channel, shared by all rows, while data and skip have
  // one per row and channel.
  auto gammas = RandomFloats(kWidth), betas = RandomFloats(kWidth);
  for (auto _ : state) {
    LayerNorm2DWithSkipConnection(kRows, kWidth, data.data(), 0.5f, skip.data(), gammas.data(),
                                  betas.data(), 1e-6f);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kWidth);
}
BENCHMARK(LayerNorm);

// The network is created before the loop, so the time covers making a computation, adding the
// inputs and evaluating them, but not loading.
void WholeNetwork(benchmark::State& state, const char* backend, const TestNetShape& shape) {
  const auto network = CreateBackend(backend, MakeTestNet(shape));
  std::mt19937_64 random;
  InputPlanes input(kInputPlanes);
  // Only the masks are random, from a fixed seed; the other fields of a plane keep their defaults.
  for (InputPlane& plane : input) plane.mask = random();
  for (auto _ : state) {
    const auto computation = network->NewComputation();
    // Each input is a new copy, which leaves the original for the next one. The copying is timed
    // as well.
    for (int i = 0; i < state.range(0); ++i) computation->AddInput(InputPlanes(input));
    computation->ComputeBlocking();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// One position shows the latency without batching, and kBatch shows the gain from sharing the work
// among 32.
BENCHMARK_CAPTURE(WholeNetwork, blas_residual, "blas", kResidual)->Arg(1)->Arg(kBatch);
BENCHMARK_CAPTURE(WholeNetwork, eigen_residual, "eigen", kResidual)->Arg(1)->Arg(kBatch);
BENCHMARK_CAPTURE(WholeNetwork, blas_attention, "blas", kAttention)->Arg(1)->Arg(kBatch);
BENCHMARK_CAPTURE(WholeNetwork, eigen_attention, "eigen", kAttention)->Arg(1)->Arg(kBatch);

}  // namespace
}  // namespace tyxlab
