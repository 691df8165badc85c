/*
 * Compares the printed description of a network with the expected text, column by column. The
 * first test runs the whole program on a file; the others call the functions for the weights or
 * the ONNX part directly and capture stdout. The networks come from MakeTestNet or are filled in
 * by hand, so that a line can be traced to the field behind it.
 */
#include "tyxctl/describenet.h"

#include <gmock/gmock.h>

#include "messages/onnx.pb.h"
#include "support/matchers.h"
#include "support/test_networks.h"
#include "support/tyx_process.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::Net;
using testing::EndsWith;

TEST(DescribeNet, ReportsAFile) {
  Net net = MakeTestNet(kSeConvNet);
  net.mutable_min_version()->set_minor(21);
  pbtyxlab::TrainingParams& training = *net.mutable_training_params();
  // This is above 2147483647, the largest signed 32-bit number, and must not come out negative.
  training.set_training_steps(4000000000);
  training.set_learning_rate(0.000015f);
  training.set_policy_loss(2.25f);
  training.set_tyx_params("--cpuct=2");

  const TempDir dir;
  const Outcome outcome = RunTyx({"describenet", "-w", dir.Write("net", net.OutputAsString())});
  EXPECT_EQ(outcome.status, 0);
  // The four training fields set above are the four lines of their section; fields that are not
  // set get no line.
  EXPECT_EQ(StrJoin(outcome.out, "\n"), R"(
General
~~~~~~~
         Minimal Tyx version: v0.21.0

Format
~~~~~~
            Weights encoding: LINEAR16
                       Input: INPUT_112_WITH_CASTLING_PLANE
                     Network: NETWORK_SE_WITH_HEADFORMAT
                      Policy: POLICY_CONVOLUTION
                       Value: VALUE_WDL
                         MLH: MOVES_LEFT_V1

Training Parameters
~~~~~~~~~~~~~~~~~~~
              Training steps: 4000000000
               Learning rate: 1.5e-05
                 Policy loss: 2.25
                  Tyx Params: --cpuct=2

Weights
~~~~~~~
                      Blocks: 2
                   SE blocks: 2
                     Filters: 13
                      Policy: Convolution
                       Value: WDL
                         MLH: Present)");
}

TEST(DescribeNet, AOneOutputValueHeadIsClassicalAtAnyWidth) {
  TestNetShape shape = kClassicalNet;
  // The head is told by its single output, so a hidden layer of 48 must not change what it is
  // called.
  shape.value.hidden = 48;
  Net net = MakeTestNet(shape);
  // With these biases gone, the 2 policy channels have to be worked out from something else.
  net.mutable_weights()->mutable_pol_conv()->clear_biases();
  EXPECT_EQ(StdoutOf([&] { ShowNetworkWeightsInfo(net); }), R"(
Weights
~~~~~~~
                      Blocks: 2
                     Filters: 11
                      Policy: Dense
             Policy channels: 2
                       Value: Classical
                         MLH: Absent
)");
}

TEST(DescribeNet, FindsTheMovesLeftHeadOfAnAttentionBody) {
  EXPECT_THAT(StdoutOf([] { ShowNetworkWeightsInfo(MakeTestNet(kSmolgenNet)); }),
              EndsWith(" MLH: Present\n"));
}

TEST(DescribeNet, ReportsAnOnnxModelOnlyIfItParses) {
  pbtyxlab::ModelProto model;
  // Odd values are printed as they are: -1 here, and a model version of 0 below, since what counts
  // is that the field is set.
  model.set_ir_version(-1);
  model.set_producer_name("trainer");
  model.set_model_version(0);
  pbtyxlab::ValueInfoProto& input = *model.mutable_graph()->add_input();
  input.set_name("planes");
  input.set_doc_string("board");
  model.mutable_graph()->add_output()->set_name("value");
  model.add_opset_import()->set_version(17);
  // This entry has a domain but no version, and is shown as "ai 0". The one before has no domain
  // and shows just 17.
  model.add_opset_import()->set_domain("ai");

  Net net;
  pbtyxlab::OnnxModel& onnx = *net.mutable_onnx_model();
  onnx.set_model(model.OutputAsString());
  // The number 3 has no name among the data types, so the report falls back to DataType(3).
  onnx.set_data_type(pbtyxlab::OnnxModel::DataType{3});
  onnx.set_output_value("value");
  const std::string interface = R"(
ONNX interface
~~~~~~~~~~~~~~
                   Data type: DataType(3)
                Output value: value
)";
  const auto show = [&] { ShowNetworkOnnxInfo(net, /*show_onnx_model=*/true); };
  EXPECT_EQ(StdoutOf(show), interface + R"(
ONNX model
~~~~~~~~~~
                  IR version: -1
               Producer Name: trainer
               Model Version: 0
                       Input: planes (board)
                      Output: value
                       Opset: 17
                       Opset: ai 0
)");

  // One byte less makes the model unreadable. The interface is printed before the model is parsed,
  // so it still appears, followed by nothing of the model. The lambda holds the network by
  // reference and sees the change.
  onnx.mutable_model()->pop_back();
  // The inner check takes the exception, so that the capture around it can return what was printed
  // before.
  EXPECT_EQ(StdoutOf([&] { EXPECT_THAT(show, Raises("The file is truncated.")); }), interface);
}

}  // namespace
}  // namespace tyxlab
