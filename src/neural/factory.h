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

  static const OptionId kWeightsId;
  static const OptionId kBackendId;
  static const OptionId kBackendOptionsId;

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

}  // namespace tyxlab
