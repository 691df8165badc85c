/*
 * Converts small test networks to ONNX and checks the graphs in two ways: by structure, through
 * FindFault and lists of operators and tensors, and by numbers, by running the graph in the
 * interpreter and comparing it with the eigen backend on the same input. The remaining tests cover
 * the effect of the options, the metadata that the result carries and the errors for input that
 * cannot be converted.
 */
#include "neural/onnx/converter.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "neural/onnx/graph_check.h"
#include "neural/onnx/interpreter.h"
#include "support/matchers.h"
#include "support/test_networks.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::GraphProto;
using pbtyxlab::Net;
using pbtyxlab::NetworkFormat;
using pbtyxlab::TensorProto;
using testing::ElementsAre;
using testing::HasSubstr;
using DataType = OnnxConverterOptions::DataType;
using Names = std::vector<std::string>;

constexpr int kBatch = 2;

// The converter returns a Net that holds the ONNX model as serialized bytes, which are parsed
// again here. Its exceptions pass through to the caller, which the test of refused input relies
// on.
GraphProto Convert(const Net& net, const OnnxConverterOptions& options = {}) {
  pbtyxlab::ModelProto model;
  model.ParseFromString(ConvertNetworkToOnnx(net, options).onnx_model().model());
  return model.graph();
}

// Keeps the order of the nodes in the graph, so that a test can compare a whole sequence of
// operators.
Names OperatorsUnder(std::string_view prefix, const GraphProto& graph) {
  Names operators;
  for (const auto& node : graph.node()) {
    if (node.name().starts_with(prefix)) operators.push_back(node.op_type());
  }
  return operators;
}

// Each as its name, type and dimensions.
Names Describe(const std::vector<pbtyxlab::ValueInfoProto>& tensors) {
  Names texts;
  for (const auto& tensor : tensors) {
    const auto& type = tensor.type().tensor_type();
    texts.push_back(tensor.name() + ' ' + TensorProto::DataType_Name(type.elem_type()));
    for (const auto& dim : type.shape().dim()) {
      // A symbolic dimension shows its name and a fixed one its number, as in "batch 3" against
      // "16 3".
      texts.back() += ' ' + (dim.has_dim_param() ? dim.dim_param() : StrCat(dim.dim_value()));
    }
  }
  return texts;
}

// Hands the same random planes to a backend and returns them as a model's input.
interpreter::Tensor AddRandomInputs(NetworkComputation& computation) {
  // The generator has its default seed, so each call produces the same planes.
  std::mt19937_64 random;
  interpreter::Tensor input{{kBatch, kInputPlanes, 8, 8}, {}};
  for (int sample = 0; sample < kBatch; ++sample) {
    InputPlanes planes(kInputPlanes);
    for (InputPlane& plane : planes) {
      // The conjunction of two random words leaves each bit set with a probability of one quarter.
      plane.mask = random() & random();
      // Square 0 is the lowest bit of the mask. Values are appended by sample, then plane, then
      // square, which is the row-major order of the shape above.
      for (int square = 0; square < 64; ++square) input.values.push_back(plane.mask >> square & 1);
    }
    computation.AddInput(std::move(planes));
  }
  return input;
}

// Checks the structure first, because the interpreter looks tensors up by name and relies on sizes
// that match the raw data. The engine's values are then gathered under the output names, and each
// output that the graph declares is compared with them element by element.
void ExpectSameOutputsAsTheEngine(const Net& net, const OnnxConverterOptions& options = {}) {
  const GraphProto graph = Convert(net, options);
  ASSERT_EQ(FindFault(graph), "");

  const auto network = CreateBackend("eigen", net);
  const auto engine = network->NewComputation();
  // This also queues the samples in the engine, so it has to come before ComputeBlocking.
  auto tensors = interpreter::Run(graph, AddRandomInputs(*engine));
  engine->ComputeBlocking();

  // May hold more entries than the graph has outputs, since only declared outputs are looked up.
  // An output with another name makes at() throw.
  std::map<std::string, std::vector<double>> expected;
  for (int sample = 0; sample < kBatch; ++sample) {
    // The engine gives q = win - loss and the draw share d, and the three shares add up to 1. For
    // q = 0.2 and d = 0.5 this yields 0.35, 0.5 and 0.15.
    const double q = engine->GetQVal(sample), d = engine->GetDVal(sample);
    for (const double share : {(1 + q - d) / 2, d, (1 - q - d) / 2}) {
      expected["/output/wdl"].push_back(share);
    }
    expected["/output/value"].push_back(q);
    expected["/output/mlh"].push_back(engine->GetMVal(sample));
    for (int move = 0; move < kPolicyOutputs; ++move) {
      expected["/output/policy"].push_back(engine->GetPVal(sample, move));
    }
  }
  // Weights rounded to half precision move the results away from the engine's, so that type gets a
  // wider margin.
  const double tolerance = options.data_type == DataType::kFloat16 ? 3e-2 : 2e-4;
  for (const auto& output : graph.output()) {
    const std::vector<double>& wanted = expected.at(output.name());
    const interpreter::Tensor& actual = tensors.at(output.name());
    // The samples lie one after the other, so the six wdl values make a shape of 2 by 3.
    ASSERT_THAT(actual.shape, ElementsAre(kBatch, wanted.size() / kBatch)) << output.name();
    for (size_t i = 0; i < wanted.size(); ++i) {
      ASSERT_NEAR(actual.values[i], wanted[i], tolerance) << output.name() << ' ' << i;
    }
  }
}

