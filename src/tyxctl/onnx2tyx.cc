/*
 * Parses the flags, builds a network message around the contents of the input file, checks it if
 * asked, writes it gzip-compressed and prints what was written. ConvertOnnxToTyx runs these steps
 * in order; WrapModel does the building and gets the node names from DescribeInterface. From there
 * on it matters which fields of the OnnxModel are set, not just what they hold: the checks and the
 * moves left format go by the has_ methods. With validation on, a refused model leaves the output
 * path untouched.
 */
#include "tyxctl/onnx2tyx.h"

#include <cstdlib>
#include <set>

#include "messages/onnx.pb.h"
#include "neural/loader.h"
#include "neural/onnx/converter.h"
#include "tyxctl/describenet.h"
#include "utils/exception.h"
#include "utils/files.h"
#include "utils/logging.h"
#include "utils/optionsparser.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;
using pbtyxlab::OnnxModel;
using Exported = OnnxConverterOptions;

// A choice among the enumerators of an enum, by their names.
template <const auto& kValues, std::string (*kName)(int32_t)>
struct EnumOptionId : ChoiceOptionId {
  // The base starts with no choices and the loop adds the name of each enumerator, so the accepted
  // words follow the enum definition and there is no second list to keep in step.
  EnumOptionId(std::string_view long_flag, std::string_view uci_option, std::string_view help_text,
               std::string_view initial)
      : ChoiceOptionId{{long_flag, uci_option, help_text}, {}, initial} {
    for (const auto value : kValues) choices.push_back(kName(value));
  }

  // Turns the option's text back into an enumerator by comparing it with each name, so "VALUE_WDL"
  // gives the enumerator of that name. The return type comes from kValues, which lets the result
  // go into the matching setter without a cast.
  auto Read(const OptionsDict& options) const {
    const std::string text = options.Get(*this);
    for (const auto value : kValues) {
      if (kName(value) == text) return value;
    }
    throw Exception("Enum value " + text + " is unknown.");
  }
};

constexpr StringOptionId kInputFilenameId{
    {"input", "InputFile", "Path of the input ONNX model file."}, ""};
constexpr StringOptionId kOutputFilenameId{
    {"output", "OutputFile", "Path of the output Tyx network file."}, ""};

const EnumOptionId<NetworkFormat::InputFormat_AllValues, NetworkFormat::InputFormat_Name>
    kInputFormatId{"input-format", "InputFormat",
                   "Format in which the neural network expects input to be.",
                   "INPUT_CLASSICAL_112_PLANE"};
const EnumOptionId<NetworkFormat::PolicyFormat_AllValues, NetworkFormat::PolicyFormat_Name>
    kPolicyFormatId{"policy-format", "PolicyFormat",
                    "Format of the policy head output. Currently the search code does not "
                    "distinguish between POLICY_CLASSICAL and POLICY_CONVOLUTION, but maybe one "
                    "day for new types it will have new values.",
                    "POLICY_CLASSICAL"};
const EnumOptionId<NetworkFormat::ValueFormat_AllValues, NetworkFormat::ValueFormat_Name>
    kValueFormatId{"value-format", "ValueFormat",
                   "Format of the value head output. Currently the search code does not "
                   "distinguish between VALUE_CLASSICAL and VALUE_WDL, but maybe one day for new "
                   "types it will have new values.",
                   "VALUE_WDL"};
// WrapModel reads this option only when a moves left node was named; on its own the flag changes
// nothing in the output.
const EnumOptionId<NetworkFormat::MovesLeftFormat_AllValues, NetworkFormat::MovesLeftFormat_Name>
    kMovesLeftFormatId{"moves-left-format", "MovesLeftFormat",
                       "Format of the moves left head output.", "MOVES_LEFT_V1"};
const EnumOptionId<OnnxModel::DataType_AllValues, OnnxModel::DataType_Name> kOnnxDataTypeId{
    "onnx-data-type", "OnnxDataType", "Data type to feed into the neural network.", "FLOAT"};

constexpr StringOptionId kOnnxInputId{
    {"onnx-input", "OnnxInput", "The name of the input ONNX node."}, ""};
constexpr StringOptionId kOnnxOutputPolicyId{
    {"onnx-output-policy", "OnnxOutputPolicy", "The name of the node for a policy head."}, ""};
constexpr StringOptionId kOnnxOutputValueId{
    {"onnx-output-value", "OnnxOutputValue", "The name of the node for a classical value head."},
    ""};
constexpr StringOptionId kOnnxOutputWdlId{
    {"onnx-output-wdl", "OnnxOutputWdl", "The name of the node for a wdl value head."}, ""};
