// The element-wise and row-wise steps between a network's matrix products. A plane tensor is laid
// out [batch][channels][64], a row tensor [rows][width]. An output may be the same array as an
// input. An activation that is none of the eight real ones throws before anything is written,
// unless there is nothing to write.

#pragma once

#include <cstddef>

#include "chess/square.h"
#include "neural/activation.h"

namespace tyxlab {

float Activate(float value, ActivationFunction activation);

// output = activation(data + bias), with a bias for each value.
void Activate(size_t size, const float* data, const float* bias, float* output,
              ActivationFunction activation);

// output = activation(gamma * data + res + beta), which ends a squeeze-excitation block.
void Activate(size_t size, float gamma, const float* data, const float* res, float beta,
              float* output, ActivationFunction activation);

// data = activation(data + the channel's bias), on a plane tensor.
void BiasActivate(size_t batch_size, size_t channels, float* data, const float* biases,
                  ActivationFunction activation);

// data = activation(data + eltwise + the channel's bias), on plane tensors.
void BiasResidual(size_t batch_size, size_t channels, float* data, const float* biases,
                  const float* eltwise, ActivationFunction activation);

// The mean of each plane plus its channel's bias, as [batch][channels].
void global_avg_pooling(size_t batch_size, size_t channels, const float* input, const float* biases,
                        float* output);

// The size is at least 1.
void SoftmaxActivation(size_t size, const float* input, float* output);

// The softmax of each of `rows` rows of 64 values, in place.
void SoftmaxOverSquares(size_t rows, float* data);

// Adds skip * skip_scale, unless skip is null, to a row tensor and then normalises each row.
void LayerNorm2DWithSkipConnection(size_t batch_size, size_t channels, float* data,
                                   float skip_scale, const float* skip, const float* gammas,
                                   const float* betas, float epsilon);

// Turns a plane tensor into one row of `channels` values for each square, `row_width` apart.
void PlanesToRows(size_t batch_size, size_t channels, const float* planes, size_t row_width,
                  float* rows);

}  // namespace tyxlab
