// The "roundrobin" backend gives whole computations to its sub-backends in turn.

#include "neural/composite.h"

namespace tyxlab {
namespace {

class RoundRobinNetwork final : public CompositeNetwork {
 public:
  RoundRobinNetwork(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options) {
    AddBackends(weights, options);
  }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return PickBackend().NewComputation();
  }
};

const NetworkFactory::Register kRegistration(kRoundRobinBackend, MakeNetwork<RoundRobinNetwork>,
                                             -999);

}  // namespace
}  // namespace tyxlab