constexpr StringOptionId kOnnxOutputMlhId{
    {"onnx-output-mlh", "OnnxOutputMlh", "The name of the node for a moves left head."}, ""};
constexpr BoolOptionId kValidateModelId{
    {"validate-weights", "ValidateWeights", "Do a basic check of the provided ONNX file."}, true};

void PopulateOptions(OptionsParser* parser) {
  parser->Add(kInputFilenameId);
  parser->Add(kOutputFilenameId);
  parser->Add(kInputFormatId);
  parser->Add(kPolicyFormatId);
  parser->Add(kValueFormatId);
  parser->Add(kMovesLeftFormatId);
  parser->Add(kOnnxDataTypeId);
  parser->Add(kOnnxInputId);
  parser->Add(kOnnxOutputPolicyId);
  parser->Add(kOnnxOutputValueId);
  parser->Add(kOnnxOutputWdlId);
  parser->Add(kOnnxOutputMlhId);
  parser->Add(kValidateModelId);
}

// A flag that is given counts even when its value is empty.
OnnxModel DescribeInterface(const OptionsDict& options) {
  OnnxModel onnx;
  // Sets a field only if its flag was given, so that has_ stays false for the others. With
  // --onnx-output-wdl=/out/wdl and no --onnx-output-value, has_output_wdl() is true and
  // has_output_value() is false, which is the difference NamesRequiredNodes tests.
  const auto take = [&](const StringOptionId& id, void (OnnxModel::*set)(std::string_view)) {
    if (!options.IsDefault<std::string>(id)) (onnx.*set)(options.Get(id));
  };
  // The data type has a usable default, so unlike the names it is set whether or not its flag was
  // given.
  onnx.set_data_type(kOnnxDataTypeId.Read(options));
  take(kOnnxInputId, &OnnxModel::set_input_planes);
  take(kOnnxOutputPolicyId, &OnnxModel::set_output_policy);
  take(kOnnxOutputValueId, &OnnxModel::set_output_value);
  take(kOnnxOutputWdlId, &OnnxModel::set_output_wdl);
  take(kOnnxOutputMlhId, &OnnxModel::set_output_mlh);
  return onnx;
}

pbtyxlab::Net WrapModel(const OptionsDict& options) {
  pbtyxlab::Net net;
  net.set_magic(kWeightMagic);
  net.mutable_min_version()->set_major(0);
  net.mutable_min_version()->set_minor(kOnnxMinorVersion);

  OnnxModel& onnx = *net.mutable_onnx_model();
  // This assignment replaces the whole message, so the model's bytes have to be stored after it.
  // ReadWholeFile unpacks gzip, which means a compressed input is embedded in its decompressed
  // form.
  onnx = DescribeInterface(options);
  *onnx.mutable_model() = ReadWholeFile(options.Get(kInputFilenameId));

  NetworkFormat& format = *net.mutable_format()->mutable_network_format();
  format.set_network(NetworkFormat::NETWORK_ONNX);
  format.set_input(kInputFormatId.Read(options));
  format.set_policy(kPolicyFormatId.Read(options));
  format.set_value(kValueFormatId.Read(options));
  // Without a moves left node the field stays unset, so the network does not claim a format for an
  // output it has not named.
  if (onnx.has_output_mlh()) format.set_moves_left(kMovesLeftFormatId.Read(options));
  return net;
}

// Logs the joined pieces and returns false, so that a check can complain and fail in one
// expression, either in a return statement or as the last term of an || chain.
template <typename... Pieces>
bool Refuse(const Pieces&... pieces) {
  LOG_STDERR << StrCat(pieces...);
  return false;
}

// A set drops duplicate names and keeps the rest sorted, which is also the order in which the
// warnings come out.
std::set<std::string> NamesOf(const std::vector<pbtyxlab::ValueInfoProto>& tensors) {
  std::set<std::string> names;
  for (const pbtyxlab::ValueInfoProto& tensor : tensors) names.insert(tensor.name());
  return names;
}