class EveryNetwork : public testing::TestWithParam<TestNetShape> {};

TEST_P(EveryNetwork, ComputesWhatTheEngineComputes) {
  ExpectSameOutputsAsTheEngine(MakeTestNet(GetParam()));
}

TEST_P(EveryNetwork, GivesASoundGraphOfOneFloatTypeAtEveryOpset) {
  const Net net = MakeTestNet(GetParam());
  for (int opset = 7; opset <= 18; ++opset) {
    // The types alternate, so opset 7 is checked with 32-bit floats, opset 8 with halves, and so
    // on up to 18. The parameterised network stays the same throughout.
    const bool is_half = opset % 2 == 0;
    const GraphProto graph =
        Convert(net, {.data_type = is_half ? DataType::kFloat16 : DataType::kFloat32,
                      .opset = opset,
                      .alternative_mish = true});
    EXPECT_EQ(FindFault(graph), "") << "opset " << opset;
    for (const TensorProto& tensor : graph.initializer()) {
      // Integer tensors, such as shapes, may appear with either type, so the check excludes just
      // the other float type.
      EXPECT_NE(tensor.data_type(), is_half ? TensorProto::FLOAT : TensorProto::FLOAT16)
          << tensor.name();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Converter, EveryNetwork, testing::ValuesIn(kAllTestNets),
                         testing::PrintToStringParamName());

TEST(Converter, TheOptionsLeaveTheOutputsAlone) {
  const Net net = MakeTestNet(kSmolgenNet);
  // The fixed batch size equals the number of samples that the helper feeds, as the comparison
  // expects kBatch rows in each output.
  ExpectSameOutputsAsTheEngine(net, {.batch_size = kBatch, .opset = 18});
  ExpectSameOutputsAsTheEngine(net, {.opset = 9, .alternative_mish = true});
  ExpectSameOutputsAsTheEngine(net, {.data_type = DataType::kFloat16});
}

TEST(Converter, RunsAnAttentionBodyWithoutEncoderLayers) {
  TestNetShape shape = kSmolgenNet;
  shape.encoder.layers = 0;
  ExpectSameOutputsAsTheEngine(MakeTestNet(shape));
}

// The engine sets the standard here: the format names two activations, and the test passes only if
// the converter's outputs still agree with the engine's.
TEST(Converter, APolicyEncoderOnABareTowerIgnoresTheFilesActivationsAsTheEngineDoes) {
  TestNetShape shape = kAttentionPolicyNet;
  shape.smolgen_activation = ACTIVATION_SWISH;
  shape.ffn_activation = ACTIVATION_SQRRELU;
  ExpectSameOutputsAsTheEngine(MakeTestNet(shape));
}

TEST(Converter, AppliesAGateThatComesAlone) {
  Net net = MakeTestNet(kSmolgenNet);
  // With the multiplying gate gone, the additive one must leave a single Add and no Mul under the
  // prefix.
  net.mutable_weights()->clear_ip_mul_gate();
  const GraphProto graph = Convert(net);
  EXPECT_EQ(FindFault(graph), "");
  EXPECT_THAT(OperatorsUnder("/ip_", graph), ElementsAre("Add"));
}

TEST(Converter, TheFormOfMishFollowsTheOptions) {
  const Names softplus = {"Softplus", "Tanh", "Mul"};
  const Names exp = {"Exp", "Add", "Mul", "Add", "Div", "Mul", "Mul", "Sub", "Greater", "Where"};
  // The exponential form needs the option, 32-bit floats and at least opset 9, the first with
  // Where. Otherwise opset 18 gives the Mish operator, which that opset introduced, and older ones
  // give the softplus form.
  const std::pair<OnnxConverterOptions, Names> kCases[] = {
      {{.opset = 17}, softplus},
      {{.opset = 18}, {"Mish"}},
      {{.opset = 8, .alternative_mish = true}, softplus},
      {{.opset = 9, .alternative_mish = true}, exp},
      {{.opset = 18, .alternative_mish = true}, exp},
      {{.data_type = DataType::kFloat16, .opset = 17, .alternative_mish = true}, softplus},
      {{.data_type = DataType::kFloat16, .opset = 18, .alternative_mish = true}, {"Mish"}},
  };
  const Net net = MakeTestNet(kAttentionPolicyNet);
  for (const auto& [options, expected] : kCases) {
    EXPECT_EQ(OperatorsUnder("/inputconv/mish", Convert(net, options)), expected)
        << "opset " << options.opset;
  }
}

TEST(Converter, DeclaresTheInputAndTheOutputsThatTheFormatNames) {
  Net tower = MakeTestNet(kNoBlocksNet);
  // Without a moves-left head the graph must not declare /output/mlh, so two outputs remain.
  FormatOf(tower).set_moves_left(NetworkFormat::MOVES_LEFT_NONE);
  const GraphProto open = Convert(tower);
  EXPECT_THAT(Describe(open.input()), ElementsAre("/input/planes FLOAT batch 112 8 8"));
  EXPECT_THAT(Describe(open.output()),
              ElementsAre("/output/policy FLOAT batch 1858", "/output/value FLOAT batch 1"));

  const GraphProto fixed =
      Convert(MakeTestNet(kSmolgenNet), {.data_type = DataType::kFloat16, .batch_size = 16});
  EXPECT_THAT(Describe(fixed.input()), ElementsAre("/input/planes FLOAT16 16 112 8 8"));
  EXPECT_THAT(Describe(fixed.output()),
              ElementsAre("/output/policy FLOAT16 batch 1858", "/output/wdl FLOAT16 16 3",
                          "/output/mlh FLOAT16 16 1"));
}

// Conversion swaps the weights for the model and marks the network as ONNX, while the magic, note,
// training parameters and input format carry over from the source.
TEST(Converter, TheResultKeepsWhatTheSourceSaysOfItself) {
  Net source = MakeTestNet(kSeConvNet);
  source.set_note("note");
  source.mutable_training_params()->set_training_steps(7);
  const Net net = ConvertNetworkToOnnx(source, {});
  const NetworkFormat& format = net.format().network_format();
  EXPECT_EQ(net.magic(), source.magic());
  EXPECT_EQ(net.note(), "note");
  EXPECT_EQ(net.min_version().minor(), 28);
  EXPECT_EQ(net.training_params().training_steps(), 7);
  EXPECT_FALSE(net.has_weights());
  EXPECT_EQ(format.input(), kSeConvNet.input);
  EXPECT_EQ(format.network(), NetworkFormat::NETWORK_ONNX);
  EXPECT_EQ(format.policy(), NetworkFormat::POLICY_CLASSICAL);
  EXPECT_EQ(format.value(), NetworkFormat::VALUE_WDL);
  EXPECT_EQ(format.moves_left(), NetworkFormat::MOVES_LEFT_V1);
}

TEST(Converter, RefusesWhatWouldMakeABrokenModel) {
  using Options = OnnxConverterOptions;
  // Each case changes a valid network or its options in place and names a part of the expected
  // message. The lambdas capture nothing, which lets them convert to plain function pointers. The
  // name "/const/smolgen_w" clashes with a tensor that the converter itself writes.
  const struct {
    void (*spoil)(Net&, Options&);
    const char* message;
  } kCases[] = {
      {[](Net& net, Options&) { net.clear_weights(); }, "The network doesn't have weights."},
      {[](Net& net, Options&) {
         *net.mutable_weights()->mutable_pol_q_w() = MakeLayer({1, 2});
       },
       "pol_q_w has 2 values"},
      {[](Net& net, Options&) { FormatOf(net).set_ffn_activation(ACTIVATION_TANH); },
       "Unsupposrted activation in /encoder0/ffn/dense1"},
      {[](Net&, Options& options) { options.data_type = DataType{2}; },
       "Data type 2 is not supported in weights converter"},
      {[](Net&, Options& options) { options.mlh_head_name = options.wdl_head_name; },
       "The ONNX name '/output/wdl' is used more than once."},
      {[](Net&, Options& options) { options.input_planes_name = "/const/smolgen_w"; },
       "is used more than once."},
      {[](Net&, Options& options) { options.policy_head_name = ""; }, "must not be empty."},
  };
  for (const auto& [spoil, message] : kCases) {
    // Both are made anew for each case, so that one change cannot cause the error expected of the
    // next.
    Net net = MakeTestNet(kSmolgenNet);
    Options options;
    spoil(net, options);
    EXPECT_THAT([&] { Convert(net, options); }, Raises(HasSubstr(message)));
  }
}

}  // namespace
}  // namespace tyxlab
