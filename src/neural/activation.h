// The activation functions, by the codes that network files store for them.

#pragma once

namespace tyxlab {

enum ActivationFunction : int {
  // Not a function: in a file it stands for the network's default activation.
  ACTIVATION_DEFAULT = 0,
  ACTIVATION_MISH = 1,
  ACTIVATION_RELU = 2,
  ACTIVATION_NONE = 3,
  ACTIVATION_TANH = 4,
  ACTIVATION_SIGMOID = 5,
  ACTIVATION_SELU = 6,
  ACTIVATION_SWISH = 7,
  // The square of ReLU.
  ACTIVATION_SQRRELU = 8,
};

}  // namespace tyxlab