// Looks up each name that is set; an unset one passes here, since NamesRequiredNodes decides which
// may be absent. What remains in the two sets was claimed by nobody and only causes warnings. With
// outputs /policy, /wdl and /extra and the first two claimed, the warning names /extra and the
// result is true.
bool GraphHasNamedNodes(const pbtyxlab::GraphProto& graph, const OnnxModel& onnx) {
  std::set<std::string> inputs = NamesOf(graph.input());
  std::set<std::string> outputs = NamesOf(graph.output());
  // A node that is claimed leaves its set, so that two heads cannot share it.
  const auto claim = [](bool is_named, const std::string& name, std::set<std::string>& nodes) {
    // An unset name stops at the first term. Otherwise erase returns 1 for a name it removed and 0
    // for one it did not find, and only the 0 reaches Refuse. If the value and wdl flags both say
    // "/out", the value head takes it and the wdl head is reported as not existing.
    return !is_named || nodes.erase(name) || Refuse("Node '", name, "' doesn't exist in ONNX.");
  };
  // The chain stops at the first failed claim, so a run reports one bad name at a time and prints
  // no warnings about unused nodes in that case.
  if (!claim(onnx.has_input_planes(), onnx.input_planes(), inputs) ||
      !claim(onnx.has_output_value(), onnx.output_value(), outputs) ||
      !claim(onnx.has_output_wdl(), onnx.output_wdl(), outputs) ||
      !claim(onnx.has_output_policy(), onnx.output_policy(), outputs) ||
      !claim(onnx.has_output_mlh(), onnx.output_mlh(), outputs)) {
    return false;
  }
  for (const std::string& name : inputs) {
    LOG_STDERR << "Warning: ONNX input node '" << name << "' not used.";
  }
  for (const std::string& name : outputs) {
    LOG_STDERR << "Warning: ONNX output node '" << name << "' not used.";
  }
  return true;
}

// Goes only by which fields are set and does not look at the graph. The moves left head is
// optional and therefore not mentioned.
bool NamesRequiredNodes(const OnnxModel& onnx) {
  const auto require = [](const OptionId& id, std::string_view typical) {
    return Refuse("The --", id.long_flag,
                  " must be defined. Typical value for the ONNX networks exported from Tyx is ",
                  typical, '.');
  };
  if (!onnx.has_input_planes()) return require(kOnnxInputId, Exported::kDefaultInputPlanes);
  if (!onnx.has_output_policy()) return require(kOnnxOutputPolicyId, Exported::kDefaultPolicyHead);
  // This test and the next leave exactly one value head: both set is refused here, neither set is
  // refused below.
  if (onnx.has_output_value() && onnx.has_output_wdl()) {
    return Refuse("Both --", kOnnxOutputValueId.long_flag, " and --", kOnnxOutputWdlId.long_flag,
                  " are set. Only one of them has to be set.");
  }
  if (!onnx.has_output_value() && !onnx.has_output_wdl()) {
    return Refuse("Either --", kOnnxOutputValueId.long_flag, " or --", kOnnxOutputWdlId.long_flag,
                  " must be defined. Typical values for the ONNX networks exported from Tyx are ",
                  Exported::kDefaultValueHead, " and ", Exported::kDefaultWdlHead, '.');
  }
  return true;
}

}  // namespace

bool ValidateNetwork(const pbtyxlab::Net& net) {
  pbtyxlab::ModelProto model;
  model.ParseFromString(net.onnx_model().model());
  // Parsing alone proves little, because protobuf data carries no signature and unknown fields are
  // skipped. The version field is the sign that the bytes are meant as an ONNX model.
  if (!model.has_ir_version()) {
    return Refuse("ONNX file doesn't appear to have version specified. Likely not an ONNX file.");
  }
  // Names that were given are looked up before missing ones are demanded, so a mistyped name is
  // reported ahead of a forgotten flag.
  return GraphHasNamedNodes(model.graph(), net.onnx_model()) &&
         NamesRequiredNodes(net.onnx_model());
}

int ConvertOnnxToTyx() {
  OptionsParser parser;
  PopulateOptions(&parser);
  if (const std::optional<int> status = parser.ProcessAllFlags()) return *status;
  const OptionsDict& options = parser.GetOptionsDict();
  // Both paths are demanded before the model is read, so a forgotten output flag costs no work.
  options.EnsureExists(kInputFilenameId);
  options.EnsureExists(kOutputFilenameId);

  const pbtyxlab::Net net = WrapModel(options);
  const bool validate = options.Get(kValidateModelId);
  if (validate && !ValidateNetwork(net)) return EXIT_FAILURE;
  // Throws on failure, so the report and the closing message below appear only once the complete
  // file is in place.
  WriteWholeGzFile(options.Get(kOutputFilenameId), net.OutputAsString());

  ShowNetworkFormatInfo(net);
  // Showing the model means parsing it, which could throw for a file whose check was turned off.
  // Such a model is left out of the report, and the run still ends in success.
  ShowNetworkOnnxInfo(net, /*show_onnx_model=*/validate);
  LOG_STDOUT << "Done.";
  return EXIT_SUCCESS;
}

}  // namespace tyxlab
