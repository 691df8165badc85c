/*
 * Keeps the sorted list of backends and turns options into a network. Register objects fill the
 * list, and PopulateOptions takes the choices and the default from it, so it has to run after
 * them. LoadNetwork resolves the weights path, reads the file if there is one and calls Create,
 * which composite backends also use for their sub-backends.
 */
#include "neural/factory.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "neural/loader.h"
#include "utils/commandline.h"
#include "utils/exception.h"
#include "utils/logging.h"

namespace tyxlab {
namespace {

std::string ResolveWeightsPath(const std::string& path) {
  if (path == NetworkFactory::kAutoDiscover) return FindLatestWeightsFile();
  // Built-in weights are read from the program's own executable file.
  if (path == NetworkFactory::kBuiltIn) return CommandLine::BinaryName();
  LOG_STDERR << "Loading weights file from: " << path;
  return path;
}

}  // namespace

// A higher priority sorts first, and names decide between equals: priority 100 comes before 90
// whatever the names.
bool NetworkFactory::Factory::operator<(const Factory& other) const {
  return priority != other.priority ? priority > other.priority : name < other.name;
}

NetworkFactory::Register::Register(std::string name, FactoryFunction factory, int priority) {
  std::vector<Factory>& factories = Get()->factories_;
  factories.push_back({std::move(name), std::move(factory), priority});
  // Sorting after every registration keeps the default backend in front, in whatever order the
  // registrations run.
  std::sort(factories.begin(), factories.end());
}

NetworkFactory::BackendConfiguration::BackendConfiguration(const OptionsDict& options)
    : weights_path(options.Get(kWeightsId)),
      backend(options.Get<std::string>(kBackendId)),
      backend_options(options.Get(kBackendOptionsId)) {}

bool NetworkFactory::BackendConfiguration::operator<(const BackendConfiguration& other) const {
  return std::tie(weights_path, backend, backend_options) <
         std::tie(other.weights_path, other.backend, other.backend_options);
}

NetworkFactory* NetworkFactory::Get() {
  // Built on first use, since registrations run in no particular order.
  static NetworkFactory registry;
  return &registry;
}

void NetworkFactory::PopulateOptions(OptionsParser* options) {
  const std::vector<std::string> backends = Get()->GetBackendsList();
  options->Add(kWeightsId);
  options->Add(kBackendId, backends) = backends.empty() ? "<none>" : backends.front();
  options->Add(kBackendOptionsId);
}

std::unique_ptr<Network> NetworkFactory::LoadNetwork(const OptionsDict& options) {
  const BackendConfiguration configuration(options);

  std::optional<pbtyxlab::Net> weights;
  // An empty path leaves the weights absent, and it is then up to the backend whether it can do
  // without them.
  if (const std::string path = ResolveWeightsPath(configuration.weights_path); !path.empty()) {
    weights = LoadWeightsFromFile(path);
  }

  // The mode's options become the parent of the backend's own, so this dictionary must not outlive
  // them.
  OptionsDict backend_options(&options);
  backend_options.AddSubdictFromString(configuration.backend_options);
  std::unique_ptr<Network> network = Get()->Create(configuration.backend, weights, backend_options);
  // This has to follow Create, because options count as read once the backend has asked for them.
  // A backend that first reads an option after its construction would be too late for this check.
  backend_options.CheckAllOptionsRead(configuration.backend);
  return network;
}

std::vector<std::string> NetworkFactory::GetBackendsList() const {
  std::vector<std::string> names;
  for (const Factory& entry : factories_) names.push_back(entry.name);
  return names;
}

std::unique_ptr<Network> NetworkFactory::Create(const std::string& name,
                                                const std::optional<pbtyxlab::Net>& weights,
                                                const OptionsDict& options) const {
  LOG_STDERR << "Creating backend [" << name << "]...";
  // Names must match exactly. If two entries share a name, the one with the higher priority is
  // found first.
  for (const Factory& entry : factories_) {
    if (entry.name == name) return entry.factory(weights, options);
  }
  throw Exception("Unknown backend: " + name);
}

}  // namespace tyxlab
