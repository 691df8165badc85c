// The outline of a conversion, and the residual tower.

#include "neural/onnx/converter.h"

#include <utility>

#include "neural/network.h"
#include "neural/onnx/converter_internal.h"
#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;
using Name = OnnxBuilder::Name;

OnnxDataType ElementType(const OnnxConverterOptions& options) {
  const bool is_half = options.data_type == OnnxConverterOptions::DataType::kFloat16;
  return is_half ? pbtyxlab::TensorProto::FLOAT16 : pbtyxlab::TensorProto::FLOAT;
}

NetworkFormat DescribeAsOnnx(const NetworkFormat& source) {
  NetworkFormat format;
  format.set_input(source.input());
  format.set_output_format(source.output_format());
  format.set_network(NetworkFormat::NETWORK_ONNX);
  // Whatever the head, the model puts out one logit for each policy index.
  format.set_policy(NetworkFormat::POLICY_CLASSICAL);
  format.set_value(source.value());
  format.set_moves_left(source.moves_left());
  return format;
}

}  // namespace

// The result takes over the source's magic, note and training parameters, but not its weights. Bad
// weights or options make the Converter throw, so a network is returned only once its model is
// complete.
pbtyxlab::Net ConvertNetworkToOnnx(const pbtyxlab::Net& source,
                                   const OnnxConverterOptions& options) {
  if (!source.has_weights()) throw Exception("The network doesn't have weights.");
  pbtyxlab::Net net;
  net.set_magic(source.magic());
  net.set_note(source.note());
  net.mutable_min_version()->set_minor(kOnnxMinorVersion);
  *net.mutable_format()->mutable_network_format() =
      DescribeAsOnnx(source.format().network_format());
  *net.mutable_training_params() = source.training_params();
  Converter(source, options).GenerateOnnx(net.mutable_onnx_model());
  return net;
}

// Members are initialized in the order of their declaration, and layout_, weights_ and
// default_activation_ are read from network_, so network_ must stay declared ahead of them.
Converter::Converter(const pbtyxlab::Net& source, const OnnxConverterOptions& options)
    : options_(options), network_(CheckAndDecode(source)), builder_(options.opset) {}

// Each stage takes the name of the previous stage's output. `body` thus moves from the planes
// through the tower and the attention body, either of which may be absent, and every head branches
// off its last value.
void Converter::GenerateOnnx(pbtyxlab::OnnxModel* onnx_model) {
  Name body = MakeInput();
  onnx_model->set_input_planes(body);
  if (layout_.has_tower) body = MakeTower(body);
  if (layout_.has_attention_body) body = MakeAttentionBody(body);

  onnx_model->set_output_policy(MakePolicyHead(body));
  if (layout_.wdl) {
    onnx_model->set_output_wdl(MakeValueHead(body));
  } else {
    onnx_model->set_output_value(MakeValueHead(body));
  }
  if (layout_.moves_left) onnx_model->set_output_mlh(MakeMovesLeftHead(body));

  // This has to wait until all nodes and initializers are in the graph, since any of them may
  // clash with a chosen name.
  CheckInterfaceNames();
  *onnx_model->mutable_model() = builder_.SerializeModel();
}

Name Converter::MakeInput() {
  const Name& name = options_.input_planes_name;
  builder_.AddGraphInput(name, {options_.batch_size, kInputPlanes, 8, 8}, ElementType(options_));
  interface_names_.push_back(name);
  return name;
}

// Only declares the output and makes no node: some node has to bear `name` as its output for the
// declaration to refer to anything.
Name Converter::MakeOutput(const Name& name, int batch_size, int width) {
  builder_.AddGraphOutput(name, {batch_size, width}, ElementType(options_));
  interface_names_.push_back(name);
  return name;
}

