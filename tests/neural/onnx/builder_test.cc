/*
 * Tests the ONNX models that the builder writes by serialising them and parsing them back. ModelOf
 * does that round trip, and Describe turns a graph of one node into a line of text, so a case in
 * the table can state the whole expected form. The rest covers the model's header and the range of
 * opsets accepted.
 */
#include "neural/onnx/builder.h"

#include <gmock/gmock.h>

#include "neural/onnx/interpreter.h"
#include "support/matchers.h"
#include "utils/strings.h"
#include "utils/version.h"

namespace tyxlab {
namespace {

using pbtyxlab::ModelProto;
using testing::PrintToString;

ModelProto ModelOf(const OnnxBuilder& builder) {
  ModelProto model;
  model.ParseFromString(builder.SerializeModel());
  return model;
}

// The inputs, attributes and outputs of the graph's only node, then the initializers.
std::string Describe(const pbtyxlab::GraphProto& graph) {
  const pbtyxlab::NodeProto& node = graph.node(0);
  std::string text = StrJoin(node.input(), " ");
  for (const auto& attribute : node.attribute()) {
    // Attributes that are not integer lists are printed through their single integer, which suits
    // the operators built here.
    const bool is_list = attribute.type() == pbtyxlab::AttributeProto::INTS;
    text += StrCat(' ', attribute.name(), '=',
                   is_list ? PrintToString(attribute.ints()) : StrCat(attribute.i()));
  }
  text += " -> " + StrJoin(node.output(), " ");
  // Initializers are listed by type and values without their names, which already appear among the
  // node's inputs.
  for (const auto& tensor : graph.initializer()) {
    text += StrCat("; ", pbtyxlab::TensorProto::DataType_Name(tensor.data_type()), ' ',
                   PrintToString(interpreter::Decode(tensor).values));
  }
  return text;
}

TEST(OnnxBuilder, WritesTheHeader) {
  const ModelProto model = ModelOf(OnnxBuilder(7));
  EXPECT_EQ(model.ir_version(), 4);
  EXPECT_EQ(model.producer_name(), "Tyx");
  EXPECT_EQ(model.producer_version(), GetVersionStr());
  EXPECT_EQ(model.domain(), "org.tyxlab.models.*");
  ASSERT_EQ(model.opset_import_size(), 1);
  EXPECT_EQ(model.opset_import(0).version(), 7);
  EXPECT_THAT(model.graph().name(), testing::MatchesRegex("org\\.tyxlab/converted/[a-z]{16}"));
  // The sixteen letters differ from one builder to the next, even for the same opset.
  EXPECT_NE(model.graph().name(), ModelOf(OnnxBuilder(7)).graph().name());
}

TEST(OnnxBuilder, RefusesOtherOpsets) {
  // These are the nearest values on either side of the accepted range.
  for (const int opset : {6, 19}) {
    EXPECT_THAT([&] { OnnxBuilder{opset}; },
                Raises("Only ONNX opsets between 7 and 18 are supported."));
  }
}

TEST(OnnxBuilder, TheFormOfANodeFollowsTheOpset) {
  // The lambdas capture nothing, so they convert to the plain function pointers that the table
  // holds.
  const auto slice = [](OnnxBuilder& b) { b.Slice("n", "x", {0, 5}, {1, 8}); };
  const auto squeeze = [](OnnxBuilder& b) { b.Squeeze("n", "x", {2, 3}); };
  const auto split = [](OnnxBuilder& b) { b.Split("n", "x", 1, {3, 1, 2}); };
  const auto halve = [](OnnxBuilder& b) { b.Split("n", "x", 1); };
  // The cases lie on both sides of the opset at which an operator changes. Slice takes its bounds
  // as inputs from 10 on, and Squeeze and Split take their axes and sizes that way from 13 on.
  // Split without sizes needs num_outputs from 18 on, while with sizes it stays as it was. An
  // operator with one output gives it the node's name, but Split numbers its outputs from 1.
  const struct {
    int opset;
    void (*build)(OnnxBuilder&);
    const char* form;
  } kCases[] = {
      {9, slice, "x starts={ 0, 5 } ends={ 1, 8 } -> n"},
      {10, slice, "x n/starts n/ends -> n; INT32 { 0, 5 }; INT32 { 1, 8 }"},
      {12, squeeze, "x axes={ 2, 3 } -> n"},
      {13, squeeze, "x n/axes -> n; INT64 { 2, 3 }"},
      {12, split, "x axis=1 split={ 3, 1, 2 } -> n/out1 n/out2 n/out3"},
      {13, split, "x n/split axis=1 -> n/out1 n/out2 n/out3; INT64 { 3, 1, 2 }"},
      {18, split, "x n/split axis=1 -> n/out1 n/out2 n/out3; INT64 { 3, 1, 2 }"},
      {17, halve, "x axis=1 -> n/out1 n/out2"},
      {18, halve, "x axis=1 num_outputs=2 -> n/out1 n/out2"},
  };
  for (const auto& [opset, build, form] : kCases) {
    OnnxBuilder builder(opset);
    build(builder);
    EXPECT_EQ(Describe(ModelOf(builder).graph()), form) << "opset " << opset;
  }
}

}  // namespace
}  // namespace tyxlab
