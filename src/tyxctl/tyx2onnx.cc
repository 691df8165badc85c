/*
 * Loads a network file, obtains an ONNX model from it and writes that model's bytes uncompressed.
 * ConvertTyxToOnnx parses the flags and drives the steps, while WithOnnxModel either passes an
 * embedded model through or has one generated from the weights.
 */
#include "tyxctl/tyx2onnx.h"

#include <cstdlib>

#include "neural/loader.h"
#include "neural/onnx/converter.h"
#include "tyxctl/describenet.h"
#include "utils/exception.h"
#include "utils/files.h"
#include "utils/logging.h"
#include "utils/optionsparser.h"

namespace tyxlab {
namespace {

constexpr StringOptionId kInputFilenameId{
    {"input", "InputFile", "Path of the input Tyx weights file."}, ""};
constexpr StringOptionId kOutputFilenameId{
    {"output", "OutputFile", "Path of the output ONNX file."}, ""};
// This name and the four below are used only when the model is generated from weights; an embedded
// model keeps the names it has.
constexpr StringOptionId kInputPlanesName{
    {"input-planes-name", "InputPlanesName", "ONNX name to use for the input planes node."},
    OnnxConverterOptions::kDefaultInputPlanes};
constexpr StringOptionId kOutputPolicyHead{
    {"policy-head-name", "PolicyHeadName", "ONNX name to use for the policy head output node."},
    OnnxConverterOptions::kDefaultPolicyHead};
constexpr StringOptionId kOutputWdl{
    {"wdl-head-name", "WdlHeadName", "ONNX name to use for the WDL head output node."},
    OnnxConverterOptions::kDefaultWdlHead};
constexpr StringOptionId kOutputValue{
    {"value-head-name", "ValueHeadName", "ONNX name to use for value policy head output node."},
    OnnxConverterOptions::kDefaultValueHead};
constexpr StringOptionId kOutputMlh{
    {"mlh-head-name", "MlhHeadName", "ONNX name to use for the MLH head output node."},
    OnnxConverterOptions::kDefaultMlhHead};

// Takes the network by value so that the caller can move a large message in and get it back
// without a copy.
pbtyxlab::Net WithOnnxModel(pbtyxlab::Net net, const OptionsDict& options) {
  if (net.has_onnx_model()) {
    LOG_STDOUT << "The tyx network already has ONNX network embedded, extracting.";
    // An embedded model without bytes is an error, not a reason to fall back on the weights.
    // Without this check an empty file would be written and reported as done.
    if (net.onnx_model().model().empty()) throw Exception("The embedded ONNX model is empty.");
    return net;
  }
  ShowNetworkWeightsInfo(net);
  LOG_STDOUT << "Converting Tyx network to the ONNX.";
  return ConvertNetworkToOnnx(net, {.input_planes_name = options.Get(kInputPlanesName),
                                    .policy_head_name = options.Get(kOutputPolicyHead),
                                    .wdl_head_name = options.Get(kOutputWdl),
                                    .value_head_name = options.Get(kOutputValue),
                                    .mlh_head_name = options.Get(kOutputMlh)});
}

}  // namespace

int ConvertTyxToOnnx() {
  OptionsParser parser;
  // A list of the options themselves would hold copies that die with the loop; the pointers hand
  // the parser the constants.
  for (const StringOptionId* id : {&kInputFilenameId, &kOutputFilenameId, &kInputPlanesName,
                                   &kOutputPolicyHead, &kOutputWdl, &kOutputValue, &kOutputMlh}) {
    parser.Add(*id);
  }
  if (const std::optional<int> status = parser.ProcessAllFlags()) return *status;
  const OptionsDict& options = parser.GetOptionsDict();
  options.EnsureExists(kInputFilenameId);
  options.EnsureExists(kOutputFilenameId);

  pbtyxlab::Net net = LoadWeightsFromFile(options.Get(kInputFilenameId));
  // Comes before the conversion, so it describes the network as it was loaded.
  ShowNetworkFormatInfo(net);
  net = WithOnnxModel(std::move(net), options);
  WriteWholeFile(options.Get(kOutputFilenameId), net.onnx_model().model());
  // The output is already written here. The model is not parsed for this summary, so a damaged
  // embedded one is still extracted as it is.
  ShowNetworkOnnxInfo(net, /*show_onnx_model=*/false);
  LOG_STDOUT << "Done.";
  return EXIT_SUCCESS;
}

}  // namespace tyxlab