// These names are the user's choice, and no runtime loads a model in which one of them is
// ambiguous.
void Converter::CheckInterfaceNames() const {
  for (const Name& name : interface_names_) {
    if (name.empty()) throw Exception("The name of an ONNX input or output must not be empty.");
    // The input counts once as a graph input and an output once as the output of its node, so 2
    // means a clash, for instance with an inner node such as "/block0/conv1".
    if (builder_.CountTensorsNamed(name) > 1) {
      throw Exception("The ONNX name '" + name + "' is used more than once.");
    }
  }
}

Name Converter::MakeTower(const Name& planes) {
  Name x = MakeConvBlock(weights_.input_conv, 3, planes, "/inputconv", {});
  for (size_t i = 0; i < weights_.residual.size(); ++i) {
    const LegacyWeights::Residual& block = weights_.residual[i];
    const Name name = StrCat("/block", i);
    const Name inner = MakeConvBlock(block.conv1, 3, x, name + "/conv1", {});
    // The block's input skips both convolutions and is added before the last activation, so conv2
    // must have as many filters as x has channels.
    x = MakeConvBlock(block.conv2, 3, inner, name + "/conv2",
                      {.se = block.has_se ? &block.se : nullptr, .mixin = x});
  }
  return x;
}

Name Converter::MakeConvBlock(const LegacyWeights::ConvBlock& block, int filter_size,
                              const Name& input, const Name& name, const ConvExtras& extras) {
  const int outputs = block.biases.size();
  // The input channels follow from the sizes: 18432 weights with 64 biases and a 3x3 filter give
  // 18432 / 64 / 9 = 32. There must be at least one bias, as their number is a divisor.
  const int inputs = block.weights.size() / outputs / (filter_size * filter_size);
  const Constant kernel =
      GetWeghtsConverter(block.weights, {outputs, inputs, filter_size, filter_size});
  // Padding by half the filter size, rounded down, keeps the board at 8x8 for odd filters: 1 for
  // 3x3, 0 for 1x1.
  Name x = builder_.Conv(name, input, *kernel, *Vector(block.biases), filter_size / 2);
  if (extras.se) x = MakeSqueezeExcitation(*extras.se, x, name + "/se");
  if (!extras.mixin.empty()) x = builder_.Add(name + "/mixin", x, extras.mixin);
  return extras.activation ? MakeActivation(x, name, default_activation_) : x;
}

// Averages each channel over the board, and two dense layers turn the averages into a gate and a
// shift for each channel; the result is sigmoid(gate) * input + shift. So b2 holds two values for
// each channel: with 32 channels, 64 values are reshaped to [B, 64, 1, 1] and split into two
// tensors [B, 32, 1, 1], which broadcast over the squares.
Name Converter::MakeSqueezeExcitation(const LegacyWeights::SEunit& se, const Name& input,
                                      const Name& name) {
  const Name shape = "/const/se_reshape";
  // One shape serves all units, and adding it again would give two initializers the same name. Its
  // size comes from the first unit's b2, so the other units must have as many values there.
  if (!std::exchange(se_reshape_added_, true)) {
    builder_.AddInitializer(shape, Int64OnnxConst({kAny, std::ssize(se.b2), 1, 1}));
  }
  Name x = builder_.Apply("GlobalAveragePool", name + "/pooled", {input});
  // The pooled board axes have size 1 and are dropped, because the dense layers work on [B,
  // channels].
  x = builder_.Squeeze(name + "/squeeze", x, {2, 3});
  x = MakeDense(se.w1, se.b1, x, name + "/matmul1", name + "/add1");
  x = MakeActivation(x, name, default_activation_);
  x = MakeDense(se.w2, se.b2, x, name + "/matmul2", name + "/add2");
  x = builder_.Reshape(name + "/reshape", x, shape);

  const std::vector<Name> gate_and_shift = builder_.Split(name + "/split", x, 1);
  x = builder_.Sigmoid(name + "/sigmoid", gate_and_shift[0]);
  x = builder_.Mul(name + "/mul", x, input);
  return builder_.Add(name + "/add3", x, gate_and_shift[1]);
}

}  // namespace tyxlab
