/*
 * Carries out the steps between a network's matrix products: activations, pooling, softmax, layer
 * normalisation and the change from planes to rows. The activations pass through one dispatcher,
 * which picks the formula once and then runs the whole loop with it. Tensors come in two layouts,
 * planes of 64 squares for each channel or rows with a value for each channel, and each function
 * expects one of them. Nothing is allocated or kept between calls. Most results may overwrite
 * their input, but the change of layout needs separate memory.
 */
#include "neural/blas/layer_functions.h"

#include <cmath>
#include <functional>
#include <limits>

#include "neural/blas/vector_math.h"
#include "utils/exception.h"

namespace tyxlab {
namespace {

// x * tanh(ln(1 + e^x)), in two forms: one keeps small results exact, the other survives an
// infinite e^x.
inline float Mish(float x) {
  const float e = Exp(x);
  // With e = e^x, tanh(ln(1 + e)) equals n / (n + 2), so both forms below compute x * n / (n + 2).
  const float n = e * e + 2.0f * e;
  const float d = x / (n + 2.0f);
  // At x = 50, e * e overflows, n is infinite and d is zero: n * d would be NaN, while x - 2 * d
  // gives 50. For very negative x the subtraction would cancel nearly equal numbers, so the
  // product is used.
  return x <= -0.125f ? n * d : x - 2.0f * d;
}

inline float Selu(float x) {
  constexpr double kLambda = 1.0507009873554805;
  constexpr double kAlpha = 1.6732632423543772;
  // Computed for positive x as well and then discarded, which leaves the loop a plain selection to
  // vectorise. It is zero at x = 0, where the two branches meet, and tends to about -1.758 far
  // below.
  const float negative = static_cast<float>(kLambda * kAlpha) * (Exp(x) - 1.0f);
  return x > 0.0f ? static_cast<float>(kLambda) * x : negative;
}

// Calls `loop` with the activation's formula. Each formula has a type of its own, so the loop is
// compiled and vectorised once for each.
template <typename Loop>
auto WithFormula(ActivationFunction activation, Loop loop) {
  // The choice is made before the loop starts, so an unsupported activation throws before any
  // output is written.
  switch (activation) {
    case ACTIVATION_MISH:
      return loop([](float x) { return Mish(x); });
    case ACTIVATION_RELU:
      return loop([](float x) { return x > 0.0f ? x : 0.0f; });
    case ACTIVATION_NONE:
      return loop([](float x) { return x; });
    case ACTIVATION_TANH:
      return loop([](float x) { return std::tanh(x); });
    case ACTIVATION_SIGMOID:
      return loop([](float x) { return 1.0f / (1.0f + Exp(-x)); });
    case ACTIVATION_SELU:
      return loop([](float x) { return Selu(x); });
    case ACTIVATION_SWISH:
      return loop([](float x) { return x / (1.0f + Exp(-x)); });
    case ACTIVATION_SQRRELU:
      return loop([](float x) { return x > 0.0f ? x * x : 0.0f; });
    default:
      throw Exception("unsupported activation function");
  }
}

// data[i] = activation(input(i) + the channel's bias) for each index i of a plane tensor.
template <typename Input>
void ActivatePlanes(size_t batch_size, size_t channels, float* data, const float* biases,
                    ActivationFunction activation, Input input) {
  if (batch_size == 0 || channels == 0) return;
  WithFormula(activation, [=](auto formula) {
    for (size_t sample = 0; sample < batch_size; ++sample) {
      for (size_t channel = 0; channel < channels; ++channel) {
        const size_t plane = (sample * channels + channel) * kSquareCount;
        const float bias = biases[channel];
        for (size_t square = 0; square < kSquareCount; ++square) {
          // Each result depends on its own index alone, so the input may read from `data` while it
          // is being overwritten.
          data[plane + square] = formula(input(plane + square) + bias);
        }
      }
    }
  });
}

inline float Sum(size_t size, const float* values) {
  return Reduce(size, values, 0.0f, std::identity(), std::plus());
}

inline float Max(size_t size, const float* values) {
  // Starting from the lowest float, not zero, gives the right maximum for a row of negative
  // values.
  return Reduce(size, values, std::numeric_limits<float>::lowest(), std::identity(),
                [](auto a, auto b) { return a > b ? a : b; });
}

// Each step passes over all rows, so that the processor works on several rows at once while it
// waits for one row's maximum or sum.
inline void SoftmaxRows(size_t rows, size_t width, const float* input, float* output) {
  const size_t size = rows * width;
  for (size_t row = 0; row < size; row += width) {
    // Shifting a row does not change its softmax, but makes its largest exponent 0. Inputs of 1000
    // and 1000 become 0 and 0, then 1 and 1, then 0.5 each, where e^1000 would overflow. The sum
    // is then about 1 or more, so the division is well defined.
    const float largest = Max(width, input + row);
    for (size_t i = 0; i < width; ++i) output[row + i] = input[row + i] - largest;
  }
  for (size_t i = 0; i < size; ++i) output[i] = Exp(output[i]);
  for (size_t row = 0; row < size; row += width) {
    const float sum = Sum(width, output + row);
    for (size_t i = 0; i < width; ++i) output[row + i] /= sum;
  }
}

}  // namespace

float Activate(float value, ActivationFunction activation) {
  return WithFormula(activation, [=](auto formula) { return formula(value); });
}

void Activate(size_t size, const float* data, const float* bias, float* output,
              ActivationFunction activation) {
  if (size == 0) return;
  WithFormula(activation, [=](auto formula) {
    for (size_t i = 0; i < size; ++i) output[i] = formula(data[i] + bias[i]);
  });
}

// The scale applies to the data alone; the residual and beta are added unscaled, before the
// activation.
void Activate(size_t size, float gamma, const float* data, const float* res, float beta,
              float* output, ActivationFunction activation) {
  if (size == 0) return;
  WithFormula(activation, [=](auto formula) {
    for (size_t i = 0; i < size; ++i) output[i] = formula(data[i] * gamma + res[i] + beta);
  });
}

void BiasActivate(size_t batch_size, size_t channels, float* data, const float* biases,
                  ActivationFunction activation) {
  ActivatePlanes(batch_size, channels, data, biases, activation, [=](size_t i) { return data[i]; });
}

// The residual has the same shape as the data and joins it before the activation, not after.
void BiasResidual(size_t batch_size, size_t channels, float* data, const float* biases,
                  const float* eltwise, ActivationFunction activation) {
  ActivatePlanes(batch_size, channels, data, biases, activation,
                 [=](size_t i) { return data[i] + eltwise[i]; });
}

// Adding the bias to the mean equals adding it to all 64 squares first, at one addition for each
// channel.
void global_avg_pooling(size_t batch_size, size_t channels, const float* input, const float* biases,
                        float* output) {
  for (size_t sample = 0; sample < batch_size; ++sample) {
    for (size_t channel = 0; channel < channels; ++channel, input += kSquareCount) {
      *output++ = Sum(kSquareCount, input) / kSquareCount + biases[channel];
    }
  }
}

void SoftmaxActivation(size_t size, const float* input, float* output) {
  SoftmaxRows(1, size, input, output);
}

void SoftmaxOverSquares(size_t rows, float* data) { SoftmaxRows(rows, kSquareCount, data, data); }

void LayerNorm2DWithSkipConnection(size_t batch_size, size_t channels, float* data,
                                   float skip_scale, const float* skip, const float* gammas,
                                   const float* betas, float epsilon) {
  for (size_t row = 0; row < batch_size; ++row, data += channels) {
    if (skip) {
      // The scale belongs to the skip term, while the data enters in full.
      for (size_t i = 0; i < channels; ++i) data[i] += skip[row * channels + i] * skip_scale;
    }
    const float mean = Sum(channels, data) / channels;
    const auto squared_deviation = [mean](auto x) { return (x - mean) * (x - mean); };
    const float variance = Reduce(channels, data, 0.0f, squared_deviation, std::plus()) / channels;
    // Epsilon keeps the root above zero when all values of a row are equal. Their deviations are
    // then zero and the row becomes its betas. A row of 1 and 3 has mean 2 and variance 1, so it
    // becomes about -1 and 1 before gammas and betas.
    const float scale = 1.0f / std::sqrt(variance + epsilon);
    for (size_t i = 0; i < channels; ++i) data[i] = (data[i] - mean) * gammas[i] * scale + betas[i];
  }
}

void PlanesToRows(size_t batch_size, size_t channels, const float* planes, size_t row_width,
                  float* rows) {
  for (size_t sample = 0; sample < batch_size; ++sample, planes += channels * kSquareCount) {
    for (size_t square = 0; square < kSquareCount; ++square, rows += row_width) {
      for (size_t channel = 0; channel < channels; ++channel) {
        // Writes the first `channels` values of a row and leaves the rest, up to row_width, to the
        // caller. With a row width of 5, plane 1 at square 3 goes from index 67 to 3 * 5 + 1 = 16.
        rows[channel] = planes[channel * kSquareCount + square];
      }
    }
  }
}

}  // namespace tyxlab
