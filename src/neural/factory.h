// The registry of backends, and the way from a mode's options to a ready Network. Each backend
// registers itself before main runs; after that the registry is only read, so it has no lock.

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messages/net.pb.h"
#include "neural/network.h"
#include "utils/optionsdict.h"
#include "utils/optionsparser.h"

namespace tyxlab {

class NetworkFactory {
 public:
  // The weights are absent when no network file was loaded. Neither argument outlives the call.
  using FactoryFunction = std::function<std::unique_ptr<Network>(
      const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options)>;

  // A backend's source file defines one such object for each name it offers.
  class Register {
   public:
    Register(std::string name, FactoryFunction factory, int priority);
  };

  // The option values that decide which network is loaded, as the user wrote them.
  struct BackendConfiguration {
    BackendConfiguration() = default;
    explicit BackendConfiguration(const OptionsDict& options);

    bool operator==(const BackendConfiguration&) const = default;
    bool operator<(const BackendConfiguration& other) const;

    std::string weights_path;
    std::string backend;
    std::string backend_options;
  };

  // Special values of the weights option. With the empty one, no file is loaded.
  static constexpr char kAutoDiscover[] = "<autodiscover>";
  static constexpr char kBuiltIn[] = "<built in>";

  static constexpr StringOptionId kWeightsId{
      {"weights", "WeightsFile",
       "Path from which to load network weights.\nSetting it to <autodiscover> makes it search in "
       "./ and ./weights/ subdirectories for the latest (by file date) file which looks like "
       "weights.",
       'w'},
      kAutoDiscover};
  // A choice among the registered backends.
  static constexpr OptionId kBackendId{"backend", "Backend",
                                       "Neural network computational backend to use.", 'b'};
  static constexpr StringOptionId kBackendOptionsId{
      {"backend-opts", "BackendOptions",
       "Parameters of neural network backend. Exact parameters differ per backend.", 'o'},
      ""};

  static NetworkFactory* Get();

  static void PopulateOptions(OptionsParser* options);

  // Loads the weights and builds the backend that the options name. A backend option that the
  // backend does not read is an error.
  static std::unique_ptr<Network> LoadNetwork(const OptionsDict& options);

  // Highest priority first; the first is the default backend.
  std::vector<std::string> GetBackendsList() const;

  std::unique_ptr<Network> Create(const std::string& name,
                                  const std::optional<pbtyxlab::Net>& weights,
                                  const OptionsDict& options) const;

 private:
  struct Factory {
    std::string name;
    FactoryFunction factory;
    int priority;

    bool operator<(const Factory& other) const;
  };

  NetworkFactory() = default;

  // Always sorted.
  std::vector<Factory> factories_;
};

// The factory function of a backend whose constructor takes the same arguments.
template <typename Backend>
std::unique_ptr<Network> MakeNetwork(const std::optional<pbtyxlab::Net>& weights,
                                     const OptionsDict& options) {
  return std::make_unique<Backend>(weights, options);
}

}  // namespace tyxlab
