// Assembles an ONNX model, one node at a time. A node's output tensor bears the node's name, so an
// operation returns that name for the next one to take as an input. Constant operands become
// initializers that are named after their node.
//
// The builder picks the form of a node that suits the opset. Everything else is the caller's care:
// that names are unique, that inputs exist and that the opset has the operator at all.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "messages/onnx.pb.h"
#include "neural/onnx/constants.h"

namespace tyxlab {

class OnnxBuilder {
 public:
  using Name = std::string;
  using Ints = std::vector<int>;

  // Throws Exception for an opset that the builder cannot write.
  explicit OnnxBuilder(int opset);

  // A negative dimension stands for the batch size, which is then left open.
  void AddGraphInput(const Name& name, const Ints& dims, OnnxDataType type);
  void AddGraphOutput(const Name& name, const Ints& dims, OnnxDataType type);
  Name AddInitializer(const Name& name, const OnnxConst& constant);

  // Any operator that has one output and needs no attribute.
  Name Apply(std::string_view op_type, const Name& name, const std::vector<Name>& inputs);

  Name Add(const Name& name, const Name& a, const Name& b);
  Name Add(const Name& name, const Name& a, const OnnxConst& b);
  Name Mul(const Name& name, const Name& a, const Name& b);
  Name Mul(const Name& name, const Name& a, const OnnxConst& b);
  Name MatMul(const Name& name, const Name& a, const Name& b);
  Name MatMul(const Name& name, const Name& a, const OnnxConst& b);

  Name Relu(const Name& name, const Name& input) { return Apply("Relu", name, {input}); }
  Name Tanh(const Name& name, const Name& input) { return Apply("Tanh", name, {input}); }
  Name Sigmoid(const Name& name, const Name& input) { return Apply("Sigmoid", name, {input}); }
  Name Softmax(const Name& name, const Name& input, int axis);

  // Pads each edge of the board with `padding` rows of zeros.
  Name Conv(const Name& name, const Name& input, const OnnxConst& kernel, const OnnxConst& bias,
            int padding);
  Name LayerNormalization(const Name& name, const Name& input, const OnnxConst& scale,
                          const OnnxConst& bias, int axis, float epsilon);

  Name Reshape(const Name& name, const Name& input, const Name& shape);
  Name Transpose(const Name& name, const Name& input, const Ints& perm);
  Name Squeeze(const Name& name, const Name& input, const Ints& axes);
  Name Gather(const Name& name, const Name& input, const Name& indices, int axis);
  Name Concat(const Name& name, const std::vector<Name>& inputs, int axis);
  // The bounds are those of the leading axes.
  Name Slice(const Name& name, const Name& input, const Ints& starts, const Ints& ends);
  // Returns the parts, which without sizes are two halves.
  std::vector<Name> Split(const Name& name, const Name& input, int axis, const Ints& sizes = {});

  // How many graph inputs, initializers and node outputs bear the name.
  int CountTensorsNamed(const Name& name) const;

  std::string SerializeModel() const { return model_.OutputAsString(); }

 private:
  // The node stays where it is until the next one is added.
  pbtyxlab::NodeProto& AddNode(std::string_view op_type, const Name& name,
                               const std::vector<Name>& inputs);

  // Gives a node a list that is an attribute before opset `input_since` and an input from then on.
  template <typename Constant>
  void AddListOperand(pbtyxlab::NodeProto& node, const std::string& key, const Ints& values,
                      int input_since);

  const int opset_;
  pbtyxlab::ModelProto model_;
};

}  // namespace tyxlab
