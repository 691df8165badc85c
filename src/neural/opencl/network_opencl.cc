// The `opencl` backend, which runs residual networks on one OpenCL device, usually a GPU. This file
// checks the network, reads the options and holds the parts together:
//
//   OpenCL          the device and its program, tuned by the Tuner
//   OpenCL_Network  the layers, with their weights on the device
//   OpenCLBuffers   the pass over those layers, one set for each OpenCLComputation

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "neural/factory.h"
#include "neural/opencl/OpenCL.h"
#include "neural/opencl/OpenCLLayers.h"
#include "neural/opencl/computation.h"
#include "neural/shape_check.h"
#include "utils/exception.h"
#include "utils/filesystem.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;

// Applies when the options give no batch_size.
constexpr int kDefaultBatchSize = 16;
// Both larger and negative requests end up at this size.
constexpr int kMaxBatchSize = 32;
// The tuner counts the tiles of a batch in an int.
constexpr int kMaxTuneBatchSize = std::numeric_limits<int>::max() / kBoardTiles;
constexpr uint32_t kWdlOutputFormat = 2;

// It does not return, so CheckFormat stops at the first field it cannot accept and names only that
// one.
[[noreturn]] void RefuseFormat(const char* field, const std::string& name) {
  throw Exception(StrCat(field, ' ', name, " is not supported by OpenCL backend."));
}

// Each field is compared with a list of accepted values, so a value that is new to the format is
// refused until it is added here.
void CheckFormat(const NetworkFormat& format) {
  if (format.network() != NetworkFormat::NETWORK_CLASSICAL_WITH_HEADFORMAT &&
      format.network() != NetworkFormat::NETWORK_SE_WITH_HEADFORMAT) {
    RefuseFormat("Network format", NetworkFormat::NetworkStructure_Name(format.network()));
  }
  if (format.policy() != NetworkFormat::POLICY_CLASSICAL &&
      format.policy() != NetworkFormat::POLICY_CONVOLUTION) {
    RefuseFormat("Policy format", NetworkFormat::PolicyFormat_Name(format.policy()));
  }
  if (format.value() != NetworkFormat::VALUE_CLASSICAL &&
      format.value() != NetworkFormat::VALUE_WDL) {
    RefuseFormat("Value format", NetworkFormat::ValueFormat_Name(format.value()));
  }
  if (format.default_activation() != NetworkFormat::DEFAULT_ACTIVATION_RELU) {
    RefuseFormat("Default activation",
                 NetworkFormat::DefaultActivation_Name(format.default_activation()));
  }
}

// The shape check would find this too, but this backend has a message of its own for it.
void CheckSeBiases(const pbtyxlab::Weights& weights) {
  // The input convolution has one bias for each channel it puts out, so the count of its biases
  // gives the width of the network.
  const size_t channels = LegacyWeights::ConvBlock(weights.input_conv()).biases.size();
  for (const pbtyxlab::Weights::Residual& block : weights.residual()) {
    // The second layer of an SE unit yields two values for each channel: with 128 channels, b2
    // needs 256 biases. Without input biases there is no width to compare with, and the network is
    // left to CheckAndDecode.
    if (channels > 0 && block.has_se() && LayerAdapter(block.se().b2()).size() != 2 * channels) {
      throw Exception("SE-unit output bias is not right size.");
    }
  }
}

// The backend's own refusals come before the decoding, so a network with several problems is
// reported with these messages first.
CheckedNetwork CheckAndDecodeForDevice(const pbtyxlab::Net& net) {
  const NetworkFormat& format = net.format().network_format();
  CheckFormat(format);
  CheckSeBiases(net.weights());
  // The output format alone can demand the win-draw-loss head, whatever the value format names.
  return CheckAndDecode(net, /*force_wdl=*/format.output_format() == kWdlOutputFormat);
}

// Gathers what OpenCLComputation gets besides the device's layers: the second dense layer of the
// value and moves-left heads. The channel counts come from the biases of the first dense layers,
// which have one for each output.
OpenCLHeadWeights HeadWeights(const LegacyWeights& weights) {
  return {.value_dense2_w = weights.value_dense2_w,
          .value_dense2_b = weights.value_dense2_b,
          .mlh_dense2_w = weights.mlh_dense2_w,
          .mlh_dense2_b = weights.mlh_dense2_b,
          .num_value_channels = weights.value_dense1_b.size(),
          .num_moves_channels = weights.mlh_dense1_b.size()};
}

