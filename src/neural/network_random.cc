// The "random" backend needs no weights: its outputs are a hash of the input planes, so they look
// like noise but are the same in every run.

#include <chrono>
#include <cmath>
#include <thread>

#include "neural/factory.h"
#include "neural/planes.h"
#include "neural/weightless.h"
#include "utils/hash.h"

namespace tyxlab {
namespace {

struct RandomSettings {
  // For each batch, to imitate a slow backend.
  std::chrono::milliseconds delay;
  int seed;
  // Every position is even and every move as good as any other.
  bool uniform;
};

class RandomNetworkComputation : public NetworkComputation {
 public:
  explicit RandomNetworkComputation(const RandomSettings& settings) : settings_(settings) {}

  void AddInput(InputPlanes&& input) override {
    hashes_.push_back(HashPlanes(settings_.seed, input));
  }

  void ComputeBlocking() override {
    if (settings_.delay.count() > 0) std::this_thread::sleep_for(settings_.delay);
  }

  int GetBatchSize() const override { return static_cast<int>(hashes_.size()); }

  float GetQVal(int sample) const override {
    if (settings_.uniform) return 0.0f;
    const int steps = static_cast<int>(hashes_[sample] % (2 * kValueSteps)) - kValueSteps;
    return static_cast<float>(static_cast<double>(steps) / kValueSteps);
  }

  float GetDVal(int sample) const override {
    if (settings_.uniform) return 0.0f;
    return Noise(sample, kDrawSalt) * (1.0f - std::abs(GetQVal(sample))) / kNoiseSteps;
  }

  float GetPVal(int sample, int policy_index) const override {
    return settings_.uniform ? 1.0f : Noise(sample, policy_index) * kLogitStep;
  }

  float GetMVal(int /*sample*/) const override { return 0.0f; }

 private:
  static constexpr int kValueSteps = 100000;
  static constexpr int kNoiseSteps = 10000;
  static constexpr int kDrawSalt = 1234;
  static constexpr float kLogitStep = 0.0003f;

  // A whole number below kNoiseSteps.
  float Noise(int sample, int salt) const {
    return static_cast<float>(HashCombine(HashMix(hashes_[sample]), salt) % kNoiseSteps);
  }

  std::vector<uint64_t> hashes_;
  const RandomSettings settings_;
};

class RandomNetwork : public Network {
 public:
  RandomNetwork(const std::optional<pbtyxlab::Net>& /*weights*/, const OptionsDict& options)
      : settings_{.delay = std::chrono::milliseconds(options.GetOrDefault<int>("delay", 0)),
                  .seed = options.GetOrDefault<int>("seed", 0),
                  .uniform = options.GetOrDefault<bool>("uniform", false)},
        capabilities_(WeightlessCapabilities(options)) {}

  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    return std::make_unique<RandomNetworkComputation>(settings_);
  }

 private:
  const RandomSettings settings_;
  const NetworkCapabilities capabilities_;
};

const NetworkFactory::Register kRegistration("random", MakeNetwork<RandomNetwork>, 0);

}  // namespace
}  // namespace tyxlab
