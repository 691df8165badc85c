// What the backends made of other backends have in common. Each group in the backend options
// declares one sub-backend, as in "a(backend=blas),b(backend=opencl)" or "blas(batch_size=64)";
// without a group there is a single one, which reads the composite's own options.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "neural/factory.h"
#include "neural/network.h"

namespace tyxlab {

inline constexpr char kDemuxBackend[] = "demux";
inline constexpr char kMultiplexingBackend[] = "multiplexing";
inline constexpr char kRecordReplayBackend[] = "recordreplay";
inline constexpr char kRoundRobinBackend[] = "roundrobin";

// The backend that a group declares: its "backend" setting, or else the group's name.
std::string SubBackendType(const std::string& name, const OptionsDict& options);

class CompositeNetwork : public Network {
 public:
  ~CompositeNetwork() override;

  // Those of the first sub-backend. The others take the same input.
  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

 protected:
  // Calls AddBackend for each sub-backend, in the order of the groups' names. It is for the
  // constructor of the derived class.
  void AddBackends(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options);

  // Builds one sub-backend and returns it.
  virtual Network& AddBackend(const std::string& name, const std::optional<pbtyxlab::Net>& weights,
                              const OptionsDict& options);

  // Each sub-backend in turn, whichever threads ask.
  Network& PickBackend();

 private:
  std::vector<std::unique_ptr<Network>> backends_;
  NetworkCapabilities capabilities_;
  std::atomic<uint64_t> counter_ = 0;
};

}  // namespace tyxlab
