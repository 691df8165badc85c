/*
 * Wraps the "random" backend in a network that can throw on request, shift or scale the answers
 * and keep a note of each computed batch, and gives tests helpers to load backends and read
 * results. The network owns its settings and an inner random network; a computation made from it
 * reads those settings and passes its inputs to a computation of the inner one. The notes go to
 * one list for the whole process, so batches of several spies land together and are told apart by
 * id.
 */
#include "neural/spy_backend.h"

#include <utility>

#include "neural/encoder.h"
#include "neural/factory.h"
#include "utils/exception.h"
#include "utils/mutex.h"

namespace tyxlab {
namespace {

// Guards `batches`, which all spy networks in the process share.
Mutex batches_mutex;
std::vector<SpiedBatch> batches;

struct SpySettings {
  // Compares by text, so a stage name that no caller passes never throws.
  void MaybeFail(const char* stage) const {
    if (fail == stage) throw Exception("spy failed");
  }

  int id;
  float q_offset;
  float policy_scale;
  std::string fail;
};

class SpyComputation : public NetworkComputation {
 public:
  SpyComputation(const SpySettings& settings, Network& random)
      : settings_(settings), random_(random.NewComputation()) {
    settings_.MaybeFail("create");
  }

  void AddInput(InputPlanes&& input) override {
    // Failing before the input is passed on leaves the inner batch at its old size.
    settings_.MaybeFail("add");
    random_->AddInput(std::move(input));
  }

  void ComputeBlocking() override {
    // A failing batch throws before the note is taken, so it leaves no trace in `batches`.
    settings_.MaybeFail("compute");
    const std::lock_guard lock(batches_mutex);
    batches.push_back({settings_.id, GetBatchSize()});
  }

  int GetBatchSize() const override { return random_->GetBatchSize(); }
  float GetQVal(int sample) const override { return random_->GetQVal(sample) + settings_.q_offset; }
  float GetDVal(int sample) const override { return random_->GetDVal(sample); }
  // Built on the inner Q, without q_offset, so that option leaves M unchanged: an inner Q of -0.25
  // gives 49.75.
  float GetMVal(int sample) const override { return 50.0f + random_->GetQVal(sample); }
  float GetPVal(int sample, int policy_index) const override {
    return random_->GetPVal(sample, policy_index) * settings_.policy_scale;
  }

 private:
  // Refers into the network that made this computation, which must therefore outlive it.
  const SpySettings& settings_;
  const std::unique_ptr<NetworkComputation> random_;
};

class SpyNetwork : public Network {
 public:
  // The inner network gets the same options, so those meant for "random", such as its seed, can be
  // given to a spy.
  SpyNetwork(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options)
      : settings_{.id = options.GetOrDefault("id", 0),
                  .q_offset = options.GetOrDefault("q_offset", 0.0f),
                  .policy_scale = options.GetOrDefault("policy_scale", 1.0f),
                  .fail = options.GetOrDefault<std::string>("fail", "")},
        random_(NetworkFactory::Get()->Create("random", weights, options)),
        capabilities_{.input_format = random_->GetCapabilities().input_format,
                      .moves_left = static_cast<pbtyxlab::NetworkFormat::MovesLeftFormat>(
                          options.GetOrDefault("moves_left", 0))} {}

  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<SpyComputation>(settings_, *random_);
  }

 private:
  const SpySettings settings_;
  const std::unique_ptr<Network> random_;
  // Must stay declared after random_: members are initialized in this order, and this one asks
  // random_ for its input format.
  const NetworkCapabilities capabilities_;
};

const NetworkFactory::Register kRegistration("spy", MakeNetwork<SpyNetwork>, -1);

}  // namespace

std::vector<SpiedBatch> TakeSpiedBatches() {
  const std::lock_guard lock(batches_mutex);
  // Reads and empties the list under one lock, so that no batch is lost or returned twice.
  return std::exchange(batches, {});
}

std::unique_ptr<Network> LoadBackend(const std::string& name, const std::string& options,
                                     const std::string& weights) {
  OptionsDict mode_options;
  mode_options.Set(NetworkFactory::kWeightsId, weights);
  mode_options.Set(NetworkFactory::kBackendId, name);
  mode_options.Set(NetworkFactory::kBackendOptionsId, options);
  return NetworkFactory::LoadNetwork(mode_options);
}

InputPlanes NumberedPlanes(int number) {
  const PositionHistory game(Position(ChessBoard::kStartposBoard, number, 0));
  return EncodePositionForNN(InputFormat::INPUT_CLASSICAL_112_PLANE, game, kMoveHistory,
                             FillEmptyHistory::NO, nullptr);
}

// Sample i holds position first + i: size 3 from 10 gives 10, 11 and 12, so batches with separate
// ranges share no position.
std::unique_ptr<NetworkComputation> ComputeBatch(Network& network, int size, int first) {
  std::unique_ptr<NetworkComputation> computation = network.NewComputation();
  for (int i = 0; i < size; ++i) computation->AddInput(NumberedPlanes(first + i));
  computation->ComputeBlocking();
  return computation;
}

// Writes six floats for each sample, one sample after the other, so the Q of sample 2 is at index
// 12.
std::vector<float> ReadResults(const NetworkComputation& computation) {
  std::vector<float> results;
  for (int sample = 0; sample < computation.GetBatchSize(); ++sample) {
    results.push_back(computation.GetQVal(sample));
    results.push_back(computation.GetDVal(sample));
    results.push_back(computation.GetMVal(sample));
    for (const int index : {0, 322, 1857}) results.push_back(computation.GetPVal(sample, index));
  }
  return results;
}

}  // namespace tyxlab
