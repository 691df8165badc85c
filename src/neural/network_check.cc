// The "check" backend holds a working backend against a reference. A random share of the batches
// goes to both, and how far their values and policies differ is reported on standard error. The
// caller always gets the working backend's results.

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <span>

#include "chess/board.h"
#include "neural/composite.h"
#include "neural/decoder.h"
#include "neural/error_histogram.h"
#include "neural/planes.h"
#include "utils/logging.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

enum class CheckMode { kCheck, kDisplay, kHistogram };

CheckMode ParseMode(const std::string& name) {
  if (name == "display") return CheckMode::kDisplay;
  return name == "histo" ? CheckMode::kHistogram : CheckMode::kCheck;
}

std::string Scientific(double number) {
  return StrCat(std::scientific, std::setprecision(1), number);
}

// One output as each backend computed it.
struct OutputPair {
  double Error() const { return std::abs(double{work} - double{reference}); }
  double Magnitude() const { return std::max(std::abs(work), std::abs(reference)); }

  float work;
  float reference;
};

// How the outputs are compared.
class CheckSettings {
 public:
  explicit CheckSettings(const OptionsDict& options)
      : mode_(ParseMode(options.GetOrDefault<std::string>("mode", "check"))),
        absolute_tolerance_(options.GetOrDefault<float>("atol", 1e-5f)),
        relative_tolerance_(options.GetOrDefault<float>("rtol", 1e-4f)) {}

  CheckMode mode() const { return mode_; }

  bool AllAgree(std::span<const OutputPair> pairs) const {
    return std::all_of(pairs.begin(), pairs.end(), [this](const OutputPair& pair) {
      return pair.Error() <= std::max(absolute_tolerance_, relative_tolerance_ * pair.Magnitude());
    });
  }

  void Announce() const {
    switch (mode_) {
      case CheckMode::kCheck:
        LOG_STDERR << "Check mode: check only with relative tolerance "
                   << Scientific(relative_tolerance_) << ", absolute tolerance "
                   << Scientific(absolute_tolerance_) << ".";
        break;
      case CheckMode::kDisplay:
        LOG_STDERR << "Check mode: error display.";
        break;
      case CheckMode::kHistogram:
        LOG_STDERR << "Check mode: histogram.";
        break;
    }
  }

 private:
  const CheckMode mode_;
  const double absolute_tolerance_;
  const double relative_tolerance_;
};

class CheckComputation : public NetworkComputation {
 public:
  CheckComputation(const CheckSettings& settings, Network& work, Network& reference)
      : settings_(settings),
        input_format_(work.GetCapabilities().input_format),
        work_comp_(work.NewComputation()),
        ref_comp_(reference.NewComputation()) {}

  void AddInput(InputPlanes&& input) override {
    work_comp_->AddInput(InputPlanes(input));
    ref_comp_->AddInput(InputPlanes(input));
    // The fifty-move counter has no bearing on the moves, and may be too large for a FEN.
    input[kRule50Plane].value = 0.0f;
    const ChessBoard board(PlanesToFen(input, input_format_));
    moves_.push_back(board.GenerateLegalMoves().ToList());
  }

  void ComputeBlocking() override {
    work_comp_->ComputeBlocking();
    ref_comp_->ComputeBlocking();
    const Outputs outputs = CollectOutputs();
    switch (settings_.mode()) {
      case CheckMode::kCheck:
        return ReportVerdict(outputs);
      case CheckMode::kDisplay:
        return ReportMaximumErrors(outputs);
      case CheckMode::kHistogram:
        return ReportHistogram(outputs);
    }
  }

  int GetBatchSize() const override { return work_comp_->GetBatchSize(); }
  float GetQVal(int sample) const override { return work_comp_->GetQVal(sample); }
  float GetDVal(int sample) const override { return work_comp_->GetDVal(sample); }
  float GetMVal(int sample) const override { return work_comp_->GetMVal(sample); }
  float GetPVal(int sample, int policy_index) const override {
    return work_comp_->GetPVal(sample, policy_index);
  }

 private:
  // Of all samples. Policies are compared as probabilities of the legal moves, since the other
  // logits and any common offset mean nothing.
  struct Outputs {
    std::vector<OutputPair> values;
    std::vector<OutputPair> policies;
  };

  struct MaximumError {
    explicit MaximumError(std::span<const OutputPair> pairs) {
      for (const OutputPair& pair : pairs) {
        if (pair.Magnitude() == 0.0) continue;
        max_absolute = std::max(max_absolute, pair.Error());
        max_relative = std::max(max_relative, pair.Error() / pair.Magnitude());
      }
    }

    void Dump(const char* label) const {
      LOG_STDERR << label << ": absolute: " << Scientific(max_absolute)
                 << ", relative: " << Scientific(max_relative) << ".";
    }

    double max_absolute = 0.0;
    double max_relative = 0.0;
  };

