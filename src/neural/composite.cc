/*
 * Builds the sub-backends of a composite and hands them out in turn. AddBackends passes every
 * option group to AddBackend, which creates the network through the registry, keeps it and merges
 * its capabilities into the shared ones. PickBackend reads the list without a lock, so adding must
 * be over before threads ask.
 */
#include "neural/composite.h"

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

// Given options without a group, these hand the same options on to the backend named in them.
bool HandsOptionsOn(const std::string& type) {
  return type == kDemuxBackend || type == kMultiplexingBackend || type == kRecordReplayBackend ||
         type == kRoundRobinBackend;
}

}  // namespace

std::string SubBackendType(const std::string& name, const OptionsDict& options) {
  return options.GetOrDefault<std::string>("backend", name);
}

// Popping from the back destroys the sub-backends in reverse order of creation, which the vector's
// own destructor does not promise.
CompositeNetwork::~CompositeNetwork() {
  while (!backends_.empty()) backends_.pop_back();
}

void CompositeNetwork::AddBackends(const std::optional<pbtyxlab::Net>& weights,
                                   const OptionsDict& options) {
  const std::vector<std::string> groups = options.ListSubdicts();
  for (const std::string& name : groups) AddBackend(name, weights, options.GetSubdict(name));
  if (!groups.empty()) return;

  const std::string default_backend = NetworkFactory::Get()->GetBackendsList().front();
  // With backend=demux and no group, the demux built here would get these same options, find no
  // group either and build another.
  if (const std::string type = SubBackendType(default_backend, options); HandsOptionsOn(type)) {
    throw Exception(StrCat("Backend ", type,
                           " would contain itself without end: name its sub-backend in a group of "
                           "the backend options, as in (backend=",
                           default_backend, ")."));
  }
  AddBackend(default_backend, weights, options);
}

Network& CompositeNetwork::AddBackend(const std::string& name,
                                      const std::optional<pbtyxlab::Net>& weights,
                                      const OptionsDict& options) {
  Network& backend = *backends_.emplace_back(
      NetworkFactory::Get()->Create(SubBackendType(name, options), weights, options));
  if (backends_.size() == 1) capabilities_ = backend.GetCapabilities();
  capabilities_.Merge(backend.GetCapabilities());
  return backend;
}

// Needs at least one sub-backend, as their number is the divisor. With three, successive calls
// give the indices 1, 2, 0.
Network& CompositeNetwork::PickBackend() { return *backends_[++counter_ % backends_.size()]; }

}  // namespace tyxlab
