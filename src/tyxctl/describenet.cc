/*
 * Prints what a weights file contains, section by section, as labelled lines on standard output.
 * DescribeNetwork parses the command line, loads the file and hands the net to ShowAllNetworkInfo,
 * which calls the section printers in a fixed order. Optional parts are tested for presence before
 * they are shown, so a net with only an ONNX model or only plain weights yields a shorter report.
 */
#include "tyxctl/describenet.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>

#include "messages/onnx.pb.h"
#include "neural/legacy_weights.h"
#include "neural/loader.h"
#include "neural/network.h"
#include "utils/logging.h"
#include "utils/optionsparser.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::Net;
using pbtyxlab::NetworkFormat;
using pbtyxlab::Weights;

constexpr StringOptionId kWeightsFilenameId{
    {"weights", "WeightsFile", "Path of the input Tyx weights file.", 'w'}, ""};

constexpr int kValueColumn = 30;

// The label and its colon, ending at column `width` unless they are too long for that.
std::string Justify(std::string_view label, int width) {
  // The inner call joins label and colon first, because setw pads only the next item. "Policy"
  // with its colon and blank has 8 characters and gets 22 blanks before it at width 30.
  return StrCat(std::setw(width), StrCat(label, ": "));
}

void ShowTitle(std::string_view title) {
  LOG_STDOUT << '\n' << title;
  LOG_STDOUT << std::string(title.size(), '~');
}

template <typename Value>
void Show(std::string_view label, const Value& value) {
  LOG_STDOUT << Justify(label, kValueColumn) << value;
}

// The value is evaluated before the presence is tested, so the argument must be harmless to
// compute for an absent field.
template <typename Value>
void ShowIf(bool is_present, std::string_view label, const Value& value) {
  if (is_present) Show(label, value);
}

size_t CountValues(const Weights::Layer& layer) { return LayerAdapter(layer).size(); }

// The last layer has a row of weights and a bias for each output. The weights alone cannot tell
// three rows from one row that is three times as long.
bool HasWdlHead(const Weights& weights) {
  // One output with 96 inputs also has a multiple of three weights, but its single bias gives it
  // away; three outputs have three biases.
  return CountValues(weights.value_dense2_w()) % 3 == 0 &&
         CountValues(weights.value_dense2_b()) != 1;
}

void ShowGeneralInfo(const Net& net) {
  const pbtyxlab::EngineVersion& version = net.min_version();
  ShowTitle("General");
  Show("Minimal Tyx version",
       StrCat('v', version.major(), '.', version.minor(), '.', version.patch()));
}

void ShowTrainingInfo(const pbtyxlab::TrainingParams& params) {
  ShowTitle("Training Parameters");
  ShowIf(params.has_training_steps(), "Training steps", params.training_steps());
  ShowIf(params.has_learning_rate(), "Learning rate", params.learning_rate());
  ShowIf(params.has_mse_loss(), "MSE loss", params.mse_loss());
  ShowIf(params.has_policy_loss(), "Policy loss", params.policy_loss());
  ShowIf(params.has_accuracy(), "Accuracy", params.accuracy());
  ShowIf(params.has_tyx_params(), "Tyx Params", params.tyx_params());
}

void ShowGraphInterface(std::string_view label,
                        const std::vector<pbtyxlab::ValueInfoProto>& tensors) {
  for (const pbtyxlab::ValueInfoProto& tensor : tensors) {
    Show(label, tensor.name() + (tensor.has_doc_string() ? " (" + tensor.doc_string() + ")" : ""));
  }
}

void ShowOnnxModel(std::string_view bytes) {
  pbtyxlab::ModelProto model;
  // The model lies in the net as serialized bytes, a protobuf message of its own that is decoded
  // separately.
  model.ParseFromString(bytes);
  ShowTitle("ONNX model");
  ShowIf(model.has_ir_version(), "IR version", model.ir_version());
  ShowIf(model.has_producer_name(), "Producer Name", model.producer_name());
  ShowIf(model.has_producer_version(), "Producer Version", model.producer_version());
  ShowIf(model.has_domain(), "Domain", model.domain());
  ShowIf(model.has_model_version(), "Model Version", model.model_version());
  ShowIf(model.has_doc_string(), "Doc String", model.doc_string());
  ShowGraphInterface("Input", model.graph().input());
  ShowGraphInterface("Output", model.graph().output());
  for (const pbtyxlab::OperatorSetIdProto& opset : model.opset_import()) {
    // A named domain is set off by a blank, as in "ai.onnx.ml 3"; without one the version stands
    // alone.
    Show("Opset", StrCat(opset.domain(), opset.has_domain() ? " " : "", opset.version()));
  }
}

}  // namespace

