// The `blas` and `eigen` backends, which evaluate every kind of network on the calling thread.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "neural/blas/blas_computation.h"
#include "neural/blas/product.h"
#include "neural/factory.h"
#include "neural/shape_check.h"
#include "utils/exception.h"
#include "utils/logging.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::NetworkFormat;

constexpr int kDefaultBatchSize = 256;
constexpr size_t kLargestBatchSize = 2048;

// Read-only once it is built.
template <bool use_eigen>
class BlasNetwork final : public Network {
 public:
  BlasNetwork(NetworkCapabilities capabilities, CheckedNetwork network, size_t max_batch_size)
      : capabilities_(capabilities),
        layout_(network.layout),
        weights_(std::move(network.weights)),
        max_batch_size_(max_batch_size) {
    // PrepareWeights gets a pointer to the weights, so it runs here, before NewComputation can
    // pass them to a computation. This is why weights_ alone is not const.
    PrepareWeights(layout_, &weights_);
  }

  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<BlasComputation<use_eigen>>(weights_, layout_, max_batch_size_);
  }

 private:
  const NetworkCapabilities capabilities_;
  const NetworkLayout layout_;
  LegacyWeights weights_;
  const size_t max_batch_size_;
};

// Code is deduced from both the value and the list, so a list of another enum's values does not
// compile. The name is looked up only when a check fails.
template <typename Code>
void Require(const std::string& what, Code code, std::initializer_list<Code> supported,
             std::string (*name)(int32_t)) {
  if (std::find(supported.begin(), supported.end(), code) != supported.end()) return;
  throw Exception(StrCat(what, ' ', name(code), " is not supported by BLAS backend."));
}

// The checks throw at the first mismatch, so a network with several unsupported formats is
// reported for the earliest one in this order.
void CheckFormat(const NetworkFormat& format) {
  using F = NetworkFormat;
  Require("Network format", format.network(),
          {F::NETWORK_CLASSICAL_WITH_HEADFORMAT, F::NETWORK_SE_WITH_HEADFORMAT,
           F::NETWORK_ATTENTIONBODY_WITH_HEADFORMAT},
          F::NetworkStructure_Name);
  Require("Policy format", format.policy(),
          {F::POLICY_CLASSICAL, F::POLICY_CONVOLUTION, F::POLICY_ATTENTION}, F::PolicyFormat_Name);
  Require("Value format", format.value(), {F::VALUE_CLASSICAL, F::VALUE_WDL}, F::ValueFormat_Name);
  Require("Default activation", format.default_activation(),
          {F::DEFAULT_ACTIVATION_RELU, F::DEFAULT_ACTIVATION_MISH}, F::DefaultActivation_Name);
}

// A negative size counts as too large.
size_t ReadBatchSize(const OptionsDict& options) {
  const int size = options.GetOrDefault<int>("batch_size", kDefaultBatchSize);
  // Zero is caught apart because the minimum below would let it through.
  if (size == 0) throw Exception("The backend option batch_size must not be 0.");
  // The cast turns -1 into a huge unsigned number, so it gives 2048 just as 4096 does, while 100
  // stays 100.
  return std::min(static_cast<size_t>(size), kLargestBatchSize);
}

// Turns away a missing file or an unsupported format before the weights are decoded, and builds
// the network only once the options are read.
template <bool use_eigen>
std::unique_ptr<Network> MakeBlasNetwork(const std::optional<pbtyxlab::Net>& net,
                                         const OptionsDict& options) {
  if (!net) {
    throw Exception(
        StrCat("The ", use_eigen ? "eigen" : "blas", " backend requires a network file."));
  }
  const NetworkFormat& format = net->format().network_format();
  CheckFormat(format);
  CheckedNetwork checked = CheckAndDecode(*net);

  const size_t batch_size = ReadBatchSize(options);
  // Without such a head the option stays unread, and is reported as unknown.
  if (checked.layout.moves_left) {
    // The option can switch off a head that the file has, but cannot add one. It must be applied
    // before `checked` is moved into the network, whose layout is const.
    checked.layout.moves_left = options.GetOrDefault<bool>("mlh", true);
  }
  auto network = std::make_unique<BlasNetwork<use_eigen>>(
      NetworkCapabilities{format.input(), format.moves_left()}, std::move(checked), batch_size);

  if (use_eigen) {
    LOG_STDERR << "Using Eigen version " << GetEigenVersion();
  } else {
    LOG_STDERR << "BLAS vendor: " << GetCblasVendor() << ".";
  }
  LOG_STDERR << (use_eigen ? "Eigen" : "BLAS") << " max batch size is " << batch_size << ".";
  return network;
}

// Both names share one factory function, and the flag chosen here is passed on through the network
// to its computations.
const NetworkFactory::Register kBlas("blas", MakeBlasNetwork<false>, /*priority=*/50);
const NetworkFactory::Register kEigen("eigen", MakeBlasNetwork<true>, /*priority=*/49);

}  // namespace
}  // namespace tyxlab
