/*
 * Compares the fast CPU layers with plain reference versions from the naive namespace on random
 * input. Activations, softmax, normalization and filter transforms are tested on their own. The
 * dense layer and the convolution run once for each of the two matrix libraries, which a boolean
 * template argument selects.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <random>

#include "neural/blas/fully_connected_layer.h"
#include "neural/blas/layer_functions.h"
#include "neural/blas/naive_layers.h"
#include "neural/blas/vector_math.h"
#include "neural/blas/winograd_convolution3.h"
#include "neural/blas/winograd_filter.h"
#include "support/matchers.h"

namespace tyxlab {
namespace {

using naive::Floats;
using naive::Row;
using testing::ElementsAre;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Floats RandomFloats(size_t size, float bound = 1.0f) {
  // The generator is shared and has the default seed, so successive calls give different values,
  // while a run of the same tests in the same order repeats them.
  static std::mt19937 generator;
  Floats values(size);
  for (float& value : values) value = std::uniform_real_distribution(-bound, bound)(generator);
  return values;
}

Row RowOf(const Floats& values, size_t row, size_t width) {
  return Row(values.begin() + row * width, values.begin() + (row + 1) * width);
}

// Pointwise also compares the lengths, and DoubleNear rejects a NaN, so an output that was left
// out can't pass.
auto Near(const Row& expected, double tolerance) {
  return testing::Pointwise(testing::DoubleNear(tolerance), expected);
}

TEST(Exp, HasSinglePrecisionAndSaturates) {
  // Within these bounds the result is a normal float: e^88 is about 1.7e38, below the largest
  // float of 3.4e38.
  for (float x = -87.0f; x < 88.0f; x += 0.00137f) {
    ASSERT_NEAR(Exp(x) / std::exp(double{x}), 1.0, 2 * std::numeric_limits<float>::epsilon()) << x;
  }
  EXPECT_EQ(Exp(0.0f), 1.0f);
  // e^89 is about 4.5e38 and overflows. e^-89 could still be stored as a denormal number, but is
  // expected to be zero.
  for (const float huge : {89.0f, 1e30f, INFINITY}) {
    EXPECT_EQ(Exp(huge), INFINITY);
    EXPECT_EQ(Exp(-huge), 0.0f);
  }
  EXPECT_TRUE(std::isnan(Exp(kNaN)));
}

TEST(Activate, EveryFormFollowsTheDefinitions) {
  constexpr size_t kChannels = 3, kSize = 2 * kChannels * kSquareCount;
  Floats x = RandomFloats(kSize, 6.0f);
  // Random values stay within 6, so zero and the large magnitudes, where an activation saturates
  // or grows far, are put in by hand.
  const Floats edges = {0.0f, -0.125f, 50.0f, -50.0f, 100.0f, -100.0f, 1e10f, -1e10f};
  std::copy(edges.begin(), edges.end(), x.begin());
  const Floats other = RandomFloats(kSize), biases = RandomFloats(kChannels);

  for (int code = ACTIVATION_MISH; code <= ACTIVATION_SQRRELU; ++code) {
    const auto activation = static_cast<ActivationFunction>(code);
    Floats row = x, gated = x, planes = x, residual = x;
    // Input and output are the same array, so this also checks that the layer works in place.
    Activate(kSize, row.data(), other.data(), row.data(), activation);
    Activate(kSize, 0.5f, gated.data(), other.data(), 0.25f, gated.data(), activation);
    BiasActivate(2, kChannels, planes.data(), biases.data(), activation);
    BiasResidual(2, kChannels, residual.data(), biases.data(), other.data(), activation);
    for (size_t i = 0; i < kSize; ++i) {
      // Values are ordered by sample, channel and square. With 64 squares, i = 200 lies in plane
      // 3, which is channel 0 of the second sample.
      const float bias = biases[i / kSquareCount % kChannels];
      for (const auto& [result, input] : {std::pair{Activate(x[i], activation), x[i]},
                                          {row[i], x[i] + other[i]},
                                          {gated[i], 0.5f * x[i] + other[i] + 0.25f},
                                          {planes[i], x[i] + bias},
                                          {residual[i], x[i] + other[i] + bias}}) {
        const double expected = naive::Activate(input, activation);
        // The tolerance is absolute for small results and relative for large ones: at 1e10 it
        // allows about 1e4.
        ASSERT_NEAR(result, expected, 1e-6 * (1 + std::abs(expected))) << code << " of " << input;
      }
    }
  }
}

TEST(Activate, RefusesOtherCodesUnlessThereIsNothingToDo) {
  for (const int code : {0, 9, -1}) {
    const auto activation = static_cast<ActivationFunction>(code);
    Floats values(kSquareCount, 1.0f);
    float* const x = values.data();
    // Depending on the form, size counts values, samples or channels. Zero must return quietly in
    // each, whatever the code.
    const std::function<void(size_t)> forms[] = {
        [&](size_t size) { Activate(size, x, x, x, activation); },
        [&](size_t size) { Activate(size, 2.0f, x, x, 2.0f, x, activation); },
        [&](size_t size) { BiasActivate(size, 1, x, x, activation); },
        [&](size_t size) { BiasResidual(1, size, x, x, x, activation); },
    };
    for (const auto& form : forms) {
      form(0);
      EXPECT_THAT([&] { form(1); }, Raises("unsupported activation function"));
    }
    // The refusal has to come before anything is written, as the calls work in place.
    EXPECT_THAT(values, testing::Each(1.0f));
  }
}

TEST(Softmax, FollowsTheDefinitionWhereverTheLargestValueIs) {
  for (const size_t size : {1, 3, 37, 64}) {
    // The peak visits each index, so a maximum in the remainder behind the last full vector isn't
    // missed.
    for (size_t peak = 0; peak < size; ++peak) {
      // e^1000 overflows a float, so the height of 1000 passes only if the largest value is
      // subtracted first.
      for (const float height : {2.0f, 1000.0f}) {
        Floats input = RandomFloats(size), output(size);
        input[peak] = height;
        SoftmaxActivation(size, input.data(), output.data());
        ASSERT_THAT(output, Near(naive::Softmax(RowOf(input, 0, size)), 1e-6));
      }
    }
  }
}

TEST(LayerNorm, AddsTheScaledSkipAndSurvivesAConstantRow) {
  constexpr size_t kWidth = 37;
  const Floats gammas = RandomFloats(kWidth), betas = RandomFloats(kWidth);
  const Floats skip = RandomFloats(2 * kWidth);
  Floats data = RandomFloats(2 * kWidth);
  Row sum(kWidth);
  // The layer overwrites data, so the expected sum of the first row is taken beforehand.
  for (size_t i = 0; i < kWidth; ++i) {
    sum[i] = data[i] + skip[i] / 2;
    // In the second row, data plus half the skip is exactly zero everywhere. The variance is then
    // zero too, and only the epsilon keeps the division defined.
    data[kWidth + i] = -skip[kWidth + i] / 2;
  }
  LayerNorm2DWithSkipConnection(2, kWidth, data.data(), 0.5f, skip.data(), gammas.data(),
                                betas.data(), 1e-6f);
  EXPECT_THAT(RowOf(data, 0, kWidth), Near(naive::Normalize(sum, gammas, betas, 1e-6), 1e-5));
  // A row of zeros leaves just the betas, and so the comparison can be exact.
  EXPECT_EQ(RowOf(data, 1, kWidth), RowOf(betas, 0, kWidth));
}

TEST(WinogradFilter, TransformsAndPads) {
  // For a 1 in the centre, each direction transforms to 0, 0.5, -0.5, 0. Their products give 0.25
  // and -0.25 in the middle of the 4 by 4 result.
  EXPECT_THAT(WinogradFilterTransformF({0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 1),
              ElementsAre(0, 0, 0, 0, 0, 0.25, -0.25, 0, 0, -0.25, 0.25, 0, 0, 0, 0, 0));

  const Floats U = RandomFloats(16 * 3 * 2);
  const Floats padded = WinogradFilterZeropadU(U, 2, 3, 5, 4);
  ASSERT_EQ(padded.size(), 16 * 4 * 5);
  for (size_t i = 0; i < padded.size(); ++i) {
    // For i = 26 the position, channel and output are all 1, so the value comes from U[(3 + 1) * 2
    // + 1] = U[9]. For i = 27 the output is 2, which is padding.
    const size_t position = i / 20, channel = i / 5 % 4, output = i % 5;
    EXPECT_EQ(padded[i], channel < 3 && output < 2 ? U[(position * 3 + channel) * 2 + output] : 0);
  }
}

// Typed tests take types and not values, so the boolean is wrapped in false_type or true_type.
template <typename UseEigen>
class Products : public testing::Test {};
using BothLibraries = testing::Types<std::false_type, std::true_type>;
TYPED_TEST_SUITE(Products, BothLibraries);

// The outputs start as NaN, which shows if one is read or left out.
TYPED_TEST(Products, DenseLayerFollowsTheDefinition) {
  using Layer = FullyConnectedLayer<TypeParam::value>;
  // Besides ordinary sizes, these include no rows at all, and single rows or outputs, where a
  // matrix product shrinks to a vector or scalar one.
  const struct {
    size_t rows, inputs, outputs;
  } kCases[] = {{0, 3, 3}, {1, 1, 1}, {1, 37, 1}, {1, 37, 21}, {5, 37, 1}, {2, 1, 3}, {67, 37, 21}};
  for (const auto& [rows, inputs, outputs] : kCases) {
    const Floats input = RandomFloats(rows * inputs), weights = RandomFloats(outputs * inputs);
    const Floats biases = RandomFloats(outputs);
    Floats full(rows * outputs, kNaN), bare = full;
    Layer::Forward1D(rows, inputs, outputs, input.data(), weights.data(), biases.data(),
                     ACTIVATION_RELU, full.data());
    // Without biases the layer returns the bare product. The activation passed here has no effect,
    // and so the expected value below has none either.
    Layer::Forward1D(rows, inputs, outputs, input.data(), weights.data(), nullptr, ACTIVATION_RELU,
                     bare.data());
    for (size_t row = 0; row < rows; ++row) {
      const Row x = RowOf(input, row, inputs);
      EXPECT_THAT(RowOf(full, row, outputs),
                  Near(naive::Activate(naive::Dense(x, weights, biases), ACTIVATION_RELU), 1e-5));
      EXPECT_THAT(RowOf(bare, row, outputs), Near(naive::Dense(x, weights, {}), 1e-5));
    }
  }
}

// The search brings its own threads, so the library must use no others, whatever the environment
// tells it: all the processor time of a large product is spent on the calling thread.
TYPED_TEST(Products, RunOnTheCallingThreadAlone) {
  constexpr size_t kRows = 256, kWidth = 512;
  const Floats input = RandomFloats(kRows * kWidth), weights = RandomFloats(kWidth * kWidth);
  Floats output(kRows * kWidth);
  const auto seconds = [](clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return time.tv_sec + 1e-9 * time.tv_nsec;
  };
  // The process clock adds up the time of all threads, the thread clock only that of the caller.
  // Work done by helpers makes the first run ahead of the second.
  const double process = seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double thread = seconds(CLOCK_THREAD_CPUTIME_ID);
  // A round takes 256 * 512 * 512, or about 67 million, multiplications, enough for a library to
  // want more threads.
  for (int round = 0; round < 4; ++round) {
    FullyConnectedLayer<TypeParam::value>::Forward1D(kRows, kWidth, kWidth, input.data(),
                                                     weights.data(), nullptr, ACTIVATION_NONE,
                                                     output.data());
  }
  const double on_this_thread = seconds(CLOCK_THREAD_CPUTIME_ID) - thread;
  // The factor and the added hundredth of a second leave room for noise, but a second thread that
  // does an equal share would double the time.
  EXPECT_LT(seconds(CLOCK_PROCESS_CPUTIME_ID) - process, 1.5 * on_this_thread + 0.01);
}

TYPED_TEST(Products, WinogradEqualsTheDirectConvolution) {
  const struct {
    size_t samples, inputs, outputs;
  } kCases[] = {{0, 1, 1}, {1, 1, 1}, {13, 5, 19}, {2, 19, 5}, {4, 139, 131}};
  // One object serves the cases in turn, so a call mustn't depend on the sizes of the one before,
  // which both grow and shrink.
  WinogradConvolution3<TypeParam::value> convolution;
  for (const auto& [samples, inputs, outputs] : kCases) {
    const Floats input = RandomFloats(samples * inputs * kSquareCount);
    // Nine weights for each pair of output and input, before the transform turns them into
    // sixteen.
    const Floats filters = RandomFloats(outputs * inputs * 9);
    Floats output(samples * outputs * kSquareCount, kNaN);
    convolution.Forward(samples, inputs, outputs, input.data(),
                        WinogradFilterTransformF(filters, outputs, inputs).data(), output.data());
    for (size_t sample = 0; sample < samples; ++sample) {
      const auto board = naive::FromPlanes(&input[sample * inputs * kSquareCount], inputs);
      // A row is here a whole sample with all its output planes. The tolerance is wider than for
      // the dense layer, as the transforms add rounding errors.
      EXPECT_THAT(RowOf(output, sample, outputs * kSquareCount),
                  Near(naive::ToPlanes(naive::Convolve(board, filters, {}, 3)), 1e-4));
    }
  }
}

}  // namespace
}  // namespace tyxlab
