// Runs an ONNX graph by the plain definitions of the operators that the converter uses. Every
// element is a double, whatever its type in the model.

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "messages/onnx.pb.h"

namespace tyxlab::interpreter {

using Shape = std::vector<int64_t>;

struct Tensor {
  Shape shape;
  std::vector<double> values;
};

Tensor Decode(const pbtyxlab::TensorProto& initializer);

// Every tensor of the graph by its name. Throws when shapes do not fit an operator.
std::map<std::string, Tensor> Run(const pbtyxlab::GraphProto& graph, const Tensor& input);

}  // namespace tyxlab::interpreter