// A negative size asks for the largest.
int ReadBatchSize(const OptionsDict& options) {
  // With the limit of 32, a request of 8 stays 8, while 100 and -1 both become 32. Zero is
  // refused, because it is neither a usable size nor a request for the largest.
  const int requested = options.GetOrDefault<int>("batch_size", kDefaultBatchSize);
  if (requested == 0) throw Exception("The opencl backend needs a batch_size of at least 1.");
  const int batch_size = requested < 0 || requested > kMaxBatchSize ? kMaxBatchSize : requested;
  LOG_STDERR << "OpenCL, maximum batch size set to " << batch_size << '.';
  return batch_size;
}

// Options that are absent keep the defaults that OpenCLParams itself sets, except for the tuner
// file and the tuning batch size, whose defaults are worked out here.
OpenCLParams ReadParams(const OptionsDict& options, int batch_size) {
  OpenCLParams params;
  params.gpu = options.GetOrDefault<int>("gpu", params.gpu);
  params.force_tune = options.GetOrDefault<bool>("force_tune", params.force_tune);
  params.tune_only = options.GetOrDefault<bool>("tune_only", params.tune_only);
  params.tune_exhaustive = options.GetOrDefault<bool>("tune_exhaustive", params.tune_exhaustive);
  // The cache directory is prepared only when no tuner_file is given; a given path is used as it
  // stands.
  params.tuner_file = options.IsDefault<std::string>("tuner_file")
                          ? PrepareCacheDirectory() + "tyxz_opencl_tuning"
                          : options.Get<std::string>("tuner_file");
  // The default is the batch size after its reduction to the limit. An explicit value is not held
  // to kMaxBatchSize, so it needs the two checks below.
  params.tune_batch_size = options.GetOrDefault<int>("tune_batch_size", batch_size);
  if (params.tune_batch_size < 1) {
    throw Exception("The opencl backend needs a tune_batch_size of at least 1.");
  }
  // At 16 tiles a board, 134217727 boards make 2147483632 tiles, which still fit a 32-bit int; one
  // board more would not.
  if (params.tune_batch_size > kMaxTuneBatchSize) {
    throw Exception("The tune_batch_size is too large for the opencl backend.");
  }
  return params;
}

// Owns the device, the layers and the host's head weights. Computations receive the address of
// weights_, so the network has to outlive them.
class OpenCLNetwork : public Network {
 public:
  OpenCLNetwork(const NetworkFormat& format, const CheckedNetwork& checked,
                const OptionsDict& options)
      : capabilities_{.input_format = format.input(), .moves_left = format.moves_left()},
        weights_(HeadWeights(checked.weights)),
        wdl_(checked.layout.wdl),
        moves_left_(checked.layout.moves_left && options.GetOrDefault<bool>("mlh", true)) {
    // The batch size is read first because it is the default for tuning. The device and its
    // program must then be set up by initialize before upload can put the layers on it.
    const int batch_size = ReadBatchSize(options);
    params_ = ReadParams(options, batch_size);
    opencl_.initialize(static_cast<int>(checked.weights.input_conv.biases.size()), params_);
    opencl_net_.upload(checked.weights, checked.layout.policy == PolicyHead::kConvolution,
                       moves_left_, batch_size);
  }

  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

  // Computations share the uploaded layers and the head weights, so creating one uploads no
  // weights again.
  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<OpenCLComputation>(opencl_net_, &weights_, wdl_, moves_left_);
  }

 private:
  // They name the file's moves-left head even when the options switch it off.
  const NetworkCapabilities capabilities_;
  const OpenCLHeadWeights weights_;
  OpenCLParams params_;
  // Declared before opencl_net_, which is constructed with a reference to it. Members are
  // destroyed in reverse order, so the layers go before the device they use.
  OpenCL opencl_;
  OpenCL_Network opencl_net_{opencl_};
  const bool wdl_;
  // True only when the network has a moves-left head and the mlh option leaves it on.
  const bool moves_left_;
};

// The network is checked and decoded before the constructor runs, so an unsuitable file is refused
// before the device is set up or tuned.
std::unique_ptr<Network> MakeOpenCLNetwork(const std::optional<pbtyxlab::Net>& net,
                                           const OptionsDict& options) {
  if (!net) throw Exception("The opencl backend requires a network file.");
  return std::make_unique<OpenCLNetwork>(net->format().network_format(),
                                         CheckAndDecodeForDevice(*net), options);
}

// Its construction during static initialization enters the backend in the factory; no other code
// has to call MakeOpenCLNetwork by name.
const NetworkFactory::Register kRegistration("opencl", MakeOpenCLNetwork, /*priority=*/100);

}  // namespace
}  // namespace tyxlab
