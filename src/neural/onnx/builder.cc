/*
 * Builds a protobuf model in memory: the constructor fixes the opset and the model's header, and
 * the operator methods append nodes to the graph. Every operator goes through AddNode, directly or
 * by way of Apply, and its output is named after the node; Split replaces that name with one for
 * each part. Constants go through AddInitializer into a list of their own, and nodes refer to them
 * by name. ONNX wants nodes in topological order and nothing here sorts them, so an operator must
 * be added after those whose outputs it reads.
 */
#include "neural/onnx/builder.h"

#include <algorithm>

#include "utils/exception.h"
#include "utils/random.h"
#include "utils/strings.h"
#include "utils/version.h"

namespace tyxlab {
namespace {

using pbtyxlab::AttributeProto;
using pbtyxlab::NodeProto;
using Name = OnnxBuilder::Name;
using Ints = OnnxBuilder::Ints;

// From this version on an initializer need not be listed among the graph's inputs as well, which
// AddInitializer relies on.
constexpr int kIrVersion = 4;
constexpr int kOldestOpset = 7;
constexpr int kNewestOpset = 18;

// The opsets in which the form of a node changed.
constexpr int kSliceBoundsAreInputs = 10;
constexpr int kSplitSizesAreInput = 13;
constexpr int kSqueezeAxesAreInput = 13;
// From this opset on a Split without sizes must state its number of parts; before, the number of
// its outputs was enough.
constexpr int kSplitCountsItsOutputs = 18;

void FillValueInfo(pbtyxlab::ValueInfoProto& info, const Name& name, const Ints& dims,
                   OnnxDataType type) {
  info.set_name(name);
  pbtyxlab::TypeProto::Tensor& tensor = *info.mutable_type()->mutable_tensor_type();
  tensor.set_elem_type(type);
  for (const int size : dims) {
    pbtyxlab::TensorShapeProto::Dimension& dim = *tensor.mutable_shape()->add_dim();
    // All negative sizes share one symbol, which tells a runtime that they are equal, so only the
    // batch axis may be negative: {-1, 64} becomes [batch, 64].
    if (size < 0) {
      dim.set_dim_param("batch");
    } else {
      dim.set_dim_value(size);
    }
  }
}

// ONNX tells inputs apart by position, so `inputs` must be in the operator's own order.
void PopulateStdNodeFields(NodeProto& node, const Name& name, const std::vector<Name>& inputs,
                           std::string_view op_type) {
  node.set_name(name);
  node.set_op_type(op_type);
  *node.mutable_input() = inputs;
  node.add_output(name);
}

// The type is stored apart from the value, so the caller must fill in the field that matches it: i
// for INT, f for FLOAT, ints for INTS.
AttributeProto& AddAttribute(NodeProto& node, std::string_view key,
                             AttributeProto::AttributeType type) {
  AttributeProto& attribute = *node.add_attribute();
  attribute.set_name(key);
  attribute.set_type(type);
  return attribute;
}

void AddIntAttribute(NodeProto& node, std::string_view key, int value) {
  AddAttribute(node, key, AttributeProto::INT).set_i(value);
}

void AddIntsAttribute(NodeProto& node, std::string_view key, const Ints& values) {
  AddAttribute(node, key, AttributeProto::INTS)
      .mutable_ints()
      ->assign(values.begin(), values.end());
}

}  // namespace

OnnxBuilder::OnnxBuilder(int opset) : opset_(opset) {
  // Both bounds are included: 7 and 18 pass, 6 and 19 throw.
  if (opset < kOldestOpset || opset > kNewestOpset) {
    throw Exception(StrCat("Only ONNX opsets between ", kOldestOpset, " and ", kNewestOpset,
                           " are supported."));
  }
  model_.set_ir_version(kIrVersion);
  model_.set_domain("org.tyxlab.models.*");
  model_.set_producer_name("Tyx");
  model_.set_producer_version(GetVersionStr());
  model_.add_opset_import()->set_version(opset);
  model_.mutable_graph()->set_name("org.tyxlab/converted/" + Random::Get().GetLetters(16));
}

void OnnxBuilder::AddGraphInput(const Name& name, const Ints& dims, OnnxDataType type) {
  FillValueInfo(*model_.mutable_graph()->add_input(), name, dims, type);
}

void OnnxBuilder::AddGraphOutput(const Name& name, const Ints& dims, OnnxDataType type) {
  FillValueInfo(*model_.mutable_graph()->add_output(), name, dims, type);
}

// Stores the bytes at once, so `constant` may be a temporary. Raw data has no shape of its own:
// its length has to be the product of the dimensions times the element size.
Name OnnxBuilder::AddInitializer(const Name& name, const OnnxConst& constant) {
  pbtyxlab::TensorProto& tensor = *model_.mutable_graph()->add_initializer();
  tensor.set_name(name);
  tensor.set_data_type(constant.GetDataType());
  for (const int size : constant.GetDimensions()) tensor.add_dims(size);
  *tensor.mutable_raw_data() = constant.GetRawData();
  return name;
}

// AddInitializer appends to a different list, so it may be called while the returned reference is
// in use, as Conv does; another AddNode may not.
NodeProto& OnnxBuilder::AddNode(std::string_view op_type, const Name& name,
                                const std::vector<Name>& inputs) {
  NodeProto& node = *model_.mutable_graph()->add_node();
  PopulateStdNodeFields(node, name, inputs, op_type);
  return node;
}

// As an input the list becomes the initializer "<node>/<key>" and takes the next free position, so
// several lists must be added in the operator's order. `Constant` sets the element type: Squeeze
// and Split take only int64 there, while Slice takes int32 too. Squeezing axes {2, 3} writes an
// attribute in opset 12 and an input in opset 13.
template <typename Constant>
void OnnxBuilder::AddListOperand(NodeProto& node, const std::string& key, const Ints& values,
                                 int input_since) {
  if (opset_ < input_since) return AddIntsAttribute(node, key, values);
  const Constant list(typename Constant::Elements(values.begin(), values.end()));
  node.add_input(AddInitializer(node.name() + '/' + key, list));
}

Name OnnxBuilder::Apply(std::string_view op_type, const Name& name,
                        const std::vector<Name>& inputs) {
  return AddNode(op_type, name, inputs).name();
}

Name OnnxBuilder::Add(const Name& name, const Name& a, const Name& b) {
  return Apply("Add", name, {a, b});
}

// The suffix keeps the constant's name apart from that of the output, which is `name` itself.
Name OnnxBuilder::Add(const Name& name, const Name& a, const OnnxConst& b) {
  return Add(name, a, AddInitializer(name + "/w", b));
}

Name OnnxBuilder::Mul(const Name& name, const Name& a, const Name& b) {
  return Apply("Mul", name, {a, b});
}

Name OnnxBuilder::Mul(const Name& name, const Name& a, const OnnxConst& b) {
  return Mul(name, a, AddInitializer(name + "/w", b));
}

Name OnnxBuilder::MatMul(const Name& name, const Name& a, const Name& b) {
  return Apply("MatMul", name, {a, b});
}

Name OnnxBuilder::MatMul(const Name& name, const Name& a, const OnnxConst& b) {
  return MatMul(name, a, AddInitializer(name + "/w", b));
}

Name OnnxBuilder::Softmax(const Name& name, const Name& input, int axis) {
  AddIntAttribute(AddNode("Softmax", name, {input}), "axis", axis);
  return name;
}

Name OnnxBuilder::Conv(const Name& name, const Name& input, const OnnxConst& kernel,
                       const OnnxConst& bias, int padding) {
  NodeProto& node = AddNode("Conv", name, {input});
  node.add_input(AddInitializer(name + "/w/kernel", kernel));
  node.add_input(AddInitializer(name + "/w/bias", bias));
  // ONNX lists the begins of both axes before the ends: top, left, bottom, right.
  AddIntsAttribute(node, "pads", {padding, padding, padding, padding});
  return name;
}

// Normalizes over `axis` and all axes after it, so scale and bias must fit those axes.
Name OnnxBuilder::LayerNormalization(const Name& name, const Name& input, const OnnxConst& scale,
                                     const OnnxConst& bias, int axis, float epsilon) {
  NodeProto& node = AddNode("LayerNormalization", name, {input});
  node.add_input(AddInitializer(name + "/w/scale", scale));
  node.add_input(AddInitializer(name + "/w/bias", bias));
  AddIntAttribute(node, "axis", axis);
  AddAttribute(node, "epsilon", AttributeProto::FLOAT).set_f(epsilon);
  return name;
}

Name OnnxBuilder::Reshape(const Name& name, const Name& input, const Name& shape) {
  return Apply("Reshape", name, {input, shape});
}

Name OnnxBuilder::Transpose(const Name& name, const Name& input, const Ints& perm) {
  AddIntsAttribute(AddNode("Transpose", name, {input}), "perm", perm);
  return name;
}

Name OnnxBuilder::Squeeze(const Name& name, const Name& input, const Ints& axes) {
  NodeProto& node = AddNode("Squeeze", name, {input});
  AddListOperand<Int64OnnxConst>(node, "axes", axes, kSqueezeAxesAreInput);
  return name;
}

Name OnnxBuilder::Gather(const Name& name, const Name& input, const Name& indices, int axis) {
  AddIntAttribute(AddNode("Gather", name, {input, indices}), "axis", axis);
  return name;
}

Name OnnxBuilder::Concat(const Name& name, const std::vector<Name>& inputs, int axis) {
  AddIntAttribute(AddNode("Concat", name, inputs), "axis", axis);
  return name;
}

Name OnnxBuilder::Slice(const Name& name, const Name& input, const Ints& starts, const Ints& ends) {
  NodeProto& node = AddNode("Slice", name, {input});
  // Starts go before ends, since as inputs only their position tells them apart. No axes are
  // given, so bound i applies to axis i: starts {0, 0} and ends {2, 3} cut a matrix to 2 rows and
  // 3 columns.
  AddListOperand<Int32OnnxConst>(node, "starts", starts, kSliceBoundsAreInputs);
  AddListOperand<Int32OnnxConst>(node, "ends", ends, kSliceBoundsAreInputs);
  return name;
}

std::vector<Name> OnnxBuilder::Split(const Name& name, const Name& input, int axis,
                                     const Ints& sizes) {
  const int parts = sizes.empty() ? 2 : sizes.size();
  NodeProto& node = AddNode("Split", name, {input});
  AddIntAttribute(node, "axis", axis);
  // Sizes and num_outputs exclude each other. Without sizes an older opset gets neither, and the
  // runtime divides the axis evenly among the outputs listed below.
  if (!sizes.empty()) {
    AddListOperand<Int64OnnxConst>(node, "split", sizes, kSplitSizesAreInput);
  } else if (opset_ >= kSplitCountsItsOutputs) {
    AddIntAttribute(node, "num_outputs", parts);
  }
  // Drops the output that AddNode named after the node, so this node yields no tensor called
  // `name`, only "<name>/out1", "<name>/out2" and so on.
  node.mutable_output()->clear();
  for (int part = 1; part <= parts; ++part) node.add_output(StrCat(name, "/out", part));
  return node.output();
}

// Graph outputs are left out, because each repeats the name of the tensor it exposes and would
// count that tensor twice. A name that one tensor bears gives 1, an unused name 0.
int OnnxBuilder::CountTensorsNamed(const Name& name) const {
  const pbtyxlab::GraphProto& graph = model_.graph();
  const auto is_named = [&](const auto& tensor) { return tensor.name() == name; };
  int count = std::ranges::count_if(graph.input(), is_named) +
              std::ranges::count_if(graph.initializer(), is_named);
  for (const NodeProto& node : graph.node()) count += std::ranges::count(node.output(), name);
  return count;
}

}  // namespace tyxlab