  static std::vector<float> PolicySoftMax(const NetworkComputation& computation, int sample,
                                          const MoveList& moves) {
    std::vector<float> policy;
    float largest = -std::numeric_limits<float>::infinity();
    for (const Move move : moves) {
      policy.push_back(computation.GetPVal(sample, move.as_nn_index(0)));
      largest = std::max(largest, policy.back());
    }
    float total = 0.0f;
    for (float& p : policy) {
      p = std::exp(p - largest);
      total += p;
    }
    if (total > 0.0f) {
      for (float& p : policy) p /= total;
    }
    return policy;
  }

  Outputs CollectOutputs() const {
    Outputs outputs;
    for (int sample = 0; sample < GetBatchSize(); ++sample) {
      outputs.values.push_back({work_comp_->GetQVal(sample), ref_comp_->GetQVal(sample)});
      const std::vector<float> work = PolicySoftMax(*work_comp_, sample, moves_[sample]);
      const std::vector<float> reference = PolicySoftMax(*ref_comp_, sample, moves_[sample]);
      for (size_t i = 0; i < work.size(); ++i) outputs.policies.push_back({work[i], reference[i]});
    }
    return outputs;
  }

  void ReportVerdict(const Outputs& outputs) const {
    const bool value_ok = settings_.AllAgree(outputs.values);
    const bool policy_ok = settings_.AllAgree(outputs.policies);
    if (value_ok && policy_ok) {
      LOG_STDERR << "Check passed for a batch of " << GetBatchSize() << ".";
      return;
    }
    LOG_STDERR << "*** ERROR check failed for a batch of " << GetBatchSize()
               << (value_ok    ? " policy incorrect (but value ok)."
                   : policy_ok ? " value incorrect (but policy ok)."
                               : " both value and policy incorrect.");
  }

  void ReportMaximumErrors(const Outputs& outputs) const {
    LOG_STDERR << "maximum error for a batch of " << GetBatchSize() << ":";
    MaximumError(outputs.values).Dump("  value");
    MaximumError(outputs.policies).Dump("  policy");
  }

  void ReportHistogram(const Outputs& outputs) const {
    ErrorHistogram histogram;
    for (const auto* pairs : {&outputs.values, &outputs.policies}) {
      for (const OutputPair& pair : *pairs) histogram.Add(std::abs(pair.reference - pair.work));
    }
    LOG_STDERR << "Absolute error histogram for a batch of " << GetBatchSize();
    std::cerr << histogram.Chart();
  }

  const CheckSettings& settings_;
  const InputFormat input_format_;
  // The legal moves of each sample.
  std::vector<MoveList> moves_;
  const std::unique_ptr<NetworkComputation> work_comp_;
  const std::unique_ptr<NetworkComputation> ref_comp_;
};

class CheckNetwork : public Network {
 public:
  CheckNetwork(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options)
      : settings_(options) {
    CreateBackends(weights, options);
    capabilities_ = work_net_->GetCapabilities();
    capabilities_.Merge(ref_net_->GetCapabilities());
    check_frequency_ = options.GetOrDefault<float>("freq", 0.2f);
    settings_.Announce();
    LOG_STDERR << "Check rate: " << std::fixed << std::setprecision(0) << 100 * check_frequency_
               << "%.";
  }

  const NetworkCapabilities& GetCapabilities() const override { return capabilities_; }

  std::unique_ptr<NetworkComputation> NewComputation() override {
    if (check_frequency_ > Random::Get().GetDouble(1.0)) {
      return std::make_unique<CheckComputation>(settings_, *work_net_, *ref_net_);
    }
    return work_net_->NewComputation();
  }

 private:
  // The first group of the options declares the working backend and the second the reference.
  void CreateBackends(const std::optional<pbtyxlab::Net>& weights, const OptionsDict& options) {
    const OptionsDict no_options;
    struct Declaration {
      std::string type;
      const OptionsDict* options;
    } declared[] = {{"opencl", &no_options}, {"eigen", &no_options}};

    const std::vector<std::string> groups = options.ListSubdicts();
    for (size_t i = 0; i < std::min(groups.size(), std::size(declared)); ++i) {
      const OptionsDict& group = options.GetSubdict(groups[i]);
      declared[i] = {SubBackendType(groups[i], group), &group};
    }
    if (groups.size() > std::size(declared)) {
      LOG_STDERR << "Warning, cannot check more than two backends";
      for (size_t i = std::size(declared); i < groups.size(); ++i) {
        options.GetSubdict(groups[i]).MarkAllRead();
      }
    }

    const auto& [work, reference] = declared;
    LOG_STDERR << "Working backend set to " << work.type << ".";
    LOG_STDERR << "Reference backend set to " << reference.type << ".";
    work_net_ = NetworkFactory::Get()->Create(work.type, weights, *work.options);
    ref_net_ = NetworkFactory::Get()->Create(reference.type, weights, *reference.options);
  }

  const CheckSettings settings_;
  // The share of the computations that is checked.
  double check_frequency_ = 0.0;
  std::unique_ptr<Network> work_net_;
  std::unique_ptr<Network> ref_net_;
  NetworkCapabilities capabilities_;
};

const NetworkFactory::Register kRegistration("check", MakeNetwork<CheckNetwork>, -800);

}  // namespace
}  // namespace tyxlab