void ShowNetworkFormatInfo(const Net& net) {
  const NetworkFormat& format = net.format().network_format();
  ShowTitle("Format");
  ShowIf(net.format().has_weights_encoding(), "Weights encoding",
         pbtyxlab::Format::Encoding_Name(net.format().weights_encoding()));
  ShowIf(format.has_input(), "Input", NetworkFormat::InputFormat_Name(format.input()));
  ShowIf(format.has_network(), "Network", NetworkFormat::NetworkStructure_Name(format.network()));
  ShowIf(format.has_policy(), "Policy", NetworkFormat::PolicyFormat_Name(format.policy()));
  ShowIf(format.has_value(), "Value", NetworkFormat::ValueFormat_Name(format.value()));
  ShowIf(format.has_moves_left(), "MLH", NetworkFormat::MovesLeftFormat_Name(format.moves_left()));
}

void ShowNetworkWeightsInfo(const Net& net) {
  // Without weights not even the title appears; a net may carry an ONNX model instead.
  if (!net.has_weights()) return;
  const Weights& weights = net.weights();
  ShowTitle("Weights");
  Show("Blocks", weights.residual_size());
  const auto se_blocks = std::ranges::count_if(weights.residual(), &Weights::Residual::has_se);
  ShowIf(se_blocks != 0, "SE blocks", se_blocks);
  // Each filter has a 3 by 3 kernel for every input plane, so dividing by the weights of one
  // filter gives the number of filters.
  Show("Filters", CountValues(weights.input_conv().weights()) / (kInputPlanes * 3 * 3));

  Show("Policy", weights.has_pol_conv1() ? "Convolution" : "Dense");
  // A channel has one bias. For a layer stored without biases, the batch normalization means are
  // counted instead, again one per channel.
  const size_t biases = CountValues(weights.pol_conv().biases());
  ShowIf(!weights.has_pol_conv1(), "Policy channels",
         biases != 0 ? biases : CountValues(weights.pol_conv().bn_means()));
  Show("Value", HasWdlHead(weights) ? "WDL" : "Classical");
  // Either of two layers shows that the head exists, as it can begin with a convolution or an
  // embedding.
  Show("MLH", weights.has_mlh_conv() || weights.has_mlh_embed_w() ? "Present" : "Absent");
}

void ShowNetworkOnnxInfo(const Net& net, bool show_onnx_model) {
  if (!net.has_onnx_model()) return;
  const pbtyxlab::OnnxModel& onnx = net.onnx_model();
  ShowTitle("ONNX interface");
  ShowIf(onnx.has_data_type(), "Data type", pbtyxlab::OnnxModel::DataType_Name(onnx.data_type()));
  ShowIf(onnx.has_input_planes(), "Input planes", onnx.input_planes());
  ShowIf(onnx.has_output_value(), "Output value", onnx.output_value());
  ShowIf(onnx.has_output_wdl(), "Output WDL", onnx.output_wdl());
  ShowIf(onnx.has_output_policy(), "Output Policy", onnx.output_policy());
  ShowIf(onnx.has_output_mlh(), "Output MLH", onnx.output_mlh());
  // The interface above comes from the net's own fields; the model's bytes are decoded only on
  // request.
  if (show_onnx_model && onnx.has_model()) ShowOnnxModel(onnx.model());
}

void ShowAllNetworkInfo(const Net& net) {
  ShowGeneralInfo(net);
  ShowNetworkFormatInfo(net);
  // This section has no presence test of its own, unlike the weights and ONNX sections.
  if (net.has_training_params()) ShowTrainingInfo(net.training_params());
  ShowNetworkWeightsInfo(net);
  ShowNetworkOnnxInfo(net, /*show_onnx_model=*/true);
}

int DescribeNetwork() {
  OptionsParser parser;
  parser.Add(kWeightsFilenameId);
  // A status means that the run ends here with it, before any file is loaded.
  if (const std::optional<int> status = parser.ProcessAllFlags()) return *status;

  const OptionsDict& options = parser.GetOptionsDict();
  options.EnsureExists(kWeightsFilenameId);
  ShowAllNetworkInfo(LoadWeightsFromFile(options.Get(kWeightsFilenameId)));
  return EXIT_SUCCESS;
}

}  // namespace tyxlab
